// What each contract unit registers, how often, and in which order the units register.

#include <gtest/gtest.h>

#include <functional>

#include "platform/soap/registry.h"
#include "services/fiscal/VizedidIzizServices1.h"
#include "services/fiscal/WS_MDE.h"
#include "services/logistics/ApisulLog.h"
#include "services/logistics/ApisulLogProd.h"
#include "services/logistics/U_AverbacaoSeguroATM.h"
#include "services/logistics/U_RoterizacaoVisilogWS.h"
#include "services/logistics/WSIntegracaoRavex.h"
#include "services/logistics/WSIntegracaoSafeTrace.h"
#include "services/logistics/WS_CEP.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"

namespace {

using RegisterFn = void (*)(soap::TInvokableClassRegistry&, soap::TRemotableTypeRegistry&);

// What a unit registers for its port type, in the port-type table's terms: name, GUID,
// namespace, encoding, SOAPAction pattern, style, operations; then how many calls of each
// registration it makes: interfaces, SOAPActions, invoke options, methods, parameters, classes,
// arrays/enumerations/string types, item names.
QString Registered(RegisterFn reg, const soap::TIntfInfo& port) {
    // Both registries are local, so the counts read below come from this one Register call;
    // nothing registered by another case or held in the process-wide registries can leak into
    // them.
    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    reg(inv, rem);
    const auto entry = inv.GetInterface(port);
    // A port type the unit did not register gives this text instead of the fields, so the
    // comparison fails with a readable message and an empty entry is not dereferenced.
    if (!entry) return QStringLiteral("not registered");
    const auto is = inv.Stats();
    const auto rs = rem.Stats();
    // The options are compared as a whole, not bit by bit: ioDocument alone is "document", 0 is
    // "rpc", and a mix of ioDocument with another option ends at "?", which matches no expected
    // string.
    const QString style = entry->InvokeOptions == soap::ioDocument ? QStringLiteral("document")
                          : entry->InvokeOptions == 0              ? QStringLiteral("rpc")
                                                                   : QStringLiteral("?");
    // Five counts come from the invokable registry and three from the remotable one, joined by
    // spaces into the last field. ISMP's "1 1 1 12 23 88 19 29" thus holds 12 method, 23 parameter
    // and 88 class registrations.
    QStringList counts;
    for (int n : {is.Interfaces, is.SOAPActions, is.InvokeOptions, is.Methods, is.Params,
                  rs.Classes, rs.Infos, rs.PropNames})
        counts << QString::number(n);
    // The order is positional and must stay in step with the expected strings. Name, GUID and
    // operation count are read from the port table, the next values from the registry entry. An
    // empty value keeps its separators, so WSTransacional, with neither encoding nor SOAPAction,
    // shows "|||" after its namespace.
    QStringList fields{port.Name,
                       port.Guid,
                       entry->Namespace,
                       entry->WSDLEncoding,
                       entry->SOAPAction,
                       style,
                       QString::number(port.Methods.size()),
                       counts.join(QLatin1Char(' '))};
    // no documentation and no external name is registered
    if (!entry->Documentation.isEmpty() || !entry->ExtName.isEmpty())
        fields << entry->Documentation << entry->ExtName;
    return fields.join(QLatin1Char('|'));
}

// Flattens each registration into one line of text, so a changed GUID, namespace, style or number
// of calls shows up as a plain string difference.
TEST(ContractUnits, RegisterTheStatedContract) {
    struct Case {
        RegisterFn reg;
        // Held as a function, so the port table is asked for in the loop below and not while the
        // array is built.
        const soap::TIntfInfo& (*port)();
        const char* expected;
    };
    // The counts belong to the whole unit, not to the port type: WSIntegracaoRavex registers three
    // port types, so its three rows repeat "3 3 1 0 0 35 16 6" although one is document and two
    // are rpc. The third count equals the number of document port types in the unit, hence 0 for
    // the rpc units. ApisulLog and ApisulLogProd share the ISMP port type and must give identical
    // strings.
    const Case cases[] = {
        {services::WS_CEP::Register, &services::ISDMCep::IntfInfo,
         "ISDMCep|FBC15975-7967-BAC4-3087-4AD43087F34B|urn:U_SDM-ISDMCep|utf-8|"
         "urn:U_SDM-ISDMCep#%operationName%|rpc|9|1 1 0 0 0 1 1 0"},
        {services::WS_PamCard::Register, &services::WSTransacional::IntfInfo,
         "WSTransacional|A6A849BF-5D18-B19D-674A-39B261FB9539|"
         "http://webservice.pamcard.jee.pamcary.com.br|||document|1|1 1 1 1 2 2 1 1"},
        {services::WSIntegracaoSafeTrace::Register, &services::LeitorCarnesWS::IntfInfo,
         "LeitorCarnesWS|A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD|http://www.safetrace.com.br/|UTF-8||"
         "document|1|1 1 1 0 0 0 0 0"},
        {services::VizedidIzizServices1::Register, &services::VizedidIzizServicesSoap::IntfInfo,
         "VizedidIzizServicesSoap|FD8528D2-28B5-6B58-DB7B-2B480F856475|http://tempuri.org/|utf-8|"
         "http://tempuri.org/%operationName%|document|2|1 1 1 0 0 0 2 0"},
        {services::WS_MDE::Register, &services::ISDM::IntfInfo,
         "ISDM|6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181|urn:U_SDM-ISDM|utf-8|"
         "urn:U_SDM-ISDM#%operationName%|rpc|9|1 1 0 0 0 1 1 0"},
        {services::U_RoterizacaoVisilogWS::Register, &services::VisiLog_Rotas_PRO_WSSoap::IntfInfo,
         "VisiLog_Rotas_PRO_WSSoap|9077118E-58D1-808B-0617-66BCB229FBDB|http://tempuri.org/|utf-8|"
         "http://tempuri.org/%operationName%|document|3|1 1 1 0 0 0 0 0"},
        {services::U_AverbacaoSeguroATM::Register, &services::ATMWebSvrPortType::IntfInfo,
         "ATMWebSvrPortType|7B838219-78E4-EEC2-9CDB-E58C0CBE8435|urn:ATMWebSvr|ISO-8859-1|"
         "urn:ATMWebSvr#%operationName%|rpc|7|1 1 0 0 0 0 0 0"},
        {services::ApisulLogProd::Register, &services::ISMP::IntfInfo,
         "ISMP|5B2B023F-CFF0-626F-907F-6461A5C8AB92|http://tempuri.org/|utf-8|"
         "http://tempuri.org/ISMP/%operationName%|document|12|1 1 1 12 23 88 19 29"},
        {services::ApisulLog::Register, &services::ISMP::IntfInfo,
         "ISMP|5B2B023F-CFF0-626F-907F-6461A5C8AB92|http://tempuri.org/|utf-8|"
         "http://tempuri.org/ISMP/%operationName%|document|12|1 1 1 12 23 88 19 29"},
        {services::WSIntegracaoRavex::Register, &services::SiviraFullWebServiceSoap::IntfInfo,
         "SiviraFullWebServiceSoap|E24CA0A5-92F0-51BF-1AA6-0E95E3A55D99|"
         "http://www.ravex.com.br/sivirafull/Service.asmx|utf-8|"
         "http://www.ravex.com.br/sivirafull/Service.asmx/%operationName%|document|27|"
         "3 3 1 0 0 35 16 6"},
        {services::WSIntegracaoRavex::Register, &services::SiviraFullWebServiceHttpGet::IntfInfo,
         "SiviraFullWebServiceHttpGet|B967EE7D-5068-8102-A688-E873E4CF59D9|"
         "http://www.ravex.com.br/sivirafull/Service.asmx|utf-8||rpc|11|3 3 1 0 0 35 16 6"},
        {services::WSIntegracaoRavex::Register, &services::SiviraFullWebServiceHttpPost::IntfInfo,
         "SiviraFullWebServiceHttpPost|6C49A10C-1583-6431-6EDC-3E776CC236E0|"
         "http://www.ravex.com.br/sivirafull/Service.asmx|utf-8||rpc|11|3 3 1 0 0 35 16 6"},
    };
    // EXPECT rather than ASSERT, so one differing unit does not hide the rows after it.
    for (const auto& c : cases)
        EXPECT_EQ(Registered(c.reg, c.port()), QString::fromLatin1(c.expected));
}

// Looks inside the port tables and type information, where a wrong parameter name, direction or
// type would leave the counts of the test above unchanged.
TEST(ContractUnits, StatedShapes) {
    const auto& atm = services::ATMWebSvrPortType::IntfInfo();
    EXPECT_EQ(atm.Methods[4].Name, QStringLiteral("averbaATM"));
    EXPECT_EQ(atm.Methods[4].Params.size(), 49u);
    EXPECT_EQ(atm.Methods[4].Params[33].Name, QStringLiteral("ValorContainner"));
    for (const auto& m : atm.Methods) {
        // The addresses are compared, so the type must be the one shared string type object; a
        // separate description with equal content would not pass.
        EXPECT_EQ(&m.Result(), &soap::xs::String()) << m.Name.toStdString();
        for (const auto& p : m.Params) EXPECT_EQ(&p.Type(), &soap::xs::String());
    }
    EXPECT_EQ(services::NFeStruct::StaticTypeInfo().Props.size(), 14u);
    EXPECT_EQ(services::CepStruct::StaticTypeInfo().Props.size(), 6u);
    // the seven data-provider calls of both provider port types are the same
    const auto& isdm = services::ISDM::IntfInfo();
    const auto& cep = services::ISDMCep::IntfInfo();
    // Both port types have nine operations, but just the first seven are common, so the loop stops
    // before the last two.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(isdm.Methods[i].Name, cep.Methods[i].Name);
        // ASSERT, because the inner loop indexes both parameter lists with the same k and must not
        // run past the shorter one.
        ASSERT_EQ(isdm.Methods[i].Params.size(), cep.Methods[i].Params.size());
        for (std::size_t k = 0; k < isdm.Methods[i].Params.size(); ++k) {
            EXPECT_EQ(isdm.Methods[i].Params[k].Name, cep.Methods[i].Params[k].Name);
            EXPECT_EQ(isdm.Methods[i].Params[k].Dir, cep.Methods[i].Params[k].Dir);
        }
    }
    // Result is a null function pointer for an operation without a return value, so code that
    // walks these tables has to test it before calling it.
    EXPECT_EQ(isdm.Methods[6].Result, nullptr);  // AS_Execute returns nothing
    EXPECT_EQ(isdm.Methods[0].Params[4].Dir, soap::TParamDir::Out);
    EXPECT_EQ(isdm.Methods[0].Params[3].Dir, soap::TParamDir::InOut);

