// The load contract ICargas of the transport-management service: what unit WSCargas registers,
// requests worked out by hand for the operations that show each rule, replies read back, and
// every operation once through the loopback stand-in.

#include <gtest/gtest.h>

#include <QSet>
#include <map>
#include <optional>

#include "platform/soap/soap_errors.h"
#include "platform/soap/rio.h"
#include "platform/soap/soap_message.h"
#include "services/cargas/WSCargas.h"
#include "services/services_init.h"
#include "services_test_util.h"

namespace {

using soaptest::CanonicalXml;

// The trailing slash matters: the SOAPAction checks append "ICargas/" and the operation name
// straight to this string, and the canonical names compared below carry it inside their braces.
const QString kTempuri = QStringLiteral("http://tempuri.org/");
// A prefix that is incomplete by itself; Dc() appends a CLR namespace, so Dc("VOZ.WebService")
// gives the full namespace of the reply envelopes.
const QString kDc = QStringLiteral("http://schemas.datacontract.org/2004/07/");
const QString kArrays = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");

// A document request of ICargas: the operation element holding `inner`, with the prefixes p
// (service), a (serialization arrays) and xsi, and any extra declarations.
std::string Request(const QString& op, const QString& inner, const QString& extra = {}) {
    // The five-argument arg() fills the places in a single pass, so a percent sign inside `inner`
    // or `extra` is not taken for another place. %1 stands twice and gives both the opening and
    // the closing tag the operation name.
    const QString x =
        QStringLiteral(
            "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><e:Body>"
            "<p:%1 xmlns:p=\"%2\" xmlns:a=\"%3\" %4>%5</p:%1></e:Body></e:Envelope>")
            .arg(op, kTempuri, kArrays, extra, inner);
    // Both sides of a comparison go through CanonicalXml, which spells names as {namespace}name,
    // so the prefixes p, a, c, f and g chosen here need not be the ones the client writes.
    return CanonicalXml(x.toUtf8());
}

// A reply of ICargas: the operation's response holding `inner`.
QByteArray Reply(const QString& op, const QString& inner) {
    // The service namespace is the default one here, so an unprefixed <...Result> in `inner`
    // belongs to it. The prefixes i and r are declared for the caller: i:nil marks a nil element
    // and r: names the members of the envelope.
    return soaptest::Envelope(
        QStringLiteral("<%1Response xmlns=\"%2\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:r=\"%3VOZ.WebService\">%4</%1Response>")
            .arg(op, kTempuri, kDc, inner)
            .toUtf8(),
        "utf-8");
}

// Expects the CLR namespace without a leading slash and in Latin-1, for example
// Dc("Dominio.Enumeradores").
QString Dc(const char* clr) { return kDc + QLatin1String(clr); }

// Gives each test its own loopback server and a port bound to its address. A test first sets the
// reply, then makes the call, then compares what the server received, so the reply has to be in
// place before the port is used.
class Cargas : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before the port is asked for, since the port works from what the units register.
        // SetUp runs again for every test of the fixture, so this call has to bear repetition
        // within one process.
        services::InicializaUnidades();
        port = services::GetICargas(server.Url());
    }
    std::string Sent() const { return CanonicalXml(server.Last().Body); }
    // The header is looked up by its lower-case name. The value keeps the double quotes that
    // surround the action on the wire, which is why the expected strings contain them.
    QByteArray Action() const { return server.Last().Headers.value("soapaction"); }
    // Sets the smallest successful reply, an envelope with Status alone. It serves the tests that
    // look at the request and do not care about the answer.
    void ReplyStatus(const char* op) {
        server.Reply(Reply(QLatin1String(op),
                           QStringLiteral("<%1Result><r:Status>true</r:Status></%1Result>")
                               .arg(QLatin1String(op))));
    }
    // Declared before the port, so the port is destroyed first and the server outlives its client.
    soaptest::TSoapTestServer server;
    std::unique_ptr<services::ICargas> port;
};

// ---- registrations

