// The titles query of the bordereau edit window on a bordereau of 1,000 titles, as the window
// reopens it, run by a plain login of company 1 made as the README says (row security in force
// on every table it reads) and by the cluster's owner, who passes by row security. The ratio
// printed at the end is what the rights cost a user. Needs the private server: scripts/with-pg.
//   bench_db_titulos_login --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <memory>

#include "bench/razao.h"
#include "platform/db/db.h"
#include "receivables/U_Bordero_Dados.h"
#include "support/pg_test_db.h"

namespace {

using orvex::db::TDatabase;
using orvex::db::TQuery;
using orvex::test::ScopedTestDatabase;
using orvex::test::ScopedTestLogin;

// One session with the window's query on it.
struct TSessao {
    PGconn* conn = nullptr;
    TDatabase db;
    TQuery titulos;

    // A user starts as the host starts its session (the role of the suite); the owner as
    // himself.
    TSessao(PGconn* c, bool papelDaSuite) : conn(c) {
        db.SetDatabaseName(QStringLiteral("Data_Base"));
        db.SetHandle(conn);
        if (papelDaSuite) db.Execute(QStringLiteral("SET ROLE orvex_user"));
        db.Execute(QStringLiteral("CALL pkg_orvex.set_empresa(1)"));
        titulos.SetDatabase(&db);
        titulos.SetSQLText(orvex::receivables::sql::TituloReceber().join(QLatin1Char('\n')));
    }
    ~TSessao() {
        titulos.Close();
        PQfinish(conn);
    }
    int Abre() {
        titulos.Close();
        titulos.ParamByName(QStringLiteral("BORDERO")).SetAsFloat(1);
        titulos.Open();
        return titulos.RecordCount();
    }
};

struct TServidor {
    std::unique_ptr<ScopedTestDatabase> tdb;
    std::unique_ptr<ScopedTestLogin> login;
    std::unique_ptr<TSessao> dono, usuario;

    TServidor() {
        tdb = std::make_unique<ScopedTestDatabase>();
        // Bordereau 1 of the demo with 998 more titles; other titles of both companies around
        // them, so that row security has rows to leave out.
        tdb->execute(
            "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
            "codigo_empresa_local, data_vencimento, sequencial_bordero, situacao_aprovacao) "
            "SELECT 'B' || g, 100 + g % 900 + 0.37, 1, 1, date '2024-06-10' + (g % 120), 1, 'A' "
            "FROM generate_series(1, 998) g");
        tdb->execute(
            "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
            "codigo_empresa_local, data_vencimento, situacao_aprovacao) "
            "SELECT 'L' || g, 50 + g % 700, 1 + g % 2, 1 + g % 2, date '2024-07-01' + (g % 90), "
            "'A' FROM generate_series(1, 20000) g");
        tdb->execute("ANALYZE");
        login = std::make_unique<ScopedTestLogin>(*tdb, "bench", std::vector<int>{1});
        tdb->execute(
            "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, "
            "no_update, no_delete) VALUES ('" +
            login->name() + "', '*', 0, 0, 1), ('" + login->name() + "', 'TF_BORDERO', 0, 0, 0)");
        dono = std::make_unique<TSessao>(tdb->connect(), false);
        usuario = std::make_unique<TSessao>(login->connect(), true);
    }
    ~TServidor() {
        dono.reset();
        usuario.reset();
        login.reset();
        tdb.reset();
    }
};

std::unique_ptr<TServidor> servidor;

void Titulos(benchmark::State& state, TSessao* (*sessao)()) {
    if (!servidor) {
        state.SkipWithError("no test PostgreSQL (run under scripts/with-pg)");
        return;
    }
    TSessao* s = sessao();
    if (s->Abre() != 1000) {
        state.SkipWithError("the bordereau does not hold 1,000 titles for this session");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(s->Abre());
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_TitulosDono(benchmark::State& state) {
    Titulos(state, [] { return servidor->dono.get(); });
}
BENCHMARK(BM_TitulosDono)->Unit(benchmark::kMillisecond);

void BM_TitulosLogin(benchmark::State& state) {
    Titulos(state, [] { return servidor->usuario.get(); });
}
BENCHMARK(BM_TitulosLogin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (orvex::test::HaveTestServer()) {
        try {
            servidor = std::make_unique<TServidor>();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            servidor.reset();
        }
    }
    const int rc = bench::RodarComRazoes(argc, argv, {{"BM_TitulosLogin", "BM_TitulosDono"}});
    servidor.reset();
    return rc;
}
