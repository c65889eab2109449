#pragma once
// A test database of its own with a TDatabase "Data_Base" bound to a connection the test owns,
// as the host binds its handle.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/db.h"
#include "support/pg_test_db.h"

namespace orvex::db::test {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        tdb_ = std::make_unique<orvex::test::ScopedTestDatabase>();
        conn_ = tdb_->connect();
        db_ = std::make_unique<TDatabase>();
        db_->SetDatabaseName("Data_Base");
        db_->SetHandle(conn_);
    }
    void TearDown() override {
        db_.reset();
        if (conn_) PQfinish(conn_);
        tdb_.reset();
    }

    // Runs SQL straight on the handle, as the host would.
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

    std::unique_ptr<TQuery> Query(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->SetDatabaseName("data_base");
        q->SetSQLText(sql);
        return q;
    }

    std::unique_ptr<orvex::test::ScopedTestDatabase> tdb_;
    PGconn* conn_ = nullptr;
    std::unique_ptr<TDatabase> db_;
};

}  // namespace orvex::db::test
