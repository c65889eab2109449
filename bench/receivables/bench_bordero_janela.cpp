// The bordereau edit window on a bordereau of 1,000 titles with the routine's formula:
// Atualiza_Total (titles read, interest computed per title, results applied) and the time
// from "&Altera" to the window shown. Needs the private server: scripts/with-pg.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "module/U_Modulo.h"
#include "platform/ui/dialog_recorder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_Bordero_Acoes.h"
#include "receivables/U_Bordero_Detalhe.h"

namespace {

using orvex::receivables::F_Bordero;
using orvex::receivables::TAcoesBordero;
using orvex::receivables::TF_Bordero;

// Drives the real list and edit window of the bordereau to time opening the window and
// recalculating its totals. main connects and calls Prepara, which starts the module and leaves
// the list and its actions in these shared pointers. A null lista is the sign that preparation
// failed, and both benchmarks then skip themselves. The window is modal, so the work inside it is
// done by a handler that must be installed before the button is clicked.
PGconn* conexao = nullptr;
TF_Bordero* lista = nullptr;
TAcoesBordero* acoes = nullptr;

// Succeeds only for commands that return no rows: a SELECT would end in PGRES_TUPLES_OK and count
// as a failure. The message is printed before PQclear because it belongs to the result.
bool Exec(const char* sql) {
    PGresult* r = PQexec(conexao, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    if (!ok) fprintf(stderr, "%s\n", PQresultErrorMessage(r));
    PQclear(r);
    return ok;
}

bool Prepara() {
    // Bordereau 1 of the demo (Bradesco, product with a formula) with 1,000 more titles, due
    // over the next months.
    if (!Exec("INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
         "codigo_empresa_local, data_vencimento, sequencial_bordero, situacao_aprovacao) "
         "SELECT 'B' || g, 100 + g % 900 + 0.37, 1, 1, date '2024-06-10' + (g % 120), 1, 'A' "
         "FROM generate_series(1, 998) g"))
        return false;
    Exec("CALL pkg_orvex.set_empresa(1)");
    // The module is started, then given the connection, and only then asked for the list;
    // F_Bordero is read after that call.
    orvex::module::InicializaModulo();
    orvex::module::DBSync(nullptr, conexao, nullptr);
    orvex::module::ex_bordero(nullptr, 0);
    lista = F_Bordero.data();
    if (!lista) return false;
    acoes = lista->F_Bordero_Detalhe->Acoes;
    return lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), QVariant(1.0));
}

void BM_AlteraAteJanelaMostrada(benchmark::State& state) {
    if (!lista) {
        state.SkipWithError("no database (run under scripts/with-pg)");
        return;
    }
    for (auto _ : state) {
        std::chrono::steady_clock::time_point inicio, mostrada;
        // Runs while click() is still in progress: it notes the time the window appeared and
        // closes it, which lets click() return.
        orvex::ui::TScopedModalHandler h([&](orvex::ui::TForm& f) {
            mostrada = std::chrono::steady_clock::now();
            f.close();
        });
        // Finding the row comes before the clock starts, so it is not part of the figure.
        lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), QVariant(1.0));
        inicio = std::chrono::steady_clock::now();
        lista->B_Altera->click();
        state.SetIterationTime(std::chrono::duration<double>(mostrada - inicio).count());
    }
}
BENCHMARK(BM_AlteraAteJanelaMostrada)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AtualizaTotal1000Titulos(benchmark::State& state) {
    if (!lista) {
        state.SkipWithError("no database (run under scripts/with-pg)");
        return;
    }
    orvex::ui::TScopedModalHandler h([&](orvex::ui::TForm& f) {
        // The timed loop runs inside the handler because Atualiza_Total needs the window open;
        // opening it stays out of the time.
        for (auto _ : state) acoes->Atualiza_Total();
        state.counters["titulos"] = lista->Q_Titulo_Receber->RecordCount();
        // Drops the pending edit before the window closes.
        lista->Q_Bordero->Cancel();
        f.close();
    });
    lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), QVariant(1.0));
    lista->B_Altera->click();
}
BENCHMARK(BM_AtualizaTotal1000Titulos)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform plugin when constructed.
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    orvex::ui::TDialogRecorder dialogos;
    orvex::ui::TScopedDialogService escopo(dialogos);
    if (std::getenv("PGHOST")) {
        conexao = PQconnectdb("");
        // Prepara may fail after setting lista, for example when bordereau 1 is not found, so the
        // pointer is cleared here.
        if (PQstatus(conexao) != CONNECTION_OK || !Prepara()) lista = nullptr;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (lista) orvex::module::LibExit();
    orvex::module::FinalizaModulo();
    // Closed last, since the module was given this same connection.
    if (conexao) PQfinish(conexao);
    return 0;
}
