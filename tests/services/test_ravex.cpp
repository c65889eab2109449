// The vehicle-tracking contract: the SOAP port type called end to end, the two HTTP bindings
// registered as rpc port types, plain values always written, the data set's schema held as a
// shared XML document.

#include <gtest/gtest.h>

#include <set>

#include "platform/soap/registry.h"
#include "platform/soap/remotable.h"
#include "platform/soap/soap_message.h"
#include "services/logistics/WSIntegracaoRavex.h"
#include "services/services_init.h"
#include "services_round_trip.h"
#include "services_test_util.h"

namespace {

using namespace services;
using soaptest::CanonicalXml;

// Checks the trip-tracking contract from two sides. Some tests fill registries of their own
// through Register and read back what was recorded; others hand a test server a reply, call the
// port and compare the request body with an envelope built by Request. Both sides of such a
// comparison go through CanonicalXml, so the expected text need not use the same prefixes as the
// writer. A reply has to be set before the call that reads it, and Sent has to be read before
// another call replaces the last request.
const QString kNs = QStringLiteral("http://www.ravex.com.br/sivirafull/Service.asmx");

// Binds the prefix v to kNs, so expected bodies spell contract elements as v:Name. Both
// placeholders are filled in one pass, and inner goes in as raw XML, so a caller must pass
// well-formed, already escaped markup.
std::string Request(const QString& inner) {
    return CanonicalXml(
        QStringLiteral("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       "xmlns:v=\"%1\"><s:Body>%2</s:Body></s:Envelope>")
            .arg(kNs, inner)
            .toUtf8());
}

// The response element sets kNs as the default namespace, so unprefixed elements inside result
// belong to the contract without saying so. For op ImportarViagem the wrappers become
// ImportarViagemResponse and ImportarViagemResult.
QByteArray Reply(const QString& op, const QString& result) {
    return soaptest::Envelope(QStringLiteral("<%1Response xmlns=\"%2\"><%1Result>%3</%1Result>"
                                             "</%1Response>")
                                  .arg(op, kNs, result)
                                  .toUtf8());
}

// Takes the number as text because its scale matters: "2.000" is expected on the wire as 2.000,
// not as 2. The result is a unique_ptr since the setters take ownership of it.
std::unique_ptr<soap::TXSDecimal> Dec(const char* text) {
    return std::make_unique<soap::TXSDecimal>(QString::fromLatin1(text));
}

class Tracking : public ::testing::Test {
protected:
    // Runs after the member initialisers, so the port already exists when the units are
    // initialised, but no call has been made yet. It runs again for each test on this fixture, so
    // InicializaUnidades must tolerate being repeated within one process.
    void SetUp() override { InicializaUnidades(); }
    std::string Sent() const { return CanonicalXml(server.Last().Body); }
    soaptest::TSoapTestServer server;
    // Must stay declared after server: members are initialised in declaration order and this one
    // needs server.Url(). Destruction runs the other way, so the port goes before the server it
    // points to.
    std::unique_ptr<SiviraFullWebServiceSoap> port = GetSiviraFullWebServiceSoap(server.Url());
};

// Reads the interface descriptions by position, so the order of the methods is part of what is
// checked, along with their number and types. Type descriptors are compared by address: two
// descriptors with equal names would still count as different types.
TEST(TrackingContract, ThreePortTypesAndTheirTypes) {
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    WSIntegracaoRavex::Register(inv, rem);
    const auto& get = SiviraFullWebServiceHttpGet::IntfInfo();
    const auto& post = SiviraFullWebServiceHttpPost::IntfInfo();
    // An ASSERT rather than an EXPECT, because the loop and the fixed indexes below would read
    // past the end of a shorter list.
    ASSERT_EQ(get.Methods.size(), 11u);
    ASSERT_EQ(post.Methods.size(), 11u);
    // Walks the two bindings in step: same operation names in the same order, and parameter counts
    // equal before the types are looked at.
    for (std::size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(get.Methods[i].Name, post.Methods[i].Name);
        ASSERT_EQ(get.Methods[i].Params.size(), post.Methods[i].Params.size());
        // Each parameter of the GET binding is plain text, even where the SOAP port takes an
        // integer or an object.
        for (const auto& p : get.Methods[i].Params) EXPECT_EQ(&p.Type(), &soap::xs::String());
    }
    EXPECT_EQ(get.Methods[3].Name, QStringLiteral("GravarLog"));
    // A null Result marks an operation that returns nothing. Elsewhere Result is a function that
    // yields the descriptor, so code that calls it has to test for null first.
    EXPECT_EQ(get.Methods[3].Result, nullptr);
    // the HTTP bindings return the element classes and the second array declarations
    EXPECT_EQ(&get.Methods[2].Result(), &Retorno_Elemento::StaticTypeInfo());
    EXPECT_EQ(&post.Methods[4].Result(), &rtti::ArrayOfRetornoDevolucao2());
    // The SOAP port's method uses the first array declaration where the POST binding above uses
    // the second. The two are separate descriptors, and mixing them up would fail here.
    EXPECT_EQ(&SiviraFullWebServiceSoap::IntfInfo().Methods[16].Result(),
              &rtti::ArrayOfRetornoDevolucao());
    for (const auto* port : {&get, &post}) {
        const auto e = inv.GetInterface(*port);
        ASSERT_TRUE(e);
        // Zero means that no invoke option was set; contrast the Eco port type further down, which
        // is given ioDocument explicitly.
        EXPECT_EQ(e->InvokeOptions, 0u);  // rpc
        EXPECT_TRUE(e->SOAPAction.isEmpty());
        EXPECT_TRUE(inv.MethodInfos(*port).empty());
    }

    // 30 types (ReturnDataset twice, four with an element class) and 13 arrays (three twice)
    std::set<QString> classes, arrays;
    // The sets count distinct XML names while these integers count registrations, so a name
    // registered twice raises the integer but not the set.
    int classRegs = 0, infoRegs = 0;
    for (const auto& t : rem.Entries()) {
        // Entries in other namespaces are passed over, so the totals below cover the contract's
        // own namespace alone.
        if (t.URI != kNs) continue;
        (t.IsClass ? classes : arrays).insert(t.XMLName());
        ++(t.IsClass ? classRegs : infoRegs);
    }
    EXPECT_EQ(classes.size(), 30u);
    EXPECT_EQ(arrays.size(), 13u);
    // 30 names plus 5 repeats: one for the second ReturnDataset and four for the element classes.
    EXPECT_EQ(classRegs, 35);
    // 13 names plus the 3 arrays that are declared twice.
    EXPECT_EQ(infoRegs, 16);
    // Two classes share the name ReturnDataset, and a lookup by name has to give the first
    // declaration, not ReturnDataset2.
    EXPECT_EQ(rem.URIToClass(kNs, QStringLiteral("ReturnDataset")),
              &ReturnDataset::StaticTypeInfo());
    // With no parent, the second declaration stands alone and is not derived from ReturnDataset,
    // so an object of one cannot be used as the other.
    EXPECT_EQ(ReturnDataset2::StaticTypeInfo().Parent, nullptr);
    // the three arrays that name no item element, and one that does
    EXPECT_TRUE(
        rem.ArrayItemName(Viagem_SiviraFull::StaticTypeInfo(), QStringLiteral("Entregas")).isEmpty());
    EXPECT_TRUE(
        rem.ArrayItemName(Entrega::StaticTypeInfo(), QStringLiteral("NotasFiscais")).isEmpty());
    EXPECT_TRUE(
        rem.ArrayItemName(NotaFiscal_SiviraFull::StaticTypeInfo(), QStringLiteral("Itens")).isEmpty());
    // Item names are kept per owning type as well as per property: Entregas has none in
    // Viagem_SiviraFull but gives EntregaPlanejada here.
    EXPECT_EQ(rem.ArrayItemName(ViagemPlanejada::StaticTypeInfo(), QStringLiteral("Entregas")),
              QStringLiteral("EntregaPlanejada"));
}

// The vendor's namespace is a setting read when the unit registers.
TEST(TrackingContract, NamespaceIsASetting) {
    const QByteArray name = "ORVEX_SOAP_NS_SIVIRAFULL";
    // Has to be set before Register, which is when the value is read. The registries are local, so
    // the replaced namespace does not reach the ones other tests use.
    qputenv(name.constData(), "http://rastreio.example/sivirafull/Service.asmx");
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    WSIntegracaoRavex::Register(inv, rem);
    // Removed before the first ASSERT, since a failing ASSERT leaves the test at once and would
    // let the setting leak into later tests. The checks below still see the replaced namespace,
    // which shows it was kept at registration.
    qunsetenv(name.constData());
    const auto e = inv.GetInterface(SiviraFullWebServiceSoap::IntfInfo());
    ASSERT_TRUE(e);
    // The action address is the namespace, a slash and the method name, so it must follow the
    // setting too and not stay on kNs.
    EXPECT_EQ(
        inv.GetActionURIOfInfo(SiviraFullWebServiceSoap::IntfInfo(), QStringLiteral("Autenticar")),
        QStringLiteral("http://rastreio.example/sivirafull/Service.asmx/Autenticar"));
    QString uri, xml;
    // Fills uri and xml through its arguments and reports by its result whether the type is
    // registered, hence the ASSERT before uri is used.
    ASSERT_TRUE(rem.GetXSDInfo(Retorno::StaticTypeInfo(), uri, xml));
    EXPECT_EQ(uri, QStringLiteral("http://rastreio.example/sivirafull/Service.asmx"));
}

// Leaves the walk over the port's methods to the shared helper, which gets the element namespace
// and the action prefix apart. Here the prefix is simply kNs with a slash; an empty list is the
// passing result.
TEST_F(Tracking, EveryOperationRoundTrips) {
    EXPECT_EQ(servicestest::RoundTripEveryOperation(server, SiviraFullWebServiceSoap::IntfInfo(),
                                                    kNs, kNs + QLatin1Char('/')),
              QStringList());
    // Counting the requests guards against an empty list that came from operations never sent.
    EXPECT_EQ(server.Requests().size(), 27u);
}

// Plain values are always written, nillable ones are nil until set, optional texts and lists
// only once assigned; list items are named after their type where no item name is registered.
TEST_F(Tracking, ImportarViagemWritesTheTripTree) {
    // Lives on the stack and is lent to the port by address, while everything below it is owned by
    // its parent through unique_ptr and arrays.
    Viagem_SiviraFull viagem;
    viagem.SetIdentificador(QStringLiteral("V-1"));
    viagem.SetIdUnidade(12);
    viagem.SetViagemPrioritaria(1);
    // The tree is built from the inside out, item, invoice, delivery, trip, because each object is
    // moved into its parent. After the move the local pointer is empty, so setters have to be
    // called before it.
    auto item = std::make_unique<Item>();
    item->SetSequencia(1);
    item->SetCodigo(QStringLiteral("P1"));
    item->SetQuantidade(Dec("2.000"));
    item->SetValidoAte(soap::TXSDateTime::FromXS(QStringLiteral("2024-05-01T00:00:00")));
    auto nota = std::make_unique<NotaFiscal_SiviraFull>();
    nota->SetSequencia(1);
    nota->SetNumero(QStringLiteral("123"));
    nota->SetSerie(1);
    ArrayOfItem itens;
    itens.push_back(std::move(item));
    nota->SetItens(std::move(itens));
    auto entrega = std::make_unique<Entrega>();
    entrega->SetSequencia(1);
    entrega->SetCodigo(QStringLiteral("C1"));
    entrega->SetPeso(Dec("10.5"));
    ArrayOfNotaFiscal_SiviraFull notas;
    notas.push_back(std::move(nota));
    entrega->SetNotasFiscais(std::move(notas));
    ArrayOfEntrega entregas;
    entregas.push_back(std::move(entrega));
    viagem.SetEntregas(std::move(entregas));

    // Set before the call, and without an Identificador element so that the last check can tell
    // absent from empty.
    server.Reply(Reply(QStringLiteral("ImportarViagem"),
                       QStringLiteral("<Id>31</Id><Mensagem>Viagem importada</Mensagem>")));
    const std::unique_ptr<Retorno> r =
        port->ImportarViagem(QStringLiteral("login"), QStringLiteral("senha"), &viagem);
    // What a plain date that was never set looks like on the wire: it is written with this value
    // instead of being left out.
    const QString zero = QStringLiteral("0001-01-01T00:00:00");
    // Holds the tail of an element and not a whole one: "<v:Peso%2" turns into a complete nil
    // v:Peso element once the placeholder is filled.
    const QString nil = QStringLiteral(" xsi:nil=\"true\"/>");
    // The kind of field decides its form: the unset IdCliente is written as 0, the unset Peso of
    // the trip as nil, and unset optional texts do not appear. The same name can differ by level,
    // as ValidoAte is set and FabricadoEm beside it is nil. The items of NotasFiscais are called
    // NotaFiscal, the XML name of NotaFiscal_SiviraFull, and not its C++ name.
    EXPECT_EQ(
        Sent(),
        Request(QStringLiteral(
                    "<v:ImportarViagem><v:Login>login</v:Login><v:Senha>senha</v:Senha><v:Viagem>"
                    "<v:Identificador>V-1</v:Identificador><v:EstimativaInicio>%1"
                    "</v:EstimativaInicio><v:EstimativaFim>%1</v:EstimativaFim>"
                    "<v:IdCliente>0</v:IdCliente><v:IdEmbarcador>0</v:IdEmbarcador>"
                    "<v:IdUnidade>12</v:IdUnidade><v:IdCooperativa>0</v:IdCooperativa>"
                    "<v:IdTransportadora>0</v:IdTransportadora>"
                    "<v:TemperaturaMinima>0</v:TemperaturaMinima>"
                    "<v:TemperaturaMaxima>0</v:TemperaturaMaxima>"
                    "<v:Peso%2<v:Valor%2<v:Cubagem%2<v:ViagemPrioritaria>1</v:ViagemPrioritaria>"
                    "<v:Entregas><v:Entrega>"
                    "<v:Sequencia>1</v:Sequencia><v:Codigo>C1</v:Codigo>"
                    "<v:Latitude%2<v:Longitude%2"
                    "<v:EstimativaInicio>%1</v:EstimativaInicio><v:EstimativaFim>%1"
                    "</v:EstimativaFim><v:Peso>10.5</v:Peso><v:Cubagem%2<v:Valor%2"
                    "<v:NotasFiscais><v:NotaFiscal>"
                    "<v:Sequencia>1</v:Sequencia><v:Numero>123</v:Numero><v:Serie>1</v:Serie>"
                    "<v:EstimativaInicio>%1</v:EstimativaInicio><v:EstimativaFim>%1"
                    "</v:EstimativaFim><v:Peso%2<v:PesoLiquido%2<v:Cubagem%2<v:Valor%2"
                    "<v:Itens><v:Item><v:Sequencia>1</v:Sequencia><v:Codigo>P1</v:Codigo>"
                    "<v:Quantidade>2.000</v:Quantidade><v:ValorUnitario>0</v:ValorUnitario>"
                    "<v:PesoUnitario>0</v:PesoUnitario><v:PesoTotalBruto>0</v:PesoTotalBruto>"
                    "<v:PesoTotalLiquido>0</v:PesoTotalLiquido>"
                    "<v:PesoLiquidoUnitario>0</v:PesoLiquidoUnitario>"
                    "<v:CubagemUnitaria>0</v:CubagemUnitaria>"
                    "<v:ValidoAte>2024-05-01T00:00:00</v:ValidoAte><v:FabricadoEm%2"
                    "<v:DiasValidade>0</v:DiasValidade></v:Item></v:Itens>"
                    "<v:DivisaoEmpresarial>0</v:DivisaoEmpresarial><v:QtdCaixas>0</v:QtdCaixas>"
                    "<v:OrdemEspecial>false</v:OrdemEspecial><v:NumeroPedido>0</v:NumeroPedido>"
                    "</v:NotaFiscal></v:NotasFiscais>"
                    "<v:QtdCaixas>0</v:QtdCaixas><v:TempoEntrega>0</v:TempoEntrega>"
                    "</v:Entrega></v:Entregas>"
                    "<v:QtdCaixas>0</v:QtdCaixas><v:PossuiOrdemEspecial>false"
                    "</v:PossuiOrdemEspecial><v:InicioCarregamento%2<v:FimCarregamento%2"
                    "<v:InicioPreFrio%2</v:Viagem></v:ImportarViagem>")
                    .arg(zero, nil)));
    // The header value includes the double quotes, so they are part of the comparison.
    EXPECT_EQ(server.Last().Headers.value("soapaction"),
              ('"' + kNs + "/ImportarViagem\"").toUtf8());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Id(), 31);
    EXPECT_EQ(r->Mensagem(), QStringLiteral("Viagem importada"));
    // The reply carried no such element. The flag is what tells that apart from an element that
    // came with empty text.
    EXPECT_FALSE(r->Identificador_Specified());
}

