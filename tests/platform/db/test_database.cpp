// TDatabase: borrowed handle versus own connect, aliases, transactions, lost and unreachable
// servers.

#include <cstdlib>

#include "db_fixture.h"

namespace orvex::db::test {
namespace {

// Checks how a TDatabase gets, shares and loses its connection, and how statements and
// transactions behave on it. Some tests build a TDatabase that connects by itself from OwnParams;
// others use db_, which is bound to conn_, so that raw statements and db_ calls act on one session
// and in one transaction. Where the point is what other sessions see, a separate connection does
// the reading.
class Database : public DbTest {
protected:
    // Real connection settings mixed with lines that are not libpq keywords. libpq refuses unknown
    // keywords, so those must be kept from it while ParamValue still finds them. LANGUAGE stands
    // twice, to show which line wins.
    QStringList OwnParams() const {
        return {QString("dbname=%1").arg(QString::fromStdString(tdb_->name())),
                QString("host=%1").arg(qEnvironmentVariable("PGHOST")),
                QString("port=%1").arg(qEnvironmentVariable("PGPORT")),
                QString("user=%1").arg(qEnvironmentVariable("PGUSER")),
                "LANGUAGE=3",
                "DEFAULT COMPANY=2",
                "SERVER NAME=ORVEX",  // a driver name libpq does not know
                "LANGUAGE=1"};
    }
};

TEST_F(Database, OwnConnectFromParamsRaisesAfterConnectOnce) {
    TDatabase own;
    own.SetDatabaseName("Proprio");
    own.Params() = OwnParams();
    EXPECT_EQ(own.ParamValue("language"), "3");  // the first line of that name
    EXPECT_EQ(own.ParamValue("Default Company"), "2");
    EXPECT_EQ(own.ParamValue("nada"), "");
    int before = 0, after = 0;
    own.BeforeConnect = [&](TDatabase*) { ++before; };
    own.AfterConnect = [&](TDatabase* d) {
        ++after;
        EXPECT_TRUE(d->Connected());
        // A temporary table lives in one session only. The query below can read it only if this
        // handler ran first and on the same connection.
        d->Execute("create temp table marca (x int)");  // runs on the new connection
    };
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName("proprio");
    q->SetSQLText("select current_database() db, count(*) n, pg_backend_pid() pid from marca");
    q->Open();  // connects on demand
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(q->FieldByName("DB").AsString().toStdString(), tdb_->name());
    const qint64 pid = q->FieldByName("PID").AsInteger();
    q->Close();
    q->Open();
    EXPECT_EQ(after, 1);
    own.Close();
    EXPECT_FALSE(own.Connected());
    // Open does nothing on an active query, so it is closed first to make the next Open run the
    // statement again.
    q->Close();
    q->Open();  // a new own connection, set up again by AfterConnect
    EXPECT_EQ(after, 2);
    // Another backend process id proves a new session, not the old one reused.
    EXPECT_NE(q->FieldByName("PID").AsInteger(), pid);
}

TEST_F(Database, ABorrowedHandleRaisesNoEventAndIsNeverClosed) {
    int after = 0;
    TDatabase d;
    d.SetDatabaseName("Emprestado");
    d.AfterConnect = [&](TDatabase*) { ++after; };
    // Binding makes the database connected at once. AfterConnect is for connections it opens
    // itself, so the counter stays at 0 to the end.
    d.SetHandle(conn_);
    EXPECT_TRUE(d.Connected());
    EXPECT_EQ(d.Handle(), conn_);
    auto q = Query("select 1 x");
    // Binds to d directly; Query had given it the alias of the fixture's database.
    q->SetDatabase(&d);
    q->Open();
    EXPECT_EQ(after, 0);
    d.Close();  // unbinds
    EXPECT_FALSE(d.Connected());
    EXPECT_EQ(PQstatus(conn_), CONNECTION_OK);
    d.SetHandle(conn_);
    // Binding null lets go of the handle just as Close does, and the connection stays open for its
    // owner.
    d.SetHandle(nullptr);
    EXPECT_EQ(PQstatus(conn_), CONNECTION_OK);
    EXPECT_EQ(after, 0);
}

TEST_F(Database, AfterConnectThatRaisesFailsTheConnect) {
    TDatabase own;
    own.Params() = OwnParams();
    // The connection itself succeeds here; the error comes from the handler. It must reach the
    // caller of Open and leave the database closed, so that no half-prepared session is used.
    own.AfterConnect = [](TDatabase*) { throw EDBEngineError("role refused", "42501"); };
    EXPECT_THROW(own.Open(), EDBEngineError);
    EXPECT_FALSE(own.Connected());
}

TEST_F(Database, UnreachableServerGivesAClearError) {
    TDatabase own;
    // A host that begins with a slash is a directory of Unix sockets for libpq, so this fails
    // without using the network.
    own.Params() = {"host=/nonexistent/orvex", "dbname=orvex", "connect_timeout=2"};
    int after = 0;
    own.AfterConnect = [&](TDatabase*) { ++after; };
    try {
        own.Open();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.Message().startsWith("Unable to connect to the database server: "))
            << e.Message().toStdString();
        // No server answered, so this code cannot have come from one: it is supplied on the client
        // side.
        EXPECT_EQ(e.SqlState(), "08001");
    }
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(own.Connected());
}

TEST_F(Database, AliasesIgnoreCase) {
    EXPECT_EQ(TDatabase::FindDatabase("data_base"), db_.get());
    EXPECT_EQ(TDatabase::FindDatabase("DATA_BASE"), db_.get());
    EXPECT_EQ(TDatabase::FindDatabase("outra"), nullptr);
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName("Outra");
    q->SetSQLText("select 1");
    try {
        q->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        // The search ignores case, but the message repeats the name as it was given.
        EXPECT_EQ(e.Message(), "Database 'Outra' not found");
    }
    {
        TDatabase gone;
        gone.SetDatabaseName("Temporaria");
        EXPECT_EQ(TDatabase::FindDatabase("temporaria"), &gone);
    }
    // The destructor takes the alias out of the list; otherwise the search would return a pointer
    // to a destroyed object.
    EXPECT_EQ(TDatabase::FindDatabase("temporaria"), nullptr);
}

TEST_F(Database, TransactionsCommitAndRollBack) {
    Raw("create table t (k int primary key)");
    // A separate session, which sees only committed rows. Reading through conn_ would show the
    // insert before the commit.
    PGconn* other = tdb_->connect();
    auto count = [&] {
        PGresult* r = PQexec(other, "select count(*) from t");
        int n = atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
        return n;
    };
    EXPECT_FALSE(db_->InTransaction());
    db_->StartTransaction();
    EXPECT_TRUE(db_->InTransaction());
    // Transactions do not nest. The refusal leaves the first one open, and the insert below still
    // belongs to it.
    EXPECT_THROW(db_->StartTransaction(), EDatabaseError);
    db_->Execute("insert into t values (1)");
    EXPECT_EQ(count(), 0);
    db_->Rollback();
    EXPECT_FALSE(db_->InTransaction());
    EXPECT_EQ(count(), 0);
    db_->StartTransaction();
    db_->Execute("insert into t values (2)");
    db_->Commit();
    EXPECT_EQ(count(), 1);
    EXPECT_THROW(db_->Commit(), EDatabaseError);
    EXPECT_THROW(db_->Rollback(), EDatabaseError);
    PQfinish(other);
}

TEST_F(Database, ATransactionTheHostStartedIsSeen) {
    Raw("create table t (k int primary key)");
    Raw("begin");
    // The state is read from the connection, not from a flag set by StartTransaction, so a plain
    // "begin" counts and Commit can end it.
    EXPECT_TRUE(db_->InTransaction());
    db_->Execute("insert into t values (1)");
    db_->Commit();
    EXPECT_EQ(RawValue("select count(*) from t"), "1");
}

TEST_F(Database, AFailingStatementInsideATransactionUndoesOnlyItself) {
    Raw("create table t (k int primary key)");
    db_->StartTransaction();
    db_->Execute("insert into t values (1)");
    // PostgreSQL would normally refuse all further statements after an error, until a rollback.
    // Here the failing insert is undone alone, so rows 1 and 2 both reach the commit.
    EXPECT_THROW(db_->Execute("insert into t values (1)"), EDBEngineError);
    EXPECT_TRUE(db_->InTransaction());
    db_->Execute("insert into t values (2)");  // the transaction is still usable
    auto q = Query("select count(*) n from t");
    q->Open();
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 2);
    db_->Commit();
    EXPECT_EQ(RawValue("select string_agg(k::text, ',' order by k) from t"), "1,2");
}

