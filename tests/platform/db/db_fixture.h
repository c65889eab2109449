#pragma once
// A test database of its own with a TDatabase "Data_Base" bound to a connection the test owns,
// as the host binds its handle.

#include <memory>

#include "platform/db/db.h"
#include "support/pg_fixture.h"

namespace orvex::db::test {

class DbTest : public orvex::test::DataBaseTest {
protected:
    std::unique_ptr<TQuery> Query(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->SetDatabaseName("data_base");
        q->SetSQLText(sql);
        return q;
    }
};

}  // namespace orvex::db::test
