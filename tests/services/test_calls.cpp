// Every operation of the NF-e data services and of the small outside services, called end to end
// against the loopback stand-in: request shape, SOAPAction and the result read back.

#include <gtest/gtest.h>

#include <QtGlobal>

#include "platform/soap/soap_errors.h"
#include "platform/soap/soap_message.h"
#include "services/fiscal/VizedidIzizServices1.h"
#include "services/fiscal/WS_MDE.h"
#include "services/logistics/U_AverbacaoSeguroATM.h"
#include "services/logistics/U_RoterizacaoVisilogWS.h"
#include "services/logistics/WSIntegracaoSafeTrace.h"
#include "services/logistics/WS_CEP.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"
#include "services_test_util.h"

namespace {

using namespace servicestest;
using soaptest::CanonicalXml;

// Google Test builds a new fixture object for each test, so no test sees a request recorded for
// another. SetUp on the other hand runs the service initialisation before each test, which means
// repeatedly in one process.
class Calls : public ::testing::Test {
protected:
    void SetUp() override { services::InicializaUnidades(); }
    // Puts the recorded body through the same CanonicalXml that RpcRequest and DocRequest apply to
    // the expected text, so both sides are in one form. It reads the last request, so it has to be
    // called before the port is used again.
    std::string Sent() const { return CanonicalXml(server.Last().Body); }
    // The header value includes its surrounding quotes, and the expected values therefore carry
    // them too.
    QByteArray Action() const { return server.Last().Headers.value("soapaction"); }
    soaptest::TSoapTestServer server;
};

// ---- the data-provider calls, the same on ISDM and ISDMCep

template <class Port>
void ProviderCalls(soaptest::TSoapTestServer& server, Port& port, const QString& ns) {
    // Counterparts of the fixture's Sent and Action, needed because this function template is
    // outside the class and receives just the server.
    const auto sent = [&] { return CanonicalXml(server.Last().Body); };
    const auto action = [&](const char* op) {
        // Joins namespace and operation with a hash inside quotes: urn:U_SDM-ISDM and AS_Execute
        // give "urn:U_SDM-ISDM#AS_Execute".
        return ('"' + ns + QLatin1Char('#') + QLatin1String(op) + '"').toUtf8();
    };
    {
        // owner travels both ways and errors comes back only, so the expected request has
        // OwnerData but no ErrorCount. Starting errors at -1 makes the 2 from the reply
        // distinguishable from a variable that was left alone.
        QVariant owner = QStringLiteral("own");
        std::int32_t errors = -1;
        server.Reply(RpcReply(ns, QStringLiteral("AS_ApplyUpdates"),
                              QStringLiteral("<return xsi:type=\"xsd:string\">r</return>"
                                             "<OwnerData xsi:type=\"xsd:string\">own2</OwnerData>"
                                             "<ErrorCount xsi:type=\"xsd:int\">2</ErrorCount>")));
        const QVariant r =
            port.AS_ApplyUpdates(QStringLiteral("Prov"), QByteArray("delta"), 10, owner, errors);
        // Parts are listed in the order they must be sent. Delta is a byte array and so goes out
        // as base64: the five bytes of "delta" become the eight characters ZGVsdGE=, with one
        // padding sign.
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_ApplyUpdates"),
                                     {S("ProviderName", "Prov"),
                                      {"Delta", "xsd:base64Binary", "ZGVsdGE="},
                                      I("MaxErrors", 10),
                                      S("OwnerData", "own")}));
        EXPECT_EQ(server.Last().Headers.value("soapaction"), action("AS_ApplyUpdates"));
        EXPECT_EQ(r, QVariant(QStringLiteral("r")));
        EXPECT_EQ(owner, QVariant(QStringLiteral("own2")));
        EXPECT_EQ(errors, 2);
    }
    {
        // A list variant goes out as an encoded array whose items carry their own types, here a
        // single xsd:int 1, and is replaced by the list in the reply, here 7. The unassigned owner
        // is an invalid variant and must be sent as nil without a type.
        QVariant params = QVariantList{1};
        QVariant owner;
        std::int32_t recs = 0;
        server.Reply(RpcReply(
            ns, QStringLiteral("AS_GetRecords"),
            QStringLiteral("<return xsi:type=\"xsd:base64Binary\">AAEC</return>"
                           "<Params xsi:type=\"enc:Array\" enc:arrayType=\"xsd:anyType[1]\">"
                           "<item xsi:type=\"xsd:int\">7</item></Params>"
                           "<OwnerData xsi:type=\"xsd:string\">x</OwnerData>"
                           "<RecsOut xsi:type=\"xsd:int\">5</RecsOut>")));
        const QVariant r = port.AS_GetRecords(QStringLiteral("Prov"), -1, 0,
                                              QStringLiteral("select 1"), params, owner, recs);
        // Params uses the raw content and raw attributes of TPart, since its value is nested XML
        // and not text. OwnerData has an empty type and Nil set, which yields just the nil
        // attribute.
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_GetRecords"),
                                     {S("ProviderName", "Prov"),
                                      I("Count", -1),
                                      I("Options", 0),
                                      S("CommandText", "select 1"),
                                      {"Params", "enc:Array", "", false,
                                       "<item xsi:type=\"xsd:int\">1</item>",
                                       "enc:arrayType=\"xsd:anyType[1]\""},
                                      {"OwnerData", "", "", true}}));
        EXPECT_EQ(server.Last().Headers.value("soapaction"), action("AS_GetRecords"));
        // The base64 text AAEC decodes to the bytes 0, 1, 2. The explicit length of 3 is needed
        // because a QByteArray built from the literal alone would end at the leading zero byte.
        EXPECT_EQ(r, QVariant(QByteArray("\x00\x01\x02", 3)));
        EXPECT_EQ(params, QVariant(QVariantList{7}));
        EXPECT_EQ(owner, QVariant(QStringLiteral("x")));
        EXPECT_EQ(recs, 5);
    }
    {
        // The result is a variant, so its kind follows the type attribute in the reply: a boolean
        // here, and text, bytes or a list in the neighbouring blocks.
        server.Reply(RpcReply(ns, QStringLiteral("AS_DataRequest"),
                              QStringLiteral("<return xsi:type=\"xsd:boolean\">true</return>")));
        EXPECT_EQ(port.AS_DataRequest(QStringLiteral("Prov"), 3), QVariant(true));
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_DataRequest"),
                                     {S("ProviderName", "Prov"), I("Data", 3)}));
        EXPECT_EQ(server.Last().Headers.value("soapaction"), action("AS_DataRequest"));
    }
    {
        server.Reply(RpcReply(
            ns, QStringLiteral("AS_GetProviderNames"),
            QStringLiteral("<return xsi:type=\"enc:Array\" enc:arrayType=\"xsd:string[2]\">"
                           "<item xsi:type=\"xsd:string\">dspA</item>"
                           "<item xsi:type=\"xsd:string\">dspB</item></return>")));
        // An encoded string array must arrive as a variant list in the order sent. The operation
        // has no parameters, so the expected request is an operation element with no children.
        EXPECT_EQ(port.AS_GetProviderNames(),
                  QVariant(QVariantList{QStringLiteral("dspA"), QStringLiteral("dspB")}));
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_GetProviderNames"), {}));
        EXPECT_EQ(server.Last().Headers.value("soapaction"), action("AS_GetProviderNames"));
    }
    {
        QVariant owner = 1;
        server.Reply(RpcReply(
            ns, QStringLiteral("AS_GetParams"),
            QStringLiteral(
                "<return xsi:nil=\"true\"/><OwnerData xsi:type=\"xsd:int\">2</OwnerData>")));
        // A nil return becomes an invalid variant, and the reader must still go on to the accessor
        // after it: owner moves from 1 to 2, staying an integer as the reply's type says.
        EXPECT_FALSE(port.AS_GetParams(QStringLiteral("Prov"), owner).isValid());
        EXPECT_EQ(owner, QVariant(2));
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_GetParams"),
                                     {S("ProviderName", "Prov"), I("OwnerData", 1)}));
    }
    {
        // The starting text must not be empty, or an owner that was kept and one that was cleared
        // would look the same below.
        QVariant owner = QStringLiteral("o");
        server.Reply(RpcReply(ns, QStringLiteral("AS_RowRequest"),
                              QStringLiteral("<return xsi:type=\"xsd:string\">row</return>")));
        EXPECT_EQ(port.AS_RowRequest(QStringLiteral("Prov"), QStringLiteral("r"), 1, owner),
                  QVariant(QStringLiteral("row")));
        EXPECT_EQ(owner, QVariant(QStringLiteral("o")));  // not sent back: kept
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_RowRequest"),
                                     {S("ProviderName", "Prov"), S("Row", "r"), I("RequestType", 1),
                                      S("OwnerData", "o")}));
        EXPECT_EQ(server.Last().Headers.value("soapaction"), action("AS_RowRequest"));
    }
    {
        QVariant params = QStringLiteral("p");
        QVariant owner = QStringLiteral("o");
        // The operation returns nothing, so the reply holds no return accessor and starts directly
        // with the two in-out parameters. Both must be matched and replaced, p by p2 and o by o2.
        server.Reply(RpcReply(ns, QStringLiteral("AS_Execute"),
                              QStringLiteral("<Params xsi:type=\"xsd:string\">p2</Params>"
                                             "<OwnerData xsi:type=\"xsd:string\">o2</OwnerData>")));
        port.AS_Execute(QStringLiteral("Prov"), QStringLiteral("delete from x"), params, owner);
        EXPECT_EQ(params, QVariant(QStringLiteral("p2")));
        EXPECT_EQ(owner, QVariant(QStringLiteral("o2")));
        EXPECT_EQ(sent(), RpcRequest(ns, QStringLiteral("AS_Execute"),
                                     {S("ProviderName", "Prov"), S("CommandText", "delete from x"),
                                      S("Params", "p"), S("OwnerData", "o")}));
        EXPECT_EQ(server.Last().Headers.value("soapaction"), action("AS_Execute"));
    }
}

