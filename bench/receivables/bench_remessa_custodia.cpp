// The Bradesco cheque-custody remittance of a batch of 10,000 cheques: building the records,
// checking them, encoding and writing the file. The cheques come from a query on the server,
// opened once. Needs the private server: scripts/with-pg.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

#include "platform/db/db.h"
#include "receivables/U_RemessaCustodiaBradesco.h"

namespace {

// Measures the writing of a custody remittance file from two open queries, one with the header's
// date and one with 10,000 cheques. Lote builds this data once and keeps it for the whole process,
// so neither connecting nor running the queries is timed. The queries are declared after the
// database they use and are therefore destroyed before it.
struct Dados {
    PGconn* conn = nullptr;
    std::unique_ptr<orvex::db::TDatabase> db;
    std::unique_ptr<orvex::db::TQuery> cabecalho, itens;
};

Dados& Lote() {
    // The lambda runs at the first call only. Without PGHOST or a connection it returns early with
    // itens null, which the benchmark tests. The database and queries sit on the heap, so the
    // pointers given to SetDatabase stay valid when the structure is returned.
    static Dados d = [] {
        Dados d;
        if (!std::getenv("PGHOST")) return d;
        d.conn = PQconnectdb("");
        if (PQstatus(d.conn) != CONNECTION_OK) return d;
        d.db = std::make_unique<orvex::db::TDatabase>();
        d.db->SetDatabaseName("Bench");
        d.db->SetHandle(d.conn);
        d.cabecalho = std::make_unique<orvex::db::TQuery>();
        d.cabecalho->SetDatabase(d.db.get());
        d.cabecalho->SetSQLText("SELECT CAST('2024-05-10 14:30:15' AS timestamp) DATA_ENVIO");
        d.cabecalho->Open();
        d.itens = std::make_unique<orvex::db::TQuery>();
        d.itens->SetDatabase(d.db.get());
        // Every value derives from n, so each run gets the same cheques. The bar code has 30
        // digits; for n = 1 it is 341 0123 4 018 000001 5 7 0000000007 8 without the spaces. Every
        // third cheque has no client code, and even rows carry a 14-digit CGC with type J, odd
        // ones an 11-digit one with type F. Line numbers run from 2 to 10001, leaving 1 and 10002
        // of the 10002 lines for the records around the cheques.
        d.itens->SetSQLText(
            "SELECT CAST(4321 AS numeric) CODIGO_EMPRESA_CUSTODIA, CAST(1234 AS numeric) "
            "CODIGO_AGENCIA, '12345' NUMERO_CONTA, '6' DIGITO, CAST(12 AS numeric) "
            "CODIGO_FILIAL_CUSTODIA,\n"
            "       '341' || '0123' || '4' || '018' || lpad(CAST(n AS text), 6, '0') || '5' || '7' "
            "|| lpad(CAST(n * 7 AS text), 10, '0') || '8' CODIGO_BARRA,\n"
            "       lpad(CAST(n * 1234 AS text), 13, '0') VALOR_CHEQUE,\n"
            "       DATE '2024-05-02' DATA, DATE '2024-06-15' + (n % 90) VENCIMENTO,\n"
            "       CASE WHEN n % 3 = 0 THEN NULL ELSE CAST(n AS numeric) END "
            "CODIGO_CLIENTE_EMITENTE,\n"
            "       CASE WHEN n % 2 = 0 THEN '11444777000161' ELSE '12345678909' END CGC,\n"
            "       CASE WHEN n % 2 = 0 THEN 'J' ELSE 'F' END TIPO_PESSOA,\n"
            "       CAST(1 AS numeric) ID_CUSTODIA_CHEQUE, CAST(n AS numeric) "
            "ID_CUSTODIA_CHEQUE_ITEM,\n"
            "       n + 1 SEQUENCIAL_LINHA, 10000 QTDE_REGISTROS,\n"
            "       lpad(CAST(617061700 AS text), 13, '0') VALOR_TOTAL, 10002 TOTAL_LINHAS\n"
            "  FROM generate_series(1, 10000) AS g(n) ORDER BY n");
        d.itens->Open();
        return d;
    }();
    return d;
}

void BM_RemessaCustodia10000Cheques(benchmark::State& state) {
    Dados& d = Lote();
    if (!d.itens) {
        state.SkipWithError("no database (run under scripts/with-pg)");
        return;
    }
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("CUST0510.REM");
    // Each iteration passes the same open queries and writes to the same path.
    for (auto _ : state)
        orvex::receivables::GeraRemessaCustodiaBradesco(*d.cabecalho, *d.itens, arquivo);
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_RemessaCustodia10000Cheques)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
