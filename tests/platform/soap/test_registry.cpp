// The registries' lookups and rules, and the contract units' run-once registration.

#include <gtest/gtest.h>

#include <functional>

#include "platform/soap/registration_tables.h"
#include "platform/soap/registry.h"
#include "platform/soap/remotable.h"
#include "soapfixture/fixture/UnitA.h"
#include "soapfixture/fixture/UnitB.h"

namespace soapfixture {
void InicializaUnidades();
void FinalizaUnidades();
}  // namespace soapfixture

namespace {

using namespace soapfixture;

const QString kDc = QStringLiteral("http://schemas.datacontract.org/2004/07/");

// Gives each test its own pair of registries, filled by both units, so a test may add or replace
// entries without disturbing the other tests.
class Registries : public ::testing::Test {
protected:
    void SetUp() override {
        UnitA::Register(inv, rem);
        UnitB::Register(inv, rem);
    }
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
};

QString Text(const std::optional<soap::TParamEntry>& p) {
    if (!p) return QStringLiteral("<none>");
    return QStringLiteral("%1|%2|%3").arg(p->Namespace(), p->ArrayItemName()).arg(p->Options);
}

QString Identity(const soap::TRemotableTypeRegistry& rem, const soap::TTypeInfo& t) {
    QString uri, name;
    if (!rem.GetXSDInfo(t, uri, name)) return QStringLiteral("<none>");
    return uri + QLatin1Char('#') + name;
}

QString NameOf(const soap::TTypeInfo* t) { return t ? t->Name : QStringLiteral("<none>"); }

// Runs a table of lookups against the registries as SetUp left them. A row pairs a lambda with the
// text it must give; the lambdas run one by one in the loop at the end, where the row's label is
// added to a mismatch.
TEST_F(Registries, Lookups) {
    const auto& doc = IFixtureDoc::IntfInfo();
    const auto& rpc = IFixtureRpc::IntfInfo();
    struct Case {
        const char* what;
        std::function<QString()> actual;
        QString expected;
    };
    const Case cases[] = {
        {"method found in any letter case",
         [&] { return inv.GetMethodInfo(doc, QStringLiteral("eNVIAR"))->ReturnName(); },
         QStringLiteral("EnviarResult")},
        {"method options",
         [&] { return QString::number(inv.GetMethodInfo(doc, QStringLiteral("Enviar"))->Options); },
         QStringLiteral("5")},
        {"parameter found in any letter case",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("enviar"), QStringLiteral("PEDIDO")));
         },
         kDc + QStringLiteral("Fixture.Derivado||4")},
        {"array parameter: namespace, item name",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("contas")));
         },
         QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays|int|4")},
        {"enumeration parameter",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("tipo")));
         },
         kDc + QStringLiteral("Fixture.Enumeradores||0")},
        {"byte body parameter",
         [&] {
             return Text(
                 inv.GetParamInfo(doc, QStringLiteral("EnviarArquivo"), QStringLiteral("arquivo")));
         },
         QStringLiteral("http://schemas.microsoft.com/Message||0")},
        {"text parameter",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("filtro")));
         },
         QStringLiteral("||4")},
        {"nillable boolean parameter",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("ativos")));
         },
         QStringLiteral("||4")},
        {"int parameter is not registered",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("inicio")));
         },
         QStringLiteral("<none>")},
        {"decimal that may not be nil is not registered",
         [&] {
             return Text(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("valor")));
         },
         QStringLiteral("<none>")},
        {"result element",
         [&] {
             return Text(
                 inv.GetParamInfo(doc, QStringLiteral("Enviar"), QStringLiteral("EnviarResult")));
         },
         kDc + QStringLiteral("Fixture.Base||4")},
        {"departing registration: unqualified parameter",
         [&] {
             return Text(
                 inv.GetParamInfo(doc, QStringLiteral("Transacao"), QStringLiteral("arg0")));
         },
         QStringLiteral("||8")},
        {"departing registration: result item name",
         [&] {
             return Text(
                 inv.GetParamInfo(doc, QStringLiteral("Transacao"), QStringLiteral("return")));
         },
         QStringLiteral("|linhas|8")},
        {"port without operation registrations",
         [&] { return QString::number(inv.MethodInfos(IFixtureTexto::IntfInfo()).size()); },
         QStringLiteral("0")},
        {"SOAPAction of a document port",
         [&] { return inv.GetActionURIOfInfo(doc, QStringLiteral("Enviar")); },
         QStringLiteral("http://tempuri.org/IFixtureDoc/Enviar")},
        {"SOAPAction of an rpc port",
         [&] { return inv.GetActionURIOfInfo(rpc, QStringLiteral("Consultar")); },
         QStringLiteral("urn:Fixture-IRpc#Consultar")},
        {"invoke options: document",
         [&] { return QString::number(inv.GetInterface(doc)->InvokeOptions); },
         QStringLiteral("1")},
        {"invoke options: rpc",
         [&] { return QString::number(inv.GetInterface(rpc)->InvokeOptions); },
         QStringLiteral("0")},
        {"encoding", [&] { return inv.GetInterface(rpc)->WSDLEncoding; },
         QStringLiteral("ISO-8859-1")},
        {"interface by name in any case",
         [&] { return inv.FindInterface(QStringLiteral("ifixturerpc"))->Name; },
         QStringLiteral("IFixtureRpc")},
        {"interface by GUID",
         [&] {
             return inv.FindInterface(QStringLiteral("{11111111-2222-3333-4444-555555555555}"))
                 ->Name;
         },
         QStringLiteral("IFixtureDoc")},
        {"XML Schema types come registered",
         [&] {
             // A registry fresh from its constructor, with no unit registered into it, so dateTime
             // can come from nowhere else. The temporary lives to the end of the return
             // expression, and NameOf has copied the name by then.
             return NameOf(soap::TRemotableTypeRegistry().URIToInfo(soap::kXsdNs,
                                                                    QStringLiteral("dateTime")));
         },
         QStringLiteral("dateTime")},
        {"identity of a value type", [&] { return Identity(rem, soap::xs::Byte()); },
         soap::kXsdNs + QStringLiteral("#unsignedByte")},
        {"class by identity: the type class, registered before its element class",
         [&] {
             // Base and Base2 share one namespace and name, so the lookup has two candidates and
             // the earlier registration is returned. From type to identity there is no such
             // conflict, as the next row shows.
             return NameOf(
                 rem.URIToClass(kDc + QStringLiteral("Fixture.Base"), QStringLiteral("Base")));
         },
         QStringLiteral("Base")},
        {"element class shares the identity",
         [&] { return Identity(rem, Base2::StaticTypeInfo()); },
         kDc + QStringLiteral("Fixture.Base#Base")},
        {"first declaration of an identity wins",
         [&] {
             // ArrayOfRegistro and ArrayOfRegistro2 are two type infos with the same identity. As
             // with classes, the first registration answers the lookup, while Identity still works
             // for the second.
             return NameOf(
                 rem.URIToInfo(QStringLiteral("urn:Fixture"), QStringLiteral("ArrayOfRegistro")));
         },
         QStringLiteral("ArrayOfRegistro")},
        {"second declaration keeps its identity",
         [&] { return Identity(rem, rtti::ArrayOfRegistro2()); },
         QStringLiteral("urn:Fixture#ArrayOfRegistro")},
        {"a name C++ cannot take keeps its wire text",
         [&] {
             return rtti::TipoConta().Members[1] + QLatin1Char(',') + rtti::TipoConta().Members[3];
         },
         QStringLiteral("Poupança,delete")},
        {"item name of a class",
         [&] { return rem.ArrayItemName(Base::StaticTypeInfo(), QStringLiteral("Itens")); },
         QStringLiteral("Item")},
        {"item name found through the ancestors (element class)",
         [&] { return rem.ArrayItemName(Base2::StaticTypeInfo(), QStringLiteral("Itens")); },
         QStringLiteral("Item")},
        {"item name found through the ancestors (derived class)",
         [&] { return rem.ArrayItemName(Especial::StaticTypeInfo(), QStringLiteral("Itens")); },
         QStringLiteral("Item")},
        {"unbounded items",
         [&] { return rem.ArrayItemName(Pacote::StaticTypeInfo(), QStringLiteral("linhas")); },
         QStringLiteral("linhas")},
        {"identity lookups are exact about letter case",
         [&] {
             // Just the first letter differs from the registered Base, and the lookup misses.
             // Method, parameter and interface lookups in the other registry accept a different
             // case.
             return NameOf(
                 rem.URIToClass(kDc + QStringLiteral("Fixture.Base"), QStringLiteral("base")));
         },
         QStringLiteral("<none>")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual(), c.expected) << c.what;
}

