// The cargo-risk monitoring contract (ISMP): registered identically by its two units, derived
// types written with their xsi:type and read back as the derived class, every operation called.

#include <gtest/gtest.h>

#include <set>

#include "platform/soap/registry.h"
#include "platform/soap/remotable.h"
#include "services/logistics/ApisulLog.h"
#include "services/logistics/ApisulLogProd.h"
#include "services/services_init.h"
#include "services_round_trip.h"
#include "soap_test_server.h"

namespace {

using namespace services;
using soaptest::CanonicalXml;

// Tests the ISMP contract at the level of registration and on the wire. RegisteredByUnit turns
// what a unit registers into lines of text, so two units can be compared line by line; the SMP
// tests set a reply, call the port and compare the request or walk the objects read back. The
// prefixes declared here go into expected requests and replies alike, so both can be written as
// short prefixed fragments. As with any reply held by unique_ptr, pointers and references taken
// from it are valid only while it lives.
const QByteArray kNs =
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
    "xmlns:t=\"http://tempuri.org/\" "
    "xmlns:m=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo\" "
    "xmlns:c=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Chamada\" "
    "xmlns:r=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\" "
    "xmlns:ir=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno\" "
    "xmlns:nr=\"http://schemas.datacontract.org/2004/07/"
    "ApisulLog.Negocio.Integracao.Modelo.Retorno\" "
    "xmlns:x=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.V2\"";

// Adds the shared prefixes to the envelope, so inner may use any prefix from kNs but has to
// declare others itself, as the PreSMP test does with p.
std::string Request(const QByteArray& inner) { return soaptest::RequestIn(kNs, inner); }

// Wraps result as the outcome of op. It offers no way to put attributes on the result element,
// which is why the test of derived replies builds one envelope by hand.
QByteArray Reply(const QByteArray& op, const QByteArray& result) {
    return soaptest::ReplyIn(kNs, op, result);
}

class SMP : public ::testing::Test {
protected:
    // Called before each test body, so the units are initialised before the first call on the
    // port, though after the port itself was obtained.
    void SetUp() override { InicializaUnidades(); }
    std::string Sent() const { return CanonicalXml(server.Last().Body); }
    soaptest::TSoapTestServer server;
    // Depends on server having been constructed first, so the order of these two members must not
    // be swapped.
    std::unique_ptr<ISMP> port = GetISMP(server.Url());
};

// Everything one unit's routine registers, in order, as text.
QStringList RegisteredByUnit(void (*reg)(soap::TInvokableClassRegistry&,
                                         soap::TRemotableTypeRegistry&)) {
    // Fresh registries on each call, so the lines describe this one unit and nothing left by the
    // other.
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    reg(inv, rem);
    QStringList out;
    const auto& intf = ISMP::IntfInfo();
    const auto e = inv.GetInterface(intf);
    // Reads e without a check, so reg must have registered ISMP. This is the first line of the
    // result, and the tests count on that position.
    out << e->Namespace + e->WSDLEncoding + e->SOAPAction + QString::number(e->InvokeOptions);
    // Method lines follow in registration order, then the parameter lines, then the types. A
    // change of order between the units therefore shows up as a difference.
    for (const auto& m : inv.MethodInfos(intf))
        out << m.InternalName + m.ReturnNameText + QString::number(m.Options);
    for (const auto& p : inv.ParamInfos(intf))
        out << p.MethodName + p.InternalName + p.NamespaceText + QString::number(p.Options);
    for (const auto& t : rem.Entries()) {
        // Types of the XML Schema namespace are left out, so that what remains is the contract's
        // own 88 classes and 19 arrays.
        if (t.URI == QLatin1String("http://www.w3.org/2001/XMLSchema")) continue;
        // The descriptor's own name is added to the XML name because a type class and its element
        // class can share the XML name and would otherwise give equal lines.
        QString line = t.URI + QLatin1Char(' ') + t.XMLName() + QLatin1Char(' ') + t.Info->Name;
        // Array properties also bring their registered item name. Without it two units could
        // differ in how list items are called and still compare equal.
        for (const auto& p : t.Info->Props)
            if (p.Type().Kind == soap::TTypeKind::DynArray)
                line += QLatin1Char(' ') + p.Name + QLatin1Char('=') +
                        rem.ArrayItemName(*t.Info, p.Name);
        out << line;
    }
    return out;
}

// Compares the units apart first, then loads both into one pair of registries to see what double
// registration does to counts and lookups.
TEST(SMPContract, BothUnitsRegisterTheSameContract) {
    const QStringList prod = RegisteredByUnit(ApisulLogProd::Register);
    EXPECT_EQ(RegisteredByUnit(ApisulLog::Register), prod);
    // One interface line, 12 methods, 23 parameters, 88 classes and 19 arrays: 143 lines.
    EXPECT_EQ(prod.size(), 1 + 12 + 23 + 88 + 19);
    EXPECT_EQ(prod[1], QStringLiteral("InsereSMP[ReturnName=\"InsereSMPResult\"]5"));
    // Searched for by content and not by position, since the parameter lines start only after the
    // methods.
    EXPECT_TRUE(prod.contains(QStringLiteral(
        "InserePontoSMPlistPontoSMP[Namespace=\"http://schemas.datacontract.org/2004/07/"
        "ApisulLog.Integracao.Modelo\", ArrayItemName=\"SMPPontoModeloIntegracao\"]4")));
    EXPECT_TRUE(prod.contains(QStringLiteral(
        "InserePreSMPInserePreSMPResult[Namespace=\"http://schemas.datacontract.org/2004/07/"
        "ApisulLog.Negocio.Integracao.Modelo.Retorno\"]4")));

    // registered at load twice, one port type and one set of methods
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    // Loads the second unit on top of the first on purpose; the order here is the reverse of the
    // comparison above.
    ApisulLogProd::Register(inv, rem);
    ApisulLog::Register(inv, rem);
    // The statistics count registrations, so each figure is double that of one unit: 2 against 1
    // here, then 24 against 12 methods and 46 against 23 parameters.
    EXPECT_EQ(inv.Stats().Interfaces, 2);
    EXPECT_EQ(inv.Stats().Methods, 24);
    EXPECT_EQ(inv.Stats().Params, 46);
    // Classes and arrays double in the same way, from 88 to 176 and from 19 to 38.
    EXPECT_EQ(rem.Stats().Classes, 176);
    EXPECT_EQ(rem.Stats().Infos, 38);
    EXPECT_EQ(rem.Stats().PropNames, 58);
    // Lookups do not double: asking for the interface still gives one set of 12 methods, although
    // 24 registrations were counted.
    EXPECT_EQ(inv.MethodInfos(ISMP::IntfInfo()).size(), 12u);
    EXPECT_EQ(inv.ParamInfos(ISMP::IntfInfo()).size(), 23u);
    // the element class is registered under the same identity, after its type class
    EXPECT_EQ(rem.URIToClass(QStringLiteral("http://schemas.datacontract.org/2004/07/"
                                            "ApisulLog.Integracao.Modelo"),
                             QStringLiteral("SMPPontoReprogramacaoModeloIntegracao")),
              &SMPPontoReprogramacaoModeloIntegracao::StaticTypeInfo());
    // Both totals run over the type classes only. Counting an element class as well would count a
    // type for a second time.
    std::size_t properties = 0, derived = 0;
    for (const auto& t : rem.Entries())
        if (t.IsClass && t.ExtName.isEmpty()) {  // type classes; element classes have one
            properties += t.Info->Props.size();
            // A descriptor with a parent belongs to a derived type, the kind that needs an
            // xsi:type when it stands in for its base.
            if (t.Info->Parent) ++derived;
        }
    EXPECT_EQ(properties, 2 * 246u);  // both units
    EXPECT_EQ(derived, 2 * 29u);
}

TEST_F(SMP, EveryOperationRoundTrips) {
    // The action prefix is not just the namespace here: it has the port type name in it, so it is
    // passed separately.
    EXPECT_EQ(servicestest::RoundTripEveryOperation(server, ISMP::IntfInfo(),
                                                    QStringLiteral("http://tempuri.org/"),
                                                    QStringLiteral("http://tempuri.org/ISMP/")),
              QStringList());
    // One request for each of the 12 methods; without this, a helper that skipped operations could
    // still return an empty list.
    EXPECT_EQ(server.Requests().size(), 12u);
}

// A point and a reprogrammed point in one base-typed list: the derived one carries its type;
// unassigned optional elements stay out, assigned ones are written whatever their value.
TEST_F(SMP, InserePontoSMPWritesTheDerivedPointWithItsType) {
    auto ponto = std::make_unique<SMPPontoModeloIntegracao>();
    ponto->SetApelido(QStringLiteral("Doca 1"));
    auto carga = std::make_unique<SMPPontoCargaModeloIntegracao>();
    carga->SetValorCarga(std::make_unique<soap::TXSDecimal>(QStringLiteral("1500.00")));
    ArrayOfSMPPontoCargaModeloIntegracao cargas;
    cargas.push_back(std::move(carga));
    ponto->SetCargas(std::move(cargas));
    auto coordenada = std::make_unique<Coordenada>();
    // Both coordinates are exact in binary, so the expected text does not depend on how a double
    // is rounded.
    coordenada->SetLatitude(-23.5);
    coordenada->SetLongitude(-46.625);
    ArrayOfCoordenada coordenadas;
    coordenadas.push_back(std::move(coordenada));
    ponto->SetCoordenadas(std::move(coordenadas));
    // Zero is assigned deliberately: for these optional fields it is the assignment that counts,
    // so a 0 has to appear in the request.
    ponto->SetIdSMPPonto(0);
    // Assigning null is not the same as leaving the field alone. It is written as a nil element,
    // while the fields never touched are absent.
    ponto->SetJanelaInicial(nullptr);
    auto reprogramado = std::make_unique<SMPPontoReprogramacaoModeloIntegracao>();
    reprogramado->SetApelido(QStringLiteral("Cliente"));
    reprogramado->SetStatusPonto(2);
    // The list holds pointers to the base class, which lets the derived point go in beside the
    // plain one. Both are moved, so ponto and reprogramado are empty afterwards.
    ArrayOfSMPPontoModeloIntegracao pontos;
    pontos.push_back(std::move(ponto));
    pontos.push_back(std::move(reprogramado));

    server.Reply(Reply("InserePontoSMP",
                       "<r:MensagensErro/><r:TransacaoOk>true</r:TransacaoOk><r:MensagensAviso>"
                       "<r:RetornoMensagem><r:Codigo>12</r:Codigo><r:Mensagem>Ponto repetido"
                       "</r:Mensagem></r:RetornoMensagem></r:MensagensAviso>"));
    // The list is lent by address and stays with the caller. The token 15 and the id 0 are plain
    // parameters and are written whatever their value.
    const std::unique_ptr<RetornoInserePontoSMP> r = port->InserePontoSMP(15, &pontos, 0);
    // The second item keeps the element name of the base type and states its real class in
    // xsi:type; the first needs no such attribute. Fields inherited by the derived point, such as
    // Apelido, are written together with its own StatusPonto.
    EXPECT_EQ(
        Sent(),
        Request("<t:InserePontoSMP><t:token>15</t:token><t:listPontoSMP>"
                "<m:SMPPontoModeloIntegracao><m:Apelido>Doca 1</m:Apelido>"
                "<m:Cargas><m:SMPPontoCargaModeloIntegracao><m:ValorCarga>1500.00</m:ValorCarga>"
                "</m:SMPPontoCargaModeloIntegracao></m:Cargas>"
                "<m:Coordenadas><m:Coordenada><m:Latitude>-23.5</m:Latitude>"
                "<m:Longitude>-46.625</m:Longitude></m:Coordenada></m:Coordenadas>"
                "<m:IdSMPPonto>0</m:IdSMPPonto><m:JanelaInicial xsi:nil=\"true\"/>"
                "</m:SMPPontoModeloIntegracao>"
                "<m:SMPPontoModeloIntegracao xsi:type=\"m:SMPPontoReprogramacaoModeloIntegracao\">"
                "<m:Apelido>Cliente</m:Apelido><m:StatusPonto>2</m:StatusPonto>"
                "</m:SMPPontoModeloIntegracao>"
                "</t:listPontoSMP><t:idSMP>0</t:idSMP></t:InserePontoSMP>"));
    EXPECT_EQ(server.Last().Headers.value("soapaction"),
              QByteArray("\"http://tempuri.org/ISMP/InserePontoSMP\""));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->TransacaoOk());
    // The reply has an empty MensagensErro, so the list counts as received although it holds
    // nothing. MensagensSucesso was not in the reply at all and must report the opposite.
    EXPECT_TRUE(r->MensagensErro_Specified());
    EXPECT_TRUE(r->MensagensErro().value().empty());
    ASSERT_EQ(r->MensagensAviso().value().size(), 1u);
    EXPECT_EQ(r->MensagensAviso().value()[0]->Codigo(), 12);
    EXPECT_EQ(r->MensagensAviso().value()[0]->Mensagem(), QStringLiteral("Ponto repetido"));
    EXPECT_FALSE(r->MensagensSucesso_Specified());
}

