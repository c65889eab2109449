// Barcode and typed line of 100,000 titles, spread over banks with different rules.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "boleto/boleto_init.h"
#include "boleto/cobranca.h"
#include "boleto/codigo_barra.h"

namespace {

constexpr int kTitulos = 100000;

std::vector<std::unique_ptr<boleto::TblTitulo>> Carteira() {
    struct Banco {
        const char* codigo;
        const char* agencia;
        const char* conta;
        const char* cedente;
        const char* carteira;
    } bancos[] = {
        {"341", "0057", "12345", "12345", "109"}, {"237", "1234", "76543", "1112223", "09"},
        {"104", "0123", "1234", "123456", "1"},   {"001", "1234", "12345", "87654321", "17"},
        {"756", "4321", "1234", "000123", "1"},   {"033", "4321", "1234", "1234567", "101"},
        {"748", "0710", "54321", "12345", "1"},   {"021", "0102", "1234567", "1234", "11"}};
    std::vector<std::unique_ptr<boleto::TblTitulo>> titulos;
    // A thousand distinct titles, each used a hundred times per batch.
    for (int i = 0; i < 1000; ++i) {
        const Banco& b = bancos[i % std::size(bancos)];
        auto t = std::make_unique<boleto::TblTitulo>();
        auto& conta = t->Cedente().ContaBancaria();
        conta.Banco().SetCodigo(b.codigo);
        conta.SetCodigoAgencia(b.agencia);
        conta.SetNumeroConta(b.conta);
        conta.SetDigitoConta("1");
        t->Cedente().SetCodigoCedente(b.cedente);
        t->Cedente().SetDigitoCodigoCedente("4");
        t->Cedente().SetCodigoConvenio("1234567");
        t->SetCarteira(b.carteira);
        t->SetNossoNumero(QString::number(1000 + i * 7919));
        t->SetDataVencimento(QDateTime(QDate(2025, 3, 1).addDays(i % 400), QTime(0, 0)));
        t->SetValorDocumento(orvex::Currency::FromCents(1000 + i * 37));
        t->Cedente().ContaBancaria().SetPostoAgencia("05");
        t->SetParcela("1");
        titulos.push_back(std::move(t));
    }
    return titulos;
}

void BM_CodigoBarraELinhaDigitavel(benchmark::State& state) {
    boleto::InicializaUnidades();
    auto titulos = Carteira();
    for (auto _ : state) {
        for (int i = 0; i < kTitulos; ++i) {
            auto cb = titulos[std::size_t(i) % titulos.size()]->CodigoBarra();
            QString linha = cb->LinhaDigitavel();
            benchmark::DoNotOptimize(linha);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}
BENCHMARK(BM_CodigoBarraELinhaDigitavel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
