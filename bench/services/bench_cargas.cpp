// The load contract ICargas: a loading plan with nested arrays of 100 items written as the
// GerarCarregamento request and read back as a page of BuscarCarregamentosPendentesIntegracao,
// without the network; and the registration of unit WSCargas, as the module's load runs it.

#include <benchmark/benchmark.h>

#include "platform/soap/soap_message.h"
#include "services/cargas/WSCargas.h"
#include "services/services_init.h"

namespace {

// Measures the SOAP layer on the load contract without a server: writing a large request, reading
// a large reply, and registering the unit's types. Plano builds the loading plan, MakeRequest
// turns it into XML, and PaginaReply rewrites that XML into the reply that ProcessResponse reads
// back. Both the request and the reply thus carry the same 100 x 100 = 10,000 loading blocks. This
// constant sets both levels of nesting, so doubling it makes four times as many blocks.
constexpr int kItems = 100;

using namespace services;

// Finds a method's position in the interface description, the number the converter takes in place
// of a name. Gives -1 for an unknown name, which the callers here do not expect: both names they
// pass must exist in the contract.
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
        // Built anew for each order and then moved into it, so every order owns its own 100
        // blocks.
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

// The page reply: the written request turned into the response of the page operation, the
// loading plan its one item (the writer declares every prefix on the envelope).
QByteArray PaginaReply(QByteArray request) {
    // Reads the namespace prefix from the first operation tag: in <ns1:GerarCarregamento> the text
    // between '<' and ':' is ns1. The search includes the closing '>', so the tag must carry no
    // attributes.
    const qsizetype at = request.indexOf(":GerarCarregamento>");
    const qsizetype open = request.lastIndexOf('<', at);
    const QByteArray p = request.mid(open + 1, at - open - 1);
    const QByteArray op = p + ":BuscarCarregamentosPendentesIntegracao";
    // Opens the response, result, object and item-list elements where the operation began; the
    // next replacement closes them in reverse order and adds the record count and the status on
    // the way.
    request.replace("<" + p + ":GerarCarregamento>",
                    "<" + op + "Response><" + op +
                        "Result xmlns:r=\"http://schemas.datacontract.org/2004/07/VOZ.WebService\">"
                        "<r:Objeto><r:Itens>");
    request.replace("</" + p + ":GerarCarregamento>",
                    "</r:Itens><r:NumeroTotalDeRegistro>1</r:NumeroTotalDeRegistro></r:Objeto>"
                    "<r:Status>true</r:Status></" + op + "Result></" + op + "Response>");
    // The request's parameter starts with a small letter and the page's item with a capital; XML
    // names are case-sensitive, so both tags are renamed.
    request.replace("<" + p + ":carregamento>", "<" + p + ":Carregamento>");
    request.replace("</" + p + ":carregamento>", "</" + p + ":Carregamento>");
    return request;
}

void GerarCarregamentoNestedArrays(benchmark::State& state) {
    InicializaUnidades();
    const auto plano = Plano();
    const soap::TSOAPConverter converter;
    const auto& port = ICargas::IntfInfo();
    const int gerar = MethodIndex("GerarCarregamento");
    const int buscar = MethodIndex("BuscarCarregamentosPendentesIntegracao");
    // The argument lists are made from addresses, so the plan and the two page numbers are locals
    // that live until the last call.
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(plano.get()), nullptr}};
    const std::int32_t inicio = 0, limite = 1;
    const soap::TCallArg pageArgs[] = {{&inicio, nullptr}, {&limite, nullptr}};
    // Built once, outside the timing. The loop reads this fixed reply and not the request it has
    // just written.
    const QByteArray reply = PaginaReply(converter.MakeRequest(port, gerar, args).Body);
    {
        std::unique_ptr<RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU> page;
        converter.ProcessResponse(port, buscar, reply, "text/xml; charset=utf-8", pageArgs, &page);
        const auto& itens = page->Objeto()->Itens();
        // Checks before the timing that the reply holds one plan with its 100 order blocks; a
        // reply read back empty would otherwise give a fast and meaningless figure.
        if (!itens || itens->size() != 1 || !(*itens)[0]->BlocosPedidosCarregamento() ||
            (*itens)[0]->BlocosPedidosCarregamento()->size() != kItems) {
            state.SkipWithError("the page did not read back the plan");
            return;
        }
    }
    for (auto _ : state) {
        const soap::TSOAPRequest out = converter.MakeRequest(port, gerar, args);
        // A new page per iteration, so the time includes creating and freeing the whole object
        // tree.
        std::unique_ptr<RetornoOfPaginacaoOfCarregamentoYCIsJlsP51p1vPsU> page;
        converter.ProcessResponse(port, buscar, reply, "text/xml; charset=utf-8", pageArgs, &page);
        benchmark::DoNotOptimize(out.Body.size());
        benchmark::DoNotOptimize(page.get());
    }
    // Writes the request once more, after the timed loop, to report its size beside the time.
    state.counters["request_bytes"] = converter.MakeRequest(port, gerar, args).Body.size();
}
BENCHMARK(GerarCarregamentoNestedArrays)->Unit(benchmark::kMillisecond);

// What the module's load spends on unit WSCargas: its whole registration into fresh registries.
void RegisterWSCargas(benchmark::State& state) {
    for (auto _ : state) {
        // Both registries are created and destroyed within the iteration, so no registration meets
        // entries from an earlier one, and their own set-up and release count in the figure.
        soap::TInvokableClassRegistry inv;
        soap::TRemotableTypeRegistry rem;
        WSCargas::Register(inv, rem);
        benchmark::DoNotOptimize(rem.Stats().Classes);
    }
}
BENCHMARK(RegisterWSCargas)->Unit(benchmark::kMicrosecond);

}  // namespace
