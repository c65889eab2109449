// Writing requests and reading replies of mid-size contracts, without the network: 10,000
// request/reply pairs per run.

#include <benchmark/benchmark.h>

#include <span>

#include "bench/services/resposta_pamcard.h"
#include "platform/soap/soap_message.h"
#include "services/fiscal/WS_MDE.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"

namespace {

// Passed to Iterations(), so the library runs this fixed count instead of choosing one from the
// elapsed time.
constexpr int kPairs = 10000;
// NotasReply also writes this count as the literal [20] in its arrayType, so change both together.
constexpr int kFields = 20;

// Writes the request of operation `method` and reads `reply` into a fresh result, once per pair.
template <class Result>
void RunPairs(benchmark::State& state, const soap::TIntfInfo& port, int method,
              std::span<const soap::TCallArg> args, const QByteArray& reply) {
    // Built once outside the loop, so only its use is timed, not its construction.
    const soap::TSOAPConverter converter;
    for (auto _ : state) {
        const soap::TSOAPRequest out = converter.MakeRequest(port, method, args);
        // A new result per pair keeps one reply's items from reaching the next; making and
        // destroying it is part of the measured time.
        Result result;
        converter.ProcessResponse(port, method, reply, "text/xml; charset=utf-8", args, &result);
        benchmark::DoNotOptimize(out.Body.size());
        // The dereference is unchecked, so the caller must pass a reply that fills the result.
        // Using both sizes keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(result->size());
    }
    // One iteration is one pair, so the reported items per second are pairs per second.
    state.SetItemsProcessed(state.iterations());
}


// document/literal: a freight-payment transaction of twenty fields each way
void WSTransacionalExecute(benchmark::State& state) {
    services::InicializaUnidades();
    services::requestTO req;
    req.Setcontext(QStringLiteral("InsertFreightContract"));
    services::responseTO fields;
    for (int i = 0; i < kFields; ++i) {
        auto f = std::make_unique<services::fieldTO>();
        // For i = 1 the field is viagem.parcela1.valor with the value 10.5; for i = 2 the value is
        // 21, without decimals.
        f->Setkey(QStringLiteral("viagem.parcela%1.valor").arg(i));
        f->Setvalue(QString::number(i * 10.5));
        fields.push_back(std::move(f));
    }
    req.Setfields(std::move(fields));
    // The argument points at req and does not own it, so req must outlive the run. The cast passes
    // it as its base class.
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(&req), nullptr}};
    RunPairs<std::optional<services::responseTO>>(state, services::WSTransacional::IntfInfo(), 0, args,
                                   CorpoRespostaPamCard(kFields));
}
BENCHMARK(WSTransacionalExecute)->Iterations(kPairs)->Unit(benchmark::kMicrosecond);

// Builds the listing by hand, one item per field count. Adding 100 to i keeps the number at three
// digits (100 to 119), so every key has the same length. The invoice XML is escaped, which gives
// the reader entities to resolve.
QByteArray NotasReply() {
    QByteArray items;
    for (int i = 0; i < kFields; ++i)
        items +=
            "<item xsi:type=\"m:NFeStruct\"><chave "
            "xsi:type=\"xsd:string\">3524010000000000000055001000000" +
            QByteArray::number(100 + i) +
            "</chave><situacao xsi:type=\"xsd:string\">1</situacao><serie "
            "xsi:type=\"xsd:string\">1</serie>"
            "<dtautorizacao xsi:type=\"xsd:string\">2024-01-02</dtautorizacao><dtemissao "
            "xsi:type=\"xsd:string\">2024-01-01</dtemissao><dtcancelamento "
            "xsi:type=\"xsd:string\"/>"
            "<docdestinatario xsi:type=\"xsd:string\">11222333000181</docdestinatario>"
            "<nomedestinatario xsi:type=\"xsd:string\">Transportes Exemplo</nomedestinatario>"
            "<cnpj xsi:type=\"xsd:string\">11222333000181</cnpj><nnf xsi:type=\"xsd:int\">" +
            QByteArray::number(i) +
            "</nnf><codnf xsi:type=\"xsd:int\">7</codnf><xmldestinatario xsi:type=\"xsd:string\">"
            "&lt;nfeProc/&gt;</xmldestinatario><eventos xsi:type=\"xsd:int\">0</eventos>"
            "<email xsi:type=\"xsd:string\">nfe@exemplo.com.br</email></item>";
    // The m prefix is declared on the response element because the items name their type as
    // m:NFeStruct.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body><NS1:"
           "ConsultaNotasDestinadasResponse xmlns:NS1=\"urn:U_SDM-ISDM\" "
           "xmlns:m=\"urn:U_SDM\"><return "
           "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"m:NFeStruct[20]\">" +
           items +
           "</return></NS1:ConsultaNotasDestinadasResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// rpc/encoded: a listing of twenty addressed invoices
void ISDMConsultaNotasDestinadas(benchmark::State& state) {
    services::InicializaUnidades();
    const QString grupo = QStringLiteral("grupo1"), cnpj = QStringLiteral("11222333000181"),
                  inicio = QStringLiteral("2024-01-01"), fim = QStringLiteral("2024-01-31"),
                  where = QStringLiteral("serie = '1'");
    const std::int32_t limit = 20;
    // The entries are matched by position, so they must keep the order of the operation's
    // parameters; each points at a local above.
    const soap::TCallArg args[] = {{&grupo, nullptr}, {&cnpj, nullptr},  {&inicio, nullptr},
                                   {&fim, nullptr},   {&limit, nullptr}, {&where, nullptr}};
    // The reply is built before RunPairs is entered, so its cost stays out of the timing. The
    // index 8 selects the operation within the port.
    RunPairs<std::optional<services::NFeStructArray>>(state, services::ISDM::IntfInfo(), 8, args, NotasReply());
}
BENCHMARK(ISDMConsultaNotasDestinadas)->Iterations(kPairs)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main, so this file cannot be linked into one program with bench_soap_chamada.cpp, which
// defines its own.
BENCHMARK_MAIN();
