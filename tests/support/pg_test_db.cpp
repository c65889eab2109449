#include "support/pg_test_db.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace orvex::test {
namespace {

std::string Admin(const std::string& sql) {
    PGconn* c = PQconnectdb("dbname=postgres");
    if (PQstatus(c) != CONNECTION_OK) {
        std::string e = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test server: " + e);
    }
    PGresult* r = PQexec(c, sql.c_str());
    std::string err;
    if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        err = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(c);
    if (!err.empty()) throw std::runtime_error("test server: " + err);
    return {};
}

}  // namespace

bool HaveTestServer() { return std::getenv("PGHOST") != nullptr; }

ScopedTestDatabase::ScopedTestDatabase() {
    static std::atomic<int> counter{0};
    name_ = "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    Admin("CREATE DATABASE " + name_ + " TEMPLATE orvex_template");
}

ScopedTestDatabase::~ScopedTestDatabase() {
    try {
        Admin("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
    }
}

std::string ScopedTestDatabase::conninfo() const { return "dbname=" + name_; }

PGconn* ScopedTestDatabase::connect() const {
    PGconn* c = PQconnectdb(conninfo().c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string e = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test database: " + e);
    }
    return c;
}

}  // namespace orvex::test
