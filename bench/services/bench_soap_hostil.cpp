// Calls answered with replies no service sends, under the 64 MB cap on a reply: six million
// small elements in 60 MB, and 64 attributes on each of 100,000 elements. Each call is refused
// once its reply has arrived; beside each, a bare libcurl POST that fetches the same reply, so
// that what the refusal adds to the transfer shows in the ratio the run prints.

#include <benchmark/benchmark.h>

#include "bench/services/servidor_loopback.h"
#include "platform/soap/soap_errors.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"

namespace {

// The freight-payment reply with these elements in the place of its fields.
QByteArray Resposta(const QByteArray& itens) {
    return bench::RespostaHttp(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><S:Envelope "
        "xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\"><S:Body><ns2:executeResponse "
        "xmlns:ns2=\"http://webservice.pamcard.jee.pamcary.com.br\"><return>" +
        itens + "</return></ns2:executeResponse></S:Body></S:Envelope>");
}

bench::TServidorLoopback& MuitosElementos() {
    static bench::TServidorLoopback servidor([] {
        QByteArray itens;
        itens.reserve(60'000'000);
        for (int i = 0; i < 6'000'000; ++i) itens += "<c>123</c>";
        return Resposta(itens);
    }());
    return servidor;
}

bench::TServidorLoopback& MuitosAtributos() {
    static bench::TServidorLoopback servidor([] {
        QByteArray tag = "<a";
        for (int k = 0; k < 64; ++k) tag += " a" + QByteArray::number(k) + "=\"1\"";
        tag += "/>";
        QByteArray itens;
        itens.reserve(tag.size() * 100'000);
        for (int i = 0; i < 100'000; ++i) itens += tag;
        return Resposta(itens);
    }());
    return servidor;
}

// The calls, each refused, under a 10 s time-out.
void Recusa(benchmark::State& state, bench::TServidorLoopback& servidor) {
    services::InicializaUnidades();
    services::requestTO req;
    req.Setcontext(QStringLiteral("InsertFreightContract"));
    soap::THTTPOptions opcoes;
    opcoes.TimeoutMs = 10000;
    const auto porta = services::GetWSTransacional(servidor.Url(), opcoes);
    for (auto _ : state) {
        try {
            porta->execute(&req);
            state.SkipWithError("resposta aceita");
        } catch (const soap::ESOAPReplyError& e) {
            if (!e.Message().contains(QStringLiteral("grande demais")))
                state.SkipWithError(e.what());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
    }
}

void PostCurl(benchmark::State& state, bench::TServidorLoopback& servidor) {
    services::InicializaUnidades();
    services::requestTO req;
    req.Setcontext(QStringLiteral("InsertFreightContract"));
    try {
        services::GetWSTransacional(servidor.Url())->execute(&req);
    } catch (const soap::ESOAPError&) {
    }
    const bench::TPedidoHttp pedido = bench::PedidoHttp(servidor.UltimoPedido());
    const QByteArray url = servidor.Url().toUtf8();
    for (auto _ : state)
        if (!bench::PostCurl(url, pedido).endsWith("</S:Envelope>"))
            state.SkipWithError("resposta inesperada");
}

void BM_RecusaMuitosElementos(benchmark::State& state) { Recusa(state, MuitosElementos()); }
void BM_PostCurlMuitosElementos(benchmark::State& state) { PostCurl(state, MuitosElementos()); }
void BM_RecusaMuitosAtributos(benchmark::State& state) { Recusa(state, MuitosAtributos()); }
void BM_PostCurlMuitosAtributos(benchmark::State& state) { PostCurl(state, MuitosAtributos()); }
BENCHMARK(BM_RecusaMuitosElementos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostCurlMuitosElementos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RecusaMuitosAtributos)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PostCurlMuitosAtributos)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
