#pragma once
// The module started in this process on a test database of its own, with the host's
// connection, its session rows and a dialog recorder.

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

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

    // SQL as the owner of the test database: what a test starts from (shared tables, the rows
    // it needs) is written this way, never by the login under test.
    void Dono(const std::string& sql) { tdb_->execute(sql); }

    // A login made as the README's "To add a user" says, of the companies given, whose '*' row
    // of program rights holds the denials given ("0, 0, 0": every right).
    std::unique_ptr<orvex::test::ScopedTestLogin> Login(const std::string& sufixo,
                                                        const std::vector<int>& empresas,
                                                        const std::string& negacoes) {
        auto login = std::make_unique<orvex::test::ScopedTestLogin>(*tdb_, sufixo, empresas);
        Dono("INSERT INTO orvex.permissao_programa VALUES ('" + login->name() + "', '*', " +
             negacoes + ")");
        return login;
    }

    // The session as the host starts it before it calls the module: the suite's role, the
    // session's formats, the company and the program.
    void IniciaSessao(int empresa, const std::string& programa) {
        Raw("SET ROLE orvex_user");
        Raw("CALL orvex.set_nls_parameters()");
        Raw("CALL pkg_orvex.set_empresa(" + std::to_string(empresa) + ")");
        Raw("CALL pkg_orvex.set_programa('" + programa + "')");
    }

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