TEST(CargasUnit, RegistersThePortTypeOperationsAndTypesInTheStatedNumbers) {
    // Local registries keep the totals below exact: they count what this one Register call adds,
    // whatever other units have put into the shared registries.
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    services::WSCargas::Register(inv, rem);
    const auto& info = services::ICargas::IntfInfo();
    const auto entry = inv.GetInterface(info);
    ASSERT_TRUE(entry);
    EXPECT_EQ(info.Guid, QStringLiteral("84AE44A1-D31A-3469-0250-07F89224BC94"));
    EXPECT_EQ(entry->Namespace, kTempuri);
    EXPECT_EQ(entry->WSDLEncoding, QStringLiteral("utf-8"));
    // The action is registered as a pattern. On a call %operationName% gives way to the
    // operation's name, as the header checks of the fixture tests show, so one registration serves
    // all 101 operations.
    EXPECT_EQ(entry->SOAPAction, kTempuri + QStringLiteral("ICargas/%operationName%"));
    EXPECT_EQ(entry->InvokeOptions, soap::ioDocument);
    EXPECT_TRUE(entry->Documentation.isEmpty() && entry->ExtName.isEmpty());
    EXPECT_EQ(info.Methods.size(), 101u);

    const auto is = inv.Stats();
    const auto rs = rem.Stats();
    EXPECT_EQ(is.Interfaces, 1);
    EXPECT_EQ(is.SOAPActions, 1);
    EXPECT_EQ(is.InvokeOptions, 1);
    EXPECT_EQ(is.Methods, 101);
    EXPECT_EQ(is.Params, 187);  // 86 parameters and 101 results
    // 234 complex types times two classes each, the type class and its element class.
    EXPECT_EQ(rs.Classes, 468);
    // The 89 arrays and 91 enumerations, which are registered by type information and not as
    // classes.
    EXPECT_EQ(rs.Infos, 180);
    EXPECT_EQ(rs.PropNames, 117);

    // 234 complex types, each a type class then its element class under one identity; 89
    // arrays and 91 enumerations; 36 namespaces; 38 envelopes and pages of VOZ.WebService.
    std::map<std::pair<QString, QString>, int> classes;
    QSet<QString> namespaces;
    int arrays = 0, enums = 0, envelopes = 0;
    QString lastClassIdentity;
    for (const auto& e : rem.Entries()) {
        // Entries under the XML Schema namespace do not belong to the load contract; counting them
        // would add a 37th namespace and could disturb the other totals.
        if (e.URI == QLatin1String("http://www.w3.org/2001/XMLSchema")) continue;
        namespaces.insert(e.URI);
        if (e.IsClass) {
            // n is 1 when an identity is met for the first time and 2 for its element class, so
            // the branches below depend on the order of registration.
            const int n = ++classes[{e.URI, e.XMLName()}];
            if (n == 1) {
                // Remembered on the first meeting only. Classes registered in the order A, B, A
                // would fail at the second A, because the identity kept by then is B's: a pair
                // must not be split by another class.
                lastClassIdentity = e.URI + e.XMLName();
                // Counted on the first class of a pair, so an envelope and its element class add
                // one to the 38, not two.
                if (e.URI == Dc("VOZ.WebService")) ++envelopes;
            } else {
                EXPECT_EQ(e.URI + e.XMLName(), lastClassIdentity) << "element class apart";
                // Two classes share the identity but the lookup by name yields a single one; the
                // element class has to descend from it, so that an object of either kind can stand
                // where the type is expected.
                EXPECT_TRUE(soap::InheritsFrom(*e.Info, *rem.URIToClass(e.URI, e.XMLName())));
            }
        } else if (e.Info->Kind == soap::TTypeKind::DynArray) {
            ++arrays;
        } else if (e.Info->Kind == soap::TTypeKind::Enumeration) {
            ++enums;
        }
    }
    EXPECT_EQ(classes.size(), 234u);
    // Together with the 234 identities this accounts for the 468 classes: no type lacks its
    // element class and none is registered a third time.
    for (const auto& [id, n] : classes) EXPECT_EQ(n, 2) << id.second.toStdString();
    EXPECT_EQ(arrays, 89);
    EXPECT_EQ(enums, 91);
    EXPECT_EQ(envelopes, 38);
    EXPECT_EQ(namespaces.size(), 36);

    // the second declaration of UnidadeMedida keeps its XML name as external name
    const soap::TTypeInfo* um = rem.URIToInfo(Dc("Dominio.Enumeradores"), "UnidadeMedida");
    // The name UnidadeMedida exists in two namespaces, here as an enumeration and below as a
    // class. Both lookups must succeed, which shows that the namespace is part of the identity.
    ASSERT_TRUE(um);
    EXPECT_EQ(um->Kind, soap::TTypeKind::Enumeration);
    ASSERT_TRUE(rem.URIToClass(Dc("Dominio.ObjetosDeValor.Embarcador.CTe"), "UnidadeMedida"));
}

