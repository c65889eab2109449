// Requests written from the registrations alone and replies read back into typed objects,
// document/literal and rpc/encoded, through the generated proxies and a loopback stand-in.

#include <gtest/gtest.h>

#include "platform/soap/soap_errors.h"
#include "soap_test_server.h"
#include "soapfixture/fixture/UnitA.h"
#include "soapfixture/fixture/UnitB.h"

namespace soapfixture {
// Declared by hand here. The fixture calls it before each test, so it has to bear repeated calls
// in one process.
void InicializaUnidades();
}

namespace {

using namespace soapfixture;
using soaptest::CanonicalXml;

// The order matters: Reply cuts this text at "xmlns:b" and uses the rest. A prefix that replies
// need must come after that point, unless Envelope already declares it, as it does xsi and xsd.
const QByteArray kDecls =
    "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:t=\"http://tempuri.org/\" "
    "xmlns:b=\"http://schemas.datacontract.org/2004/07/Fixture.Base\" "
    "xmlns:d=\"http://schemas.datacontract.org/2004/07/Fixture.Derivado\" "
    "xmlns:c=\"http://schemas.datacontract.org/2004/07/Fixture.Comum\" "
    "xmlns:e=\"http://schemas.datacontract.org/2004/07/Fixture.Enumeradores\" "
    "xmlns:a=\"http://schemas.microsoft.com/2003/10/Serialization/Arrays\" "
    "xmlns:r=\"urn:Fixture-IRpc\" xmlns:f=\"urn:Fixture\"";

// The expected request, written by hand with prefixes of its own.
std::string Expected(const QByteArray& inner, bool rpc = false) {
    // The encodingStyle attribute survives CanonicalXml, so an rpc request has to be compared with
    // it and a document request without it.
    const QByteArray body =
        rpc ? "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            : "<SOAP-ENV:Body>";
    return CanonicalXml("<SOAP-ENV:Envelope " + kDecls + ">" + body + inner +
                        "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
}

// One wrapper, Resposta, serves every document operation, so the tests that use it also require
// the reader to accept a response element not named after the operation. The prefix x stands for
// the namespace that requests write as t.
QByteArray Reply(const QByteArray& inner) {
    return soaptest::Envelope("<x:Resposta xmlns:x=\"http://tempuri.org/\" " +
                              kDecls.mid(kDecls.indexOf("xmlns:b")) + ">" + inner +
                              "</x:Resposta>");
}

// Each test gets a server of its own on a new port, so queued replies and recorded requests do not
// leak between tests. Doc and Rpc make a new proxy on each call. Sent reduces the latest request
// to its canonical text, to be compared with Expected whatever prefixes the proxy chose.
class Messages : public ::testing::Test {
protected:
    void SetUp() override { InicializaUnidades(); }
    std::string Sent() const { return CanonicalXml(server.Last().Body); }
    std::unique_ptr<IFixtureDoc> Doc() { return GetIFixtureDoc(server.Url()); }
    std::unique_ptr<IFixtureRpc> Rpc() { return GetIFixtureRpc(server.Url()); }
    soaptest::TSoapTestServer server;
};

// The members of the base level are expected first, in namespace b, then those of the derived
// level in d. The nested Pessoa writes its members in c, and its strings are in the arrays
// namespace a. Members that were not set, such as the item's Filhos or the client's Renda, must
// leave no element.
TEST_F(Messages, DocumentRequestCarriesEachLevelInItsOwnNamespace) {
    Derivado d;
    d.SetCodigo(7);
    auto item = std::make_unique<Item>();
    item->SetDescricao(QStringLiteral("A"));
    // The decimal is made from text and must keep its trailing zero: 1.50 goes out as 1.50, not
    // 1.5.
    item->SetQuantidade(std::make_unique<soap::TXSDecimal>(QStringLiteral("1.50")));
    ArrayOfItem itens;
    itens.push_back(std::move(item));
    d.SetItens(std::move(itens));
    d.SetObservacao(QString());  // assigned nothing: nil
    d.SetAtivo(false);
    auto cliente = std::make_unique<Pessoa>();
    cliente->SetDocumentos(ArrayOfstring{QStringLiteral("1"), QStringLiteral("2")});
    cliente->SetNome(QStringLiteral("José & Cia <x>"));
    // The wire text is not the C++ name: Poupanca must be written as "Poupança".
    cliente->SetTipo(TipoConta::Poupanca);
    d.SetCliente(std::move(cliente));
    // Extra holds a variant, so the element has to state its type: an int goes out with xsi:type
    // xsd:int.
    d.SetExtra(42);
    // Too large for 32 bits, so a narrowing anywhere on the way would show.
    d.SetId(1234567890123LL);
    d.SetPrioridade(255);
    d.SetValor(0.1);
    d.SetVolumes(-3);

    // Queued before the call, which blocks until it is answered. An empty wrapper is enough here,
    // as only the request is examined.
    server.Reply(Reply(""));
    Doc()->Enviar(&d);
    EXPECT_EQ(
        Sent(),
        Expected(
            "<t:Enviar><t:pedido>"
            "<b:Codigo>7</b:Codigo>"
            "<b:Itens><b:Item><b:Descricao>A</b:Descricao><b:Quantidade>1.50</b:Quantidade></"
            "b:Item></b:Itens>"
            "<b:Observacao xsi:nil=\"true\"/>"
            "<d:Ativo>false</d:Ativo>"
            "<d:Cliente><c:Documentos><a:string>1</a:string><a:string>2</a:string></c:Documentos>"
            "<c:Nome>José &amp; Cia &lt;x&gt;</c:Nome><c:Tipo>Poupança</c:Tipo></d:Cliente>"
            "<d:Extra xsi:type=\"xsd:int\">42</d:Extra>"
            "<d:Id>1234567890123</d:Id><d:Prioridade>255</d:Prioridade><d:Valor>0.1</d:Valor>"
            "<d:Volumes>-3</d:Volumes>"
            "</t:pedido></t:Enviar>"));
    // The quotes belong to the header's value. The key is in lower case because the server stores
    // header names that way.
    EXPECT_EQ(server.Last().Headers.value("soapaction"),
              QByteArray("\"http://tempuri.org/IFixtureDoc/Enviar\""));
    EXPECT_EQ(server.Last().Headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    EXPECT_EQ(server.Last().Method, QByteArray("POST"));
}

// The parameter is registered with the base type, so an object of a derived class has to announce
// itself through xsi:type for the receiver to read Marca. A plain Derivado, as in the test above,
// carries no type.
TEST_F(Messages, ADerivedObjectInABaseSlotCarriesItsType) {
    Especial e;
    e.SetCodigo(1);
    e.SetMarca(QStringLiteral("M"));
    server.Reply(Reply(""));
    Doc()->Enviar(&e);
    EXPECT_EQ(Sent(), Expected("<t:Enviar><t:pedido xsi:type=\"d:Especial\"><b:Codigo>1</b:Codigo>"
                               "<d:Marca>M</d:Marca></t:pedido></t:Enviar>"));
    // An element class writes what its type class writes, with no type of its own.
    Derivado2 element;
    element.SetCodigo(1);
    server.Reply(Reply(""));
    Doc()->Enviar(&element);
    EXPECT_EQ(Sent(), Expected("<t:Enviar><t:pedido><b:Codigo>1</b:Codigo></t:pedido></t:Enviar>"));
}

TEST_F(Messages, ParametersFollowTheirRegistration) {
    server.Reply(Reply(""));
    // A null string, an empty optional and a null array are each sent as nil, while the null
    // pointer for valor is sent as 0. The difference comes from how each parameter is registered,
    // not from the argument.
    Doc()->Listar(0, QString(), std::nullopt, nullptr, TipoConta::Corrente, nullptr);
    EXPECT_EQ(Sent(), Expected("<t:Listar><t:inicio>0</t:inicio><t:filtro xsi:nil=\"true\"/>"
                               "<t:ativos xsi:nil=\"true\"/><t:contas xsi:nil=\"true\"/>"
                               "<t:tipo>Corrente</t:tipo><t:valor>0</t:valor></t:Listar>"));
    const ArrayOfint contas{1, 2};
    const soap::TXSDecimal valor(QStringLiteral("2.5"));
    server.Reply(Reply(""));
    // An empty but non-null string becomes an empty element, not nil as the null string above. The
    // enumerator delete_ avoids the C++ keyword and must travel as "delete".
    Doc()->Listar(5, QStringLiteral(""), true, &contas, TipoConta::delete_, &valor);
    EXPECT_EQ(
        Sent(),
        Expected("<t:Listar><t:inicio>5</t:inicio><t:filtro></t:filtro><t:ativos>true</t:ativos>"
                 "<t:contas><a:int>1</a:int><a:int>2</a:int></t:contas>"
                 "<t:tipo>delete</t:tipo><t:valor>2.5</t:valor></t:Listar>"));
    server.Reply(Reply(""));
    Doc()->Vazio();
    EXPECT_EQ(Sent(), Expected("<t:Vazio/>"));
    server.Reply(Reply(""));
    // Binary data travels as base64: the three bytes of "abc" become the four letters "YWJj".
    Doc()->EnviarArquivo(QByteArray("abc"));
    EXPECT_EQ(Sent(), Expected("<t:EnviarArquivo><t:arquivo>YWJj</t:arquivo></t:EnviarArquivo>"));
}

// arg0 and what it holds are in no namespace, although the operation's element is in t. The array
// has no wrapper: each Linha is a linhas element directly under arg0, so an array that was not
// assigned leaves no trace at all.
TEST_F(Messages, UnqualifiedElementsAndUnwrappedItems) {
    Pacote p;
    p.Setrotulo(QStringLiteral("ctx"));
    server.Reply(Reply(""));
    Doc()->Transacao(&p);  // items never assigned: no item element
    EXPECT_EQ(Sent(), Expected("<t:Transacao><arg0><rotulo>ctx</rotulo></arg0></t:Transacao>"));

    ArrayOfLinha linhas;
    for (const char* k : {"a", "b", "c"}) {
        auto l = std::make_unique<Linha>();
        l->Setchave(QString::fromLatin1(k));
        // The middle item gets no valor, which shows that an unset member is left out without
        // disturbing its neighbours.
        if (QByteArray(k) != "b") l->Setvalor(QStringLiteral("1"));
        linhas.push_back(std::move(l));
    }
    p.Setlinhas(std::move(linhas));
    server.Reply(Reply(""));
    Doc()->Transacao(&p);
    EXPECT_EQ(Sent(), Expected("<t:Transacao><arg0><rotulo>ctx</rotulo>"
                               "<linhas><chave>a</chave><valor>1</valor></linhas>"
                               "<linhas><chave>b</chave></linhas>"
                               "<linhas><chave>c</chave><valor>1</valor></linhas>"
                               "</arg0></t:Transacao>"));
}

// In rpc style the parameters have no namespace and each value states its type. An array gives its
// item type and size in arrayType, so one string reads xsd:string[1], and its items are named item
// whatever the array is called.
TEST_F(Messages, RpcRequestIsSoapEncodedInIso88591) {
    Pessoa modelo;
    modelo.SetDocumentos(ArrayOfstring{QStringLiteral("x")});
    modelo.SetNome(QStringLiteral("N"));
    modelo.SetTipo(TipoConta::Salario);
    server.Reply(soaptest::Envelope("<r:BuscarPessoaResponse xmlns:r=\"urn:Fixture-IRpc\">"
                                    "<return xsi:nil=\"true\"/></r:BuscarPessoaResponse>"),
                 200, "text/xml; charset=ISO-8859-1");
    // A return element marked nil is read as a null object.
    EXPECT_EQ(Rpc()->BuscarPessoa(7, &modelo), nullptr);
    EXPECT_EQ(
        Sent(),
        Expected(
            "<r:BuscarPessoa><Codigo xsi:type=\"xsd:int\">7</Codigo><Modelo xsi:type=\"c:Pessoa\">"
            "<Documentos xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:string[1]\">"
            "<item xsi:type=\"xsd:string\">x</item></Documentos>"
            "<Nome xsi:type=\"xsd:string\">N</Nome><Tipo xsi:type=\"e:TipoConta\">Salário</Tipo>"
            "</Modelo></r:BuscarPessoa>",
            true));
    EXPECT_EQ(server.Last().Headers.value("soapaction"),
              QByteArray("\"urn:Fixture-IRpc#BuscarPessoa\""));
    EXPECT_EQ(server.Last().Headers.value("content-type"),
              QByteArray("text/xml; charset=ISO-8859-1"));
    // The raw bytes are examined because CanonicalXml decodes them and would hide a wrong
    // encoding. Last() returns a copy, and binding a reference to its member keeps that whole copy
    // alive to the end of the test.
    const QByteArray& raw = server.Last().Body;
    EXPECT_TRUE(raw.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    // In ISO-8859-1 the letter á is the single byte E1; UTF-8 would need two.
    EXPECT_TRUE(raw.contains("Sal\xE1rio"));  // one byte per letter

    // A list of mixed values has no common type, so it is sent as xsd:anyType[2] and each item
    // carries its own type.
    QVariant dados = QVariantList{1, QStringLiteral("x")};
    // Erros is expected nowhere in the request: it is an output, filled from the reply alone.
    std::int32_t erros = -1;
    server.Reply(
        soaptest::Envelope("<r:AplicarResponse xmlns:r=\"urn:Fixture-IRpc\"><return "
                           "xsi:type=\"xsd:int\">1</return></r:AplicarResponse>"));
    Rpc()->Aplicar(QStringLiteral("Ação €"), QByteArray("\x01\x02"), 5, dados, erros);
    EXPECT_EQ(
        Sent(),
        Expected(
            "<r:Aplicar><Nome xsi:type=\"xsd:string\">Ação €</Nome>"
            "<Delta xsi:type=\"xsd:base64Binary\">AQI=</Delta><Max xsi:type=\"xsd:int\">5</Max>"
            "<Dados xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\">"
            "<item xsi:type=\"xsd:int\">1</item><item xsi:type=\"xsd:string\">x</item></Dados>"
            "</r:Aplicar>",
            true));
    // The letters ç and ã are the bytes E7 and E3, but the euro sign is not in ISO-8859-1, so it
    // must be written as a character reference: U+20AC is 8364 in decimal.
    EXPECT_TRUE(server.Last().Body.contains("A\xE7\xE3o &#8364;"));
}

// One reply holds the cases that are easy to confuse: absent, nil, empty and zero. It also has an
// element the type does not know, which must be skipped with its content, and an object whose
// xsi:type names a class derived from the slot's type.
TEST_F(Messages, DocumentReplyIsReadIntoTypedObjectsWithFlagsSet) {
    server.Reply(
        Reply("<x:EnviarResult>"
              "<b:Mensagem>ok</b:Mensagem>"
              "<b:Desconhecido><b:x>skipped</b:x></b:Desconhecido>"
              "<b:Objeto xsi:type=\"d:Especial\">"
              "<b:Codigo>0</b:Codigo>"
              "<b:Itens><b:Item><b:Descricao>pai</"
              "b:Descricao><b:Filhos><b:Item><b:Descricao>filho</b:Descricao>"
              "</b:Item></b:Filhos></b:Item><b:Item xsi:nil=\"true\"/></b:Itens>"
              "<d:Cliente><c:Documentos/><c:Nascimento>2024-01-02T03:04:05-03:00</c:Nascimento>"
              "<c:Renda xsi:nil=\"true\"/><c:Tipo>Poupança</c:Tipo></d:Cliente>"
              "<d:Extra xsi:type=\"xsd:double\">1.5</d:Extra><d:Id>-9000000000</d:Id>"
              "<d:Valor>INF</d:Valor><d:Marca></d:Marca>"
              "</b:Objeto>"
              "<b:Status>true</b:Status>"
              "</x:EnviarResult>"));
    Derivado pedido;
    const std::unique_ptr<Resultado> r = Doc()->Enviar(&pedido);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Mensagem(), QStringLiteral("ok"));
    EXPECT_TRUE(r->Mensagem_Specified());
    EXPECT_TRUE(r->Status());
    EXPECT_TRUE(r->Status_Specified());
    ASSERT_NE(r->Objeto(), nullptr);
    // Compared by address, as a class has one static type info. This check is what the static_cast
    // below rests on.
    EXPECT_EQ(&r->Objeto()->TypeInfo(), &Especial::StaticTypeInfo());
    const auto* e = static_cast<const Especial*>(r->Objeto());
    // The flag tells a 0 that was sent from a member that was not: Codigo is 0 and specified,
    // while Ativo did not arrive at all.
    EXPECT_TRUE(e->Codigo_Specified());
    EXPECT_EQ(e->Codigo(), 0);
    EXPECT_FALSE(e->Observacao_Specified());
    EXPECT_FALSE(e->Ativo_Specified());
    ASSERT_TRUE(e->Itens().has_value());
    const ArrayOfItem& itens = *e->Itens();
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0]->Descricao(), QStringLiteral("pai"));
    ASSERT_TRUE(itens[0]->Filhos().has_value());
    ASSERT_EQ(itens[0]->Filhos()->size(), 1u);
    EXPECT_EQ((*itens[0]->Filhos())[0]->Descricao(), QStringLiteral("filho"));
    // A nil item stays in the array as a null entry, so the size is 2 and later items would keep
    // their positions.
    EXPECT_EQ(itens[1], nullptr);
    ASSERT_NE(e->Cliente(), nullptr);
    EXPECT_TRUE(e->Cliente()->Documentos_Specified());
    ASSERT_TRUE(e->Cliente()->Documentos().has_value());  // an empty wrapper: assigned empty
    EXPECT_TRUE(e->Cliente()->Documentos()->empty());
    EXPECT_EQ(e->Cliente()->Nascimento()->NativeToXS(),
              QStringLiteral("2024-01-02T03:04:05-03:00"));
    // Nil counts as specified: the element arrived and its value is null.
    EXPECT_TRUE(e->Cliente()->Renda_Specified());
    EXPECT_EQ(e->Cliente()->Renda(), nullptr);
    EXPECT_EQ(e->Cliente()->Tipo(), TipoConta::Poupanca);
    // The variant takes its type from xsi:type, so xsd:double gives a double and not the text
    // "1.5".
    EXPECT_EQ(e->Extra(), QVariant(1.5));
    EXPECT_EQ(e->Id(), -9000000000LL);
    EXPECT_TRUE(std::isinf(e->Valor()));
    EXPECT_TRUE(e->Marca_Specified());
    // An empty element reads as an empty string that is not null, the same distinction requests
    // make between an empty element and nil.
    EXPECT_FALSE(e->Marca().isNull());
    EXPECT_TRUE(e->Marca().isEmpty());
}

// Services that send a null result leave its element out, whatever options the method has: the
// result reads as null, in rpc replies as in document ones, and the outputs still arrive.
TEST_F(Messages, AnAbsentResultReadsAsNull) {
    server.Reply(soaptest::Envelope(
        "<r:AplicarResponse xmlns:r=\"urn:Fixture-IRpc\"><Erros>3</Erros></r:AplicarResponse>"));
    QVariant dados = QStringLiteral("meu");
    std::int32_t erros = 0;
    const QVariant r = Rpc()->Aplicar(QStringLiteral("p"), QVariant(), 0, dados, erros);
    EXPECT_FALSE(r.isValid());
    EXPECT_EQ(erros, 3);
    EXPECT_EQ(dados, QVariant(QStringLiteral("meu")));  // not sent back: the caller's value stays

    // An absent array is an empty optional. An array sent with size 0 is a value holding no items,
    // as the Registro[0] reply further down shows.
    server.Reply(soaptest::Envelope(
        "<r:ConsultarResponse xmlns:r=\"urn:Fixture-IRpc\"></r:ConsultarResponse>"));
    EXPECT_FALSE(Rpc()->Consultar(QString(), 0).has_value());
}

TEST_F(Messages, AnOptionalResultMayBeNilOrAbsent) {
    // A nil result element and a missing one both come back as a null pointer. The request object
    // may be null too.
    server.Reply(Reply("<x:EnviarResult xsi:nil=\"true\"/>"));
    EXPECT_EQ(Doc()->Enviar(nullptr), nullptr);
    server.Reply(Reply(""));
    EXPECT_EQ(Doc()->Vazio(), nullptr);
}

// The linhas elements stand directly under return, with no element for the array itself. The
// prefix ns2 is not among those the other replies use, so it has to be resolved by its URI.
TEST_F(Messages, UnqualifiedReplyWithItemsUnderTheReturnElement) {
    server.Reply(soaptest::Envelope(
        "<ns2:TransacaoResponse xmlns:ns2=\"http://tempuri.org/\"><return>"
        "<linhas><chave>a</chave><valor>1</valor></linhas><linhas><chave>b</chave></linhas>"
        "</return></ns2:TransacaoResponse>"));
    const std::optional<ArrayOfLinha> result = Doc()->Transacao(nullptr);
    ASSERT_TRUE(result.has_value());
    const ArrayOfLinha& out = *result;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0]->chave(), QStringLiteral("a"));
    EXPECT_EQ(out[0]->valor(), QStringLiteral("1"));
    EXPECT_FALSE(out[1]->valor_Specified());
}

