// Bank files at volume: a remittance of 100,000 titles written to disk, and a return of
// 100,000 records read from disk, through the collection as the host calls it. Each figure
// is set beside a reference measured in the same run: `dd` writing the same number of bytes
// with an fsync for the remittance, `cat` reading the file from the page cache for the return.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "boleto/arquivo_texto.h"
#include "boleto/cobranca.h"
#include "tests/boleto/arquivos_teste.h"

namespace {

using namespace boleto;
using namespace boleto::teste;

constexpr int kTitulos = 100000;
// CNAB 240 puts every title in one batch of two records each, numbered in five places.
constexpr int kTitulos240 = 49999;

int Titulos(TLayoutArquivo layout) { return layout == laCNAB240 ? kTitulos240 : kTitulos; }

std::unique_ptr<TblCobranca> Carteira(const char* banco, TLayoutArquivo layout) {
    auto c = Cobranca();
    c->SetLayoutArquivo(layout);
    TblTitulo t;
    if (QLatin1String(banco) == QLatin1String("104")) {
        Preencher(t, "104", "1234", "5", "123456", "7");
        t.SetCarteira("09");  // the two places of the portfolio in the CNAB 400 layout
    } else
        Preencher(t, banco, "0057", "", "12345", "6");
    t.SetInstrucoes({"PAGAR ATE O VENCIMENTO", "NAO RECEBER APOS"});
    for (int i = 0; i < Titulos(layout); ++i) {
        t.SetNossoNumero(QString::number(10000000 + i));
        t.SetSeuNumero(QString::number(i));
        t.SetValorDocumento(orvex::Currency::FromCents(1000 + i));
        c->Titulos().Add(t);
    }
    return c;
}

// Seconds that a shell command takes, the best of `vezes` runs.
double Segundos(const std::string& comando, int vezes) {
    double melhor = 1e30;
    for (int i = 0; i < vezes; ++i) {
        const auto inicio = std::chrono::steady_clock::now();
        const int rc = std::system(comando.c_str());
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
        if (rc != 0) return -1;
        melhor = std::min(melhor, d.count());
    }
    return melhor;
}

// A line of /proc/self/status, in kB.
long StatusKb(const char* campo) {
    std::ifstream status("/proc/self/status");
    std::string linha;
    const std::string prefixo = std::string(campo) + ":";
    while (std::getline(status, linha))
        if (linha.rfind(prefixo, 0) == 0) return std::atol(linha.c_str() + prefixo.size());
    return -1;
}

// Starts a new peak of the resident memory (VmHWM) from the current size.
void ReiniciarPico() { std::ofstream("/proc/self/clear_refs") << "5"; }

void Remessa(benchmark::State& state, const char* banco, TLayoutArquivo layout) {
    QTemporaryDir pasta;
    auto c = Carteira(banco, layout);
    c->SetNomeArquivo(pasta.filePath("REMESSA.TXT"));
    c->GerarRemessa();
    const qint64 bytes = QFile(c->NomeArquivo()).size();
    double melhor = 1e30;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(c->GerarRemessa());
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
        melhor = std::min(melhor, d.count());
    }
    // The disk's throughput for the same bytes, fsync included, on the same folder.
    const double dd = Segundos("dd if=/dev/zero of='" + pasta.filePath("DD.BIN").toStdString() +
                                   "' bs=1M count=" + std::to_string(bytes) +
                                   " iflag=count_bytes conv=fsync status=none",
                               3);
    state.SetItemsProcessed(state.iterations() * Titulos(layout));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["best_MB/s"] = double(bytes) / 1e6 / melhor;
    state.counters["dd_MB/s"] = double(bytes) / 1e6 / dd;
    state.counters["ratio_dd"] = dd / melhor;
}