    soap::TInvokableClassRegistry inv;
    soap::TRemotableTypeRegistry rem;
    services::WS_PamCard::Register(inv, rem);
    const auto& pam = services::WSTransacional::IntfInfo();
    EXPECT_EQ(inv.GetMethodInfo(pam, QStringLiteral("execute"))->ReturnNameText,
              QStringLiteral("[ReturnName=\"return\"]"));
    EXPECT_EQ(inv.GetMethodInfo(pam, QStringLiteral("execute"))->Options, 9);
    EXPECT_EQ(inv.GetParamInfo(pam, QStringLiteral("execute"), QStringLiteral("arg0"))->Options, 8);
    // The return value is looked up like a parameter, under the name "return" that ReturnNameText
    // gives it above.
    EXPECT_EQ(
        inv.GetParamInfo(pam, QStringLiteral("execute"), QStringLiteral("return"))->NamespaceText,
        QStringLiteral("[ArrayItemName=\"fields\"]"));
    EXPECT_EQ(rem.ArrayItemName(services::requestTO::StaticTypeInfo(), QStringLiteral("fields")),
              QStringLiteral("fields"));
    QString uri, name;
    // uri and name are filled by the call and read right after it, hence ASSERT; the second lookup
    // below reuses both variables.
    ASSERT_TRUE(rem.GetXSDInfo(services::rtti::responseTO(), uri, name));
    EXPECT_EQ(name, QStringLiteral("responseTO"));

