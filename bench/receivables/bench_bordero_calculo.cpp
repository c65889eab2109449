// The interest of a bordereau of 1,000 titles through the routine's formula, as Atualiza_Total
// computes it: the workbook rebuilt, loaded, recalculated and read for every open title, with
// and without writing the trace workbook of the last one. A title row carries the thirty-odd
// columns of the titles query; eight of them are cost variables.

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "platform/formula/formula.h"
#include "receivables/U_Bordero_Calculo.h"

namespace {

using namespace orvex::receivables;

// Measures the interest calculation of a bordereau in memory, with no database. Titulos,
// Variaveis, Bordero and Produto make the input of CalculaTotais, and two benchmarks run it with
// and without a trace file; a third times the saving of one workbook alone. The formula takes a
// monthly rate in percent, divides it by 30 and multiplies by the days: the first title gives
// 1000.00*(1.00*100/100+2.00)/100/30*1 = 1.00.
const QString kJuros = QStringLiteral(
    "ROUND(VALOR*(VALOR_CDI*PERCENTUAL_CDI/100+SPREAD)/100/30*ANTECIPACAO_DIAS_UTEIS,2)");

// Names the columns that serve as cost variables. The formula uses the first five; the last three
// are carried without affecting its result. Each name must match a key that Titulos puts in
// Colunas.
QStringList Variaveis() {
    return {QStringLiteral("VALOR"),
            QStringLiteral("VALOR_CDI"),
            QStringLiteral("PERCENTUAL_CDI"),
            QStringLiteral("SPREAD"),
            QStringLiteral("ANTECIPACAO_DIAS_UTEIS"),
            QStringLiteral("ANTECIPACAO_DIAS_CORRIDOS"),
            QStringLiteral("DATA_VENCIMENTO"),
            QStringLiteral("FLOAT_DIAS")};
}

std::vector<TTituloCalculo> Titulos(int n) {
    std::vector<TTituloCalculo> titulos;
    for (int i = 0; i < n; ++i) {
        TTituloCalculo t;
        t.Chave = 100000 + i;
        // Values rise by 0.37 per title, from 1,000.00 to 1,369.63 for the thousandth.
        t.Valor = orvex::Currency::FromCents(100000 + 37 * i);
        t.ValorCdi = 1.00;
        t.DataIndice = QStringLiteral("15/03/2024");
        t.Formula = kJuros;
        // Raw counts ten-thousandths: 1,000.00 is 10,000,000 there, and the division gives back
        // 1000.0.
        t.Colunas.insert(QStringLiteral("VALOR"), double(t.Valor.Raw()) / 10000);
        t.Colunas.insert(QStringLiteral("VALOR_CDI"), 1.00);
        t.Colunas.insert(QStringLiteral("PERCENTUAL_CDI"), 100.0);
        t.Colunas.insert(QStringLiteral("SPREAD"), 2.00);
        // Runs from 1 to 60 and starts again, so neighbouring titles differ in their interest even
        // at nearly equal values.
        t.Colunas.insert(QStringLiteral("ANTECIPACAO_DIAS_UTEIS"), 1 + i % 60);
        t.Colunas.insert(QStringLiteral("ANTECIPACAO_DIAS_CORRIDOS"), 1 + i % 80);
        t.Colunas.insert(QStringLiteral("DATA_VENCIMENTO"), QDate(2024, 3, 15).addDays(i % 80));
        t.Colunas.insert(QStringLiteral("FLOAT_DIAS"), 0);
        // Text columns that are not cost variables; with the eight above they bring the row to 32
        // columns.
        for (int c = 0; c < 24; ++c)
            t.Colunas.insert(QStringLiteral("COLUNA_%1").arg(c), QStringLiteral("texto %1").arg(c));
        titulos.push_back(std::move(t));
    }
    return titulos;
}

TBorderoCalculo Bordero() {
    TBorderoCalculo b;
    b.TarifaTitulo = orvex::Currency::Parse("2.50");
    b.Tac = orvex::Currency::Parse("10.00");
    return b;
}

TProdutoCalculo Produto() {
    return {kJuros, QStringLiteral("S"), QStringLiteral("7"), QStringLiteral("CDI + Spread")};
}

void BM_AtualizaTotal_1000Titulos(benchmark::State& state) {
    const auto titulos = Titulos(1000);
    const auto variaveis = Variaveis();
    for (auto _ : state) {
        // The bordereau and the product are built again inside the timed loop; the titles and
        // variable names are not.
        const TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), variaveis, titulos);
        if (!r.Completo) state.SkipWithError(r.Erro.toStdString().c_str());
        benchmark::DoNotOptimize(r.ValorLiquido);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AtualizaTotal_1000Titulos)->Unit(benchmark::kMillisecond);

void BM_AtualizaTotal_1000Titulos_ComArquivo(benchmark::State& state) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("calculos_juros_dd.xls"));
    const auto titulos = Titulos(1000);
    const auto variaveis = Variaveis();
    for (auto _ : state) {
        const TResultadoCalculo r =
            CalculaTotais(Bordero(), Produto(), variaveis, titulos, arquivo);
        // A failed write is reported apart from the calculation, so both are tested; otherwise a
        // run that saved no file could pass for a valid measurement.
        if (!r.Completo || !r.FalhaArquivo.isEmpty()) state.SkipWithError("not computed");
        benchmark::DoNotOptimize(r.ValorLiquido);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_AtualizaTotal_1000Titulos_ComArquivo)->Unit(benchmark::kMillisecond);

// The trace workbook of one title written once: what writing it for every title would cost.
void BM_GravaPlanilha(benchmark::State& state) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("calculos_juros_dd.xls"));
    orvex::formula::TWorkbook planilha;
    const auto titulos = Titulos(1);
    // Fills the workbook before the loop, so the figure holds the saving alone, over the same path
    // each time.
    CalculaJurosTitulo(planilha, Variaveis(), titulos[0]);
    for (auto _ : state) planilha.SaveToFile(arquivo);
}
BENCHMARK(BM_GravaPlanilha)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