// The list alone with a bare idSMP; a request that names the SMP by identity only.
TEST_F(SMP, ValuesAreWrittenOnlyWhenAssigned) {
    BuscaSMPModeloIntegracao busca;
    // Larger than any 32-bit integer can hold, so a field narrowed to int would fail the
    // comparison below.
    busca.SetIdSMP(9000000001LL);
    server.Reply(Reply("BuscaSMP", ""));
    port->BuscaSMP(3, &busca);
    // Checked before the next call, since Sent looks at the last request only.
    EXPECT_EQ(Sent(), Request("<t:BuscaSMP><t:token>3</t:token><t:buscaSMPModeloIntegracao>"
                              "<c:IdSMP>9000000001</c:IdSMP></t:buscaSMPModeloIntegracao>"
                              "</t:BuscaSMP>"));
    server.Reply(Reply("BuscaListaSMP", ""));
    // Called with the token alone. The omitted argument leaves no element behind, unlike the null
    // object passed to CancelaSMP below, which is written as nil.
    port->BuscaListaSMP(3);
    EXPECT_EQ(Sent(), Request("<t:BuscaListaSMP><t:token>3</t:token></t:BuscaListaSMP>"));
    server.Reply(Reply("CancelaSMP", ""));
    port->CancelaSMP(3, nullptr);  // a missing request travels as nil
    EXPECT_EQ(Sent(), Request("<t:CancelaSMP><t:token>3</t:token>"
                              "<t:cancelaSMPModeloIntegracao xsi:nil=\"true\"/></t:CancelaSMP>"));
}