    // A second remotable registry, so the lookup below is answered by what VizedidIzizServices1
    // registers and not by anything WS_PamCard left in rem.
    soap::TRemotableTypeRegistry rem2;
    services::VizedidIzizServices1::Register(inv, rem2);
    ASSERT_TRUE(rem2.GetXSDInfo(services::rtti::ObterDadosNFeResult(), uri, name));
    EXPECT_EQ(uri + name, QStringLiteral("http://tempuri.org/ObterDadosNFeResult"));
}

// Works on the process-wide registries, unlike the tests above. The counts after one call are the
// baseline for the second call, so it does not matter whether the units were already registered
// when the test starts.
TEST(ContractUnits, RegisterOnceAtLoadInUnitOrder) {
    services::InicializaUnidades();
    const auto inv = soap::InvRegistry().Stats();
    const auto rem = soap::RemClassRegistry().Stats();
    services::InicializaUnidades();
    EXPECT_EQ(soap::InvRegistry().Stats().Interfaces, inv.Interfaces);
    EXPECT_EQ(soap::InvRegistry().Stats().Methods, inv.Methods);
    EXPECT_EQ(soap::RemClassRegistry().Stats().Classes, rem.Classes);
    EXPECT_EQ(soap::RemClassRegistry().Stats().Infos, rem.Infos);
    // The order of the list is part of the contract, so moving a unit in the start-up sequence
    // breaks this test. The three Sivira port types stand together because one unit registers
    // them, and ISMP must appear once although two units can register it.
    QStringList order;
    for (const auto* i : soap::InvRegistry().Interfaces()) order << i->Name;
    EXPECT_EQ(order,
              (QStringList{QStringLiteral("ISDMCep"), QStringLiteral("WSTransacional"),
                           QStringLiteral("SiviraFullWebServiceSoap"),
                           QStringLiteral("SiviraFullWebServiceHttpGet"),
                           QStringLiteral("SiviraFullWebServiceHttpPost"),
                           QStringLiteral("LeitorCarnesWS"), QStringLiteral("ICargas"),
                           QStringLiteral("INFe"), QStringLiteral("ICTe"), QStringLiteral("IMDFe"),
                           QStringLiteral("VizedidIzizServicesSoap"), QStringLiteral("ISDM"),
                           QStringLiteral("VisiLog_Rotas_PRO_WSSoap"), QStringLiteral("ISMP"),
                           QStringLiteral("ATMWebSvrPortType")}));
}

}  // namespace
