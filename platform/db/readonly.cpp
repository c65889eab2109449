/*
 * Opens a query so that the server refuses writes and cancels it past a time limit. With no
 * transaction open, it wraps the read in its own read-only one and rolls that back, on success or
 * error; inside a caller's transaction it uses a savepoint, so the caller's earlier work stays.
 * Either way the limit is set after the transaction or savepoint starts, which confines it to this
 * read.
 */
#include <QByteArray>
#include <algorithm>

#include "platform/db/db.h"

namespace orvex::db {

// Unset, non-numeric, zero or negative settings give 30000; larger ones are capped at one day,
// 86400000, which fits an int.
int StatementTimeoutMs() {
    bool ok = false;
    const qint64 v = qEnvironmentVariable("ORVEX_STATEMENT_TIMEOUT_MS").trimmed().toLongLong(&ok);
    if (!ok || v <= 0) return 30000;
    return int(std::min<qint64>(v, 24LL * 3600 * 1000));
}

namespace {

void AbreComLimite(TDatabase* db, TQuery& query) {
    db->Execute(QStringLiteral("SET LOCAL statement_timeout = %1").arg(StatementTimeoutMs()));
    try {
        query.Open();
    } catch (const EDBEngineError& e) {
        // 57014 is PostgreSQL's query_canceled state; other errors pass through unchanged.
        if (e.SqlState() != u"57014") throw;
        const int ms = StatementTimeoutMs();
        // 30000 reads "30 s", 1500 reads "1500 ms".
        const QString tempo = ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000)
                                             : QStringLiteral("%1 ms").arg(ms);
        EDBEngineError limite(
            QStringLiteral("A consulta passou do tempo máximo de %1 e foi cancelada pelo "
                           "servidor. Restrinja o critério e tente novamente.")
                .arg(tempo),
            e.SqlState(), e.Message());
        throw limite;
    }
}

}  // namespace

void OpenReadOnly(TQuery& query) {
    TDatabase* db = query.Database();
    if (!db->Connected()) db->Open();
    if (!db->InTransaction()) {
        db->Execute(QStringLiteral("BEGIN READ ONLY"));
        try {
            AbreComLimite(db, query);
        } catch (...) {
            if (db->InTransaction()) db->Execute(QStringLiteral("ROLLBACK"));
            throw;
        }
        db->Execute(QStringLiteral("ROLLBACK"));
        return;
    }
    // Inside the caller's transaction: read-only, and limited in time, for as long as the
    // savepoint lives (rolling back to it undoes the SET LOCAL too).
    db->Execute(QStringLiteral("SAVEPOINT orvex_somente_leitura"));
    auto volta = [db] {
        db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT orvex_somente_leitura"));
        db->Execute(QStringLiteral("RELEASE SAVEPOINT orvex_somente_leitura"));
    };
    try {
        db->Execute(QStringLiteral("SET TRANSACTION READ ONLY"));
        AbreComLimite(db, query);
    } catch (...) {
        volta();
        throw;
    }
    volta();
}

}  // namespace orvex::db