// Each level of a reply in the namespace of the type that declares it.
TEST_F(SMP, InserePreSMPReplyReadsEveryLevel) {
    // The inherited fields use the prefix r and the result's own AnoSMP and NumeroSMP use nr. A
    // reader that looked for all of them in one namespace would miss some.
    server.Reply(Reply("InserePreSMP",
                       "<r:MensagensErro/><r:TransacaoOk>true</r:TransacaoOk><r:MensagensAviso/>"
                       "<r:MensagensSucesso><r:RetornoMensagem><r:Codigo>0</r:Codigo>"
                       "<r:Mensagem>Pré-SMP incluída</r:Mensagem></r:RetornoMensagem>"
                       "</r:MensagensSucesso><nr:AnoSMP>2024</nr:AnoSMP>"
                       "<nr:NumeroSMP>81234</nr:NumeroSMP>"));
    PreSMPModeloIntegracao pre;
    pre.SetCNPJEmbarcador(QStringLiteral("12345678000199"));
    const auto r = port->InserePreSMP(3, &pre);
    // The fields of PreSMPModeloIntegracao lie in a namespace that kNs does not declare, so the
    // prefix p is declared on the element itself.
    EXPECT_EQ(Sent(), Request("<t:InserePreSMP><t:token>3</t:token><t:preSMP>"
                              "<p:CNPJEmbarcador xmlns:p=\"http://schemas.datacontract.org/2004/07/"
                              "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP\">12345678000199"
                              "</p:CNPJEmbarcador></t:preSMP></t:InserePreSMP>"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->AnoSMP(), 2024);
    EXPECT_EQ(r->NumeroSMP(), 81234);
    ASSERT_EQ(r->MensagensSucesso().value().size(), 1u);
    EXPECT_EQ(r->MensagensSucesso().value()[0]->Mensagem(), QStringLiteral("Pré-SMP incluída"));
    // True although the list came empty: presence is recorded apart from content.
    EXPECT_TRUE(r->MensagensAviso_Specified());
}

// A reply may name, in xsi:type, a class derived from the declared one: known, it is built as
// that class; unknown to the registry, the declared class is built from the elements it knows
// and the others are skipped.
TEST_F(SMP, DerivedTypesInARepliesAreReadAsTheirClassOrAsTheDeclaredOne) {
    // Three points for three cases: a registered derived type, a type name unknown to the
    // registry, and no xsi:type at all.
    server.Reply(Reply(
        "BuscaSMP",
        "<r:TransacaoOk>true</r:TransacaoOk><ir:SMP>"
        "<m:IdSMP>77</m:IdSMP><m:Pontos>"
        "<m:SMPPontoModeloIntegracao xsi:type=\"m:SMPPontoReprogramacaoModeloIntegracao\">"
        "<m:Apelido>A</m:Apelido><m:StatusPonto>3</m:StatusPonto></m:SMPPontoModeloIntegracao>"
        "<m:SMPPontoModeloIntegracao xsi:type=\"x:SMPPontoComTolerancia\">"
        "<m:Apelido>B</m:Apelido><x:Tolerancia>15</x:Tolerancia><m:Raio>200</m:Raio>"
        "</m:SMPPontoModeloIntegracao>"
        "<m:SMPPontoModeloIntegracao><m:Apelido>C</m:Apelido></m:SMPPontoModeloIntegracao>"
        "</m:Pontos></ir:SMP>"));
    // The request does not matter here, since the server gives back the reply just set whatever is
    // asked.
    const auto r = port->BuscaSMP(3, nullptr);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->SMP(), nullptr);
    EXPECT_EQ(r->SMP()->IdSMP(), 77);
    // A reference into r, so r must not be reset or replaced while pontos is in use.
    const auto& pontos = r->SMP()->Pontos().value();
    ASSERT_EQ(pontos.size(), 3u);
    // The list is typed on the base class, so only a cast at run time can show that a derived
    // object was really built.
    const auto* reprogramado =
        dynamic_cast<const SMPPontoReprogramacaoModeloIntegracao*>(pontos[0].get());
    ASSERT_NE(reprogramado, nullptr);
    EXPECT_EQ(reprogramado->Apelido(), QStringLiteral("A"));
    EXPECT_EQ(reprogramado->StatusPonto(), 3);
    // Checks the exact class built, which a cast to the declared type could not: that would
    // succeed for a derived object too.
    EXPECT_EQ(&pontos[1]->TypeInfo(), &SMPPontoModeloIntegracao::StaticTypeInfo());
    EXPECT_EQ(pontos[1]->Apelido(), QStringLiteral("B"));
    // Raio comes after the unknown Tolerancia in the reply, so reading it proves that the reader
    // went past the skipped element instead of stopping there.
    EXPECT_EQ(pontos[1]->Raio(), 200);
    EXPECT_EQ(&pontos[2]->TypeInfo(), &SMPPontoModeloIntegracao::StaticTypeInfo());

    // the result itself under an unknown type, or under a known one that is no reply of BuscaSMP
    for (const QByteArray type : {"x:RetornoBuscaSMPV2", "ir:RetornoCancelaSMP"}) {
        // Written out in full because the xsi:type has to sit on the result element. SMPCancelada
        // is in the reply as an element that RetornoBuscaSMP does not take, so it has to be
        // skipped before SMP is read.
        server.Reply(soaptest::Envelope(
            "<t:BuscaSMPResponse " + kNs + "><t:BuscaSMPResult xsi:type=\"" + type +
            "\"><r:TransacaoOk>true</r:TransacaoOk><ir:SMPCancelada>true</ir:SMPCancelada>"
            "<ir:SMP><m:NumeroSMP>5</m:NumeroSMP></ir:SMP></t:BuscaSMPResult>"
            "</t:BuscaSMPResponse>"));
        const auto other = port->BuscaSMP(3, nullptr);
        ASSERT_NE(other, nullptr);
        // Whatever the attribute says, the caller holds a RetornoBuscaSMP, so an object of an
        // unrelated reply class must never be built for it. The type name is printed on failure to
        // tell the two rounds apart.
        EXPECT_EQ(&other->TypeInfo(), &RetornoBuscaSMP::StaticTypeInfo()) << type.constData();
        EXPECT_TRUE(other->TransacaoOk());
        ASSERT_NE(other->SMP(), nullptr);
        EXPECT_EQ(other->SMP()->NumeroSMP(), 5);
    }
}