TEST_F(Messages, ElementReferenceAndStringResultType) {
    server.Reply(
        Reply("<x:EsquemaResult><p:Numero xmlns:p=\"urn:fixture:pacote\">3</p:Numero>"
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\"/>"
              "</xs:schema></x:EsquemaResult>"));
    // Numero comes from a namespace of its own and schema is kept as an XML document rather than
    // read into members.
    std::unique_ptr<DocumentoRef> ref = Doc()->Esquema();
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->Numero(), 3);
    std::shared_ptr<soap::TXMLDocument> doc = ref->schema();
    ASSERT_NE(doc, nullptr);
    // The owner is destroyed while doc is still held: the shared pointer must keep the XML usable
    // without the object it came from.
    ref.reset();
    // Compared in canonical form, so the prefix may change from xs to s without failing the test.
    EXPECT_EQ(CanonicalXml(doc->XML().toUtf8()),
              CanonicalXml("<s:schema xmlns:s=\"http://www.w3.org/2001/XMLSchema\"><s:element "
                           "name=\"a\"/></s:schema>"));

    // This port has a plain string as its result, and its SOAPAction has no interface name in it,
    // unlike that of IFixtureDoc.
    auto texto = GetIFixtureTexto(server.Url());
    server.Reply(
        soaptest::Envelope("<ObterResponse xmlns=\"http://tempuri.org/\"><ObterResult>dados da "
                           "NF-e</ObterResult></ObterResponse>"));
    EXPECT_EQ(texto->Obter(QStringLiteral("u"), QStringLiteral("s"), 3),
              QStringLiteral("dados da NF-e"));
    EXPECT_EQ(Sent(), Expected("<t:Obter><t:usuario>u</t:usuario><t:senha>s</t:senha><t:codigo>3</"
                               "t:codigo></t:Obter>"));
    EXPECT_EQ(server.Last().Headers.value("soapaction"),
              QByteArray("\"http://tempuri.org/Obter\""));
}

