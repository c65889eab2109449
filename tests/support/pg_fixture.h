#pragma once
// Fixtures on a test database of their own: PgTest holds the connection the test owns, as the
// host owns its handle, and runs SQL straight on it; DataBaseTest adds a TDatabase "Data_Base"
// bound to that connection, as DBSync binds the host's handle.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <string>

#include "platform/db/db.h"
#include "support/pg_test_db.h"

namespace orvex::test {

class PgTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        tdb_ = std::make_unique<ScopedTestDatabase>();
        conn_ = Conecta();
        ASSERT_EQ(PQstatus(conn_), CONNECTION_OK) << PQerrorMessage(conn_);
    }
    void TearDown() override {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        tdb_.reset();
    }

    // The test's connection (a fixture may connect as another user).
    virtual PGconn* Conecta() { return tdb_->connect(); }

    // SQL straight on the test's connection, as the host would run it.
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

    // A value straight from the server, on a connection of its own (what others see).
    std::string Comitado(const std::string& sql) {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c, sql.c_str());
        std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        PQfinish(c);
        return v;
    }

    std::unique_ptr<ScopedTestDatabase> tdb_;
    PGconn* conn_ = nullptr;
};

class DataBaseTest : public PgTest {
protected:
    void SetUp() override {
        PgTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db_ = std::make_unique<orvex::db::TDatabase>();
        db_->SetDatabaseName("Data_Base");
        db_->SetHandle(conn_);
    }
    void TearDown() override {
        db_.reset();
        PgTest::TearDown();
    }

    std::unique_ptr<orvex::db::TDatabase> db_;
};

}  // namespace orvex::test
