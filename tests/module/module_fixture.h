#pragma once
// The module started in this process on a test database of its own, with the host's
// connection, its session rows and a dialog recorder.

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "module/U_DataModule_Library.h"
#include "module/U_Modulo.h"
#include "platform/ui/dialog_recorder.h"
#include "support/pg_test_db.h"

namespace orvex::module::test {

class ModuloTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        tdb_ = std::make_unique<orvex::test::ScopedTestDatabase>();
        conn_ = tdb_->connect();
        InicializaModulo();
    }
    void TearDown() override {
        LibExit();
        FinalizaModulo();
        RelogioServidor = nullptr;
        RelogioLocal = nullptr;
        if (conn_) PQfinish(conn_);
        tdb_.reset();
    }

    // SQL straight on the host's connection.
    void Raw(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        const auto st = PQresultStatus(r);
        std::string err = PQresultErrorMessage(r);
        PQclear(r);
        ASSERT_TRUE(st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) << sql << ": " << err;
    }
    std::string RawValue(const std::string& sql) {
        PGresult* r = PQexec(conn_, sql.c_str());
        std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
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

    std::unique_ptr<orvex::test::ScopedTestDatabase> tdb_;
    PGconn* conn_ = nullptr;
    orvex::ui::TDialogRecorder dlg_;
    orvex::ui::TScopedDialogService scope_{dlg_};
};

}  // namespace orvex::module::test