// Registering a parameter again merges: the texts are overwritten and the options are or-ed. SetUp
// left options 4 and this call brings 8, so 4 | 8 gives 12. ENVIAR in capitals reaches the same
// entry, which is why the count stays at 13.
TEST_F(Registries, ASecondParameterRegistrationReplacesTextsAndAddsOptions) {
    const auto& doc = IFixtureDoc::IntfInfo();
    inv.RegisterParamInfo(doc, QStringLiteral("ENVIAR"), QStringLiteral("pedido"), QString(),
                          QStringLiteral("[Namespace=\"urn:outro\"]"), 8);
    const auto p = inv.GetParamInfo(doc, QStringLiteral("Enviar"), QStringLiteral("pedido"));
    EXPECT_EQ(p->Options, 12);
    EXPECT_EQ(p->Namespace(), QStringLiteral("urn:outro"));
    EXPECT_EQ(inv.ParamInfos(doc).size(), 13u);  // replaced, not added

    // Methods follow another rule than parameters. The old options were 5, and 5 | 1 would be 5
    // again, so a result of 1 shows that the value was replaced.
    inv.RegisterMethodInfo(doc, QStringLiteral("enviar"), QString(),
                           QStringLiteral("[ReturnName=\"Outro\"]"), 1);
    const auto m = inv.GetMethodInfo(doc, QStringLiteral("Enviar"));
    EXPECT_EQ(m->Options, 1);  // replaced, not or-ed
    EXPECT_EQ(m->ReturnName(), QStringLiteral("Outro"));
}

