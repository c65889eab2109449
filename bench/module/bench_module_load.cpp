// dlopen of the module (its start-up block included), DBSync on the host's connection with a
// few session rows, LibExit and unloading. Needs the private server: scripts/with-pg.
// ORVEX_MODULE names another build of the module to load (to compare two builds side by side).

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libpq-fe.h>

#include <QApplication>
#include <cstdlib>

namespace {

PGconn* conexao = nullptr;
const char* caminho = ORVEX_MODULE_PATH;

void Exec(const char* sql) { PQclear(PQexec(conexao, sql)); }

void BM_CarregaModuloEDBSync(benchmark::State& state) {
    if (!conexao) {
        state.SkipWithError("no database (run under scripts/with-pg)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Exec(
            "INSERT INTO orvex.orvex_session (name, n_value, c_value) VALUES "
            "('*BDE*dbname', 1, 'orvex'), ('*BDE*LANGUAGE', 2, '1'), "
            "('*BDE*DEFAULT COMPANY', 3, '1')");
        state.ResumeTiming();
        void* h = dlopen(caminho, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            state.SkipWithError(dlerror());
            return;
        }
        auto dbsync = reinterpret_cast<void (*)(void*, PGconn*, void*)>(dlsym(h, "DBSync"));
        auto libexit = reinterpret_cast<void (*)()>(dlsym(h, "LibExit"));
        dbsync(nullptr, conexao, nullptr);
        libexit();
        dlclose(h);
    }
}
BENCHMARK(BM_CarregaModuloEDBSync)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (const char* outro = std::getenv("ORVEX_MODULE"); outro && *outro) caminho = outro;
    if (std::getenv("PGHOST")) {
        conexao = PQconnectdb("");
        if (PQstatus(conexao) != CONNECTION_OK) {
            PQfinish(conexao);
            conexao = nullptr;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (conexao) PQfinish(conexao);
    return 0;
}