// Takes sample parameters of the different kinds from a table, then tallies all registered
// parameters, so a kind that is registered wrongly shows up even where the table has no line for
// it.
TEST(CargasUnit, RegistersEachParameterByItsKind) {
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    services::WSCargas::Register(inv, rem);
    const auto& info = services::ICargas::IntfInfo();
    const auto method = inv.GetMethodInfo(info, QStringLiteral("GerarEncaixeRetira"));
    ASSERT_TRUE(method);
    EXPECT_EQ(method->ReturnNameText, QStringLiteral("[ReturnName=\"GerarEncaixeRetiraResult\"]"));
    EXPECT_TRUE(method->ExternalName.isEmpty());
    EXPECT_EQ(method->Options, 5);
    for (const auto& m : inv.MethodInfos(info)) EXPECT_EQ(m.Options, 5) << m.InternalName.toStdString();

    // `text` has three states. nullopt means the parameter has no registration, QString() means it
    // is registered with an empty text (a null QString equals an empty one in Qt), and anything
    // else is the exact text expected.
    struct Case {
        const char* op;
        const char* param;
        std::optional<QString> text;  // nullopt: not registered
        int options;
    };
    // Shared by the results in the table, since the reply envelopes live in this one namespace
    // whatever the operation returns.
    const QString voz = QStringLiteral("[Namespace=\"%1\"]").arg(Dc("VOZ.WebService"));
    // The table matches the requests tested below. numeroBooking and the second operation's
    // faixaFinal are registered with 4 and such parameters go out as nil when they have no value;
    // protocoloIntegracaoCarga and CriarFaixaTemperatura's faixaInicial have no registration and
    // are always written.
    const Case cases[] = {
        {"GerarEncaixeRetira", "carregamentoIntegracao",
         QStringLiteral("[Namespace=\"%1\"]")
             .arg(Dc("Dominio.ObjetosDeValor.WebService.Carregamento.EncaixeRetira")),
         4},
        {"GerarEncaixeRetira", "GerarEncaixeRetiraResult", voz, 4},
        {"AgruparCargas", "ProtocoloCargas",
         QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"int\"]").arg(kArrays), 4},
        {"AtualizarPLPeObejtoPostalCorreios", "postagensCorreios",
         QStringLiteral("[Namespace=\"%1\", ArrayItemName=\"PostagemCorreios\"]")
             .arg(Dc("Dominio.ObjetosDeValor.WebService.Carga")),
         4},
        {"BuscarDocumentacao", "protocolo",
         QStringLiteral("[Namespace=\"%1\"]").arg(Dc("Dominio.ObjetosDeValor.Embarcador.Documentos")),
         4},
        {"AverbarCarga", "forma",
         QStringLiteral("[Namespace=\"%1\"]").arg(Dc("Dominio.Enumeradores")), 0},
        {"AverbarCarga", "numeroBooking", QString(), 4},
        {"AverbarCarga", "protocoloIntegracaoCarga", std::nullopt, 0},
        {"AverbarCarga", "novoValorMercadoria", std::nullopt, 0},
        {"InformarSeparacaoMercadoria", "separacaoMercadoriaConfirmada", std::nullopt, 0},
        {"BuscarCargasPorTransportadorV2", "naoRetornarCargasComplementares", QString(), 4},
        {"CriarFaixaTemperatura", "faixaInicial", std::nullopt, 0},
        {"AtualizarFaixaTemperatura", "faixaFinal", QString(), 4},
        {"BuscarCargasPorTransportador", "BuscarCargasPorTransportadorResult", voz, 4},
    };
    for (const auto& c : cases) {
        const auto p = inv.GetParamInfo(info, QLatin1String(c.op), QLatin1String(c.param));
        SCOPED_TRACE(std::string(c.op) + "." + c.param);
        // Compares presence first. As an ASSERT it ends the test on a mismatch, so the dereference
        // of c.text further down is reached only when both sides have a value.
        ASSERT_EQ(p.has_value(), c.text.has_value());
        // Absent on both sides is the expected outcome for an unregistered parameter; there is
        // nothing more to compare.
        if (!p) continue;
        EXPECT_EQ(p->NamespaceText, *c.text);
        EXPECT_EQ(p->Options, c.options);
        EXPECT_TRUE(p->ExternalName.isEmpty());
    }
    // 42 complex, 7 array, 1 enumeration, 33 text, 1 boolean and 2 decimal parameters
    std::map<int, int> byOptions;
    // Worked from the kinds listed above: 42 + 7 + 33 + 1 + 2 = 85 parameters carry options 4 and
    // the one enumeration carries 0. A namespace belongs to the 42 complex, 7 array and 1
    // enumeration parameters, hence 50.
    int withNs = 0, arrays = 0;
    for (const auto& p : inv.ParamInfos(info)) {
        // Results are kept in the same list as parameters and are told apart by their name's
        // ending. Leaving out the 101 results reduces the 187 entries to the 86 parameters.
        if (p.InternalName.endsWith(QLatin1String("Result"))) continue;
        ++byOptions[p.Options];
        if (!p.Namespace().isEmpty()) ++withNs;
        if (!p.ArrayItemName().isEmpty()) ++arrays;
    }
    EXPECT_EQ(byOptions[4], 85);
    EXPECT_EQ(byOptions[0], 1);
    EXPECT_EQ(withNs, 50);
    EXPECT_EQ(arrays, 7);
}

