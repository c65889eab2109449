// Bank files at volume: a remittance of 100,000 titles written to disk, and a return of
// 100,000 records read from disk, through the collection as the host calls it.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "boleto/arquivo_texto.h"
#include "boleto/cobranca.h"
#include "tests/boleto/arquivos_teste.h"

namespace {

using namespace boleto;
using namespace boleto::teste;

constexpr int kTitulos = 100000;

std::unique_ptr<TblCobranca> Carteira(const char* banco, TLayoutArquivo layout) {
    auto c = Cobranca();
    c->SetLayoutArquivo(layout);
    TblTitulo t;
    if (QLatin1String(banco) == QLatin1String("104"))
        Preencher(t, "104", "1234", "5", "123456", "7");
    else
        Preencher(t, banco, "0057", "", "12345", "6");
    t.SetInstrucoes({"PAGAR ATE O VENCIMENTO", "NAO RECEBER APOS"});
    for (int i = 0; i < kTitulos; ++i) {
        t.SetNossoNumero(QString::number(10000000 + i));
        t.SetSeuNumero(QString::number(i));
        t.SetValorDocumento(orvex::Currency::FromCents(1000 + i));
        c->Titulos().Add(t);
    }
    return c;
}

void Remessa(benchmark::State& state, const char* banco, TLayoutArquivo layout) {
    QTemporaryDir pasta;
    auto c = Carteira(banco, layout);
    c->SetNomeArquivo(pasta.filePath("REMESSA.TXT"));
    for (auto _ : state) benchmark::DoNotOptimize(c->GerarRemessa());
    state.SetItemsProcessed(state.iterations() * kTitulos);
    state.SetBytesProcessed(state.iterations() * QFile(c->NomeArquivo()).size());
}

void Retorno(benchmark::State& state, const char* banco, TLayoutArquivo layout) {
    QTemporaryDir pasta;
    auto c = Carteira(banco, layout);
    c->SetNomeArquivo(pasta.filePath("REMESSA.TXT"));
    c->GerarRemessa();
    const QStringList remessa = arquivo::DividirLinhas(
        arquivo::DecodificarRetorno(arquivo::LerArquivo(c->NomeArquivo()), c->NomeArquivo()));
    const QStringList retorno = layout == laCNAB240 ? Retorno240Caixa(remessa)
                                : QLatin1String(banco) == QLatin1String("104")
                                    ? Retorno400Caixa(remessa)
                                    : RetornoItau(remessa);
    const QString caminho = pasta.filePath("RETORNO.RET");
    arquivo::GravarArquivo(caminho, arquivo::CodificarRemessa(retorno));

    TblCobranca leitura;
    leitura.SetNomeArquivo(caminho);
    for (auto _ : state) {
        if (!leitura.LerRetorno() || leitura.Titulos().Count() != kTitulos)
            state.SkipWithError("return not read");
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
    state.SetBytesProcessed(state.iterations() * QFile(caminho).size());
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
BENCHMARK(BM_Retorno_CNAB400_341)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retorno_CNAB240_104)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Retorno_CNAB400_104)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