// A trip with two deliveries, each with an invoice and an item, goes as a whole: every object
// and wrapper in it freed once.
TEST(TrackingContract, ATripIsFreedAsAWhole) {
    // Static so that the lambda below can reach it without a capture, and a multiset so that an
    // object reported twice is counted twice. Since it outlives the test body, it is cleared first
    // in case the test is repeated in one process.
    static std::multiset<const soap::TRemotable*> freed;
    freed.clear();
    auto viagem = std::make_unique<Viagem_SiviraFull>();
    ArrayOfEntrega entregas;
    for (int i = 0; i < 2; ++i) {
        auto item = std::make_unique<Item>();
        // Gives each item a wrapper object of its own, so that owned values are counted as well as
        // the objects of the tree.
        item->SetQuantidade(Dec("1"));
        item->SetValidoAte(std::make_unique<soap::TXSDateTime>());
        ArrayOfItem itens;
        itens.push_back(std::move(item));
        auto nota = std::make_unique<NotaFiscal_SiviraFull>();
        nota->SetItens(std::move(itens));
        ArrayOfNotaFiscal_SiviraFull notas;
        notas.push_back(std::move(nota));
        auto entrega = std::make_unique<Entrega>();
        entrega->SetNotasFiscais(std::move(notas));
        entrega->SetPeso(Dec("2"));
        entregas.push_back(std::move(entrega));
    }
    viagem->SetEntregas(std::move(entregas));
    viagem->SetInicioCarregamento(std::make_unique<soap::TXSDateTime>());
    // Installed only once the tree is complete, so objects destroyed while building do not count,
    // and taken off right after the reset, so later ones do not either. The pointers are kept as
    // identities and never followed.
    soap::TRemotable::SetDestroyObserver([](const soap::TRemotable* o) { freed.insert(o); });
    viagem.reset();
    soap::TRemotable::SetDestroyObserver(nullptr);
    // the trip and its date, two deliveries with their weights, two invoices, two items with
    // their quantity and date
    EXPECT_EQ(freed.size(), 2u + 4u + 2u + 6u);
    // Catches a double release that a total alone could hide: 14 reports with one address repeated
    // leave 13 in the set.
    EXPECT_EQ(std::set<const soap::TRemotable*>(freed.begin(), freed.end()).size(), freed.size());
}

