// A SOAP call on loopback against a bare libcurl POST of the same request bytes to the same
// server, in the same run: the run time's own cost (writing the request, the HTTP layer, reading
// the reply) beside the transfer. Writing the request and reading the reply are also timed
// alone, to show where the run time's cost lies. bench_soap_hostil.cpp adds the calls answered
// with replies over the caps.
//
//   bench_soap --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <QCoreApplication>
#include <memory>

#include "bench/razao.h"
#include "bench/services/resposta_pamcard.h"
#include "bench/services/servidor_loopback.h"
#include "platform/soap/soap_message.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"

namespace {

constexpr int kCampos = 20;

QByteArray Resposta() { return bench::RespostaHttp(CorpoRespostaPamCard(kCampos)); }

bench::TServidorLoopback& Servidor() {
    static bench::TServidorLoopback servidor(Resposta());
    return servidor;
}

std::unique_ptr<services::requestTO> Pedido() {
    auto req = std::make_unique<services::requestTO>();
    req->Setcontext(QStringLiteral("InsertFreightContract"));
    services::responseTO campos;
    for (int i = 0; i < kCampos; ++i) {
        auto f = std::make_unique<services::fieldTO>();
        f->Setkey(QStringLiteral("viagem.parcela%1.valor").arg(i));
        f->Setvalue(QString::number(i * 10.5));
        campos.push_back(std::move(f));
    }
    req->Setfields(std::move(campos));
    return req;
}

void BM_ChamadaSoap(benchmark::State& state) {
    services::InicializaUnidades();
    const auto req = Pedido();
    auto porta = services::GetWSTransacional(Servidor().Url());
    for (auto _ : state) {
        const auto r = porta->execute(req.get());
        if (!r || r->size() != kCampos) state.SkipWithError("resposta inesperada");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChamadaSoap)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_PostCurl(benchmark::State& state) {
    services::InicializaUnidades();
    // The bytes a SOAP call sends, as the server read them.
    services::GetWSTransacional(Servidor().Url())->execute(Pedido().get());
    const bench::TPedidoHttp b = bench::PedidoHttp(Servidor().UltimoPedido());
    const QByteArray url = Servidor().Url().toUtf8();
    for (auto _ : state)
        if (!bench::PostCurl(url, b).endsWith("</S:Envelope>"))
            state.SkipWithError("resposta inesperada");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostCurl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The run time's own steps of the same call, without the transfer: where its cost lies.
void BM_EscreverPedido(benchmark::State& state) {
    services::InicializaUnidades();
    const auto req = Pedido();
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(req.get()), nullptr}};
    const soap::TSOAPConverter conversor;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            conversor.MakeRequest(services::WSTransacional::IntfInfo(), 0, args));
}
BENCHMARK(BM_EscreverPedido)->Unit(benchmark::kMicrosecond);

void BM_LerResposta(benchmark::State& state) {
    services::InicializaUnidades();
    const QByteArray resposta = Resposta();
    const QByteArray corpo = resposta.mid(resposta.indexOf("\r\n\r\n") + 4);
    const soap::TCallArg args[] = {{nullptr, nullptr}};
    const soap::TSOAPConverter conversor;
    for (auto _ : state) {
        std::optional<services::responseTO> r;
        conversor.ProcessResponse(services::WSTransacional::IntfInfo(), 0, corpo,
                                  "text/xml; charset=utf-8", args, &r);
        if (!r || r->size() != kCampos) state.SkipWithError("resposta inesperada");
    }
}
BENCHMARK(BM_LerResposta)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Calls are made from the application's thread, as the windows make them.
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return bench::RodarComRazoes(argc, argv,
                                 {{"BM_ChamadaSoap", "BM_PostCurl"},
                                  {"BM_RecusaMuitosElementos", "BM_PostCurlMuitosElementos"},
                                  {"BM_RecusaMuitosAtributos", "BM_PostCurlMuitosAtributos"}});
}
