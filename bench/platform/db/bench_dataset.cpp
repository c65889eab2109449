// Opening a large result and applying many cached updates, on the private server.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/db/db.h"
#include "support/pg_test_db.h"

namespace {

using namespace orvex::db;

// Measures two dataset costs on a table of 10,000 rows: opening a query that returns them all, and
// sending 1,000 cached edits to the server. The first use of the shared server creates the
// database, the connection and the table, which both benchmarks then use through the name
// Data_Base. The updates leave valor at 1 or more, so the query's filter still passes every row
// whichever benchmark runs first.
struct Server {
    std::unique_ptr<orvex::test::ScopedTestDatabase> tdb;
    PGconn* conn = nullptr;
    std::unique_ptr<TDatabase> db;
    Server() {
        tdb = std::make_unique<orvex::test::ScopedTestDatabase>();
        conn = tdb->connect();
        db = std::make_unique<TDatabase>();
        db->SetDatabaseName("Data_Base");
        db->SetHandle(conn);
        db->Execute(
            "create table item (id int primary key, nome varchar(40), valor numeric(15,2), "
            "vencimento date, alterado timestamp)");
        db->Execute(
            "insert into item select g, 'Título ' || g, g * 1.25, date '2024-01-01' + g % 365, "
            "localtimestamp from generate_series(1, 10000) g");
    }
    ~Server() {
        // The TDatabase goes before the connection it was given as a handle.
        db.reset();
        PQfinish(conn);
    }
};

Server& TheServer() {
    static Server s;
    return s;
}

void BM_Open10000Rows(benchmark::State& state) {
    if (!orvex::test::HaveTestServer()) {
        state.SkipWithError("no test PostgreSQL (run under scripts/with-pg)");
        return;
    }
    // Called for its effect: the database name set below must already belong to a connected
    // TDatabase.
    TheServer();
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SetSQLText("select * from item where valor > :minimo order by id");
    q.ParamByName("minimo").SetAsFloat(0);
    for (auto _ : state) {
        q.Close();
        q.Open();
        benchmark::DoNotOptimize(q.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Open10000Rows)->Unit(benchmark::kMillisecond);

void BM_Apply1000CachedUpdates(benchmark::State& state) {
    if (!orvex::test::HaveTestServer()) {
        state.SkipWithError("no test PostgreSQL (run under scripts/with-pg)");
        return;
    }
    Server& s = TheServer();
    // Declared before the query so that it outlives the query that points to it.
    TUpdateSQL upd;
    upd.SetModifySQL("update item set nome = :NOME, valor = :VALOR where id = :OLD_ID");
    TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SetSQLText("select * from item where id <= 1000 order by id");
    q.SetCachedUpdates(true);
    q.SetUpdateObject(&upd);
    q.Open();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Within one run the rows get a new value each round: 1 in the first, 2 in the second.
        ++round;
        q.DisableControls();
        for (q.First(); !q.Eof(); q.Next()) {
            q.Edit();
            q.FieldByName("VALOR").SetAsFloat(round);
            q.Post();
        }
        q.EnableControls();
        // The edits above are left out of the time; the transaction, the updates and the commit
        // are in it. CommitUpdates comes last, once the server has accepted the changes.
        state.ResumeTiming();
        s.db->StartTransaction();
        q.ApplyUpdates();
        s.db->Commit();
        q.CommitUpdates();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Apply1000CachedUpdates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
