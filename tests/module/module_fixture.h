#pragma once
// The module started in this process on a test database of its own, with the host's
// connection, its session rows and a dialog recorder.

#include <QString>
#include <QStringList>
#include <string>

#include "module/U_Modulo.h"
#include "platform/ui/dialog_recorder.h"
#include "suite/U_DataModule_Library.h"
#include "support/pg_fixture.h"

namespace orvex::module::test {

class ModuloTest : public orvex::test::PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        InicializaModulo();
    }
    void TearDown() override {
        LibExit();
        FinalizaModulo();
        RelogioServidor = nullptr;
        RelogioLocal = nullptr;
        PgTest::TearDown();
    }

    // One row of the host's session table.
    void Linha(const QString& name, int n, const QString& c) {
        auto q = [](const QString& s) {
            return "'" + QString(s).replace("'", "''").toStdString() + "'";
        };
        Raw("INSERT INTO orvex.orvex_session (name, n_value, c_value) VALUES (" + q(name) + ", " +
            std::to_string(n) + ", " + q(c) + ")");
    }

    // The rows a host leaves so that the module can connect on its own.
    void LinhasDeConexao() {
        Linha("*BDE*host", 1, QString::fromUtf8(PQhost(conn_)));
        Linha("*BDE*port", 2, QString::fromUtf8(PQport(conn_)));
        Linha("*BDE*dbname", 3, QString::fromStdString(tdb_->name()));
        Linha("*BDE*user", 4, QString::fromUtf8(PQuser(conn_)));
    }

    orvex::db::TDatabase& Database1() { return *DataModule_Library->Database1; }

    // The dialogs shown since the last call, one per line.
    std::string Mensagens() {
        QStringList m;
        for (const auto& d : dlg_.messages) m << d.text;
        dlg_.messages.clear();
        return m.join('\n').toStdString();
    }

    orvex::ui::TDialogRecorder dlg_;
    orvex::ui::TScopedDialogService scope_{dlg_};
};

}  // namespace orvex::module::test
