// The fiscal-document port types of the transport-management service (INFe, ICTe, IMDFe): their
// registrations, every operation called end to end, and requests worked out by hand.

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <type_traits>

#include "platform/soap/registry.h"
#include "platform/soap/remotable.h"
#include "services/cargas/WSCargas.h"
#include "services/fiscal/WSCTe.h"
#include "services/fiscal/WSMDFe.h"
#include "services/fiscal/WSNFe.h"
#include "services/services_init.h"
#include "services_round_trip.h"
#include "soap_test_server.h"

namespace {

using namespace services;
using soaptest::CanonicalXml;

// The type of parameter N of a port type's operation (the shared arrays are named by the
// transport-management catalogue).
template <class R, class C, class... A>
std::tuple<A...> ArgsOf(R (C::*)(A...));
// ArgsOf is declared without a body because it is used just inside decltype: its deduced tuple
// lists the parameter types of a non-const member function, and N picks one. The pointer is
// removed first and const or a reference after it, so a parameter written const T* gives T, ready
// to be built on the stack and passed by address.
template <auto Op, std::size_t N>
using ParamOf =
    std::remove_cvref_t<std::remove_pointer_t<std::tuple_element_t<N, decltype(ArgsOf(Op))>>>;

// Requests and replies share this one set of declarations, so an XML fragment in a test may use
// each prefix without declaring it. A prefix missing here would leave the fragment with an unbound
// name. In the fragments below, t marks operations and parameters, v the members of a result, and
// a the items of plain string and int arrays.
const QByteArray kNs =
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:t=\"http://tempuri.org/\" "
    "xmlns:v=\"http://schemas.datacontract.org/2004/07/VOZ.WebService\" "
    "xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\" "
    "xmlns:n=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.Embarcador.NFe\" "
    "xmlns:w=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.CTe\" "
    "xmlns:m=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.WebService.MDFe\" "
    "xmlns:c=\"http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor.MDFe\"";

// Gives the expected side of a comparison with Sent(), so the inner XML starts at the operation
// element.
std::string Request(const QByteArray& inner) { return soaptest::RequestIn(kNs, inner); }

// Takes the operation's bare name and the XML of the result's members; the namespace set is the
// same one that Request uses.
QByteArray Reply(const QByteArray& op, const QByteArray& result) {
    return soaptest::ReplyIn(kNs, op, result);
}

// GoogleTest builds a new fixture for each TEST_F, so each test has its own server and its request
// count starts from nothing. The plain TEST cases do without it, as they fill registries of their
// own.
class Fiscal : public ::testing::Test {
protected:
    // Runs before each test body of the fixture, so it is called several times when the tests
    // share a process and has to bear repetition.
    void SetUp() override { InicializaUnidades(); }
    // Reads just the latest request, so it must be called before the next operation is sent.
    std::string Sent() const { return CanonicalXml(server.Last().Body); }
    // The header is looked up by its lower-case name, and the value keeps the double quotes around
    // the action, which is why the expected values below contain them.
    QByteArray Action() const { return server.Last().Headers.value("soapaction"); }
    soaptest::TSoapTestServer server;
};

// What the Parts state of each unit's registrations.
TEST(FiscalContracts, RegistrationCounts) {
    // One row per unit. The registration function and the port's type information are kept as
    // plain function pointers, so that the loop can run each unit against registries it has just
    // made.
    struct Case {
        void (*reg)(soap::TInvokableClassRegistry&, soap::TRemotableTypeRegistry&);
        const soap::TIntfInfo& (*port)();
        // A negative classes value turns off both registry totals for that row; methods is checked
        // for each row.
        int methods, classes, infos;
    };
    // The products and sums are compared as totals: 174 classes and 80 infos for INFe, 94 and 49
    // for IMDFe. ICTe has -1 and so skips that check.
    const Case cases[] = {
        {WSNFe::Register, &INFe::IntfInfo, 34, 2 * 87, 30 + 50},
        {WSCTe::Register, &ICTe::IntfInfo, 42, -1, -1},
        {WSMDFe::Register, &IMDFe::IntfInfo, 11, 2 * 47, 17 + 32},
    };
    for (const auto& c : cases) {
        // The statistics are totals over a whole registry, so each unit needs an empty pair; with
        // shared registries the second unit's counts would include the first's.
        soap::TInvokableClassRegistry inv;
        soap::TRemotableTypeRegistry rem;
        c.reg(inv, rem);
        const auto& port = c.port();
        SCOPED_TRACE(port.Name.toStdString());
        // An ASSERT leaves the whole test, not just this row, so a port missing from the registry
        // also stops the rows after it.
        const auto e = inv.GetInterface(port);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->Namespace, QStringLiteral("http://tempuri.org/"));
        EXPECT_EQ(e->WSDLEncoding, QStringLiteral("utf-8"));
        EXPECT_EQ(e->SOAPAction, QStringLiteral("http://tempuri.org/") + port.Name +
                                     QStringLiteral("/%operationName%"));
        EXPECT_EQ(e->InvokeOptions, soap::ioDocument);
        // The method count is checked twice, in the port's own type information and in the
        // registry's statistics, so the two cannot drift apart unnoticed.
        EXPECT_EQ(static_cast<int>(port.Methods.size()), c.methods);
        EXPECT_EQ(inv.Stats().Methods, c.methods);
        for (const auto& m : inv.MethodInfos(port)) {
            // The return name follows from the method name: BuscarCanhoto must give
            // [ReturnName="BuscarCanhotoResult"].
            EXPECT_EQ(m.ReturnNameText,
                      QStringLiteral("[ReturnName=\"%1Result\"]").arg(m.InternalName));
            EXPECT_EQ(m.Options, 5);
            // A method's result is registered like a parameter, under the method name plus
            // "Result", so the parameter lookup finds it too. The check for its presence has to
            // come before the two lines that dereference it.
            const auto r = inv.GetParamInfo(port, m.InternalName, m.InternalName + "Result");
            ASSERT_TRUE(r) << m.InternalName.toStdString();
            EXPECT_EQ(r->NamespaceText,
                      QStringLiteral("[Namespace=\"http://schemas.datacontract.org/2004/07/"
                                     "VOZ.WebService\"]"));
            EXPECT_EQ(r->Options, 4);
        }
        if (c.classes >= 0) {
            EXPECT_EQ(rem.Stats().Classes, c.classes);
            EXPECT_EQ(rem.Stats().Infos, c.infos);
        }
    }
    // IMDFe: 28 parameter and result registrations and 21 item names
    soap::TInvokableClassRegistry inv;
    // New registries again, because those of the loop went out of scope with each row.
    soap::TRemotableTypeRegistry rem;
    WSMDFe::Register(inv, rem);
    // The loop has shown one result entry for each of the 11 methods, which leaves 28 - 11 = 17
    // entries for ordinary parameters. A new operation changes this figure as well as the method
    // count.
    EXPECT_EQ(inv.Stats().Params, 28);
    EXPECT_EQ(rem.Stats().PropNames, 21);
}