// Port types keep the first registration, where methods and parameters take the latest texts. The
// second call changes neither namespace nor encoding and adds no fourth entry.
TEST_F(Registries, APortTypeRegisteredAgainStaysAsFirstRegistered) {
    inv.RegisterInterface(IFixtureDoc::IntfInfo(), QStringLiteral("urn:outro"),
                          QStringLiteral("ISO-8859-1"));
    EXPECT_EQ(inv.GetInterface(IFixtureDoc::IntfInfo())->Namespace,
              QStringLiteral("http://tempuri.org/"));
    EXPECT_EQ(inv.GetInterface(IFixtureDoc::IntfInfo())->WSDLEncoding, QStringLiteral("utf-8"));
    EXPECT_EQ(inv.Interfaces().size(), 3u);
}

// RegisterExternalPropName needs its class to be registered already; before that the call has no
// effect. The same call is therefore made twice, on either side of RegisterXSClass.
TEST_F(Registries, ItemNamesTakeEffectOnlyForRegisteredTypes) {
    soap::TRemotableTypeRegistry fresh;
    fresh.RegisterExternalPropName(Base::StaticTypeInfo(), QStringLiteral("Itens"),
                                   QStringLiteral("[ArrayItemName=\"X\"]"));
    EXPECT_EQ(fresh.ArrayItemName(Base::StaticTypeInfo(), QStringLiteral("Itens")), QString());
    fresh.RegisterXSClass(Base::StaticTypeInfo(), QStringLiteral("urn:x"));
    fresh.RegisterExternalPropName(Base::StaticTypeInfo(), QStringLiteral("Itens"),
                                   QStringLiteral("[ArrayItemName=\"X\"]"));
    // Base2 itself was not registered in fresh; the name is found through its ancestor Base.
    EXPECT_EQ(fresh.ArrayItemName(Base2::StaticTypeInfo(), QStringLiteral("Itens")),
              QStringLiteral("X"));
}