// The namespace given here feeds the replies, the expected requests and the SOAPAction values, so
// a port bound to the other interface's namespace would fail from the first block on.
TEST_F(Calls, ISDMProviderCalls) {
    auto port = services::GetISDM(server.Url());
    ProviderCalls(server, *port, QStringLiteral("urn:U_SDM-ISDM"));
}

// Runs the same sequence a second time under the other namespace. An expectation changed in
// ProviderCalls has to hold for both ports.
TEST_F(Calls, ISDMCepProviderCalls) {
    auto port = services::GetISDMCep(server.Url());
    ProviderCalls(server, *port, QStringLiteral("urn:U_SDM-ISDMCep"));
}

TEST_F(Calls, ISDMStoredXmlAndAddressedInvoices) {
    const QString ns = QStringLiteral("urn:U_SDM-ISDM");
    auto port = services::GetISDM(server.Url());
    // The result comes typed as an unsigned byte, and the value is compared as the number 1 and
    // not as text or a character.
    server.Reply(RpcReply(ns, QStringLiteral("XmlArmazenado"),
                          QStringLiteral("<return xsi:type=\"xsd:unsignedByte\">1</return>")));
    EXPECT_EQ(port->XmlArmazenado(QStringLiteral("g1"), QStringLiteral("3524")), 1);
    EXPECT_EQ(Sent(), RpcRequest(ns, QStringLiteral("XmlArmazenado"),
                                 {S("grupo", "g1"), S("chave", "3524")}));
    EXPECT_EQ(Action(), QByteArray("\"urn:U_SDM-ISDM#XmlArmazenado\""));

    // One full record with a type on each member. Two members are there for edge cases:
    // dtcancelamento is an empty element that must read as empty text, and xmldestinatario holds
    // escaped markup that must come back as plain text and not as child elements.
    const QString nfe = QStringLiteral(
        "<item xsi:type=\"m:NFeStruct\"><chave xsi:type=\"xsd:string\">35240100</chave>"
        "<situacao xsi:type=\"xsd:string\">1</situacao><serie xsi:type=\"xsd:string\">2</serie>"
        "<dtautorizacao xsi:type=\"xsd:string\">2024-01-02</dtautorizacao>"
        "<dtemissao xsi:type=\"xsd:string\">2024-01-01</dtemissao><dtcancelamento "
        "xsi:type=\"xsd:string\"/>"
        "<docdestinatario xsi:type=\"xsd:string\">111</docdestinatario>"
        "<nomedestinatario xsi:type=\"xsd:string\">Orvex Ltda</nomedestinatario>"
        "<cnpj xsi:type=\"xsd:string\">222</cnpj><nnf xsi:type=\"xsd:int\">123</nnf>"
        "<codnf xsi:type=\"xsd:int\">45</codnf><xmldestinatario "
        "xsi:type=\"xsd:string\">&lt;nfe/&gt;</xmldestinatario>"
        "<eventos xsi:type=\"xsd:int\">0</eventos><email "
        "xsi:type=\"xsd:string\">a@b.c</email></item>");
    server.Reply(
        RpcReply(ns, QStringLiteral("ConsultaNotasDestinadas"),
                 QStringLiteral("<return xsi:type=\"enc:Array\" enc:arrayType=\"m:NFeStruct[1]\">"
                                "%1</return>")
                     .arg(nfe)));
    // The optional separates a missing or nil array, which gives no value, from an array without
    // items, which gives an empty one. Callers therefore have to test for a value before using the
    // contents.
    const std::optional<services::NFeStructArray> result = port->ConsultaNotasDestinadas(
        QStringLiteral("g1"), QStringLiteral("222"), QStringLiteral("2024-01-01"),
        QStringLiteral("2024-01-31"), 50, QStringLiteral("serie = '2'"));
    EXPECT_EQ(Sent(), RpcRequest(ns, QStringLiteral("ConsultaNotasDestinadas"),
                                 {S("grupo", "g1"), S("cnpj", "222"),
                                  S("datainicial", "2024-01-01"), S("datafinal", "2024-01-31"),
                                  I("limit", 50), S("customwhere", "serie = '2'")}));
    EXPECT_EQ(Action(), QByteArray("\"urn:U_SDM-ISDM#ConsultaNotasDestinadas\""));
    // ASSERT and not EXPECT, because the lines below dereference the result and index its first
    // item; on failure the test must stop here. The size check two lines on is an ASSERT for the
    // same reason.
    ASSERT_TRUE(result.has_value());
    const auto& notas = *result;
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_EQ(notas[0]->chave(), QStringLiteral("35240100"));
    EXPECT_EQ(notas[0]->nomedestinatario(), QStringLiteral("Orvex Ltda"));
    EXPECT_EQ(notas[0]->nnf(), 123);
    EXPECT_EQ(notas[0]->codnf(), 45);
    // The XML reader has undone the escaping once, so the text now holds real angle brackets.
    EXPECT_EQ(notas[0]->xmldestinatario(), QStringLiteral("<nfe/>"));
    EXPECT_EQ(notas[0]->email(), QStringLiteral("a@b.c"));
    EXPECT_TRUE(notas[0]->dtcancelamento().isEmpty());

    // a Delphi server sends the records as multi-references after the response
    server.Reply(soaptest::Envelope(
        "<r:ConsultaNotasDestinadasResponse xmlns:r=\"urn:U_SDM-ISDM\"><return href=\"#1\"/>"
        "</r:ConsultaNotasDestinadasResponse><m:NFeStructArray id=\"1\" xmlns:m=\"urn:U_SDM\" "
        "xsi:type=\"SOAP-ENC:Array\" SOAP-ENC:arrayType=\"m:NFeStruct[1]\"><item "
        "href=\"#2\"/></m:NFeStructArray>"
        "<m:NFeStruct id=\"2\" xmlns:m=\"urn:U_SDM\"><chave>9</chave><nnf>7</nnf></m:NFeStruct>"));
    // The arguments are empty because just the reply matters here. The reader has to follow two
    // links: return points to id 1, the array, whose item points to id 2, the record. The record's
    // members carry no type attributes, so 9 and 7 must be read by the declared types of chave and
    // nnf.
    const auto viaRefs = port->ConsultaNotasDestinadas({}, {}, {}, {}, 0, {});
    ASSERT_TRUE(viaRefs.has_value());
    ASSERT_EQ(viaRefs->size(), 1u);
    EXPECT_EQ((*viaRefs)[0]->chave(), QStringLiteral("9"));
    EXPECT_EQ((*viaRefs)[0]->nnf(), 7);

    server.Reply(RpcReply(
        ns, QStringLiteral("ConsultaNotasDestinadas"),
        QStringLiteral("<return xsi:type=\"enc:Array\" enc:arrayType=\"m:NFeStruct[0]\"/>")));
    const auto empty = port->ConsultaNotasDestinadas({}, {}, {}, {}, 0, {});
    ASSERT_TRUE(empty.has_value());  // an empty array, not a nil one
    EXPECT_TRUE(empty->empty());
}