// The names arrays and enumerations are registered under: the XML name, except where the unit
// also has another type of that XML name (the second name, with the XML name as external name).
TEST(FiscalContracts, ArrayAndEnumerationRegistryNames) {
    using RegisterFn = void (*)(soap::TInvokableClassRegistry&, soap::TRemotableTypeRegistry&);
    // The unit is part of the key: the same namespace and XML name can be registered under
    // different names in different units, as UnidadeMedida is.
    struct Case {
        const char* unit;
        RegisterFn reg;
        const char* ns;
        const char* xml;
        const char* name;  // nullptr: not registered by the unit
    };
    // WSCargas shows the numbering best: three namespaces each have an ArrayOfPedido, and they are
    // registered as ArrayOfPedido, ArrayOfPedido2 and ArrayOfPedido3. A number belongs to one
    // unit, so it cannot be carried over to another.
    const Case cases[] = {
        {"WSCargas", WSCargas::Register, "Dominio.Enumeradores", "UnidadeMedida", "UnidadeMedida2"},
        {"WSCTe", WSCTe::Register, "Dominio.Enumeradores", "UnidadeMedida", "UnidadeMedida2"},
        {"WSNFe", WSNFe::Register, "Dominio.Enumeradores", "UnidadeMedida", "UnidadeMedida"},
        {"WSMDFe", WSMDFe::Register, "Dominio.Enumeradores", "UnidadeMedida", "UnidadeMedida"},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.WebService.Carga",
         "ArrayOfPedido", "ArrayOfPedido"},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.WebService.Rest.Unilever",
         "ArrayOfPedido", "ArrayOfPedido2"},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.WebService.Carga.Resumo",
         "ArrayOfPedido", "ArrayOfPedido3"},
        {"WSCTe", WSCTe::Register, "Dominio.ObjetosDeValor.WebService.Ocorrencia",
         "ArrayOfPedido", "ArrayOfPedido"},
        {"WSCTe", WSCTe::Register, "Dominio.ObjetosDeValor.WebService.Rest.Unilever",
         "ArrayOfPedido", nullptr},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.WebService.Carga",
         "ArrayOfNotaFiscal", "ArrayOfNotaFiscal"},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.Embarcador.NFe",
         "ArrayOfNotaFiscal", "ArrayOfNotaFiscal2"},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.Embarcador.CTe",
         "ArrayOfNotaFiscal", "ArrayOfNotaFiscal3"},
        {"WSCargas", WSCargas::Register, "Dominio.ObjetosDeValor.Embarcador.Frota",
         "ArrayOfVeiculo", "ArrayOfVeiculo2"},
        {"WSMDFe", WSMDFe::Register, "Dominio.ObjetosDeValor.Embarcador.Frota", "ArrayOfVeiculo",
         "ArrayOfVeiculo"},
    };
    for (const auto& c : cases) {
        // Starts empty for each row, since several rows register the same unit and the uniqueness
        // check below must see one unit at a time.
        soap::TInvokableClassRegistry inv;
        soap::TRemotableTypeRegistry rem;
        c.reg(inv, rem);
        const QString uri =
            QStringLiteral("http://schemas.datacontract.org/2004/07/") + QLatin1String(c.ns);
        // Names the row in failure messages, because the rows share the same assertion lines.
        const std::string what = std::string(c.unit) + " " + c.ns + " " + c.xml;
        std::vector<soap::TRemRegEntry> found;
        std::set<QString> names;
        for (const auto& e : rem.Entries()) {
            // Classes and the types in the XML Schema namespace are left out, so the uniqueness
            // check covers the remaining entries only.
            if (e.IsClass || e.URI == QLatin1String("http://www.w3.org/2001/XMLSchema")) continue;
            // insert reports false in second when the name is already there. This is an EXPECT, so
            // one duplicate does not hide later ones or the check of the row itself.
            EXPECT_TRUE(names.insert(e.Name).second)
                << c.unit << " registers two types as " << e.Name.toStdString();
            // Matching goes by namespace and XML name together, never by registry name, since the
            // registry name is what the row is there to check.
            if (e.URI == uri && e.XMLName() == QLatin1String(c.xml)) found.push_back(e);
        }
        // A row without a name passes when nothing matched, and it must leave here because
        // found[0] does not exist.
        if (!c.name) {
            EXPECT_TRUE(found.empty()) << what;
            continue;
        }
        // Exactly one match is required: none would make the index below invalid, and two would
        // leave the XML name ambiguous within its namespace.
        ASSERT_EQ(found.size(), 1u) << what;
        EXPECT_EQ(found[0].Name, QLatin1String(c.name)) << what;
        // The external name is filled in only when the names differ: UnidadeMedida2 carries
        // UnidadeMedida, while a type registered under its own XML name has an empty one.
        EXPECT_EQ(found[0].ExtName,
                  QLatin1String(c.name) == QLatin1String(c.xml) ? QString() : QLatin1String(c.xml))
            << what;
        // The lookup in the other direction must work from the XML name even for a renamed type:
        // ArrayOfPedido in the Rest.Unilever namespace has to lead to the type registered as
        // ArrayOfPedido2.
        EXPECT_EQ(rem.URIToInfo(uri, QLatin1String(c.xml)), found[0].Info) << what;
    }
}