TEST_F(Messages, RpcReplyWithMultiRefsOutputsAndLatin1) {
    // Written as Unicode and turned into Latin-1, so that the bytes agree with the encoding named
    // in both the prolog and the content type. The return value and the second item of Dados are
    // references to multiRef elements that stand beside the response in the Body.
    const QByteArray reply =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
            "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
            "<NS1:AplicarResponse xmlns:NS1=\"urn:Fixture-IRpc\">"
            "<return href=\"#1\"/>"
            "<Dados xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\">"
            "<item xsi:type=\"xsd:int\">9</item><item href=\"#2\"/></Dados>"
            "<Erros xsi:type=\"xsd:int\">3</Erros></NS1:AplicarResponse>"
            "<NS2:multiRef id=\"1\" xsi:type=\"xsd:string\" "
            "xmlns:NS2=\"urn:x\">Atenção</NS2:multiRef>"
            "<multiRef id=\"2\" xsi:type=\"xsd:boolean\">true</multiRef>"
            "</SOAP-ENV:Body></SOAP-ENV:Envelope>")
            .toLatin1();
    server.Reply(reply, 200, "text/xml; charset=ISO-8859-1");
    QVariant dados = QStringLiteral("antes");
    std::int32_t erros = 0;
    const QVariant result = Rpc()->Aplicar(QStringLiteral("p"), QVariant(), 0, dados, erros);
    EXPECT_EQ(result, QVariant(QStringLiteral("Atenção")));
    // The first item is inline and the second is found through href "#2", whose element is typed
    // xsd:boolean. The list replaces the caller's "antes".
    EXPECT_EQ(dados, QVariant(QVariantList{9, true}));
    EXPECT_EQ(erros, 3);
    // an omitted variant travels as nil
    EXPECT_NE(CanonicalXml(server.Last().Body)
                  .find("{}Delta {http://www.w3.org/2001/XMLSchema-instance}nil=true"),
              std::string::npos);

    // The first item is a reference to an element named f:Registro whose members carry no types,
    // so they have to be read by the types registered for them. The second is inline and typed.
    // Both must end up as the same class.
    server.Reply(soaptest::Envelope(
        "<r:ConsultarResponse xmlns:r=\"urn:Fixture-IRpc\" xmlns:f=\"urn:Fixture\">"
        "<return xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"f:Registro[2]\">"
        "<item href=\"#r1\"/><item xsi:type=\"f:Registro\"><codigo xsi:type=\"xsd:int\">2</codigo>"
        "<nome xsi:type=\"xsd:string\"></nome><valor xsi:type=\"xsd:decimal\">-1.25</valor>"
        "<quando xsi:type=\"xsd:dateTime\">2024-03-04T05:06:07</quando><tipo>Corrente</tipo></item>"
        "</return></r:ConsultarResponse>"
        "<f:Registro id=\"r1\" "
        "xmlns:f=\"urn:Fixture\"><codigo>1</codigo><nome>um</nome></f:Registro>"));
    const std::optional<ArrayOfRegistro> lista = Rpc()->Consultar(QStringLiteral("x"), 10);
    ASSERT_TRUE(lista.has_value());
    const ArrayOfRegistro& regs = *lista;
    ASSERT_EQ(regs.size(), 2u);
    EXPECT_EQ(regs[0]->codigo(), 1);
    EXPECT_EQ(regs[0]->nome(), QStringLiteral("um"));
    EXPECT_EQ(regs[1]->codigo(), 2);
    EXPECT_EQ(regs[1]->valor()->DecimalString(), QStringLiteral("-1.25"));
    EXPECT_EQ(regs[1]->quando()->NativeToXS(), QStringLiteral("2024-03-04T05:06:07"));

    // An array of size 0 is present, so the optional has a value and that value is empty.
    server.Reply(
        soaptest::Envelope("<r:ConsultarResponse xmlns:r=\"urn:Fixture-IRpc\"><return "
                           "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"f:Registro[0]\" "
                           "xmlns:f=\"urn:Fixture\"/></r:ConsultarResponse>"));
    const auto none = Rpc()->Consultar(QString(), 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    // The variant goes in as an int and comes back as a string: the type in the reply decides, not
    // the one the caller passed.
    QVariant params = 1;
    server.Reply(
        soaptest::Envelope("<r:ExecutarResponse xmlns:r=\"urn:Fixture-IRpc\"><Params "
                           "xsi:type=\"xsd:string\">devolvido</Params></r:ExecutarResponse>"));
    Rpc()->Executar(QStringLiteral("cmd"), params);
    EXPECT_EQ(params, QVariant(QStringLiteral("devolvido")));

    // 200 would not fit a signed byte, so the value must be read as unsigned.
    server.Reply(
        soaptest::Envelope("<r:SituacaoResponse xmlns:r=\"urn:Fixture-IRpc\"><return "
                           "xsi:type=\"xsd:unsignedByte\">200</return></r:SituacaoResponse>"));
    EXPECT_EQ(Rpc()->Situacao(QStringLiteral("k")), 200);
}