// Records without options write every element, assigned or not: written through a port of the
// test's own that takes them as parameters.
TEST(ContractTypes, RecordsWithoutOptionsWriteEveryElement) {
    // A port described by hand with a single method, Eco, that takes the two records. The final
    // null pointer means that the method has no result. No server is involved, as the request is
    // built and inspected directly.
    static const soap::TIntfInfo eco{
        QStringLiteral("IEco"),
        QString(),
        {{QStringLiteral("Eco"),
          {{QStringLiteral("nota"), &services::NFeStruct::StaticTypeInfo},
           {QStringLiteral("endereco"), &services::CepStruct::StaticTypeInfo}},
          nullptr}}};
    // Registries local to this test, so that IEco and its namespace do not end up among the
    // registrations other tests use. The units of both records register into them before the
    // request is made.
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    services::WS_MDE::Register(inv, rem);
    services::WS_CEP::Register(inv, rem);
    inv.RegisterInterface(eco, QStringLiteral("urn:eco"), QStringLiteral("utf-8"));
    // Nothing is assigned on purpose: text members are expected as empty elements and integer
    // members as 0.
    const services::NFeStruct nota;
    const services::CepStruct endereco;
    // The argument slot also takes pointers to plain values, so the class is no longer known once
    // the address is stored. The conversion to the TRemotable base is therefore made here, where
    // the compiler can still adjust the pointer.
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(&nota), nullptr},
                                   {static_cast<const soap::TRemotable*>(&endereco), nullptr}};
    // The 0 is the index of Eco in the method table, and args must follow the order of that
    // method's parameters.
    const auto req = soap::TSOAPConverter(inv, rem).MakeRequest(eco, 0, args);
    // The expected members in the order they must be written, which is why the integers are added
    // between the strings and not gathered at the end.
    std::vector<TPart> nfe;
    for (const char* n : {"chave", "situacao", "serie", "dtautorizacao", "dtemissao",
                          "dtcancelamento", "docdestinatario", "nomedestinatario", "cnpj"})
        nfe.push_back(S(n, ""));
    nfe.push_back(I("nnf", 0));
    nfe.push_back(I("codnf", 0));
    nfe.push_back(S("xmldestinatario", ""));
    nfe.push_back(I("eventos", 0));
    nfe.push_back(S("email", ""));
    QString nfeXml, cepXml;
    // Renders the members to one string, because a TPart holds a single accessor and the record
    // has to be passed as its raw content.
    for (const auto& p : nfe)
        nfeXml += QStringLiteral("<%1 xsi:type=\"%2\">%3</%1>").arg(p.Name, p.XsType, p.Text);
    // The members of this record are strings without exception, so self-closed elements do. To an
    // XML parser they equal the open and close pairs written by the loop above.
    for (const char* n : {"cod_munic", "cep", "endereco", "uf", "nome_munic", "bairro"})
        cepXml += QStringLiteral("<%1 xsi:type=\"xsd:string\"/>").arg(QLatin1String(n));
    // The prefixes m and a in the type names are resolved by the declarations that RpcRequest puts
    // on its envelope, so a record from another namespace would need a declaration there first.
    EXPECT_EQ(CanonicalXml(req.Body), RpcRequest(QStringLiteral("urn:eco"), QStringLiteral("Eco"),
                                                 {{"nota", "m:NFeStruct", "", false, nfeXml},
                                                  {"endereco", "a:CepStruct", "", false, cepXml}}));
}