// Which parameters are registered, with which namespace, item name and options.
TEST(FiscalContracts, ParameterRegistrations) {
    // The three units can share registries here, unlike in the count test, because each lookup
    // names its port and no totals are compared.
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    WSNFe::Register(inv, rem);
    WSCTe::Register(inv, rem);
    WSMDFe::Register(inv, rem);
    const QString dc = QStringLiteral("http://schemas.datacontract.org/2004/07/");
    const QString arrays =
        QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
    const QString message = QStringLiteral("http://schemas.microsoft.com/Message");
    // port is a reference to the object that IntfInfo() returns by reference, so the rows copy no
    // type information.
    struct Case {
        const soap::TIntfInfo& port;
        const char* op;
        const char* param;
        // An empty text differs from "-": the parameter must be registered, but with no namespace
        // text.
        QString text;  // "-": not registered
        int options;
    };
    const Case cases[] = {
        {INFe::IntfInfo(), "EnviarImagemCanhoto", "dataEntregaNotaCliente", {}, 4},
        {INFe::IntfInfo(), "EnviarImagemCanhoto", "usuario", QStringLiteral("-"), 0},
        {INFe::IntfInfo(), "EnvioNFeColeta", "taraContainer", QStringLiteral("-"), 0},
        {INFe::IntfInfo(), "EnvioNFeColeta", "listaLacres",
         QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"string\"]").arg(arrays), 4},
        {INFe::IntfInfo(), "EnviarStreamImagemCanhoto", "imagem",
         QStringLiteral("[Namespace=\"%1\"]").arg(message), 0},
        {INFe::IntfInfo(), "VincularNotaFiscal", "listaNotasFiscaisChaves",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.NFe\", "
                        "ArrayItemName=\"NotaFiscalChave\"]")
             .arg(dc),
         4},
        {INFe::IntfInfo(), "IntegrarNotasFiscaisComAverbacaoeValePedagio", "ValePedagio",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.MDFe\"]").arg(dc), 4},
        {INFe::IntfInfo(), "IntegrarNotaFiscalPorPedido", "Pedido",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.WebService.Carga\"]").arg(dc), 4},
        {ICTe::IntfInfo(), "BuscarCTes", "tipoDocumentoRetorno",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.Enumeradores\"]").arg(dc),
         0},
        {ICTe::IntfInfo(), "IntegrarDadosCTesAnteriores", "Ctes",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.CTe\", "
                        "ArrayItemName=\"CTe\"]")
             .arg(dc),
         4},
        {ICTe::IntfInfo(), "IntegrarCTesAnteriores", "TokensXMLCtes",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.Embarcador.CTe\", "
                        "ArrayItemName=\"TokenCte\"]")
             .arg(dc),
         4},
        {ICTe::IntfInfo(), "AnularCTe", "valorCTeSustituicao", QStringLiteral("-"), 0},
        {ICTe::IntfInfo(), "QuitarTituloCTe", "observacao", {}, 4},
        {IMDFe::IntfInfo(), "AtualizarSituacaoMDFeAquaviario", "statusMDFe",
         QStringLiteral("[Namespace=\"%1Dominio.Enumeradores\"]").arg(dc), 0},
        {IMDFe::IntfInfo(), "AtualizarSituacaoMDFeAquaviario", "dataEvento", QStringLiteral("-"),
         0},
        {IMDFe::IntfInfo(), "SolicitarEmissaoMDFe", "mdfeManual",
         QStringLiteral("[Namespace=\"%1Dominio.ObjetosDeValor.WebService.MDFe\"]").arg(dc), 4},
    };
    for (const auto& c : cases) {
        const auto p = inv.GetParamInfo(c.port, QLatin1String(c.op), QLatin1String(c.param));
        SCOPED_TRACE(std::string(c.op) + "." + c.param);
        // The options of a "-" row are not looked at, so the 0 in those rows is only filler.
        if (c.text == QLatin1String("-")) {
            EXPECT_FALSE(p);
            continue;
        }
        ASSERT_TRUE(p);
        EXPECT_EQ(p->NamespaceText, c.text);
        EXPECT_EQ(p->Options, c.options);
    }
}