TEST_F(Database, CommitOfATransactionBrokenByTheHostIsAnError) {
    Raw("create table t (k int primary key)");
    Raw("begin");
    Raw("insert into t values (1)");
    // Sent straight to the connection, so nothing undoes it alone and the whole transaction is
    // left in the failed state.
    PQclear(PQexec(conn_, "select 1/0"));  // the host's own failing statement
    try {
        // PostgreSQL answers a commit of a failed transaction with a rollback and no error. Commit
        // must notice this and raise, or the caller would believe row 1 was saved.
        db_->Commit();
        FAIL() << "a rolled back commit reported as success";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "25P02");
    }
    EXPECT_EQ(RawValue("select count(*) from t"), "0");
}

TEST_F(Database, ExecuteBindsByNameOrPosition) {
    Raw("create table t (k int, s text)");
    TParams ps;
    // The order of creation sets the positions: s is $1 and k is $2. That is why the second insert
    // below names $2 first to fill k, and both rows read "2dois".
    ps.CreateParam("s").SetAsString("dois");
    ps.CreateParam("k").SetAsInteger(2);
    db_->Execute("insert into t values (:K, :S)", &ps);
    db_->Execute("insert into t values ($2, $1)", &ps);
    EXPECT_EQ(RawValue("select string_agg(k || s, ',') from t"), "2dois,2dois");
    try {
        db_->Execute("insert into t values (:nada, 'x')", &ps);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'nada' not found");
    }
}

