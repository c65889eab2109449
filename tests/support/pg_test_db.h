#pragma once
#include <libpq-fe.h>

#include <string>
#include <vector>

namespace orvex::test {

// True when scripts/with-pg started a private cluster for this run.
bool HaveTestServer();

// Runs SQL as the cluster's owner in the database the connection string names; throws on
// failure.
void ExecuteAsOwner(const std::string& sql, const std::string& conninfo = "dbname=postgres");

// A database of its own, copied from the loaded template "orvex_template", dropped on
// destruction. Tests that write use one so parallel tests never see each other's rows.
class ScopedTestDatabase {
public:
    ScopedTestDatabase();
    ~ScopedTestDatabase();
    ScopedTestDatabase(const ScopedTestDatabase&) = delete;
    ScopedTestDatabase& operator=(const ScopedTestDatabase&) = delete;

    const std::string& name() const { return name_; }
    // libpq connection string of this database (host and port from the environment).
    std::string conninfo() const;
    // A new connection the caller owns (PQfinish it); throws on failure.
    PGconn* connect() const;
    // Runs SQL as the cluster's owner in this database; throws on failure.
    void execute(const std::string& sql) const;

private:
    std::string name_;
};

// A login of its own made as the README's "Rights" says (a plain role: no superuser, no
// ownership, a member of orvex_user with the lock and idle-transaction time-outs and the
// connection limit), known to the suite in one test database as an active user of the companies
// given; its program rights are the test's to add. Roles belong to the cluster, so the name is
// unique to the run and the role is dropped on destruction (after the connections made with it
// are closed).
class ScopedTestLogin {
public:
    // The connections one login may hold at once, as the README makes a login.
    static constexpr int kLimiteConexoes = 10;

    ScopedTestLogin(const ScopedTestDatabase& db, const std::string& sufixo,
                    const std::vector<int>& empresas);
    ~ScopedTestLogin();
    ScopedTestLogin(const ScopedTestLogin&) = delete;
    ScopedTestLogin& operator=(const ScopedTestLogin&) = delete;

    const std::string& name() const { return name_; }
    std::string conninfo() const;
    PGconn* connect() const;

private:
    const ScopedTestDatabase& db_;
    std::string name_;
};

// Skips the current test when no private server runs.
#define ORVEX_REQUIRE_TEST_SERVER()                                                 \
    do {                                                                            \
        if (!::orvex::test::HaveTestServer()) GTEST_SKIP() << "no test PostgreSQL"; \
    } while (0)

}  // namespace orvex::test
