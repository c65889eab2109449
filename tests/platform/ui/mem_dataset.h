#pragma once
// A dataset held in memory, for tests of grids and controls that need no server. Edits stay in
// its cache (cached updates on, nothing is ever applied).

#include <QString>
#include <QVariant>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/db/db.h"

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orvex::ui::test {

class TMemDataSet : public orvex::db::TDataSet {
public:
    struct Coluna {
        QString nome;
        orvex::db::TFieldType tipo;
    };

    TMemDataSet(std::vector<Coluna> colunas, std::vector<std::vector<QVariant>> linhas)
        : colunas_(std::move(colunas)), linhas_(std::move(linhas)) {
        SetCachedUpdates(true);
    }

    std::vector<std::vector<QVariant>>& Linhas() { return linhas_; }

protected:
    Result DoOpen() override {
        Result r;
        int i = 0;
        for (const Coluna& c : colunas_)
            r.fields.push_back(std::make_unique<orvex::db::TField>(this, c.nome, c.tipo, i++, 40));
        r.rows = linhas_;
        return r;
    }

private:
    std::vector<Coluna> colunas_;
    std::vector<std::vector<QVariant>> linhas_;
};

}  // namespace orvex::ui::test