// An endorsement frees its policy, the policy's insurer and the insurer's person, once each; a
// manual manifest its CIOTs and its vehicle.
TEST(FiscalContracts, OwnedObjectsAreFreedOnce) {
    // The observer lambda captures nothing, so it can reach this container only because it is
    // static. A multiset keeps a second destruction of the same address as a second entry, where a
    // set would swallow it.
    static std::multiset<const soap::TRemotable*> freed;
    // A static outlives the test, so entries from an earlier run in the same process have to go
    // first.
    freed.clear();
    auto dados = std::make_unique<DadosAverbacao>();
    auto apolice = std::make_unique<ApoliceSeguro>();
    auto seguradora = std::make_unique<Seguradora>();
    // The class is taken from the getter's return type, so the test need not know which of the
    // units' person types this is.
    seguradora->SetClienteSeguradora(
        std::make_unique<std::remove_pointer_t<decltype(seguradora->ClienteSeguradora())>>());
    // Ownership moves inwards to outwards: insurer into policy, then policy into endorsement.
    // After the moves dados alone holds the whole chain.
    apolice->SetSeguradora(std::move(seguradora));
    apolice->SetInicioVigencia(std::make_unique<soap::TXSDateTime>());
    dados->SetApoliceSeguroAverbacao(std::move(apolice));
    dados->SetPercentual(std::make_unique<soap::TXSDecimal>(QStringLiteral("0.3")));
    auto manual = std::make_unique<MDFeManual>();
    // The setter takes a wrapper around the list, and value_type is the list itself, which can be
    // filled before it is handed over.
    ParamOf<&MDFeManual::SetListaCIOT, 0>::value_type ciots;
    ciots.push_back(std::make_unique<CIOT>());
    ciots.push_back(std::make_unique<CIOT>());
    manual->SetListaCIOT(std::move(ciots));
    manual->SetVeiculo(std::make_unique<std::remove_pointer_t<decltype(manual->Veiculo())>>());
    // Plain ints are not remotable objects, so they add nothing to the count below.
    manual->SetProtocolosDasCargas(std::vector<int>{1, 2});
    // Set only once both trees are complete, so that nothing destroyed while building them is
    // counted.
    soap::TRemotable::SetDestroyObserver([](const soap::TRemotable* o) { freed.insert(o); });
    dados.reset();
    EXPECT_EQ(freed.size(), 6u);  // the endorsement, its percentage, policy, date, insurer, person
    // Adds four: the manifest, its two CIOTs and its vehicle.
    manual.reset();
    // Removed before the test ends, otherwise objects destroyed by later tests would still be
    // recorded.
    soap::TRemotable::SetDestroyObserver(nullptr);
    EXPECT_EQ(freed.size(), 6u + 4u);
    // The test creates no remotable object while observing, so an address cannot have been reused
    // by a new one; a smaller set would mean that some object was destroyed twice.
    EXPECT_EQ(std::set<const soap::TRemotable*>(freed.begin(), freed.end()).size(), freed.size());
}