TEST_F(Calls, ISDMCepPostalCodeLookups) {
    const QString ns = QStringLiteral("urn:U_SDM-ISDMCep");
    auto port = services::GetISDMCep(server.Url());
    // Shared by both lookups, since RpcReply adds the response element named after the operation.
    // The accented letters show whether UTF-8 text survives the way from reply to record.
    const QString reply = QStringLiteral(
        "<return xsi:type=\"enc:Array\" enc:arrayType=\"a:CepStruct[1]\"><item "
        "xsi:type=\"a:CepStruct\">"
        "<cod_munic xsi:type=\"xsd:string\">3550308</cod_munic><cep "
        "xsi:type=\"xsd:string\">01001000</cep>"
        "<endereco xsi:type=\"xsd:string\">Praça da Sé</endereco><uf "
        "xsi:type=\"xsd:string\">SP</uf>"
        "<nome_munic xsi:type=\"xsd:string\">São Paulo</nome_munic><bairro "
        "xsi:type=\"xsd:string\">Sé</bairro>"
        "</item></return>");
    server.Reply(RpcReply(ns, QStringLiteral("ConsultaCep"), reply));
    const std::optional<services::CepStructArray> byCepResult = port->ConsultaCep(
        QStringLiteral("hash"), QStringLiteral("01001000"), QStringLiteral("info"));
    ASSERT_TRUE(byCepResult.has_value());
    // A reference into the optional above, which has a name so that it lives to the end of the
    // test. Dereferencing the call's temporary result here instead would leave the reference
    // dangling.
    const auto& byCep = *byCepResult;
    EXPECT_EQ(Sent(),
              RpcRequest(ns, QStringLiteral("ConsultaCep"),
                         {S("pHashAut", "hash"), S("cep", "01001000"), S("pInfo", "info")}));
    EXPECT_EQ(Action(), QByteArray("\"urn:U_SDM-ISDMCep#ConsultaCep\""));
    ASSERT_EQ(byCep.size(), 1u);
    EXPECT_EQ(byCep[0]->endereco(), QStringLiteral("Praça da Sé"));
    EXPECT_EQ(byCep[0]->nome_munic(), QStringLiteral("São Paulo"));
    EXPECT_EQ(byCep[0]->cod_munic(), QStringLiteral("3550308"));

    server.Reply(RpcReply(ns, QStringLiteral("ConsultaEndereco"), reply));
    const auto byAddress = port->ConsultaEndereco(QStringLiteral("hash"), QStringLiteral("Praça"),
                                                  QStringLiteral("Sé"), QStringLiteral("São Paulo"),
                                                  QStringLiteral("SP"), 10, QStringLiteral("info"));
    // Six texts and one integer in between: limit must be sent as xsd:int in its own position,
    // before pInfo, and the accented arguments must arrive unchanged.
    EXPECT_EQ(Sent(), RpcRequest(ns, QStringLiteral("ConsultaEndereco"),
                                 {S("pHashAut", "hash"), S("endereco", "Praça"), S("bairro", "Sé"),
                                  S("nome_munic", "São Paulo"), S("uf", "SP"), I("limit", 10),
                                  S("pInfo", "info")}));
    EXPECT_EQ(Action(), QByteArray("\"urn:U_SDM-ISDMCep#ConsultaEndereco\""));
    ASSERT_TRUE(byAddress.has_value());
    ASSERT_EQ(byAddress->size(), 1u);
    EXPECT_EQ((*byAddress)[0]->bairro(), QStringLiteral("Sé"));
}