// Multi-references may share an element, not make a small reply endless.
TEST_F(Messages, ReferencesCannotMultiplyAReply) {
    // The return value points at id 0, so refs must hold a multiRef with that id, from which the
    // rest is reached.
    const auto aplicar = [&](const QByteArray& refs) {
        server.Reply(soaptest::Envelope(
            "<r:AplicarResponse xmlns:r=\"urn:Fixture-IRpc\"><return href=\"#0\"/>"
            "</r:AplicarResponse>" +
            refs));
        QVariant dados;
        std::int32_t erros = 0;
        return Rpc()->Aplicar(QStringLiteral("p"), QVariant(), 0, dados, erros);
    };
    const QByteArray array = "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"xsd:anyType[2]\"";
    // shared twice: read twice
    EXPECT_EQ(aplicar("<multiRef id=\"0\" " + array +
                      "><item href=\"#1\"/><item href=\"#1\"/></multiRef>"
                      "<multiRef id=\"1\" xsi:type=\"xsd:int\">4</multiRef>"),
              QVariant(QVariantList{4, 4}));

    // Each of the 40 levels refers twice to the next, so reading it in full would visit the last
    // element 2^40 times, over a trillion, from a reply of a few kilobytes.
    QByteArray doubling;
    for (int level = 0; level < 40; ++level)
        doubling += "<multiRef id=\"" + QByteArray::number(level) + "\" " + array +
                    "><item href=\"#" + QByteArray::number(level + 1) + "\"/><item href=\"#" +
                    QByteArray::number(level + 1) + "\"/></multiRef>";
    doubling += "<multiRef id=\"40\" xsi:type=\"xsd:string\">x</multiRef>";
    // The first item refers to the array that holds it, so following it would never end.
    const QByteArray cycle =
        "<multiRef id=\"0\" " + array + "><item href=\"#0\"/><item>1</item></multiRef>";
    // Either limit may stop the reading first, by size or by depth, so both messages are accepted.
    // Raised catches ESOAPReplyError here; another exception gives a text that matches neither.
    for (const QByteArray& refs : {doubling, cycle}) {
        const QString raised = soaptest::Raised<soap::ESOAPReplyError>([&] { aplicar(refs); });
        EXPECT_TRUE(raised.contains(QStringLiteral("além do seu tamanho")) ||
                    raised.contains(QStringLiteral("profunda demais")))
            << raised.toStdString();
    }
}