// Stats counts calls, while MethodInfos and ParamInfos give distinct entries: 12 calls for 6
// operations, 26 for 13 parameters. The second pass or-s equal options, 4 | 4 and 0 | 0, so the
// values stay.
TEST_F(Registries, APortTypeOfTwoUnitsIsRegisteredTwiceWithTheSameContent) {
    const auto& doc = IFixtureDoc::IntfInfo();
    EXPECT_EQ(inv.Stats().Methods, 12);  // six operations, registered by both units
    EXPECT_EQ(inv.Stats().Params, 26);
    EXPECT_EQ(inv.MethodInfos(doc).size(), 6u);
    EXPECT_EQ(inv.ParamInfos(doc).size(), 13u);
    EXPECT_EQ(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("tipo"))->Options, 0);
    EXPECT_EQ(inv.GetParamInfo(doc, QStringLiteral("Listar"), QStringLiteral("contas"))->Options,
              4);
    // The type registry does not merge: Entries holds a row for each registration, so Derivado
    // appears once per unit.
    int derivado = 0;
    for (const auto& e : rem.Entries())
        if (e.Info == &Derivado::StaticTypeInfo()) ++derivado;
    EXPECT_EQ(derivado, 2);
}

TEST_F(Registries, ATypeDeclaredByTwoUnitsIsRegisteredByEach) {
    int pessoa = 0;
    for (const auto& e : rem.Entries())
        if (e.Info == &Pessoa::StaticTypeInfo()) ++pessoa;
    EXPECT_EQ(pessoa, 2);
    EXPECT_EQ(rem.URIToClass(kDc + QStringLiteral("Fixture.Comum"), QStringLiteral("Pessoa")),
              &Pessoa::StaticTypeInfo());
}

