#pragma once
#include <libpq-fe.h>

#include <string>

namespace orvex::test {

// True when scripts/with-pg started a private cluster for this run.
bool HaveTestServer();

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

private:
    std::string name_;
};

// Skips the current test when no private server runs.
#define ORVEX_REQUIRE_TEST_SERVER()                                                   \
    do {                                                                             \
        if (!::orvex::test::HaveTestServer()) GTEST_SKIP() << "no test PostgreSQL"; \
    } while (0)

}  // namespace orvex::test