// ---- requests worked out by hand

TEST_F(Cargas, OperationWithoutParametersSendsAnEmptyElement) {
    // Has to precede the call: the port waits for the answer within the call itself.
    ReplyStatus("BuscarCargasPorTransportador");
    const auto r = port->BuscarCargasPorTransportador();
    EXPECT_EQ(Sent(), Request(QStringLiteral("BuscarCargasPorTransportador"), {}));
    EXPECT_EQ(Action(), ("\"" + kTempuri + "ICargas/BuscarCargasPorTransportador\"").toUtf8());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->Status() && r->Status_Specified());
    // The reply holds no Objeto element, and the _Specified flag is what tells that apart from an
    // Objeto that was sent with a zero or nil value.
    EXPECT_FALSE(r->Objeto_Specified());
}

// Plain int and bool parameters have no way to say "no value", so 0 and false are real values and
// must reach the service as elements; dropping them as defaults would change the request.
TEST_F(Cargas, UnregisteredIntsAndBooleansAreAlwaysWritten) {
    ReplyStatus("InformarSeparacaoMercadoria");
    port->InformarSeparacaoMercadoria(0, 0, false);
    EXPECT_EQ(Sent(), Request(QStringLiteral("InformarSeparacaoMercadoria"),
                              QStringLiteral("<p:protocolo>0</p:protocolo>"
                                             "<p:percentualSeparacao>0</p:percentualSeparacao>"
                                             "<p:separacaoMercadoriaConfirmada>false"
                                             "</p:separacaoMercadoriaConfirmada>")));
}

TEST_F(Cargas, NillableBooleansAndDecimalsGoNilOrWithTheirValue) {
    ReplyStatus("BuscarCargasPorTransportadorV2");
    // nullopt is the third state beside true and false. It is sent as an element marked nil, not
    // left out.
    port->BuscarCargasPorTransportadorV2(std::nullopt);
    EXPECT_EQ(Sent(), Request(QStringLiteral("BuscarCargasPorTransportadorV2"),
                              QStringLiteral("<p:naoRetornarCargasComplementares xsi:nil=\"true\"/>")));
    ReplyStatus("BuscarCargasPorTransportadorV2");
    port->BuscarCargasPorTransportadorV2(true);
    EXPECT_EQ(Sent(), Request(QStringLiteral("BuscarCargasPorTransportadorV2"),
                              QStringLiteral("<p:naoRetornarCargasComplementares>true"
                                             "</p:naoRetornarCargasComplementares>")));

    // Decimals are passed by address so that nullptr can mean no value; the objects therefore have
    // to live until the call returns.
    const soap::TXSDecimal oito(QStringLiteral("8.75"));
    const soap::TXSDecimal menos(QStringLiteral("-4"));
    ReplyStatus("AtualizarFaixaTemperatura");
    // A null QString goes out as nil, and so does the null pointer for faixaInicial, because this
    // operation registers its decimals as nillable.
    port->AtualizarFaixaTemperatura(QStringLiteral("T1"), QString(), nullptr, &oito);
    EXPECT_EQ(Sent(), Request(QStringLiteral("AtualizarFaixaTemperatura"),
                              QStringLiteral("<p:codigoIntegracao>T1</p:codigoIntegracao>"
                                             "<p:descricao xsi:nil=\"true\"/>"
                                             "<p:faixaInicial xsi:nil=\"true\"/>"
                                             "<p:faixaFinal>8.75</p:faixaFinal>")));
    // the decimals of CriarFaixaTemperatura are not nillable: always written
    ReplyStatus("CriarFaixaTemperatura");
    // Here QStringLiteral("") is empty but not null, so descricao is an empty element and not nil.
    // The null pointer for faixaFinal cannot become nil in this operation and is written as 0.
    port->CriarFaixaTemperatura(QStringLiteral("T1"), QStringLiteral(""), &menos, nullptr);
    EXPECT_EQ(Sent(), Request(QStringLiteral("CriarFaixaTemperatura"),
                              QStringLiteral("<p:codigoIntegracao>T1</p:codigoIntegracao>"
                                             "<p:descricao></p:descricao>"
                                             "<p:faixaInicial>-4</p:faixaInicial>"
                                             "<p:faixaFinal>0</p:faixaFinal>")));
}