// The generated units register through tables: each row makes the call it stands for, in order;
// an absent text is a null string, an empty literal an empty one.
TEST(RegistrationRows, MakeTheCallsTheyDescribe) {
    // Rows refer to these by index, 0 for urn:a and 1 for urn:b; -1 means no namespace.
    const QString namespaces[] = {QStringLiteral("urn:a"), QStringLiteral("urn:b")};
    // The braces before the last number join a text, an indexed namespace and a second text: for
    // parameter a, [Namespace=" and urn:b and "] become [Namespace="urn:b"]. Parameter b leaves
    // the group out and gets a null string; c gives an empty literal and gets an empty one. The
    // rows hold the address of the IntfInfo function, a constant expression, so the table can be
    // constexpr.
    constexpr soap::TInvRegRow invRows[] = {
        {soap::TInvRegKind::Interface, &IFixtureDoc::IntfInfo, {}, u"utf-8", {{}, 1, {}}, 0},
        {soap::TInvRegKind::SOAPAction, &IFixtureDoc::IntfInfo, {}, {}, {{}, 0, u"D/%operationName%"}, 0},
        {soap::TInvRegKind::InvokeOptions, &IFixtureDoc::IntfInfo, {}, {}, {}, soap::ioDocument},
        {soap::TInvRegKind::Method, &IFixtureDoc::IntfInfo, u"Enviar", u"[ReturnName=\"R\"]", {}, 5},
        {soap::TInvRegKind::Param, &IFixtureDoc::IntfInfo, u"Enviar", u"a", {u"[Namespace=\"", 1, u"\"]"}, 4},
        {soap::TInvRegKind::Param, &IFixtureDoc::IntfInfo, u"Enviar", u"b", {}, 4},
        {soap::TInvRegKind::Param, &IFixtureDoc::IntfInfo, u"Enviar", u"c", {u"", -1, {}}, 0},
    };
    soap::TInvokableClassRegistry inv;
    soap::RegisterRows(inv, namespaces, invRows);
    const auto& doc = IFixtureDoc::IntfInfo();
    const auto intf = inv.GetInterface(doc);
    ASSERT_TRUE(intf);
    EXPECT_EQ(intf->Namespace, QStringLiteral("urn:b"));
    EXPECT_EQ(intf->WSDLEncoding, QStringLiteral("utf-8"));
    EXPECT_TRUE(intf->Documentation.isNull());
    EXPECT_EQ(intf->InvokeOptions, soap::ioDocument);
    // urn:a and D/%operationName% are joined without a separator, then Enviar replaces the
    // placeholder, which gives urn:aD/Enviar.
    EXPECT_EQ(inv.GetActionURIOfInfo(doc, QStringLiteral("Enviar")), QStringLiteral("urn:aD/Enviar"));
    const auto methods = inv.MethodInfos(doc);
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_TRUE(methods[0].ExternalName.isNull());
    EXPECT_EQ(methods[0].ReturnName(), QStringLiteral("R"));
    EXPECT_EQ(methods[0].Options, 5);
    const auto params = inv.ParamInfos(doc);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0].InternalName, QStringLiteral("a"));
    EXPECT_EQ(params[0].NamespaceText, QStringLiteral("[Namespace=\"urn:b\"]"));
    EXPECT_TRUE(params[0].ExternalName.isNull());
    EXPECT_EQ(params[1].InternalName, QStringLiteral("b"));
    EXPECT_TRUE(params[1].NamespaceText.isNull());
    EXPECT_EQ(params[2].InternalName, QStringLiteral("c"));
    EXPECT_TRUE(params[2].NamespaceText.isEmpty());
    // isEmpty holds for a null string too, so this check is what tells c from b.
    EXPECT_FALSE(params[2].NamespaceText.isNull());
    const auto stats = inv.Stats();
    EXPECT_EQ(stats.Interfaces + stats.SOAPActions + stats.InvokeOptions, 3);
    EXPECT_EQ(stats.Methods, 1);
    EXPECT_EQ(stats.Params, 3);

    // The number is the namespace index, -1 in the rows that need none. For a class the two texts
    // are its name and its external name; for PropName they are the property and the text that
    // carries its item name.
    constexpr soap::TRemRegRow remRows[] = {
        {soap::TRemRegKind::PropName, &Base::StaticTypeInfo, -1, u"Itens", u"[ArrayItemName=\"Y\"]"},
        {soap::TRemRegKind::Class, &Base::StaticTypeInfo, 0, u"Base", {}},
        {soap::TRemRegKind::Class, &Pessoa::StaticTypeInfo, 1, u"Pessoa_X", u"Pessoa"},
        {soap::TRemRegKind::PropName, &Base::StaticTypeInfo, -1, u"Itens", u"[ArrayItemName=\"X\"]"},
    };
    soap::TRemotableTypeRegistry rem;
    // A new registry already holds the XML Schema types, so the new entries are found from this
    // offset on. Just the two class rows add entries; the item names do not.
    const auto before = rem.Entries().size();
    soap::RegisterRows(rem, namespaces, remRows);
    const auto entries = rem.Entries();
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(entries[before].Info, &Base::StaticTypeInfo());
    EXPECT_EQ(entries[before].URI, QStringLiteral("urn:a"));
    EXPECT_TRUE(entries[before].ExtName.isNull());
    EXPECT_TRUE(entries[before].IsClass);
    // The external name, when given, is the XML name and the one the identity lookup goes by; Name
    // keeps Pessoa_X.
    EXPECT_EQ(entries[before + 1].XMLName(), QStringLiteral("Pessoa"));
    EXPECT_EQ(entries[before + 1].Name, QStringLiteral("Pessoa_X"));
    EXPECT_EQ(rem.URIToClass(QStringLiteral("urn:b"), QStringLiteral("Pessoa")),
              &Pessoa::StaticTypeInfo());
    // the item name registered before its class took no effect
    EXPECT_EQ(rem.ArrayItemName(Base::StaticTypeInfo(), QStringLiteral("Itens")),
              QStringLiteral("X"));
    // Counts the calls, including the one that took no effect.
    EXPECT_EQ(rem.Stats().PropNames, 2);
}