// Covers a document style port whose parameter and members are sent without a namespace, and whose
// array is written as repeated fields elements with no element around them.
TEST_F(Calls, WSTransacionalUnqualifiedElementsAndUnwrappedItems) {
    auto port = services::GetWSTransacional(server.Url());
    services::requestTO req;
    req.Setcontext(QStringLiteral("FindCard"));
    services::responseTO fields;
    // Gives the values 1, none and 3 under the same key. The identical keys show that entries keep
    // their order and are not merged, and the gap in the middle shows that an unassigned value is
    // left out instead of being sent empty.
    for (int i = 1; i <= 3; ++i) {
        auto f = std::make_unique<services::fieldTO>();
        f->Setkey(QStringLiteral("viagem.documento.qtde"));
        if (i != 2) f->Setvalue(QString::number(i));
        fields.push_back(std::move(f));
    }
    // The list owns its items through unique pointers, so it has to be moved in; the local fields
    // must not be used after this.
    req.Setfields(std::move(fields));
    server.Reply(soaptest::Envelope(
        "<ns2:executeResponse xmlns:ns2=\"http://webservice.pamcard.jee.pamcary.com.br\"><return>"
        "<fields><key>mensagem.codigo</key><value>0</value></fields>"
        "<fields><key>mensagem.descricao</key><value>Sucesso</value></fields>"
        "<fields><key>vazio</key></fields></return></ns2:executeResponse>"));
    // The request is passed by address and remains a local of this test, which must keep it alive
    // during the call.
    const std::optional<services::responseTO> reply = port->execute(&req);
    // Written out by hand because DocRequest puts the operation's prefix on its parameters, while
    // arg0 and everything below it must be unqualified here.
    EXPECT_EQ(
        Sent(),
        CanonicalXml("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
                     "<p:execute "
                     "xmlns:p=\"http://"
                     "webservice.pamcard.jee.pamcary.com.br\"><arg0><context>FindCard</context>"
                     "<fields><key>viagem.documento.qtde</key><value>1</value></fields>"
                     "<fields><key>viagem.documento.qtde</key></fields>"
                     "<fields><key>viagem.documento.qtde</key><value>3</value></fields>"
                     "</arg0></p:execute></e:Body></e:Envelope>"));
    // The expected value is two quote characters, so the header must be present with an empty
    // quoted action and not be missing.
    EXPECT_EQ(Action(), QByteArray("\"\""));
    EXPECT_EQ(server.Last().Headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    ASSERT_TRUE(reply.has_value());
    const auto& result = *reply;
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[1]->key(), QStringLiteral("mensagem.descricao"));
    EXPECT_EQ(result[1]->value(), QStringLiteral("Sucesso"));
    EXPECT_TRUE(result[1]->value_Specified());
    // The third entry of the reply has a key but no value element. The flag is what tells a value
    // that was absent from one that was sent as empty text.
    EXPECT_FALSE(result[2]->value_Specified());

    services::requestTO bare;  // fields never assigned: no "fields" element
    // The response element is in the namespace urn:x and not in the service's own, and the call is
    // still expected to return normally.
    server.Reply(soaptest::Envelope("<ns2:executeResponse xmlns:ns2=\"urn:x\"/>"));
    EXPECT_FALSE(port->execute(&bare).has_value());  // no "return": a nil result
    EXPECT_EQ(
        Sent(),
        CanonicalXml("<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
                     "<p:execute xmlns:p=\"http://webservice.pamcard.jee.pamcary.com.br\"><arg0/>"
                     "</p:execute></e:Body></e:Envelope>"));
}