// The helper's list of strings must come back empty for each port. Since this is an EXPECT, a
// failure in one port does not keep the others from running.
TEST_F(Fiscal, EveryOperationRoundTrips) {
    const QString tempuri = QStringLiteral("http://tempuri.org/");
    for (const auto* port : {&INFe::IntfInfo(), &ICTe::IntfInfo(), &IMDFe::IntfInfo()})
        EXPECT_EQ(servicestest::RoundTripEveryOperation(server, *port, tempuri,
                                                        tempuri + port->Name + QLatin1Char('/')),
                  QStringList())
            << port->Name.toStdString();
    // 87 requests in all, one for each method counted in RegistrationCounts. This catches an
    // operation that was passed over without being reported.
    EXPECT_EQ(server.Requests().size(), 34u + 42u + 11u);
}

// Texts and the nillable date go nil when missing, ints always; the stub by key and the
// invoice by token read back from their envelopes.
TEST_F(Fiscal, INFeCalls) {
    auto port = GetINFe(server.Url());
    // The reply has to be in place before the call, because the call returns the decoded result.
    server.Reply(
        Reply("EnviarImagemCanhoto", "<v:Objeto>true</v:Objeto><v:Status>true</v:Status>"));
    // nullptr stands for the missing date and a null QString for the missing text.
    const auto sent = port->EnviarImagemCanhoto(
        QStringLiteral("-23.5"), QStringLiteral("-46.6"), 3, 4, QStringLiteral("tok"), nullptr,
        QStringLiteral("35240512345678000199550010000001231000001234"), 123, 1, QString());
    EXPECT_EQ(Sent(),
              Request("<t:EnviarImagemCanhoto><t:latitude>-23.5</t:latitude>"
                      "<t:longitude>-46.6</t:longitude><t:usuario>3</t:usuario>"
                      "<t:canhoto>4</t:canhoto><t:tokenImagem>tok</t:tokenImagem>"
                      "<t:dataEntregaNotaCliente xsi:nil=\"true\"/>"
                      "<t:chaveNFe>35240512345678000199550010000001231000001234</t:chaveNFe>"
                      "<t:numeroNota>123</t:numeroNota><t:serieNota>1</t:serieNota>"
                      "<t:cnpjCpfEmissor xsi:nil=\"true\"/></t:EnviarImagemCanhoto>"));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/INFe/EnviarImagemCanhoto\""));
    // Stops the test here if no result was decoded, before the pointer is used.
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->Objeto());
    EXPECT_TRUE(sent->Status());
    // The reply has no Mensagem element, and the flag tells that apart from an empty text.
    EXPECT_FALSE(sent->Mensagem_Specified());

    TokenNF token;
    // The setters run in another order than the elements: Token is set first but written after
    // TipoNotaFiscalIntegrada. The element order therefore does not depend on the caller.
    token.SetToken(QStringLiteral("tk-1"));
    token.SetTipoNotaFiscalIntegrada(TipoNotaFiscalIntegrada::RemessaPallet);
    server.Reply(Reply("IntegrarNotaFiscal",
                       "<v:CodigoMensagem>0</v:CodigoMensagem>"
                       "<v:Objeto>77</v:Objeto><v:Status>true</v:Status>"));
    const auto integrada = port->IntegrarNotaFiscal(&token);
    EXPECT_EQ(Sent(), Request("<t:IntegrarNotaFiscal><t:tokenXML>"
                              "<n:TipoNotaFiscalIntegrada>RemessaPallet</n:TipoNotaFiscalIntegrada>"
                              "<n:Token>tk-1</n:Token></t:tokenXML></t:IntegrarNotaFiscal>"));
    ASSERT_NE(integrada, nullptr);
    EXPECT_EQ(integrada->Objeto(), 77);
    // CodigoMensagem arrived as 0 and still counts as specified, so the flag follows the presence
    // of the element and not its value.
    EXPECT_TRUE(integrada->CodigoMensagem_Specified());

    // A borrowed pointer for filling the item; the list keeps ownership, and the pointer stays
    // good while the item remains in it.
    NotaFiscalChave* chave = nullptr;
    ParamOf<&INFe::VincularNotaFiscal, 1> chaves;
    chaves.push_back(std::make_unique<NotaFiscalChave>());
    chave = chaves.back().get();
    chave->SetChaveNFe(QStringLiteral("3524"));
    chave->SetStatus(StatusNfe::Cancelado);
    server.Reply(Reply("VincularNotaFiscal", "<v:Objeto>false</v:Objeto>"));
    // The missing protocol is written as nil rather than left out. The returned object is a
    // temporary that lasts until the end of this statement, so Objeto() is read within it.
    EXPECT_FALSE(port->VincularNotaFiscal(nullptr, &chaves)->Objeto());
    EXPECT_EQ(Sent(), Request("<t:VincularNotaFiscal><t:protocolo xsi:nil=\"true\"/>"
                              "<t:listaNotasFiscaisChaves><n:NotaFiscalChave>"
                              "<n:ChaveNFe>3524</n:ChaveNFe><n:Status>Cancelado</n:Status>"
                              "</n:NotaFiscalChave></t:listaNotasFiscaisChaves>"
                              "</t:VincularNotaFiscal>"));

    // The result here is an object with members of its own, in the n namespace, nested inside the
    // v members.
    server.Reply(Reply("BuscarCanhoto",
                       "<v:Objeto><n:Arquivo>JVBERi0=</n:Arquivo>"
                       "<n:Extensao>pdf</n:Extensao></v:Objeto>"
                       "<v:Status>true</v:Status>"));
    const auto canhoto = port->BuscarCanhoto(55);
    EXPECT_EQ(Sent(), Request("<t:BuscarCanhoto><t:protocolo>55</t:protocolo></t:BuscarCanhoto>"));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/INFe/BuscarCanhoto\""));
    ASSERT_NE(canhoto, nullptr);
    ASSERT_NE(canhoto->Objeto(), nullptr);
    // The content comes back as the very text that was in the envelope; the getter does not decode
    // it.
    EXPECT_EQ(canhoto->Objeto()->Arquivo(), QStringLiteral("JVBERi0="));
    EXPECT_EQ(canhoto->Objeto()->Extensao(), QStringLiteral("pdf"));
}