// Replies that cannot be read: each raises, and nothing reaches the caller's storage.
TEST_F(Messages, BadRepliesRaiseClearErrorsAndLeaveTheCallerUntouched) {
    // message is a fragment that the error's text must contain. fault marks the case that must
    // raise ESOAPFault instead of ESOAPReplyError and is answered with status 500.
    struct Case {
        const char* what;
        QByteArray body;
        const char* message;
        bool fault = false;
    };
    // The envelope is left open: each case that uses it adds its own end, and the malformed one
    // leaves the end out.
    const QByteArray env =
        "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    const Case cases[] = {
        {"malformed XML", env + "<soap:Body><r:AplicarResponse xmlns:r=\"urn:Fixture-IRpc\">",
         "XML malformado"},
        {"SOAP fault",
         env + "<soap:Body><soap:Fault><faultcode>soap:Server</faultcode><faultstring>Provedor "
               "indisponível</faultstring><detail><e>x</e></detail></soap:Fault></soap:Body></"
               "soap:Envelope>",
         "Provedor indisponível", true},
        {"not an envelope", "<html><body>erro</body></html>", "não é um envelope SOAP 1.1"},
        {"SOAP 1.2 envelope",
         "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>",
         "SOAP 1.2"},
        {"no Body", env + "</soap:Envelope>", "sem Body"},
        {"empty Body", env + "<soap:Body/></soap:Envelope>", "vazio"},
        {"text where an int is required",
         env + "<soap:Body><r:AplicarResponse "
               "xmlns:r=\"urn:Fixture-IRpc\"><return>x</return><Erros>dois</Erros>"
               "</r:AplicarResponse></soap:Body></soap:Envelope>",
         "xs:int"},
        {"nil where a value is required",
         env +
             "<soap:Body><r:AplicarResponse xmlns:r=\"urn:Fixture-IRpc\"><return>x</return><Erros "
             "xsi:nil=\"true\"/></r:AplicarResponse></soap:Body></soap:Envelope>",
         "valor nulo"},
        {"dangling reference",
         env + "<soap:Body><r:AplicarResponse xmlns:r=\"urn:Fixture-IRpc\"><return href=\"#9\"/>"
               "</r:AplicarResponse></soap:Body></soap:Envelope>",
         "sem destino"},
        {"DTD",
         "<!DOCTYPE soap:Envelope [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + env +
             "<soap:Body>&x;</soap:Body></soap:Envelope>",
         "DTD"},
    };
    for (const auto& c : cases) {
        server.Reply(c.body, c.fault ? 500 : 200);
        // Values that no reply here contains, so any write to the caller's variables shows in the
        // checks after the call.
        QVariant dados = QStringLiteral("meu");
        std::int32_t erros = 77;
        try {
            Rpc()->Aplicar(QStringLiteral("p"), QVariant(), 0, dados, erros);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const soap::ESOAPFault& e) {
            EXPECT_TRUE(c.fault) << c.what;
            EXPECT_EQ(e.FaultCode, QStringLiteral("soap:Server"));
            EXPECT_EQ(e.FaultString, QStringLiteral("Provedor indisponível"));
            // The detail is kept as XML text, with its markup.
            EXPECT_TRUE(e.FaultDetail.contains(QStringLiteral("<e>x</e>")));
        } catch (const soap::ESOAPReplyError& e) {
            EXPECT_FALSE(c.fault) << c.what;
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message)))
                << c.what << ": " << e.Message().toStdString();
        }
        // Checked after both kinds of error. In the case with "dois" the return value before it is
        // readable, and still nothing may be stored.
        EXPECT_EQ(dados, QVariant(QStringLiteral("meu"))) << c.what;
        EXPECT_EQ(erros, 77) << c.what;
    }
}