// The document passed as the first argument is itself XML. It has to travel as escaped text inside
// the xml element, and DocRequest escapes the expected values in the same way, so the angle
// brackets and quotes match.
TEST_F(Calls, LeitorCarnesWSSendsTheTraceabilityDocument) {
    auto port = services::GetLeitorCarnesWS(server.Url());
    // The return element has no prefix and so no namespace, although the parameters of the request
    // are expected in the service's namespace. The reader must accept the unqualified result.
    server.Reply(
        soaptest::Envelope("<ns:xmlResponse xmlns:ns=\"http://www.safetrace.com.br/\">"
                           "<return>recebido</return></ns:xmlResponse>"));
    EXPECT_EQ(port->xml(QStringLiteral("<rastreio lote=\"1\"/>"), QStringLiteral("123"),
                        QStringLiteral("s3nh@")),
              QStringLiteral("recebido"));
    EXPECT_EQ(
        Sent(),
        DocRequest(
            QStringLiteral("http://www.safetrace.com.br/"), QStringLiteral("xml"),
            {{"xml", "<rastreio lote=\"1\"/>"}, {"codigoEmpresa", "123"}, {"senha", "s3nh@"}}));
    EXPECT_EQ(Action(), QByteArray("\"\""));
    // Header values are compared byte for byte, and the spelling of the charset belongs to the
    // port: upper case here, lower case in the WSTransacional test.
    EXPECT_EQ(server.Last().Headers.value("content-type"), QByteArray("text/xml; charset=UTF-8"));
}

TEST_F(Calls, VizedidIzizServicesSoapNFeData) {
    auto port = services::GetVizedidIzizServicesSoap(server.Url());
    const QString tempuri = QStringLiteral("http://tempuri.org/");
    // The default namespace declaration also covers the result element, so unlike the two services
    // before, this reply has a qualified result. Its escaped content must come back as the text of
    // an XML document.
    server.Reply(soaptest::Envelope(
        "<ObterDadosNFeResponse xmlns=\"http://tempuri.org/\">"
        "<ObterDadosNFeResult>&lt;nfeProc/&gt;</ObterDadosNFeResult></ObterDadosNFeResponse>"));
    EXPECT_EQ(
        port->ObterDadosNFe(QStringLiteral("user"), QStringLiteral("pw"), QStringLiteral("3524")),
        QStringLiteral("<nfeProc/>"));
    EXPECT_EQ(Sent(), DocRequest(tempuri, QStringLiteral("ObterDadosNFe"),
                                 {{"userName", "user"}, {"Password", "pw"}, {"chaveNFe", "3524"}}));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/ObterDadosNFe\""));

    server.Reply(soaptest::Envelope(
        "<ObterListagemNFeResponse xmlns=\"http://tempuri.org/\">"
        "<ObterListagemNFeResult>lista</ObterListagemNFeResult></ObterListagemNFeResponse>"));
    // The integer 0 must be sent as the text 0 and not be dropped as a default. The period is
    // text, so its leading zero has to survive.
    EXPECT_EQ(port->ObterListagemNFe(QStringLiteral("user"), QStringLiteral("pw"), 0,
                                     QStringLiteral("012024")),
              QStringLiteral("lista"));
    EXPECT_EQ(Sent(), DocRequest(tempuri, QStringLiteral("ObterListagemNFe"),
                                 {{"userName", "user"},
                                  {"Password", "pw"},
                                  {"tipoNfe", "0"},
                                  {"PeriodoMesAno", "012024"}}));
    EXPECT_EQ(Action(), QByteArray("\"http://tempuri.org/ObterListagemNFe\""));
}

