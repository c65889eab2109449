// BR Code building and the charge bodies, measured per 100,000 (the figure is the time of one
// batch).

#include <benchmark/benchmark.h>

#include "pix/brcode.h"
#include "pix/pix_dados.h"

namespace {

// Measures how long three Pix texts take to build: the dynamic BR Code and the JSON bodies of an
// immediate and of a due-date charge. The benchmarks share nothing but this batch size; each fills
// its structure once, before the timed loop, then builds the same output kLote times per
// iteration. A reported 250 ms therefore means 2.5 µs per text. The benchmark names repeat the
// size, so change them together with it.
constexpr int kLote = 100000;

void BM_BRCodeDinamico100k(benchmark::State& state) {
    pix::TBRCodeDados d;
    d.MerchantName = QStringLiteral("Distribuidora Orvex Ltda");
    d.MerchantCity = QStringLiteral("São Paulo");
    d.PostalCode = QStringLiteral("01310-100");
    d.TxId = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");
    d.Valor = orvex::Currency::FromCents(123456);
    const QString url =
        QStringLiteral("https://pix.example.com/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25");
    for (auto _ : state)
        for (int i = 0; i < kLote; ++i) benchmark::DoNotOptimize(pix::GerarBRCodeDinamico(d, url));
}
BENCHMARK(BM_BRCodeDinamico100k)->Unit(benchmark::kMillisecond);

void BM_CorpoCob100k(benchmark::State& state) {
    pix::TPixCobSolicitada s;
    s.expiracao = 3600;
    // The middle member stays empty here and the first one in the due-date charge below, so the
    // two benchmarks cover both ways of identifying the debtor.
    s.devedor = {QStringLiteral("52998224725"), {}, QStringLiteral("Maria da Silva")};
    s.original = orvex::Currency::FromCents(1050);
    s.chave = QStringLiteral("financeiro@orvex.com.br");
    for (auto _ : state)
        for (int i = 0; i < kLote; ++i) benchmark::DoNotOptimize(s.AsJSON());
}
BENCHMARK(BM_CorpoCob100k)->Unit(benchmark::kMillisecond);

void BM_CorpoCobV100k(benchmark::State& state) {
    pix::TPixCobVSolicitada s;
    s.dataDeVencimento = QDate(2026, 12, 31);
    s.validadeAposVencimento = 30;
    s.devedor = {{}, QStringLiteral("11444777000161"), QStringLiteral("Orvex Comercio")};
    s.original = orvex::Currency::FromCents(1050);
    s.multa = {2, orvex::Currency::FromUnits(2)};
    s.juros = {3, orvex::Currency::FromUnits(1)};
    s.desconto.modalidade = 1;
    // A discount of 1.50 on a charge of 10.50, dated on the due date itself.
    s.desconto.descontoDataFixa.append({QDate(2026, 12, 31), orvex::Currency::FromCents(150)});
    s.chave = QStringLiteral("financeiro@orvex.com.br");
    for (auto _ : state)
        for (int i = 0; i < kLote; ++i) benchmark::DoNotOptimize(s.AsJSON());
}
BENCHMARK(BM_CorpoCobV100k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