TEST_F(Messages, BadDocumentRepliesRaiseWithoutHalfBuiltObjects) {
    struct Case {
        const char* what;
        QByteArray inner;
        const char* message;
    };
    // Each fragment goes inside the wrapper made by Reply. The values lie just outside what the
    // types allow: 256 is one above the largest unsigned byte, and 1e3 is a number but not an
    // xs:decimal, which has no exponent. Some stand deep inside objects and arrays, so an error
    // there must end the whole call.
    const Case cases[] = {
        {"unknown enumeration text",
         "<x:EnviarResult><b:Objeto><d:Cliente><c:Tipo>Inexistente</c:Tipo></d:Cliente></"
         "b:Objeto></x:EnviarResult>",
         "\"Inexistente\" desconhecido na enumeração TipoConta"},
        {"nil on an optional, non-nillable value",
         "<x:EnviarResult><b:Status xsi:nil=\"true\"/></x:EnviarResult>",
         "valor nulo no elemento Status"},
        {"text where an object is required", "<x:EnviarResult>abc</x:EnviarResult>",
         "deveria conter um objeto"},
        {"element where a value is required",
         "<x:EnviarResult><b:Status><b:x/></b:Status></x:EnviarResult>", "valor simples"},
        {"bad boolean", "<x:EnviarResult><b:Status>talvez</b:Status></x:EnviarResult>",
         "xs:boolean"},
        {"bad dateTime",
         "<x:EnviarResult><b:Objeto><d:Cliente><c:Nascimento>ontem</c:Nascimento></d:Cliente></"
         "b:Objeto></x:EnviarResult>",
         "xs:dateTime"},
        {"bad decimal deep inside an array",
         "<x:EnviarResult><b:Objeto><b:Itens><b:Item><b:Filhos><b:Item><b:Quantidade>1e3</"
         "b:Quantidade>"
         "</b:Item></b:Filhos></b:Item></b:Itens></b:Objeto></x:EnviarResult>",
         "xs:decimal"},
        {"unsignedByte out of range",
         "<x:EnviarResult><b:Objeto><d:Prioridade>256</d:Prioridade></b:Objeto></x:EnviarResult>",
         "xs:unsignedByte"},
    };
    for (const auto& c : cases) {
        server.Reply(Reply(c.inner));
        // If nothing is raised, the result is "(no error)", which contains none of the expected
        // fragments, so the case fails and prints that text.
        const QString raised =
            soaptest::Raised<soap::ESOAPReplyError>([&] { Doc()->Enviar(nullptr); });
        EXPECT_TRUE(raised.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << raised.toStdString();
    }
    // a port that registers no operation: a reply without the result element is a null
    // result, a body without the operation's response is refused
    auto texto = GetIFixtureTexto(server.Url());
    server.Reply(soaptest::Envelope("<ObterResponse xmlns=\"http://tempuri.org/\"/>"));
    // The string must be null and not merely empty, so that a result left out can be told from one
    // sent empty.
    EXPECT_TRUE(texto->Obter(QString(), QString(), 0).isNull());
    server.Reply(soaptest::Envelope(""));
    EXPECT_THROW(texto->Obter(QString(), QString(), 0), soap::ESOAPReplyError);
}

}  // namespace