void Retorno(benchmark::State& state, const char* banco, TLayoutArquivo layout) {
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath("RETORNO.RET");
    // The file is made by a child process, so that the memory of its 100,000 titles is neither
    // counted nor reused by the read that is measured.
    const pid_t filho = ::fork();
    if (filho == 0) {
        auto c = Carteira(banco, layout);
        c->SetNomeArquivo(pasta.filePath("REMESSA.TXT"));
        c->GerarRemessa();
        const QStringList remessa = arquivo::DividirLinhas(
            arquivo::DecodificarRetorno(arquivo::LerArquivo(c->NomeArquivo()), c->NomeArquivo()));
        const QStringList retorno = layout == laCNAB240 ? Retorno240Caixa(remessa)
                                    : QLatin1String(banco) == QLatin1String("104")
                                        ? Retorno400Caixa(remessa)
                                        : RetornoItau(remessa);
        arquivo::GravarArquivo(caminho, arquivo::CodificarRemessa(retorno));
        ::_exit(0);
    }
    int estado = 0;
    if (filho < 0 || ::waitpid(filho, &estado, 0) != filho || estado != 0) {
        state.SkipWithError("return file not made");
        return;
    }
    const qint64 bytes = QFile(caminho).size();

    TblCobranca leitura;
    leitura.SetNomeArquivo(caminho);
    const long antes = StatusKb("VmRSS");
    ReiniciarPico();
    // The first read maps the memory its titles need (on some virtual machines each new page
    // costs tens of microseconds); the later ones find it mapped, the allocator keeping it.
    // Setting one threshold turns off the allocator's own raising of the other: large blocks
    // (the list of a file's lines) are kept in the heap as well, as they would be once the
    // first of them was freed.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    double melhor = 1e30, primeira = 0, liberar = 0;
    long picoPrimeira = 0;
    for (auto _ : state) {
        // The read is into an empty collection, as a collection made for the file is; freeing
        // the former hundred thousand titles is timed on its own.
        const auto antesLiberar = std::chrono::steady_clock::now();
        leitura.Titulos().Clear();
        liberar = std::max(liberar, std::chrono::duration<double>(
                                        std::chrono::steady_clock::now() - antesLiberar)
                                        .count());
        const auto inicio = std::chrono::steady_clock::now();
        if (!leitura.LerRetorno() || leitura.Titulos().Count() != Titulos(layout))
            state.SkipWithError("return not read");
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
        if (primeira == 0) {
            primeira = d.count();
            picoPrimeira = StatusKb("VmHWM");
        }
        melhor = std::min(melhor, d.count());
    }
    const long pico = StatusKb("VmHWM");
    const long depois = StatusKb("VmRSS");

    // The page cache's throughput: cat reads the file ten times over in one process.
    std::string dez;
    for (int i = 0; i < 10; ++i) dez += " '" + caminho.toStdString() + "'";
    const double cat = Segundos("cat" + dez + " > /dev/null", 5) / 10;
    state.SetItemsProcessed(state.iterations() * Titulos(layout));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["best_MB/s"] = double(bytes) / 1e6 / melhor;
    state.counters["cat_MB/s"] = double(bytes) / 1e6 / cat;
    state.counters["first_MB/s"] = double(bytes) / 1e6 / primeira;
    state.counters["ratio_cat"] = cat / melhor;
    state.counters["ratio_cat_first"] = cat / primeira;
    state.counters["free_ms"] = liberar * 1e3;
    // What the read titles keep, and the highest the process rose above where it started:
    // after all the reads (with what the allocator keeps for the next read on each of its
    // threads) and after the first alone (what one read needs).
    state.counters["kept_MB"] = double(depois - antes) / 1024;
    state.counters["peak_MB"] = double(pico - antes) / 1024;
    state.counters["first_peak_MB"] = double(picoPrimeira - antes) / 1024;
}

void BM_Remessa_CNAB400_341(benchmark::State& s) { Remessa(s, "341", laCNAB400); }
void BM_Remessa_CNAB240_104(benchmark::State& s) { Remessa(s, "104", laCNAB240); }
void BM_Remessa_CNAB400_104(benchmark::State& s) { Remessa(s, "104", laCNAB400); }
void BM_Retorno_CNAB400_341(benchmark::State& s) { Retorno(s, "341", laCNAB400); }
void BM_Retorno_CNAB240_104(benchmark::State& s) { Retorno(s, "104", laCNAB240); }
void BM_Retorno_CNAB400_104(benchmark::State& s) { Retorno(s, "104", laCNAB400); }

}  // namespace

BENCHMARK(BM_Remessa_CNAB400_341)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remessa_CNAB240_104)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remessa_CNAB400_104)->Unit(benchmark::kMillisecond);
// Each return benchmark is best run in a process of its own (--benchmark_filter): the peak
// memory is that of the process. The first read is cold; the best is of the seven after it.
BENCHMARK(BM_Retorno_CNAB400_341)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Retorno_CNAB240_104)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_Retorno_CNAB400_104)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_MAIN();