TEST_F(Database, CloseDataSetsClosesTheDatabasesQueries) {
    auto a = Query("select 1 x");
    auto b = Query("select 2 y");
    a->Open();
    b->Open();
    db_->CloseDataSets();
    EXPECT_FALSE(a->Active());
    EXPECT_FALSE(b->Active());
    b.reset();  // a destroyed query is forgotten
    // With b destroyed, the next CloseDataSets must reach a and no longer touch b.
    a->Open();
    db_->CloseDataSets();
    EXPECT_FALSE(a->Active());
}

TEST_F(Database, ALostConnectionIsReported) {
    TDatabase own;
    own.Params() = OwnParams();
    own.Open();
    auto q = std::make_unique<TQuery>();
    q->SetDatabase(&own);
    q->SetSQLText("select 1");
    q->Open();
    // Asked of the connection before it is cut; the fixture's own session then ends that backend.
    const int pid = PQbackendPID(own.Handle());
    Raw("select pg_terminate_backend(" + std::to_string(pid) + ")");
    q->Close();
    try {
        // The first statement sent after the cut. It may meet the server's last message, 57P01, or
        // just a broken connection, class 08, so both are accepted.
        q->Open();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_TRUE(e.SqlState().startsWith("08") || e.SqlState() == "57P01")
            << e.SqlState().toStdString() << " " << e.Message().toStdString();
    }
}

TEST_F(Database, TextInTheClientEncoding) {
    Raw("create table t (s varchar(20))");
    // Changed behind the database's back on the shared connection; from here parameters and
    // results must travel in this encoding.
    Raw("set client_encoding = 'WIN1252'");
    auto ins = Query("insert into t values (:s)");
    ins->ParamByName("s").SetAsString("Ação Não €");
    ins->ExecSQL();
    auto q = Query("select s, length(s) n from t");
    q->Open();
    EXPECT_EQ(q->FieldByName("S").AsString(), "Ação Não €");
    // The text has 10 characters but 15 bytes in UTF-8. Bytes sent as UTF-8 under this setting
    // would be counted as 15.
    EXPECT_EQ(q->FieldByName("N").AsInteger(), 10);
    // Set back so that the raw read below returns UTF-8, which is what the literal in this source
    // holds.
    Raw("set client_encoding = 'UTF8'");
    EXPECT_EQ(RawValue("select s from t"), "Ação Não €");
}

}  // namespace
}  // namespace orvex::db::test
