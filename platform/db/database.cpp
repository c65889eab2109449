// TDatabase: the connection (own or borrowed), transactions and the statement runner.

#include <algorithm>

#include "platform/db/db_internal.h"

namespace orvex::db {

namespace {

// Databases in order of construction. The list is local to the function so that it exists as soon
// as the first TDatabase registers itself, even one built during static initialisation.
std::vector<TDatabase*>& Registry() {
    static std::vector<TDatabase*> r;
    return r;
}

// Replaces libpq's default notice processor, which would print server notices to stderr.
void SilentNotices(void*, const char*) {}

// Names of the module's own parameters, never passed to libpq.
bool IsModuleParam(const QString& name) {
    return name.compare(u"LANGUAGE", Qt::CaseInsensitive) == 0 ||
           name.compare(u"DEFAULT COMPANY", Qt::CaseInsensitive) == 0;
}

// The libpq keyword spelled as libpq spells it, or "" for a name libpq does not know.
QString LibpqKeyword(const QString& name) {
    // Built on the first call and kept, since the keywords come from the libpq in use and do not
    // change while the program runs.
    static const QStringList keywords = [] {
        QStringList k;
        PQconninfoOption* opts = PQconndefaults();
        for (PQconninfoOption* o = opts; o && o->keyword; ++o) k << QString::fromLatin1(o->keyword);
        PQconninfoFree(opts);
        return k;
    }();
    for (const QString& k : keywords)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return k;
    return {};
}

// The error fields of the result come first; the connection's message is the fallback when there
// is no result or it carries no primary message. A broken connection without a state is reported
// as 08006, so callers can tell it from a failed statement.
[[noreturn]] void ThrowResultError(PGconn* conn, const PGresult* res, const detail::Codec& codec) {
    QString primary, state, detail, constraint, table, column;
    if (res) {
        primary = codec.Decode(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        state = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
        detail = codec.Decode(PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL));
        constraint = codec.Decode(PQresultErrorField(res, PG_DIAG_CONSTRAINT_NAME));
        table = codec.Decode(PQresultErrorField(res, PG_DIAG_TABLE_NAME));
        column = codec.Decode(PQresultErrorField(res, PG_DIAG_COLUMN_NAME));
    }
    if (primary.isEmpty()) primary = codec.Decode(PQerrorMessage(conn)).trimmed();
    if (primary.isEmpty()) primary = QStringLiteral("Unknown database error");
    if (state.isEmpty() && PQstatus(conn) != CONNECTION_OK) state = QStringLiteral("08006");
    EDBEngineError e(primary, state, detail);
    e.SetObjects(constraint, table, column);
    throw e;
}

// A null result counts as a fatal error. An empty query passes here, and Run turns it into an
// error of its own.
bool ResultOk(const PGresult* r) {
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY;
}

}  // namespace

void TDatabase::ResultDeleter::operator()(PGresult* r) const { PQclear(r); }

TDatabase::TDatabase(QObject* owner) : QObject(owner) { Registry().push_back(this); }

// Leaving the registry keeps FindDatabase from returning a destroyed object. A borrowed connection
// stays open for its owner.
TDatabase::~TDatabase() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    if (ownsConn_ && conn_) PQfinish(conn_);
    conn_ = nullptr;
}

void TDatabase::SetDatabaseName(const QString& alias) { databaseName_ = alias; }

