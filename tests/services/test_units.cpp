// What each contract unit registers, how often, and in which order the units register.

#include <gtest/gtest.h>

#include <functional>

#include "platform/soap/registry.h"
#include "services/fiscal/VizedidIzizServices1.h"
#include "services/fiscal/WS_MDE.h"
#include "services/logistics/U_AverbacaoSeguroATM.h"
#include "services/logistics/U_RoterizacaoVisilogWS.h"
#include "services/logistics/WSIntegracaoSafeTrace.h"
#include "services/logistics/WS_CEP.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"

namespace {

using RegisterFn = void (*)(soap::TInvokableClassRegistry&, soap::TRemotableTypeRegistry&);

struct UnitCase {
    const char* unit;
    RegisterFn reg;
    const soap::TIntfInfo& (*port)();
    int operations;
    // registration calls: interfaces, SOAPActions, invoke options, methods, parameters,
    // classes, arrays/enumerations/string types, item names
    int counts[8];
    const char* ns;
    const char* encoding;
    const char* action;  // SOAPAction pattern
    unsigned options;
    const char* guid;
};

const UnitCase kUnits[] = {
    {"WS_CEP",
     services::WS_CEP::Register,
     &services::ISDMCep::IntfInfo,
     9,
     {1, 1, 0, 0, 0, 1, 1, 0},
     "urn:U_SDM-ISDMCep",
     "utf-8",
     "urn:U_SDM-ISDMCep#%operationName%",
     0,
     "FBC15975-7967-BAC4-3087-4AD43087F34B"},
    {"WS_PamCard",
     services::WS_PamCard::Register,
     &services::WSTransacional::IntfInfo,
     1,
     {1, 1, 1, 1, 2, 2, 1, 1},
     "http://webservice.pamcard.jee.pamcary.com.br",
     "",
     "",
     soap::ioDocument,
     "A6A849BF-5D18-B19D-674A-39B261FB9539"},
    {"WSIntegracaoSafeTrace",
     services::WSIntegracaoSafeTrace::Register,
     &services::LeitorCarnesWS::IntfInfo,
     1,
     {1, 1, 1, 0, 0, 0, 0, 0},
     "http://www.safetrace.com.br/",
     "UTF-8",
     "",
     soap::ioDocument,
     "A48CE8A4-A109-2C0F-7C19-6F8A7CD753CD"},
    {"VizedidIzizServices1",
     services::VizedidIzizServices1::Register,
     &services::VizedidIzizServicesSoap::IntfInfo,
     2,
     {1, 1, 1, 0, 0, 0, 2, 0},
     "http://tempuri.org/",
     "utf-8",
     "http://tempuri.org/%operationName%",
     soap::ioDocument,
     "FD8528D2-28B5-6B58-DB7B-2B480F856475"},
    {"WS_MDE",
     services::WS_MDE::Register,
     &services::ISDM::IntfInfo,
     9,
     {1, 1, 0, 0, 0, 1, 1, 0},
     "urn:U_SDM-ISDM",
     "utf-8",
     "urn:U_SDM-ISDM#%operationName%",
     0,
     "6607CE3B-B9F4-6F4A-23F9-A2B5F01AC181"},
    {"U_RoterizacaoVisilogWS",
     services::U_RoterizacaoVisilogWS::Register,
     &services::VisiLog_Rotas_PRO_WSSoap::IntfInfo,
     3,
     {1, 1, 1, 0, 0, 0, 0, 0},
     "http://tempuri.org/",
     "utf-8",
     "http://tempuri.org/%operationName%",
     soap::ioDocument,
     "9077118E-58D1-808B-0617-66BCB229FBDB"},
    {"U_AverbacaoSeguroATM",
     services::U_AverbacaoSeguroATM::Register,
     &services::ATMWebSvrPortType::IntfInfo,
     7,
     {1, 1, 0, 0, 0, 0, 0, 0},
     "urn:ATMWebSvr",
     "ISO-8859-1",
     "urn:ATMWebSvr#%operationName%",
     0,
     "7B838219-78E4-EEC2-9CDB-E58C0CBE8435"},
};

TEST(ContractUnits, RegisterTheStatedContract) {
    for (const auto& u : kUnits) {
        soap::TInvokableClassRegistry inv;
        soap::TRemotableTypeRegistry rem;
        u.reg(inv, rem);
        const auto is = inv.Stats();
        const auto rs = rem.Stats();
        const int counts[8] = {is.Interfaces, is.SOAPActions, is.InvokeOptions, is.Methods,
                               is.Params,     rs.Classes,     rs.Infos,         rs.PropNames};
        for (int k = 0; k < 8; ++k) EXPECT_EQ(counts[k], u.counts[k]) << u.unit << " count " << k;
        const soap::TIntfInfo& port = u.port();
        EXPECT_EQ(static_cast<int>(port.Methods.size()), u.operations) << u.unit;
        EXPECT_EQ(port.Guid, QString::fromLatin1(u.guid)) << u.unit;
        const auto entry = inv.GetInterface(port);
        ASSERT_TRUE(entry) << u.unit;
        EXPECT_EQ(entry->Namespace, QString::fromLatin1(u.ns)) << u.unit;
        EXPECT_EQ(entry->WSDLEncoding, QString::fromLatin1(u.encoding)) << u.unit;
        EXPECT_EQ(entry->SOAPAction, QString::fromLatin1(u.action)) << u.unit;
        EXPECT_EQ(entry->InvokeOptions, u.options) << u.unit;
        EXPECT_TRUE(entry->Documentation.isEmpty() && entry->ExtName.isEmpty()) << u.unit;
    }
}

TEST(ContractUnits, StatedShapes) {
    const auto& atm = services::ATMWebSvrPortType::IntfInfo();
    EXPECT_EQ(atm.Methods[4].Name, QStringLiteral("averbaATM"));
    EXPECT_EQ(atm.Methods[4].Params.size(), 49u);
    EXPECT_EQ(atm.Methods[4].Params[33].Name, QStringLiteral("ValorContainner"));
    for (const auto& m : atm.Methods) {
        EXPECT_EQ(&m.Result(), &soap::xs::String()) << m.Name.toStdString();
        for (const auto& p : m.Params) EXPECT_EQ(&p.Type(), &soap::xs::String());
    }
    EXPECT_EQ(services::NFeStruct::StaticTypeInfo().Props.size(), 14u);
    EXPECT_EQ(services::CepStruct::StaticTypeInfo().Props.size(), 6u);
    // the seven data-provider calls of both provider port types are the same
    const auto& isdm = services::ISDM::IntfInfo();
    const auto& cep = services::ISDMCep::IntfInfo();
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(isdm.Methods[i].Name, cep.Methods[i].Name);
        ASSERT_EQ(isdm.Methods[i].Params.size(), cep.Methods[i].Params.size());
        for (std::size_t k = 0; k < isdm.Methods[i].Params.size(); ++k) {
            EXPECT_EQ(isdm.Methods[i].Params[k].Name, cep.Methods[i].Params[k].Name);
            EXPECT_EQ(isdm.Methods[i].Params[k].Dir, cep.Methods[i].Params[k].Dir);
        }
    }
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
    EXPECT_EQ(
        inv.GetParamInfo(pam, QStringLiteral("execute"), QStringLiteral("return"))->NamespaceText,
        QStringLiteral("[ArrayItemName=\"fields\"]"));
    EXPECT_EQ(rem.ArrayItemName(services::requestTO::StaticTypeInfo(), QStringLiteral("fields")),
              QStringLiteral("fields"));
    QString uri, name;
    ASSERT_TRUE(rem.GetXSDInfo(services::rtti::responseTO(), uri, name));
    EXPECT_EQ(name, QStringLiteral("responseTO"));