// The data set's schema is an element reference: read as a document that outlives its holder.
TEST_F(Tracking, ProgramacaoRepliesCarryTheSchemaDocument) {
    programacao prog;
    prog.SetnrProgramacao(QStringLiteral("P-9"));
    // The offset has to survive: the request is expected to carry -03:00 as given, not a time
    // converted to another zone.
    prog.SetdtPrevIniCarreg(soap::TXSDateTime::FromXS(QStringLiteral("2024-06-01T08:00:00-03:00")));
    auto destinatario = std::make_unique<DestinatarioProgramacao>();
    destinatario->SetdsCliDestino(QStringLiteral("Mercado Sé"));
    ArrayOfDestinatarioProgramacao destinatarios;
    destinatarios.push_back(std::move(destinatario));
    prog.Setdestinatarios(std::move(destinatarios));
    // Used in both replies below. The unprefixed elements take their namespace from the response
    // element in Reply, while the schema and the diffgram bring their own.
    const QString dataset = QStringLiteral(
        "<ReturnDataset><xs:schema id=\"NewDataSet\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"NewDataSet\"/>"
        "</xs:schema><diffgr:diffgram xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">"
        "<NewDataSet><Table><ID>5</ID></Table></NewDataSet></diffgr:diffgram></ReturnDataset>");
    server.Reply(Reply(QStringLiteral("sgrAdicionarProgramacao"),
                       QStringLiteral("<ReturnID>1</ReturnID><ReturnDescription>OK"
                                      "</ReturnDescription>") +
                           dataset));
    std::unique_ptr<sgrAdicionarProgramacaoResult> r =
        port->sgrAdicionarProgramacao(QStringLiteral("login"), QStringLiteral("senha"),
                                      QStringLiteral("12345678000199"), 4, &prog);
    const QString zero = QStringLiteral("0001-01-01T00:00:00");
    // One argument fills each %1, here the three plain dates left unset. The decimals vlPeso and
    // vlProdutoDestinatario are unset as well but go as nil.
    EXPECT_EQ(
        Sent(),
        Request(QStringLiteral("<v:sgrAdicionarProgramacao><v:Login>login</v:Login><v:Senha>senha"
                               "</v:Senha><v:CNPJUnidade>12345678000199</v:CNPJUnidade>"
                               "<v:IdUnidade>4</v:IdUnidade><v:programacao>"
                               "<v:nrProgramacao>P-9</v:nrProgramacao><v:vlPeso xsi:nil=\"true\"/>"
                               "<v:dtPrevIniCarreg>2024-06-01T08:00:00-03:00</v:dtPrevIniCarreg>"
                               "<v:dtPrevFimCarreg>%1</v:dtPrevFimCarreg><v:dtConfirmacao>%1"
                               "</v:dtConfirmacao><v:destinatarios><v:DestinatarioProgramacao>"
                               "<v:dsCliDestino>Mercado Sé</v:dsCliDestino><v:dtPrevChegada>%1"
                               "</v:dtPrevChegada><v:vlProdutoDestinatario xsi:nil=\"true\"/>"
                               "</v:DestinatarioProgramacao></v:destinatarios></v:programacao>"
                               "</v:sgrAdicionarProgramacao>")
                    .arg(zero)));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ReturnID(), 1);
    EXPECT_EQ(r->ReturnDescription(), QStringLiteral("OK"));
    ASSERT_NE(r->ReturnDataset(), nullptr);
    // Copied as a shared_ptr on purpose: the copy has to keep the document alive once the reply
    // that held it is gone.
    std::shared_ptr<soap::TXMLDocument> schema = r->ReturnDataset()->schema();
    ASSERT_NE(schema, nullptr);
    r.reset();
    // One owner left means that the reply gave up its share and that nothing else still holds the
    // document.
    EXPECT_EQ(schema.use_count(), 1);
    // The expected text uses the prefix s where the reply used xs; the two match because the
    // comparison looks at namespaces, not at prefixes.
    EXPECT_EQ(CanonicalXml(schema->XML().toUtf8()),
              CanonicalXml("<s:schema id=\"NewDataSet\" xmlns:s=\"http://www.w3.org/2001/"
                           "XMLSchema\"><s:element name=\"NewDataSet\"/></s:schema>"));

    // the edit reply reads the same sequence into its own declaration of the data set
    server.Reply(Reply(QStringLiteral("sgrEditarProgramacao"),
                       QStringLiteral("<ReturnID>2</ReturnID>") + dataset));
    // The request is not examined here, so empty texts and a zero will do. The point is which
    // class the reply is read into.
    const auto edited = port->sgrEditarProgramacao({}, {}, {}, 0, &prog);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->ReturnID(), 2);
    EXPECT_FALSE(edited->ReturnDescription_Specified());
    ASSERT_NE(edited->ReturnDataset(), nullptr);
    // Compares the type the object was built as, which must be the edit operation's own
    // declaration although the element has the same name in both replies.
    EXPECT_EQ(&edited->ReturnDataset()->TypeInfo(), &ReturnDataset2::StaticTypeInfo());
    // Name is the local name, without the xs prefix the document was written with.
    EXPECT_EQ(edited->ReturnDataset()->schema()->DocumentElement().Name, QStringLiteral("schema"));
}

