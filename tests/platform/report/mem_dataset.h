#pragma once
// A dataset over rows held in memory, for report tests that need no server.

#include <utility>
#include <vector>

#include "platform/db/db.h"

namespace orvex::report::test {

class TMemDataSet : public orvex::db::TDataSet {
public:
    struct Column {
        QString name;
        orvex::db::TFieldType type;
    };
    TMemDataSet(std::vector<Column> columns, std::vector<std::vector<QVariant>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

protected:
    Result DoOpen() override {
        Result r;
        int i = 0;
        for (const auto& c : columns_)
            r.fields.push_back(std::make_unique<orvex::db::TField>(this, c.name, c.type, i++));
        r.rows = rows_;
        return r;
    }

private:
    std::vector<Column> columns_;
    std::vector<std::vector<QVariant>> rows_;
};

}  // namespace orvex::report::test