TEST_F(Cargas, EnumerationParameterTravelsAsItsMemberName) {
    // The two trailing zeros are part of the check: the request must carry 1500.00 and not 1500,
    // so the decimal has to keep its scale on the way out.
    const soap::TXSDecimal valor(QStringLiteral("1500.00"));
    ReplyStatus("AverbarCarga");
    // Mixes the kinds in one call: the int 0 is still written, the null string in fifth place
    // becomes nil, and the enumeration is sent by name and not by number.
    port->AverbarCarga(7, 0, QStringLiteral("BK1"), 12, QString(),
                       services::FormaAverbacaoCTE::Provisoria, &valor);
    EXPECT_EQ(Sent(), Request(QStringLiteral("AverbarCarga"),
                              QStringLiteral("<p:protocoloIntegracaoCarga>7</p:protocoloIntegracaoCarga>"
                                             "<p:codigoBooking>0</p:codigoBooking>"
                                             "<p:numeroBooking>BK1</p:numeroBooking>"
                                             "<p:codigoOrdemServico>12</p:codigoOrdemServico>"
                                             "<p:numeroOrgemServico xsi:nil=\"true\"/>"
                                             "<p:forma>Provisoria</p:forma>"
                                             "<p:novoValorMercadoria>1500.00</p:novoValorMercadoria>")));
}

TEST_F(Cargas, ArraysOfIntsAndOfObjectsNameTheirItems) {
    // nil, assigned empty, and with items: three different requests
    const services::ArrayOfint none{};
    const services::ArrayOfint dois{1, 2};
    ReplyStatus("AgruparCargas");
    port->AgruparCargas(nullptr);
    EXPECT_EQ(Sent(), Request(QStringLiteral("AgruparCargas"),
                              QStringLiteral("<p:ProtocoloCargas xsi:nil=\"true\"/>")));
    ReplyStatus("AgruparCargas");
    port->AgruparCargas(&none);
    EXPECT_EQ(Sent(), Request(QStringLiteral("AgruparCargas"), QStringLiteral("<p:ProtocoloCargas/>")));
    ReplyStatus("AgruparCargas");
    port->AgruparCargas(&dois);
    EXPECT_EQ(Sent(), Request(QStringLiteral("AgruparCargas"),
                              QStringLiteral("<p:ProtocoloCargas><a:int>1</a:int><a:int>2</a:int>"
                                             "</p:ProtocoloCargas>")));

    // The array owns its items through pointers to the type class, which lets it hold objects of
    // the element class too.
    services::ArrayOfProtocolos_WebServiceCarga protocolos;
    protocolos.push_back(std::make_unique<services::Protocolos_WebServiceCarga>());
    // The setters are called in a different order from the elements in the expected request, where
    // RastreamentoPedido comes first: the contract fixes the order, not the caller.
    protocolos.back()->SetprotocoloIntegracaoCarga(5);
    protocolos.back()->SetRastreamentoPedido(QStringLiteral("R-9"));
    // An element-class object with nothing assigned. It is written under the same item name as its
    // neighbour and as an empty element, so an item without values is neither skipped nor sent as
    // nil.
    protocolos.push_back(std::make_unique<services::Protocolos_WebServiceCarga_Elemento>());
    ReplyStatus("VincularCargas");
    port->VincularCargas(&protocolos);
    EXPECT_EQ(Sent(),
              Request(QStringLiteral("VincularCargas"),
                      QStringLiteral("<p:protocolos><c:Protocolos><c:RastreamentoPedido>R-9"
                                     "</c:RastreamentoPedido><c:protocoloIntegracaoCarga>5"
                                     "</c:protocoloIntegracaoCarga></c:Protocolos><c:Protocolos/>"
                                     "</p:protocolos>"),
                      QStringLiteral("xmlns:c=\"%1\"").arg(Dc("Dominio.ObjetosDeValor.WebService.Carga"))));
}