// Written, the schema stands in the data set as the referenced element itself.
TEST(TrackingContract, TheSchemaIsWrittenAsTheReferencedElement) {
    // A port type made up for this test, with one method, one object parameter and no result, so
    // that a class normally found in replies can be written as a request. Being static, it
    // outlives the registries it is registered in.
    static const soap::TIntfInfo eco{
        QStringLiteral("IEco"),
        QString(),
        {{QStringLiteral("Eco"),
          {{QStringLiteral("r"), &sgrAdicionarProgramacaoResult::StaticTypeInfo}},
          nullptr}}};
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    // Brings in the contract's types, which supply the kNs names for the fields of r; the two
    // registrations after it add just the Eco port type.
    WSIntegracaoRavex::Register(inv, rem);
    inv.RegisterInterface(eco, QStringLiteral("urn:eco"), QStringLiteral("utf-8"));
    inv.RegisterInvokeOptions(eco, soap::ioDocument);
    sgrAdicionarProgramacaoResult r;
    auto dataset = std::make_unique<ReturnDataset>();
    dataset->Setschema(soap::TXMLDocument::Parse(
        "<xs:schema id=\"NewDataSet\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
        "<xs:element name=\"NewDataSet\"/></xs:schema>"));
    r.SetReturnDataset(std::move(dataset));
    // The object is passed as the address of its TRemotable base, whereas the text arguments in
    // the HTTP binding test are passed as addresses of the strings themselves.
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(&r), nullptr}};
    // Builds the body without sending it; the 0 is the position of Eco in the port type's method
    // list.
    const auto req = soap::TSOAPConverter(inv, rem).MakeRequest(eco, 0, args);
    // The wrapper is in urn:eco and the fields are in kNs. ReturnID is plain and appears as 0,
    // ReturnDescription was never assigned and is missing, and the schema sits directly inside
    // ReturnDataset in its own namespace.
    EXPECT_EQ(CanonicalXml(req.Body),
              Request(QStringLiteral(
                  "<e:Eco xmlns:e=\"urn:eco\"><e:r><v:ReturnID>0</v:ReturnID><v:ReturnDataset>"
                  "<xs:schema id=\"NewDataSet\" xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                  "<xs:element name=\"NewDataSet\"/></xs:schema></v:ReturnDataset></e:r>"
                  "</e:Eco>")));
}