// Only the first '=' splits a line, so a value may contain more of them: "options=-c a=b" gives
// "-c a=b". The first matching name wins and the value comes back untrimmed, while Open trims what
// it sends.
QString TDatabase::ParamValue(const QString& name) const {
    for (const QString& line : params_) {
        const int eq = line.indexOf(u'=');
        if (eq < 0) continue;
        if (line.left(eq).trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// The new handle is borrowed and will not be closed here. An owned connection is closed first,
// except when the same handle is passed again: then nothing changes, and ownership stays as it
// was.
void TDatabase::SetHandle(PGconn* conn) {
    if (conn == conn_) return;
    if (ownsConn_ && conn_) PQfinish(conn_);
    conn_ = conn;
    ownsConn_ = false;
}

void TDatabase::Open() {
    if (conn_) return;
    // Runs before params_ is read, so changes the handler makes to the parameters count for this
    // connection.
    if (BeforeConnect) BeforeConnect(this);
    std::vector<QByteArray> keys, values;
    bool haveTimeout = false;
    for (const QString& line : params_) {
        const int eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString name = line.left(eq).trimmed();
        if (IsModuleParam(name)) continue;
        const QString key = LibpqKeyword(name);
        if (key.isEmpty()) continue;
        // The first line wins when a keyword is repeated, in the same way as ParamValue. Names
        // that libpq does not know were skipped above, because libpq would refuse the whole
        // connection for one of them.
        if (std::find(keys.begin(), keys.end(), key.toLatin1()) != keys.end()) continue;
        if (key == u"connect_timeout") haveTimeout = true;
        keys.push_back(key.toLatin1());
        values.push_back(line.mid(eq + 1).trimmed().toUtf8());
    }
    if (!haveTimeout) {
        // Never wait forever on a server that does not answer.
        keys.push_back("connect_timeout");
        values.push_back("10");
    }
    // These arrays only point into keys and values, so they are filled once both are complete;
    // another push_back there could move the texts. The closing null pointers mark the end for
    // libpq.
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* c = PQconnectdbParams(k.data(), v.data(), 0);
    if (!c)
        throw EDBEngineError(
            QStringLiteral("Unable to connect to the database server: out of memory"),
            QStringLiteral("08001"));
    if (PQstatus(c) != CONNECTION_OK) {
        // The message belongs to the connection and must be copied before PQfinish frees it. A
        // failed connection object still has to be finished.
        const QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throw EDBEngineError(
            QStringLiteral("Unable to connect to the database server: %1").arg(msg),
            QStringLiteral("08001"));
    }
    PQsetNoticeProcessor(c, SilentNotices, nullptr);
    // Set before AfterConnect so that the handler can run statements; with conn_ still null, Run
    // would call Open again. If the handler raises, the connection is closed and the object is
    // back to unconnected.
    conn_ = c;
    ownsConn_ = true;
    if (AfterConnect) {
        try {
            AfterConnect(this);
        } catch (...) {
            PQfinish(conn_);
            conn_ = nullptr;
            ownsConn_ = false;
            throw;
        }
    }
}

void TDatabase::Close() {
    if (ownsConn_ && conn_) PQfinish(conn_);
    conn_ = nullptr;
    ownsConn_ = false;
}

void TDatabase::CloseDataSets() {
    // Closing a dataset runs its event handlers, which may unregister others. The loop therefore
    // walks a copy and checks that each pointer is still registered before using it.
    const std::vector<TDataSet*> copy = dataSets_;
    for (TDataSet* d : copy)
        if (std::find(dataSets_.begin(), dataSets_.end(), d) != dataSets_.end()) d->Close();
}

void TDatabase::RegisterDataSet(TDataSet* d) {
    if (d && std::find(dataSets_.begin(), dataSets_.end(), d) == dataSets_.end())
        dataSets_.push_back(d);
}

void TDatabase::UnregisterDataSet(TDataSet* d) {
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), d), dataSets_.end());
}

TDatabase* TDatabase::FindDatabase(const QString& alias) {
    if (alias.trimmed().isEmpty()) return nullptr;
    const auto& r = Registry();
    // Searched from the newest, so when two databases share an alias the one constructed last is
    // found.
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if ((*it)->databaseName_.compare(alias.trimmed(), Qt::CaseInsensitive) == 0) return *it;
    return nullptr;
}

// A transaction in which a statement failed still counts as active, as it has to be ended with
// Rollback before anything else can run.
bool TDatabase::InTransaction() const {
    if (!conn_) return false;
    const PGTransactionStatusType st = PQtransactionStatus(conn_);
    return st == PQTRANS_INTRANS || st == PQTRANS_INERROR;
}

void TDatabase::StartTransaction() {
    if (!conn_) Open();
    if (InTransaction()) throw EDatabaseError(QStringLiteral("A transaction is already active"));
    Run(QStringLiteral("BEGIN"), {});
}

void TDatabase::Commit() {
    if (!InTransaction()) throw EDatabaseError(QStringLiteral("No transaction is active"));
    // Run returns only successful results, so r is not null here and the command status can be
    // read.
    ResultPtr r = Run(QStringLiteral("COMMIT"), {});
    // PostgreSQL answers COMMIT of a failed transaction with a rollback, not an error.
    if (qstrcmp(PQcmdStatus(r.get()), "ROLLBACK") == 0)
        throw EDBEngineError(
            QStringLiteral("The transaction was rolled back because a statement in it failed"),
            QStringLiteral("25P02"));
}

void TDatabase::Rollback() {
    if (!InTransaction()) throw EDatabaseError(QStringLiteral("No transaction is active"));
    Run(QStringLiteral("ROLLBACK"), {});
}