// A correction letter with its fields; plain decimals; keys as serialization-array strings.
TEST_F(Fiscal, ICTeCalls) {
    auto port = GetICTe(server.Url());
    CCe cce;
    auto campo = std::make_unique<CampoCCe>();
    campo->SetGrupoCampo(QStringLiteral("ide"));
    campo->SetNomeCampo(QStringLiteral("natOp"));
    campo->SetNumeroItemAlterado(1);
    campo->SetTipoCampo(TipoCampoCCe::Texto);
    campo->SetValorAlterado(QStringLiteral("Venda"));
    // The member and its items are both called CampoCCe, which is why the expected XML has one
    // w:CampoCCe directly inside another.
    ParamOf<&CCe::SetCampoCCe, 0>::value_type campos;
    campos.push_back(std::move(campo));
    cce.SetCampoCCe(std::move(campos));
    cce.SetChaveCTe(QStringLiteral("3524"));
    // Setting the date to null is not the same as leaving it unset: it is written as nil, while an
    // unset member is omitted, as the second CIOT in IMDFeCalls shows.
    cce.SetDataEmissao(nullptr);
    cce.SetStatus(StatusCCe::Pendente);
    server.Reply(Reply("EnviarCCe", "<v:Objeto>true</v:Objeto><v:Status>true</v:Status>"));
    EXPECT_TRUE(port->EnviarCCe(&cce)->Objeto());
    EXPECT_EQ(Sent(), Request("<t:EnviarCCe><t:cce><w:CampoCCe><w:CampoCCe>"
                              "<w:GrupoCampo>ide</w:GrupoCampo><w:NomeCampo>natOp</w:NomeCampo>"
                              "<w:NumeroItemAlterado>1</w:NumeroItemAlterado>"
                              "<w:TipoCampo>Texto</w:TipoCampo><w:ValorAlterado>Venda"
                              "</w:ValorAlterado></w:CampoCCe></w:CampoCCe>"
                              "<w:ChaveCTe>3524</w:ChaveCTe><w:DataEmissao xsi:nil=\"true\"/>"
                              "<w:Status>Pendente</w:Status></t:cce></t:EnviarCCe>"));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/ICTe/EnviarCCe\""));

    // Built from text, so the trailing zero survives: the request must contain 1.50, not 1.5.
    const soap::TXSDecimal acrescimo(QStringLiteral("1.50"));
    server.Reply(Reply("QuitarTituloCTe", "<v:Objeto>true</v:Objeto>"));
    // The two missing values differ: the null observacao is written as nil, but the null
    // valorDesconto is written as 0.
    port->QuitarTituloCTe(7, QStringLiteral("2024-05-02"), QString(), &acrescimo, nullptr);
    EXPECT_EQ(Sent(), Request("<t:QuitarTituloCTe><t:codigoTitulo>7</t:codigoTitulo>"
                              "<t:dataPagamento>2024-05-02</t:dataPagamento>"
                              "<t:observacao xsi:nil=\"true\"/>"
                              "<t:valorAcrescimo>1.50</t:valorAcrescimo>"
                              "<t:valorDesconto>0</t:valorDesconto></t:QuitarTituloCTe>"));

    // Here the parameter type is the list itself, with no wrapper, so it is filled directly and
    // passed by address.
    ParamOf<&ICTe::VerificarSituacaoCTe, 0> chaves{QStringLiteral("k1"), QStringLiteral("k2")};
    // Only the first item has a ProtocoloCTe, so that the flag can be checked item by item.
    server.Reply(Reply("VerificarSituacaoCTe",
                       "<v:Objeto><w:SituacaoCTe><w:ChaveCTe>k1</w:ChaveCTe>"
                       "<w:ProtocoloCTe>9</w:ProtocoloCTe><w:SituacaoDocumento>Aprovado"
                       "</w:SituacaoDocumento></w:SituacaoCTe><w:SituacaoCTe>"
                       "<w:ChaveCTe>k2</w:ChaveCTe><w:SituacaoDocumento>NaoLocalizado"
                       "</w:SituacaoDocumento></w:SituacaoCTe></v:Objeto>"));
    const auto situacao = port->VerificarSituacaoCTe(&chaves);
    EXPECT_EQ(Sent(), Request("<t:VerificarSituacaoCTe><t:chavesCTe><a:string>k1</a:string>"
                              "<a:string>k2</a:string></t:chavesCTe></t:VerificarSituacaoCTe>"));
    ASSERT_NE(situacao, nullptr);
    // The size is asserted before either item is indexed.
    ASSERT_EQ(situacao->Objeto().value().size(), 2u);
    EXPECT_EQ(situacao->Objeto().value()[0]->ProtocoloCTe(), 9);
    EXPECT_EQ(situacao->Objeto().value()[0]->SituacaoDocumento(), SituacaoDocumento::Aprovado);
    EXPECT_FALSE(situacao->Objeto().value()[1]->ProtocoloCTe_Specified());
    EXPECT_EQ(situacao->Objeto().value()[1]->SituacaoDocumento(), SituacaoDocumento::NaoLocalizado);
}