// Documents nest documents of their own type to any depth; the root frees them all, once.
TEST_F(SMP, NestedDocumentsAreReadAndFreedWithTheirRoot) {
    // Starts with the innermost document and wraps it three times, for levels 3, 2 and 1, so the
    // finished text opens with d1 and has d4 at the bottom.
    QByteArray nested = "<m:Documento>d4</m:Documento>";
    for (int level = 3; level >= 1; --level)
        nested = "<m:Documento>d" + QByteArray::number(level) +
                 "</m:Documento><m:ListDocumentoSMP><m:SMPPontoDocumentoSMPModeloIntegracao>" +
                 nested + "</m:SMPPontoDocumentoSMPModeloIntegracao></m:ListDocumentoSMP>";
    // Valor comes after the whole nested list but belongs to d1. Finding it there shows that the
    // reader returned to the outer document after going down four levels.
    server.Reply(Reply("BuscaSMP",
                       "<ir:SMP><m:Pontos><m:SMPPontoModeloIntegracao><m:Documentos>"
                       "<m:SMPPontoDocumentoSMPModeloIntegracao>" +
                           nested +
                           "<m:Valor>10.5</m:Valor></m:SMPPontoDocumentoSMPModeloIntegracao>"
                           "</m:Documentos></m:SMPPontoModeloIntegracao></m:Pontos></ir:SMP>"));
    // Not const, because the reply is released by hand further down.
    auto r = port->BuscaSMP(1, nullptr);
    ASSERT_NE(r, nullptr);
    // A borrowed pointer into the tree. It is moved down level by level below and must not be used
    // once r is reset.
    const SMPPontoDocumentoSMPModeloIntegracao* doc =
        r->SMP()->Pontos().value().at(0)->Documentos().value().at(0).get();
    EXPECT_EQ(doc->Valor()->DecimalString(), QStringLiteral("10.5"));
    // Each round checks one level and then steps into its only child, so after the third round doc
    // stands on d4, which has no list of its own.
    for (int level = 1; level <= 3; ++level) {
        EXPECT_EQ(doc->Documento(), QStringLiteral("d%1").arg(level));
        // Has to stop the test on failure, because the next line takes element 0 without a check.
        ASSERT_EQ(doc->ListDocumentoSMP().value().size(), 1u);
        doc = doc->ListDocumentoSMP().value()[0].get();
    }
    EXPECT_EQ(doc->Documento(), QStringLiteral("d4"));

    static std::multiset<const soap::TRemotable*> freed;
    freed.clear();
    // Set after the reply has been read, so temporary objects of the reading do not count. The
    // lambda captures nothing and reaches freed because that is static.
    soap::TRemotable::SetDestroyObserver([](const soap::TRemotable* o) { freed.insert(o); });
    r.reset();
    soap::TRemotable::SetDestroyObserver(nullptr);
    // the reply, its SMP, the point, four documents and the decimal, each once
    EXPECT_EQ(freed.size(), 8u);
    // Equal sizes mean that no address was reported twice, so no document was released both by its
    // parent list and by someone else.
    EXPECT_EQ(std::set<const soap::TRemotable*>(freed.begin(), freed.end()).size(), freed.size());
}

}  // namespace