// The HTTP bindings are rpc port types with no SOAPAction; nothing sends them, but the run
// time reads their registration as such.
TEST_F(Tracking, HttpBindingsAreRegisteredAsRpcPortTypes) {
    for (const auto* intf :
         {&SiviraFullWebServiceHttpGet::IntfInfo(), &SiviraFullWebServiceHttpPost::IntfInfo()}) {
        const QString login = QStringLiteral("login"), senha = QStringLiteral("senha"),
                      placa = QStringLiteral("ABC1D23");
        // Holds addresses only, so login, senha and placa have to stay alive until MakeRequest
        // returns. The order must match the method's parameters.
        const soap::TCallArg args[] = {{&login, nullptr}, {&senha, nullptr}, {&placa, nullptr}};
        // Position 8 has to be RetornarStatusVeiculo in both bindings, which the matching name
        // order checked earlier guarantees. No registries are passed in, unlike the Eco test, so
        // this one relies on the initialisation done by the fixture.
        const auto req = soap::TSOAPConverter().MakeRequest(*intf, 8, args);
        EXPECT_EQ(CanonicalXml(req.Body),
                  servicestest::RpcRequest(
                      kNs, QStringLiteral("RetornarStatusVeiculo"),
                      {servicestest::S("Login", "login"), servicestest::S("Senha", "senha"),
                       servicestest::S("Placa", "ABC1D23")}));
        EXPECT_TRUE(req.SOAPAction.isEmpty());
    }
}

}  // namespace