void TDatabase::Execute(const QString& sql, const TParams* params) {
    const detail::ParsedSql parsed = detail::ParseSql(sql);
    std::vector<const TParam*> values;
    if (!parsed.names.isEmpty()) {
        // Values are collected in the order of parsed.names, whatever their order in params;
        // parameters the text does not name are ignored. A name without a parameter raises before
        // anything is sent.
        for (const QString& name : parsed.names) {
            const TParam* p = nullptr;
            if (params)
                for (int i = 0; i < params->Count() && !p; ++i)
                    if ((*params)[i].Name().compare(name, Qt::CaseInsensitive) == 0)
                        p = &(*params)[i];
            if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
            values.push_back(p);
        }
    } else if (params) {
        // $1, $2... written in the text: bound by position.
        for (int i = 0; i < params->Count(); ++i) values.push_back(&(*params)[i]);
    }
    Run(parsed.text, values);
}

TDatabase::ResultPtr TDatabase::Run(const QString& sql, const std::vector<const TParam*>& values) {
    if (!conn_) Open();
    PGconn* c = conn_;
    if (PQstatus(c) != CONNECTION_OK)
        throw EDBEngineError(QStringLiteral("The connection to the database server was lost"),
                             QStringLiteral("08003"));
    const detail::Codec codec(c);
    const QByteArray text = codec.Encode(sql);

    // Owns the encoded bytes. The pointers handed to libpq refer to them, so bound must outlive
    // each call of exec.
    std::vector<detail::PgValue> bound;
    bound.reserve(values.size());
    for (const TParam* p : values)
        bound.push_back(detail::BindValue(p->DataType(), p->Value(), codec));

    // Always the extended protocol: one statement per call, never several run together.
    auto exec = [&]() -> ResultPtr {
        // Rebuilt on each call, so that a type changed for the second attempt is picked up.
        std::vector<Oid> types(bound.size());
        std::vector<const char*> data(bound.size());
        std::vector<int> lengths(bound.size()), formats(bound.size());
        for (size_t i = 0; i < bound.size(); ++i) {
            types[i] = bound[i].oid;
            // A null pointer is sent as SQL NULL. An empty value that is not null keeps a valid
            // pointer and arrives as an empty string.
            data[i] = bound[i].null ? nullptr : bound[i].data.constData();
            lengths[i] = int(bound[i].data.size());
            formats[i] = bound[i].binary ? 1 : 0;
        }
        return ResultPtr(PQexecParams(c, text.constData(), int(bound.size()), types.data(),
                                      data.data(), lengths.data(), formats.data(), 0));
    };
    auto simple = [&](const char* stmt) {
        ResultPtr r(PQexec(c, stmt));
        if (!ResultOk(r.get())) ThrowResultError(c, r.get(), codec);
    };

    // Oracle undoes only the failing statement; PostgreSQL would abort the whole transaction.
    const bool wrap = !inBatch_ && PQtransactionStatus(c) == PQTRANS_INTRANS &&
                      !detail::IsTransactionControl(sql);
    // Runs at most twice: only attempt 0 can set retry, so a second failure is raised.
    for (int attempt = 0;; ++attempt) {
        if (wrap) simple("SAVEPOINT orvex_statement");
        ResultPtr r = exec();
        if (ResultOk(r.get())) {
            if (PQresultStatus(r.get()) == PGRES_EMPTY_QUERY)
                throw EDatabaseError(QStringLiteral("No SQL statement available"));
            // The statement may have ended the transaction itself, and the savepoint with it;
            // releasing it then would fail.
            if (wrap && PQtransactionStatus(c) == PQTRANS_INTRANS)
                simple("RELEASE SAVEPOINT orvex_statement");
            return r;
        }
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st == PGRES_COPY_IN || st == PGRES_COPY_OUT || st == PGRES_COPY_BOTH) {
            // Not ours to drive; end it so the connection stays usable.
            r.reset();
            PQputCopyEnd(c, "not supported");
            while (PGresult* x = PQgetResult(c)) PQclear(x);
            throw EDatabaseError(QStringLiteral("COPY is not supported by the dataset layer"));
        }
        const QString state =
            r ? QString::fromLatin1(PQresultErrorField(r.get(), PG_DIAG_SQLSTATE)) : QString();
        if (wrap && PQtransactionStatus(c) == PQTRANS_INERROR) {
            // Makes the transaction usable again, both for the caller and for a second attempt,
            // which sets a new savepoint. The error fields are held by r, so running these
            // commands does not overwrite them.
            ResultPtr undo(PQexec(
                c, "ROLLBACK TO SAVEPOINT orvex_statement; RELEASE SAVEPOINT orvex_statement"));
        }
        // A text parameter whose type the server cannot infer (":p IS NULL"): send it as text.
        bool retry = false;
        // Only parameters sent without a type (oid 0) are changed. When there are none, a repeat
        // would fail in the same way, so the error is raised at once.
        if (attempt == 0 && state == u"42P18")
            for (auto& b : bound)
                if (b.oid == 0) {
                    b.oid = 25;
                    retry = true;
                }
        if (!retry) ThrowResultError(c, r.get(), codec);
    }
}

}  // namespace orvex::db