TEST_F(Calls, VisiLogRoutePlanning) {
    auto port = services::GetVisiLog_Rotas_PRO_WSSoap(server.Url());
    const QString tempuri = QStringLiteral("http://tempuri.org/");
    // Ties together an operation's name, the call to make and the parameters expected on the wire,
    // so that one loop can check them all in the same way.
    struct Case {
        QString op;
        std::function<QString()> call;
        std::vector<std::pair<QString, QString>> params;
    };
    // The lambdas capture the port by reference and run only when the loop calls them, by which
    // time the matching reply has been queued. The name in op must be that of the method called,
    // as the reply, the expected request and the action are derived from it.
    const Case cases[] = {
        {QStringLiteral("getRotas"),
         [&] { return port->getRotas("aut", "L1", "A", "R9", "2024-05-01"); },
         {{"SeacAut", "aut"},
          {"Lote", "L1"},
          {"status", "A"},
          {"codRota", "R9"},
          {"date", "2024-05-01"}}},
        {QStringLiteral("deletePedidosLote"),
         [&] { return port->deletePedidosLote("aut", "L1", "cancelado"); },
         {{"SeacAut", "aut"}, {"Lote", "L1"}, {"Justificativa", "cancelado"}}},
        {QStringLiteral("getRotasPer"),
         [&] { return port->getRotasPer("aut", "L1", "A", "R9", "2024-05-01", "2024-05-31"); },
         {{"SeacAut", "aut"},
          {"Lote", "L1"},
          {"status", "A"},
          {"codRota", "R9"},
          {"dateI", "2024-05-01"},
          {"dateF", "2024-05-31"}}},
    };
    for (const auto& c : cases) {
        // The name fills each %1, so the result reads ok-getRotas for the first case. With a
        // different text for each operation, an answer left over from the previous round would not
        // match.
        server.Reply(soaptest::Envelope(
            QStringLiteral("<%1Response xmlns=\"http://tempuri.org/\"><%1Result>ok-%1"
                           "</%1Result></%1Response>")
                .arg(c.op)
                .toUtf8()));
        EXPECT_EQ(c.call(), QStringLiteral("ok-") + c.op);
        // The operation name is added to the message because the cases share this line, and the
        // line number alone would not tell which of them failed.
        EXPECT_EQ(Sent(), DocRequest(tempuri, c.op, c.params)) << c.op.toStdString();
        EXPECT_EQ(Action(), ("\"http://tempuri.org/" + c.op + "\"").toUtf8());
    }
}