TEST_F(Cargas, NestedTypesWriteTheirElementsInTheirOwnNamespace) {
    // Three cases meet in this object: members never assigned are left out of the request, members
    // assigned nothing are sent as nil, and members assigned a value are sent with it.
    services::Carregamento_EmbarcadorCarga c;
    c.SetNumeroCarregamento(QStringLiteral("C-1"));
    auto veiculo = std::make_unique<services::Veiculo_EmbarcadorFrota>();
    veiculo->SetPlaca(QStringLiteral("ABC1D23"));
    // Zero counts as assigned, so Tara appears in the request; without this call the element would
    // be missing.
    veiculo->SetTara(0);
    // Ownership passes to c, so the local pointer must not be used after this line.
    c.SetVeiculo(std::move(veiculo));
    c.SetReboque1(nullptr);                          // assigned nothing: nil
    c.SetProtocolosPedidos(services::ArrayOfint{});  // assigned empty: an empty wrapper
    c.SetBlocosPedidosCarregamento(std::nullopt);    // assigned no array: nil
    server.Reply(Reply(QStringLiteral("GerarCarregamento"),
                       QStringLiteral("<GerarCarregamentoResult><r:Objeto>31</r:Objeto>"
                                      "</GerarCarregamentoResult>")));
    const auto r = port->GerarCarregamento(&c);
    // The Veiculo element itself is a member of the load and carries the namespace g, while Placa
    // and Tara inside it belong to the vehicle's type and carry f. Using one namespace for both
    // levels would make the comparison fail.
    EXPECT_EQ(Sent(),
              Request(QStringLiteral("GerarCarregamento"),
                      QStringLiteral("<p:carregamento><g:BlocosPedidosCarregamento xsi:nil=\"true\"/>"
                                     "<g:NumeroCarregamento>C-1</g:NumeroCarregamento>"
                                     "<g:ProtocolosPedidos/><g:Reboque1 xsi:nil=\"true\"/>"
                                     "<g:Veiculo><f:Placa>ABC1D23</f:Placa><f:Tara>0</f:Tara>"
                                     "</g:Veiculo></p:carregamento>"),
                      QStringLiteral("xmlns:g=\"%1\" xmlns:f=\"%2\"")
                          .arg(Dc("Dominio.ObjetosDeValor.Embarcador.Carga"),
                               Dc("Dominio.ObjetosDeValor.Embarcador.Frota"))));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Objeto(), 31);
    EXPECT_TRUE(r->Objeto_Specified());
}

// ---- replies

TEST_F(Cargas, PageEnvelopeIsReadBackWithItsItems) {
    // The inner arg() fills the two namespaces before Reply places the text in the response. The
    // two items are deliberately uneven: the first has both protocol numbers, the second only a
    // Remetente whose RazaoSocial comes from a third namespace.
    server.Reply(Reply(
        QStringLiteral("BuscarCargasPendentesIntegracao"),
        QStringLiteral(
            "<BuscarCargasPendentesIntegracaoResult xmlns:c=\"%1\">"
            "<r:CodigoMensagem>200</r:CodigoMensagem><r:DataRetorno>17/12/2026 08:00</r:DataRetorno>"
            "<r:Mensagem i:nil=\"true\"/><r:Objeto><r:Itens>"
            "<c:Protocolos><c:protocoloIntegracaoCarga>11</c:protocoloIntegracaoCarga>"
            "<c:protocoloIntegracaoPedido>12</c:protocoloIntegracaoPedido></c:Protocolos>"
            "<c:Protocolos><c:Remetente><RazaoSocial xmlns=\"%2\">Remetente SA</RazaoSocial></c:Remetente>"
            "</c:Protocolos></r:Itens><r:NumeroTotalDeRegistro>40</r:NumeroTotalDeRegistro>"
            "</r:Objeto><r:Status>true</r:Status></BuscarCargasPendentesIntegracaoResult>")
            .arg(Dc("Dominio.ObjetosDeValor.WebService.Carga"),
                 Dc("Dominio.ObjetosDeValor.Embarcador.Pessoas"))));
    const auto r = port->BuscarCargasPendentesIntegracao(0, 2, QStringLiteral("OP"), QString());
    EXPECT_EQ(Sent(), Request(QStringLiteral("BuscarCargasPendentesIntegracao"),
                              QStringLiteral("<p:inicio>0</p:inicio><p:limite>2</p:limite>"
                                             "<p:codigoIntegracaoTipoOperacao>OP"
                                             "</p:codigoIntegracaoTipoOperacao>"
                                             "<p:codigoIntegracaoFilial xsi:nil=\"true\"/>")));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->CodigoMensagem(), 200);
    EXPECT_EQ(r->DataRetorno(), QStringLiteral("17/12/2026 08:00"));
    // A nil element gives a null string yet still counts as specified, since it was present in the
    // reply.
    EXPECT_TRUE(r->Mensagem().isNull() && r->Mensagem_Specified());
    ASSERT_TRUE(r->Objeto());
    // The total comes from its own element and is independent of the items on the page: 40 records
    // in all, 2 of them read here.
    EXPECT_EQ(r->Objeto()->NumeroTotalDeRegistro(), 40);
    ASSERT_TRUE(r->Objeto()->Itens());
    const auto& itens = *r->Objeto()->Itens();
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]->protocoloIntegracaoCarga(), 11);
    EXPECT_EQ(itens[0]->protocoloIntegracaoPedido(), 12);
    // The second item must not take over the 11 of the first: without the element in its own XML
    // the flag stays false.
    EXPECT_FALSE(itens[1]->protocoloIntegracaoCarga_Specified());
    ASSERT_TRUE(itens[1]->Remetente());
    EXPECT_EQ(itens[1]->Remetente()->RazaoSocial(), QStringLiteral("Remetente SA"));
}