    soap::TRemotableTypeRegistry rem2;
    services::VizedidIzizServices1::Register(inv, rem2);
    ASSERT_TRUE(rem2.GetXSDInfo(services::rtti::ObterDadosNFeResult(), uri, name));
    EXPECT_EQ(uri + name, QStringLiteral("http://tempuri.org/ObterDadosNFeResult"));
}

TEST(ContractUnits, RegisterOnceAtLoadInUnitOrder) {
    services::InicializaUnidades();
    const auto inv = soap::InvRegistry().Stats();
    const auto rem = soap::RemClassRegistry().Stats();
    services::InicializaUnidades();
    EXPECT_EQ(soap::InvRegistry().Stats().Interfaces, inv.Interfaces);
    EXPECT_EQ(soap::InvRegistry().Stats().Methods, inv.Methods);
    EXPECT_EQ(soap::RemClassRegistry().Stats().Classes, rem.Classes);
    EXPECT_EQ(soap::RemClassRegistry().Stats().Infos, rem.Infos);
    QStringList order;
    for (const auto* i : soap::InvRegistry().Interfaces()) order << i->Name;
    EXPECT_EQ(order, (QStringList{QStringLiteral("ISDMCep"), QStringLiteral("WSTransacional"),
                                  QStringLiteral("LeitorCarnesWS"),
                                  QStringLiteral("VizedidIzizServicesSoap"), QStringLiteral("ISDM"),
                                  QStringLiteral("VisiLog_Rotas_PRO_WSSoap"),
                                  QStringLiteral("ATMWebSvrPortType")}));
}

}  // namespace