// Works on the process-wide registries, which other tests may have used, so registration counts
// are compared with snapshots instead of fixed numbers. Initialization and Finalization are
// counted per unit, and a unit registers when its count leaves zero.
TEST(UnitRegistration, RunsOncePerLoadInUnitOrder) {
    auto& inv = soap::InvRegistry();
    auto& rem = soap::RemClassRegistry();
    const auto before = rem.Stats();
    soapfixture::InicializaUnidades();
    const auto once = rem.Stats();
    const auto invOnce = inv.Stats();
    EXPECT_GT(once.Classes, before.Classes);
    soapfixture::InicializaUnidades();  // a second load attempt does nothing
    // The unit's own entry point shares its count with InicializaUnidades, so this third
    // initialisation of UnitA registers nothing either.
    UnitA::Initialization();
    EXPECT_EQ(rem.Stats().Classes, once.Classes);
    EXPECT_EQ(rem.Stats().Infos, once.Infos);
    EXPECT_EQ(inv.Stats().Methods, invOnce.Methods);
    EXPECT_EQ(inv.Stats().Interfaces, invOnce.Interfaces);

    std::vector<QString> order;
    for (const auto* i : inv.Interfaces()) order.push_back(i->Name);
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("IFixtureDoc"), QStringLiteral("IFixtureTexto"),
                                    QStringLiteral("IFixtureRpc")}));

    // Finalization gives the count back; a unit initialised as often as finalised runs again.
    soapfixture::FinalizaUnidades();
    // UnitA was initialised three times, twice through InicializaUnidades and once directly, and
    // is finalised three times here. UnitB stands at two and two. Both are back at zero, so the
    // next Initialization of UnitB registers again.
    soapfixture::FinalizaUnidades();
    UnitA::Finalization();
    const auto again = rem.Stats();
    UnitB::Initialization();
    EXPECT_GT(rem.Stats().Classes, again.Classes);
}

int gLeft = 0;
// Runs from within a registry accessor and calls one itself. The accessor must have taken the
// function off its list, or marked it, before calling it; otherwise the nested InvRegistry would
// run it again without end.
void LeftRegistration() {
    ++gLeft;
    (void)soap::InvRegistry();  // a registration reaches the registries itself
}

TEST(UnitRegistration, ARegistrationLeftForFirstUseRunsBeforeTheRegistriesAreHandedOut) {
    gLeft = 0;
    // The same function is left twice on purpose: duplicates are kept, so two runs are expected,
    // and nothing runs at this point.
    soap::RegisterOnFirstUse(LeftRegistration);
    soap::RegisterOnFirstUse(LeftRegistration);
    EXPECT_EQ(gLeft, 0);
    (void)soap::RemClassRegistry();
    // RemClassRegistry sets off the waiting registrations although they reach for the other
    // registry, and their nested calls add no further runs.
    EXPECT_EQ(gLeft, 2);
    (void)soap::InvRegistry();
    (void)soap::RemClassRegistry();
    EXPECT_EQ(gLeft, 2);
}

}  // namespace
