// A whole reply read into a contract's types, as the transport reads it: the first byte picks
// the operation of the fixture contract, the second the Content-Type, the rest is the body.
// A reply is either read, or refused with a fault or the reader's own error and the caller's
// storage as it was. A fault is the same fault whether the reply came with an HTTP error or
// not, and what was read can be sent back in a request that is XML the reader takes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

#include "platform/soap/soap_errors.h"
#include "platform/soap/soap_message.h"
#include "soapfixture/fixture/UnitA.h"
#include "soapfixture/fixture/UnitB.h"

namespace soapfixture {
void InicializaUnidades();
}

namespace {

using namespace soapfixture;

[[noreturn]] void Falha(const char* oque) {
    std::fprintf(stderr, "fuzz_soap_resposta: %s\n", oque);
    std::abort();
}

const QByteArray kTipos[8] = {"text/xml; charset=utf-8",
                              "text/xml",
                              "text/xml; charset=ISO-8859-1",
                              "text/xml; charset=\"windows-1252\"",
                              "application/soap+xml; charset=UTF-16LE",
                              "text/xml; charset=x-nenhum",
                              "text/html; charset=us-ascii",
                              "text/xml;charset=UTF-8;action=\"x\""};

struct TEntrada {
    QByteArray Corpo, Tipo;
    std::optional<soap::ESOAPFault> Falha;  // what the reply raises when it comes with HTTP 500
};

const soap::TSOAPConverter& Conversor() {
    static const soap::TSOAPConverter conversor;
    return conversor;
}

// Reads the reply into operation `metodo`; `intacto` tells whether the caller's storage still
// holds what it held before; `reenviar` sends back what was read.
template <class Intacto, class Reenviar>
void Ler(const TEntrada& e, const soap::TIntfInfo& intf, int metodo,
         std::span<const soap::TCallArg> args, void* resultado, Intacto&& intacto,
         Reenviar&& reenviar) {
    try {
        Conversor().ProcessResponse(intf, metodo, e.Corpo, e.Tipo, args, resultado);
    } catch (const soap::ESOAPFault& f) {
        if (!e.Falha || f.FaultCode != e.Falha->FaultCode ||
            f.FaultString != e.Falha->FaultString || f.FaultActor != e.Falha->FaultActor ||
            f.FaultDetail != e.Falha->FaultDetail)
            Falha("a falha lida difere da falha da resposta HTTP 500");
        if (!intacto()) Falha("uma falha mudou o que o chamador guarda");
        return;
    } catch (const soap::ESOAPReplyError& r) {
        if (e.Falha) Falha("uma resposta com falha não levantou a falha");
        if (!r.Message().startsWith(QStringLiteral("Resposta SOAP ")))
            Falha("recusa sem a mensagem do leitor");
        if (!intacto()) Falha("uma resposta recusada mudou o que o chamador guarda");
        return;
    }
    if (e.Falha) Falha("uma resposta com falha foi lida como resultado");
    reenviar();
}

// A request made of values that were read: the writer takes them and writes XML that reads.
void Reenviar(const soap::TIntfInfo& intf, int metodo, std::span<const soap::TCallArg> args) {
    soap::TSOAPRequest pedido;
    try {
        pedido = Conversor().MakeRequest(intf, metodo, args);
    } catch (const soap::ESOAPError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        Falha("o pedido não leva de volta um valor lido");
    }
    soap::TXmlLimits limites;
    limites.MaxDepth = 1 << 16;  // references may nest a value deeper than the reply was
    try {
        soap::ParseXml(pedido.Body, {}, limites);
    } catch (const soap::ESOAPReplyError& e) {
        std::fprintf(stderr, "%s\n%s\n", pedido.Body.constData(), qPrintable(e.Message()));
        Falha("o pedido feito de valores lidos não se lê");
    }
}

// A result object of the caller's, remembered to tell whether the reply replaced it.
template <class T>
std::unique_ptr<T> Objeto(const T*& antes) {
    auto o = std::make_unique<T>();
    antes = o.get();
    return o;
}

void Doc(const TEntrada& e, int operacao) {
    const soap::TIntfInfo& intf = IFixtureDoc::IntfInfo();
    switch (operacao) {
        case 0: {  // Enviar: classes, a derived type, nested arrays, every scalar kind
            const Resultado* antes = nullptr;
            std::unique_ptr<Resultado> r = Objeto(antes);
            const Derivado* pedido = nullptr;
            const soap::TCallArg args[] = {{pedido, nullptr}};
            Ler(
                e, intf, 0, args, &r, [&] { return r.get() == antes; },
                [&] {
                    if (!r || !r->Objeto()) return;
                    const soap::TCallArg volta[] = {
                        {static_cast<const soap::TRemotable*>(r->Objeto()), nullptr}};
                    Reenviar(intf, 0, volta);
                });
            return;
        }
        case 1: {  // Transacao: unqualified, unwrapped items under the return element
            std::optional<ArrayOfLinha> r{ArrayOfLinha{}};
            const soap::TCallArg args[] = {{nullptr, nullptr}};
            Ler(
                e, intf, 4, args, &r, [&] { return r.has_value() && r->empty(); },
                [&] {
                    if (!r) return;
                    Pacote p;
                    p.Setlinhas(std::move(r));
                    const soap::TCallArg volta[] = {
                        {static_cast<const soap::TRemotable*>(&p), nullptr}};
                    Reenviar(intf, 4, volta);
                });
            return;
        }
        default: {  // Esquema: an XML document kept as it came
            const DocumentoRef* antes = nullptr;
            std::unique_ptr<DocumentoRef> r = Objeto(antes);
            Ler(
                e, intf, 5, {}, &r, [&] { return r.get() == antes; },
                [&] {
                    if (!r || !r->schema()) return;
                    try {
                        soap::ParseXml(r->schema()->XML().toUtf8());
                    } catch (const soap::ESOAPReplyError&) {
                        Falha("um documento lido não se lê depois de escrito");
                    }
                });
            return;
        }
    }
}

void Rpc(const TEntrada& e, int operacao) {
    const soap::TIntfInfo& intf = IFixtureRpc::IntfInfo();
    const QString nome = QStringLiteral("n");
    const QVariant delta;
    const std::int32_t max = 0;
    switch (operacao) {
        case 0: {  // Aplicar: variants, an in-out and an output, references
            QVariant r = QStringLiteral("r0");
            QVariant dados = QStringLiteral("d0");
            std::int32_t erros = -7;
            const soap::TCallArg args[] = {{&nome, nullptr},
                                           {&delta, nullptr},
                                           {&max, nullptr},
                                           {nullptr, &dados},
                                           {nullptr, &erros}};
            Ler(
                e, intf, 0, args, &r,
                [&] {
                    return r == QVariant(QStringLiteral("r0")) &&
                           dados == QVariant(QStringLiteral("d0")) && erros == -7;
                },
                [&] {
                    const soap::TCallArg volta[] = {{&nome, nullptr},
                                                    {&r, nullptr},
                                                    {&max, nullptr},
                                                    {nullptr, &dados},
                                                    {nullptr, &erros}};
                    Reenviar(intf, 0, volta);
                });
            return;
        }
        case 1: {  // Consultar: an encoded array of objects
            std::optional<ArrayOfRegistro> r{ArrayOfRegistro{}};
            const QString filtro;
            const std::int32_t limite = 0;
            const soap::TCallArg args[] = {{&filtro, nullptr}, {&limite, nullptr}};
            Ler(
                e, intf, 1, args, &r, [&] { return r.has_value() && r->empty(); }, [] {});
            return;
        }
        case 2: {  // Executar: no result, an in-out variant
            QVariant params = QStringLiteral("p0");
            const QString comando;
            const soap::TCallArg args[] = {{&comando, nullptr}, {nullptr, &params}};
            Ler(
                e, intf, 2, args, nullptr, [&] { return params == QVariant(QStringLiteral("p0")); },
                [&] { Reenviar(intf, 2, args); });
            return;
        }
        default: {  // BuscarPessoa: an object of an rpc operation
            const Pessoa* antes = nullptr;
            std::unique_ptr<Pessoa> r = Objeto(antes);
            const std::int32_t codigo = 1;
            const soap::TCallArg args[] = {{&codigo, nullptr}, {nullptr, nullptr}};
            Ler(
                e, intf, 4, args, &r, [&] { return r.get() == antes; },
                [&] {
                    const soap::TCallArg volta[] = {
                        {&codigo, nullptr},
                        {static_cast<const soap::TRemotable*>(r.get()), nullptr}};
                    Reenviar(intf, 4, volta);
                });
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 2) return 0;
    static const bool iniciado = (InicializaUnidades(), true);
    (void)iniciado;
    TEntrada e;
    e.Tipo = kTipos[dados[1] % 8];
    e.Corpo = QByteArray(reinterpret_cast<const char*>(dados + 2), qsizetype(tamanho - 2));
    try {
        Conversor().RaiseFaultIfAny(e.Corpo, e.Tipo);
    } catch (const soap::ESOAPFault& f) {
        e.Falha = f;
    }
    const int operacao = dados[0] % 8;
    if (operacao < 3)
        Doc(e, operacao);
    else if (operacao == 3) {
        QString r = QStringLiteral("o0");
        const QString u, s;
        const std::int32_t c = 0;
        const soap::TCallArg args[] = {{&u, nullptr}, {&s, nullptr}, {&c, nullptr}};
        Ler(
            e, IFixtureTexto::IntfInfo(), 0, args, &r, [&] { return r == QStringLiteral("o0"); },
            [] {});
    } else {
        Rpc(e, operacao - 4);
    }
    return 0;
}
