// The load contract ICargas: a loading plan with nested arrays of 100 items written as the
// GerarCarregamento request and read back as a page of BuscarCarregamentosPendentesIntegracao,
// without the network; and the registration of unit WSCargas, as the module's load runs it.

#include <benchmark/benchmark.h>

#include "platform/soap/soap_message.h"
#include "services/cargas/WSCargas.h"
#include "services/services_init.h"

namespace {

constexpr int kItems = 100;

using namespace services;

int MethodIndex(const char* name) {
    const auto& methods = ICargas::IntfInfo().Methods;
    for (std::size_t i = 0; i < methods.size(); ++i)
        if (methods[i].Name == QLatin1String(name)) return static_cast<int>(i);
    return -1;
}

// 100 order blocks of 100 loading blocks each, 100 order protocols, a vehicle and a driver.
std::unique_ptr<Carregamento_EmbarcadorCarga> Plano() {
    auto c = std::make_unique<Carregamento_EmbarcadorCarga>();
    c->SetNumeroCarregamento(QStringLiteral("CRG-000123"));
    c->SetProtocoloCarregamento(123);
    ArrayOfBlocosPedidosCarregamento pedidos;
    ArrayOfint protocolos;
    for (int p = 0; p < kItems; ++p) {
        auto bp = std::make_unique<BlocosPedidosCarregamento>();
        bp->SetProtocoloPedido(5000 + p);
        ArrayOfBlocoCarregamento_EmbarcadorCargaMontagemCarga blocos;
        for (int b = 0; b < kItems; ++b) {
            auto bloco = std::make_unique<BlocoCarregamento_EmbarcadorCargaMontagemCarga>();
            bloco->SetBloco(QStringLiteral("B%1").arg(b));
            bloco->SetCodigo(b);
            blocos.push_back(std::move(bloco));
        }
        bp->SetBlocosCarregamento(std::move(blocos));
        pedidos.push_back(std::move(bp));
        protocolos.push_back(9000 + p);
    }
    c->SetBlocosPedidosCarregamento(std::move(pedidos));
    c->SetProtocolosPedidos(std::move(protocolos));
    auto veiculo = std::make_unique<Veiculo_EmbarcadorFrota>();
    veiculo->SetPlaca(QStringLiteral("ABC1D23"));
    c->SetVeiculo(std::move(veiculo));
    auto motorista = std::make_unique<Motorista_EmbarcadorCarga>();
    motorista->SetNome(QStringLiteral("Motorista Exemplo"));
    motorista->SetCPF(QStringLiteral("12345678909"));
    c->SetMotorista(std::move(motorista));
    return c;
}

// The page reply: the written loading plan as the one item of the page.
QByteArray PaginaReply(const QByteArray& request) {
    const int start = request.indexOf("<carregamento");
    const int end = request.indexOf("</carregamento>");
    QByteArray item = request.mid(start, end + 15 - start);
    item.replace("<carregamento", "<Carregamento").replace("</carregamento>", "</Carregamento>");
    const QByteArray op = "BuscarCarregamentosPendentesIntegracao";
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
           "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><" +
           op + "Response xmlns=\"http://tempuri.org/\"><" + op +
           "Result xmlns:r=\"http://schemas.datacontract.org/2004/07/VOZ.WebService\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><r:Objeto><r:Itens>" +
           item +
           "</r:Itens><r:NumeroTotalDeRegistro>1</r:NumeroTotalDeRegistro></r:Objeto>"
           "<r:Status>true</r:Status></" +
           op + "Result></" + op + "Response></s:Body></s:Envelope>";
}

void GerarCarregamentoNestedArrays(benchmark::State& state) {
    InicializaUnidades();
    const auto plano = Plano();
    const soap::TSOAPConverter converter;
    const auto& port = ICargas::IntfInfo();
    const int gerar = MethodIndex("GerarCarregamento");
    const int buscar = MethodIndex("BuscarCarregamentosPendentesIntegracao");
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(plano.get()), nullptr}};
    const std::int32_t inicio = 0, limite = 1;
    const soap::TCallArg pageArgs[] = {{&inicio, nullptr}, {&limite, nullptr}};
    const QByteArray reply = PaginaReply(converter.MakeRequest(port, gerar, args).Body);
    for (auto _ : state) {
        const soap::TSOAPRequest out = converter.MakeRequest(port, gerar, args);
        std::unique_ptr<RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU> page;
        converter.ProcessResponse(port, buscar, reply, "text/xml; charset=utf-8", pageArgs, &page);
        benchmark::DoNotOptimize(out.Body.size());
        benchmark::DoNotOptimize(page.get());
    }
    state.counters["request_bytes"] = converter.MakeRequest(port, gerar, args).Body.size();
}
BENCHMARK(GerarCarregamentoNestedArrays)->Unit(benchmark::kMillisecond);

// What the module's load spends on unit WSCargas: its whole registration into fresh registries.
void RegisterWSCargas(benchmark::State& state) {
    for (auto _ : state) {
        soap::TInvokableClassRegistry inv;
        soap::TRemotableTypeRegistry rem;
        WSCargas::Register(inv, rem);
        benchmark::DoNotOptimize(rem.Stats().Classes);
    }
}
BENCHMARK(RegisterWSCargas)->Unit(benchmark::kMicrosecond);

}  // namespace