// A manual manifest with its CIOT list, a toll voucher that carries only how it was bought and
// the loads' protocols; the waterway status with its date always written.
TEST_F(Fiscal, IMDFeCalls) {
    auto port = GetIMDFe(server.Url());
    MDFeManual manual;
    ParamOf<&MDFeManual::SetListaCIOT, 0>::value_type ciots;
    auto ciot = std::make_unique<CIOT>();
    ciot->SetCNPJCPFResponsavel(QStringLiteral("123"));
    ciot->SetNumero(QStringLiteral("C1"));
    ciots.push_back(std::move(ciot));
    // The second CIOT gets only a number, so its CNPJCPFResponsavel must be absent from the
    // request instead of nil.
    ciots.push_back(std::make_unique<CIOT>());
    ciots.back()->SetNumero(QStringLiteral("C2"));
    manual.SetListaCIOT(std::move(ciots));
    ParamOf<&MDFeManual::SetListaValePedagio, 0>::value_type vales;
    // The C++ name has a suffix that the XML does not: the item is written as c:ValePedagio.
    vales.push_back(std::make_unique<ValePedagio_MDFe>());
    vales.back()->SetTipoCompra(TipoCompraValePedagio::Tag);
    manual.SetListaValePedagio(std::move(vales));
    // The ints become a:int elements, in the order of the vector.
    manual.SetProtocolosDasCargas(std::vector<int>{10, 11});
    server.Reply(Reply("SolicitarEmissaoMDFe",
                       "<v:Objeto><m:protocoloMDFeManual>4321</m:protocoloMDFeManual></v:Objeto>"
                       "<v:Status>true</v:Status>"));
    const auto protocolo = port->SolicitarEmissaoMDFe(&manual);
    // Only the three lists that were set appear; other members of the manifest, such as its
    // vehicle, are omitted.
    EXPECT_EQ(Sent(), Request("<t:SolicitarEmissaoMDFe><t:mdfeManual><m:ListaCIOT><c:CIOT>"
                              "<c:CNPJCPFResponsavel>123</c:CNPJCPFResponsavel>"
                              "<c:Numero>C1</c:Numero></c:CIOT><c:CIOT><c:Numero>C2</c:Numero>"
                              "</c:CIOT></m:ListaCIOT><m:ListaValePedagio><c:ValePedagio>"
                              "<c:TipoCompra>Tag</c:TipoCompra></c:ValePedagio>"
                              "</m:ListaValePedagio><m:ProtocolosDasCargas><a:int>10</a:int>"
                              "<a:int>11</a:int></m:ProtocolosDasCargas></t:mdfeManual>"
                              "</t:SolicitarEmissaoMDFe>"));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/IMDFe/SolicitarEmissaoMDFe\""));
    ASSERT_NE(protocolo, nullptr);
    ASSERT_NE(protocolo->Objeto(), nullptr);
    EXPECT_EQ(protocolo->Objeto()->protocoloMDFeManual(), 4321);

    server.Reply(Reply("AtualizarSituacaoMDFeAquaviario", "<v:Objeto>true</v:Objeto>"));
    port->AtualizarSituacaoMDFeAquaviario(QStringLiteral("k"), {}, QString(), nullptr, QString(),
                                          QStringLiteral("m"));
    EXPECT_EQ(Sent(), Request("<t:AtualizarSituacaoMDFeAquaviario><t:chaveMDFe>k</t:chaveMDFe>"
                              "<t:statusMDFe>Todos</t:statusMDFe><t:protocolo xsi:nil=\"true\"/>"
                              "<t:dataEvento>0001-01-01T00:00:00</t:dataEvento>"
                              "<t:mensagemRetornoSefaz xsi:nil=\"true\"/><t:motivo>m</t:motivo>"
                              "</t:AtualizarSituacaoMDFeAquaviario>"));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/IMDFe/AtualizarSituacaoMDFeAquaviario\""));
}

}  // namespace