TEST_F(Calls, ATMEndorsementInIso88591) {
    auto port = services::GetATMWebSvrPortType(server.Url());
    const QString ns = QStringLiteral("urn:ATMWebSvr");
    // Mixes letters that ISO-8859-1 can encode with the euro sign, which it cannot, so both ways
    // of writing a character are exercised.
    const QString xml = QStringLiteral("<cteProc>Operação €</cteProc>");
    // Puts the three credentials in front of the parts of an operation. With an empty list, as for
    // listaErros, just the credentials remain.
    const auto creds = [](std::vector<TPart> rest) {
        std::vector<TPart> all{S("usuario", "u"), S("senha", "s"), S("codatm", "c")};
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    struct Case {
        QString op;
        std::function<QString()> call;
        std::vector<TPart> parts;
    };
    QStringList fields46;
    std::vector<TPart> parts46;
    // The names are taken from the port's own description instead of being listed again. The index
    // 4 has to be the position of averbaATM in the method table and must follow if that table is
    // reordered.
    const auto& averba = services::ATMWebSvrPortType::IntfInfo().Methods[4];
    // Starts at 3 to pass over the credentials, which creds adds. The values are numbered by
    // parameter position, v3 for the first and v48 for the last of 46, so two arguments swapped
    // inside the port would show up as a mismatch.
    for (std::size_t i = 3; i < averba.Params.size(); ++i) {
        fields46 << QStringLiteral("v%1").arg(i);
        parts46.push_back(S(averba.Params[i].Name, QStringLiteral("v%1").arg(i)));
    }
    const Case cases[] = {
        {"averbaCTe", [&] { return port->averbaCTe("u", "s", "c", xml); },
         creds({S("xmlCTe", xml)})},
        {"averbaCTe20", [&] { return port->averbaCTe20("u", "s", "c", xml); },
         creds({S("xmlCTe", xml)})},
        {"averbaNFe", [&] { return port->averbaNFe("u", "s", "c", xml); },
         creds({S("xmlNFe", xml)})},
        {"averbaNFe20", [&] { return port->averbaNFe20("u", "s", "c", xml); },
         creds({S("xmlNFe", xml)})},
        {"averbaATM",
         [&] {
             // Indexes v from 0 to 45, so fields46 must hold at least 46 entries, which means 49
             // parameters with the credentials.
             const QStringList& v = fields46;
             return port->averbaATM(
                 "u", "s", "c", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
                 v[11], v[12], v[13], v[14], v[15], v[16], v[17], v[18], v[19], v[20], v[21], v[22],
                 v[23], v[24], v[25], v[26], v[27], v[28], v[29], v[30], v[31], v[32], v[33], v[34],
                 v[35], v[36], v[37], v[38], v[39], v[40], v[41], v[42], v[43], v[44], v[45]);
         },
         creds(parts46)},
        {"listaErros", [&] { return port->listaErros("u", "s", "c"); }, creds({})},
        {"AddBackMail",
         [&] {
             // The subject has accented letters, so text passed as an ordinary argument is covered
             // too and not just the XML documents.
             return port->AddBackMail("u", "s", "c", "app", "Averbação", "a@x", "b@y", "corpo", "k",
                                      "kr");
         },
         creds({S("aplicacao", "app"), S("assunto", "Averbação"), S("remetentes", "a@x"),
                S("destinatarios", "b@y"), S("corpo", "corpo"), S("chave", "k"),
                S("chaveresp", "kr")})},
    };
    for (const auto& c : cases) {
        // The charset is given twice and has to agree: RpcReply encodes the body as Latin-1 for
        // this name, and the HTTP header announces it. The accented result below is read correctly
        // only if the port decodes the body that way.
        server.Reply(
            RpcReply(
                ns, c.op,
                QStringLiteral("<return xsi:type=\"xsd:string\">Averbação %1</return>").arg(c.op),
                "ISO-8859-1"),
            200, "text/xml; charset=ISO-8859-1");
        EXPECT_EQ(c.call(), QStringLiteral("Averbação ") + c.op) << c.op.toStdString();
        // Compares the content and not the encoding: RpcRequest ignores its last argument and
        // builds the expected text in UTF-8. The encoding itself is covered by the header and
        // declaration checks that follow and by the byte check at the end.
        EXPECT_EQ(Sent(), RpcRequest(ns, c.op, c.parts, "ISO-8859-1")) << c.op.toStdString();
        EXPECT_EQ(Action(), ("\"urn:ATMWebSvr#" + c.op + "\"").toUtf8());
        EXPECT_EQ(server.Last().Headers.value("content-type"),
                  QByteArray("text/xml; charset=ISO-8859-1"));
        // The XML declaration must name the same encoding as the content type, or a receiver that
        // trusts the declaration would decode the body differently.
        EXPECT_TRUE(
            server.Last().Body.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    }
    // Fixes the count that the indexes 0 to 45 in the averbaATM case rely on.
    EXPECT_EQ(parts46.size(), 46u);
    server.Reply(RpcReply(ns, QStringLiteral("averbaCTe"), QStringLiteral("<return>ok</return>")));
    // The loop ended with AddBackMail, so averbaCTe is called again to make its request the last
    // one recorded. The result is ignored, as just the raw bytes of the body matter.
    port->averbaCTe("u", "s", "c", xml);
    // one byte per Latin-1 letter; the euro sign as a character reference
    EXPECT_TRUE(server.Last().Body.contains("Opera\xE7\xE3o &#8364;"));
}

// Takes three failures in turn: a fault sent by the service, a reply that does not fit the
// declared result, and a server that cannot be reached. Each must surface as its own exception
// type.
TEST_F(Calls, FailuresOfTheServiceReachTheCaller) {
    auto port = services::GetISDMCep(server.Url());
    server.Reply(soaptest::Envelope(
                     "<SOAP-ENV:Fault xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                     "<faultcode>SOAP-ENV:Server</faultcode><faultstring>Hash de autenticação "
                     "inválido</faultstring></SOAP-ENV:Fault>"),
                 500);
    // The fault arrives with HTTP status 500, and the body must be read all the same: the caller
    // gets the service's fault text, accents included, and not a bare transport error.
    EXPECT_EQ(soaptest::Raised<soap::ESOAPFault>(
                  [&] { port->ConsultaCep(QStringLiteral("x"), QStringLiteral("1"), QString()); }),
              QStringLiteral("Hash de autenticação inválido"));
    // Well formed, but the return is a string where an array of records is declared. This has to
    // be reported as a bad reply and not be taken for an empty result.
    server.Reply(RpcReply(QStringLiteral("urn:U_SDM-ISDMCep"), QStringLiteral("ConsultaCep"),
                          QStringLiteral("<return xsi:type=\"xsd:string\">texto</return>")));
    EXPECT_THROW(port->ConsultaCep(QStringLiteral("x"), QStringLiteral("1"), QString()),
                 soap::ESOAPReplyError);
    // Needs a port of its own, since the address is given when the port is obtained and the other
    // one points to the running server.
    EXPECT_THROW(services::GetISDMCep(soaptest::ClosedUrl())->ConsultaCep({}, {}, {}),
                 soap::ESOAPTransportError);
}

// The module writes no log: calls with credentials leave nothing in Qt's message stream.
TEST_F(Calls, NothingIsLogged) {
    // Static because the message handler is a plain function pointer: a lambda without captures
    // can reach static variables but not locals. It outlives the test, so it is cleared in case
    // the test runs again in the same process.
    static QStringList messages;
    messages.clear();
    // The handler applies to the whole process, so the previous one is kept and put back below.
    // Just EXPECT is used in between, as a failed ASSERT would return early and leave this handler
    // installed.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& m) { messages << m; });
    auto port = services::GetVizedidIzizServicesSoap(server.Url());
    server.Reply(soaptest::Envelope(
        "<R xmlns=\"http://tempuri.org/\"><ObterDadosNFeResult>x</ObterDadosNFeResult></R>"));
    // Both credentials contain the letters "secret", so one search further down finds either of
    // them. This call covers the path on which the service answers.
    port->ObterDadosNFe(QStringLiteral("usuario-secreto"), QStringLiteral("senha-secreta"),
                        QStringLiteral("1"));
    // The same credentials on the path where the connection is refused, because an error message
    // could repeat the arguments of the call.
    const QString raised = soaptest::Raised([] {
        services::GetVizedidIzizServicesSoap(soaptest::ClosedUrl())
            ->ObterDadosNFe(QStringLiteral("usuario-secreto"), QStringLiteral("senha-secreta"),
                            QStringLiteral("1"));
    });
    // Confirms that the refused connection was really reached; without it, an empty message would
    // satisfy the next check as well.
    EXPECT_TRUE(raised.contains(QStringLiteral("conexão recusada"))) << raised.toStdString();
    EXPECT_FALSE(raised.contains(QStringLiteral("secret")));
    qInstallMessageHandler(previous);
    // Runs after the previous handler is back, so nothing written while these results are reported
    // is added to the list being read.
    for (const auto& m : messages)
        EXPECT_FALSE(m.contains(QStringLiteral("secret"))) << m.toStdString();
}

}  // namespace