TEST_F(Cargas, NilAndEmptyArraysStayApartWhenRead) {
    server.Reply(Reply(QStringLiteral("BuscarListaReciboValePedagio"),
                       QStringLiteral("<BuscarListaReciboValePedagioResult><r:Objeto/>"
                                      "</BuscarListaReciboValePedagioResult>")));
    // The same call is answered three times, with an empty Objeto, a nil one and one holding an
    // item. Objeto is specified in the first two, so only the optional's has_value() separates an
    // empty list from no list.
    auto r = port->BuscarListaReciboValePedagio(1);
    ASSERT_TRUE(r && r->Objeto_Specified());
    ASSERT_TRUE(r->Objeto().has_value());
    EXPECT_TRUE(r->Objeto()->empty());

    server.Reply(Reply(QStringLiteral("BuscarListaReciboValePedagio"),
                       QStringLiteral("<BuscarListaReciboValePedagioResult><r:Objeto i:nil=\"true\"/>"
                                      "</BuscarListaReciboValePedagioResult>")));
    r = port->BuscarListaReciboValePedagio(1);
    ASSERT_TRUE(r && r->Objeto_Specified());
    EXPECT_FALSE(r->Objeto().has_value());

    server.Reply(Reply(QStringLiteral("BuscarListaReciboValePedagio"),
                       QStringLiteral("<BuscarListaReciboValePedagioResult><r:Objeto>"
                                      "<a:string xmlns:a=\"%1\">recibo</a:string></r:Objeto>"
                                      "</BuscarListaReciboValePedagioResult>")
                           .arg(kArrays)));
    r = port->BuscarListaReciboValePedagio(1);
    ASSERT_TRUE(r && r->Objeto());
    // The item is found by its name in the serialization arrays namespace, not in that of the
    // envelope around it.
    EXPECT_EQ(*r->Objeto(), (services::ArrayOfstring{QStringLiteral("recibo")}));
}

TEST_F(Cargas, AnAbsentResultIsANullResult) {
    server.Reply(Reply(QStringLiteral("BuscarAgrupamentoCarga"), {}));
    // The response element is there but has no BuscarAgrupamentoCargaResult inside. That is a
    // valid answer and gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(port->BuscarAgrupamentoCarga(3), nullptr);
    // a body without any operation response is still refused
    server.Reply(soaptest::Envelope("", "utf-8"));
    // Raised runs the call, expects this exception type and hands back its message, which is then
    // searched for the word that tells of an empty body.
    const QString raised = soaptest::Raised<soap::ESOAPReplyError>([&] { port->BuscarAgrupamentoCarga(3); });
    EXPECT_TRUE(raised.contains(QStringLiteral("vazio"))) << raised.toStdString();
}

// ---- every operation once

// An input argument of each kind of parameter, left without value where it may be.
struct TArgs {
    // The first three vectors own the values and `args` only points into them, so a TArgs must
    // stay alive until Invoke has returned.
    std::vector<soap::TStorageHolder> storage;
    std::vector<std::unique_ptr<soap::TRemotable>> objects;
    std::vector<std::optional<bool>> optionals;
    std::vector<soap::TCallArg> args;

