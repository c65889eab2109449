/*
 * Creates and drops throwaway databases and logins on the test server, sending each administrative
 * SQL string over a short-lived connection and turning failures into exceptions. A login builds
 * its name and connection string from its database object, which must therefore outlive it. The
 * destructors swallow errors, since an exception leaving one would end the process.
 */
#include "support/pg_test_db.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace orvex::test {
namespace {

std::string Admin(const std::string& sql, const std::string& conninfo = "dbname=postgres") {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string e = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test server: " + e);
    }
    PGresult* r = PQexec(c, sql.c_str());
    // Copied out before PQclear, which frees the message along with the result.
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

void ExecuteAsOwner(const std::string& sql, const std::string& conninfo) { Admin(sql, conninfo); }

ScopedTestDatabase::ScopedTestDatabase() {
    static std::atomic<int> counter{0};
    // The process id separates parallel test processes and the counter separates databases within
    // one: process 4711 gets t_4711_0, then t_4711_1.
    name_ = "t_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    // PostgreSQL refuses this copy while another session is connected to the template.
    Admin("CREATE DATABASE " + name_ + " TEMPLATE orvex_template");
}

ScopedTestDatabase::~ScopedTestDatabase() {
    try {
        // FORCE ends sessions still open on the database, which would otherwise make the drop
        // fail.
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

void ScopedTestDatabase::execute(const std::string& sql) const { Admin(sql, conninfo()); }

ScopedTestLogin::ScopedTestLogin(const ScopedTestDatabase& db, const std::string& sufixo,
                                 const std::vector<int>& empresas)
    : db_(db), name_(db.name() + "_" + sufixo) {
    // As the README's "Rights" tells a site to add a user.
    Admin("CREATE ROLE " + name_ + " LOGIN CONNECTION LIMIT " + std::to_string(kLimiteConexoes) +
          " IN ROLE orvex_user");
    // The role is already committed here, and a constructor that throws never reaches its
    // destructor, so each later failure drops the role by hand.
    try {
        Admin("ALTER ROLE " + name_ + " SET lock_timeout = '10s'");
        Admin("ALTER ROLE " + name_ + " SET idle_in_transaction_session_timeout = '15min'");
    } catch (...) {
        Admin("DROP ROLE IF EXISTS " + name_);
        throw;
    }
    // All the rows go in one string, which PQexec runs as a single transaction: for companies {1,
    // 2}, three INSERTs succeed or fail together.
    std::string sql =
        "INSERT INTO orvex.usuario (usuario, nome) VALUES ('" + name_ + "', '" + name_ + "');";
    for (int e : empresas)
        sql += "INSERT INTO orvex.usuario_empresa VALUES ('" + name_ + "', " + std::to_string(e) +
               ");";
    try {
        db_.execute(sql);
    } catch (...) {
        Admin("DROP ROLE IF EXISTS " + name_);
        throw;
    }
}

ScopedTestLogin::~ScopedTestLogin() {
    try {
        Admin("DROP ROLE IF EXISTS " + name_);
    } catch (...) {
    }
}

std::string ScopedTestLogin::conninfo() const { return db_.conninfo() + " user=" + name_; }

PGconn* ScopedTestLogin::connect() const {
    PGconn* c = PQconnectdb(conninfo().c_str());
    if (PQstatus(c) != CONNECTION_OK) {
        std::string e = PQerrorMessage(c);
        PQfinish(c);
        throw std::runtime_error("test login: " + e);
    }
    return c;
}

}  // namespace orvex::test