    explicit TArgs(const soap::TMethodDesc& m) {
        // Needed because args keeps addresses of elements of this vector. A reallocation would
        // leave them dangling; at most one element is added per parameter, so this capacity is
        // enough.
        optionals.reserve(m.Params.size());
        for (const auto& p : m.Params) {
            const soap::TTypeInfo& t = p.Type();
            // Tested before the kinds, or a nullable boolean would fall to the last branch and be
            // passed as a plain value. The vector holds optional<bool>, so a nullable parameter of
            // another type would need a store of its own.
            if (p.Nullable) {
                optionals.emplace_back(true);
                args.push_back({&optionals.back(), nullptr});
            } else if (t.Kind == soap::TTypeKind::Class) {
                // A new object with nothing assigned: the parameter's element is sent, without
                // members.
                objects.push_back(t.ClassOps.Create());
                args.push_back({objects.back().get(), nullptr});
            } else if (t.Kind == soap::TTypeKind::DynArray) {
                storage.push_back(t.Storage.New());
                // Makes the array an assigned, empty one before its vector is taken, so that it
                // goes out as an empty wrapper as in AgruparCargas(&none).
                t.ArrayOps.MakeEmpty(storage.back()->Ptr());
                args.push_back({t.ArrayOps.Vector(storage.back()->Ptr()), nullptr});
            } else if (t.Kind == soap::TTypeKind::Decimal || t.Kind == soap::TTypeKind::DateTime) {
                // The null pointer stands for no value. Depending on the registration the element
                // is sent as nil or as 0, and in both cases its name can be found in the request.
                args.push_back({nullptr, nullptr});
            } else {
                // Takes the remaining kinds, such as ints, text, enumerations and plain booleans,
                // each as the address of a freshly made value.
                storage.push_back(t.Storage.New());
                args.push_back({storage.back()->Ptr(), nullptr});
            }
        }
    }
};

// Calls the operations by their position in the method table and not through the typed port, so an
// operation added to the contract is covered without a new line here; only the closing count needs
// changing.
TEST_F(Cargas, EveryOperationGoesOutAndItsEnvelopeComesBack) {
    const auto& info = services::ICargas::IntfInfo();
    soap::THTTPRIO rio(info, server.Url());
    for (std::size_t i = 0; i < info.Methods.size(); ++i) {
        const auto& m = info.Methods[i];
        SCOPED_TRACE(m.Name.toStdString());
        // The first arg() fills %1 in both tags and the second puts the operation's index into %2,
        // so the first reply carries 0 and the last one 100.
        server.Reply(Reply(m.Name, QStringLiteral("<%1Result><r:CodigoMensagem>%2</r:CodigoMensagem>"
                                                  "<r:Status>true</r:Status></%1Result>")
                                       .arg(m.Name)
                                       .arg(i)));
        TArgs a(m);
        const soap::TTypeInfo& rt = m.Result();
        // Storage made by the result's own type receives the envelope, which spares the test from
        // naming the return type of each operation.
        auto result = rt.Storage.New();
        // The index doubles as the method number, so it has to follow the order of info.Methods.
        rio.Invoke(static_cast<int>(i), a.args, result->Ptr());

        const auto& req = server.Last();
        EXPECT_EQ(req.Headers.value("soapaction"),
                  ("\"" + kTempuri + "ICargas/" + m.Name + "\"").toUtf8());
        const std::string sent = CanonicalXml(req.Body);
        EXPECT_NE(sent.find(("{" + kTempuri + "}" + m.Name).toStdString()), std::string::npos)
            << sent;
        // Every parameter has to leave its element in the request, including those passed without
        // a value; a nillable one shows up as nil and is not omitted.
        for (const auto& p : m.Params)
            EXPECT_NE(sent.find(("{" + kTempuri + "}" + p.Name).toStdString()), std::string::npos)
                << p.Name.toStdString();

        auto* env = rt.ClassOps.Get(result->Ptr());
        ASSERT_TRUE(env);
        // Compares addresses of type information, so the object must be of exactly the registered
        // class. The lambda asks the registry for the result type's XML name and drops its
        // namespace, because the lookup insists on that of VOZ.WebService.
        EXPECT_EQ(&env->TypeInfo(), soap::RemClassRegistry().URIToClass(Dc("VOZ.WebService"),
                                                                        [&] {
                                                                            QString u, n;
                                                                            soap::RemClassRegistry().GetXSDInfo(rt, u, n);
                                                                            return n;
                                                                        }()));
        EXPECT_TRUE(env->TypeInfo().Name.startsWith(QLatin1String("RetornoOf")));
    }
    // The server belongs to this test alone, so the total shows that each operation caused one
    // request, with no extra or repeated ones.
    EXPECT_EQ(server.Requests().size(), 101u);
}

}  // namespace
