// The transport's bounds: a time-out that covers reading the reply, and a smaller reply cap
// chosen for one port type.

#include <gtest/gtest.h>

#include "platform/soap/http_transport.h"
#include "platform/soap/soap_errors.h"
#include "soap_test_server.h"
#include "soapfixture/fixture/UnitA.h"

namespace soapfixture {
void InicializaUnidades();
}

namespace {

using namespace soapfixture;

class TransportLimits : public ::testing::Test {
protected:
    void SetUp() override { InicializaUnidades(); }
    void TearDown() override { soap::SetMaxReplyBytes(IFixtureDoc::IntfInfo(), 1LL << 40); }
};

TEST_F(TransportLimits, AReplyThatStopsHalfWayEndsInATimeOut) {
    soaptest::TSoapTestServer server;
    server.ReplyRaw(
        "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: 5000\r\n\r\n<soap:Env", true);
    soap::THTTPOptions options;
    options.TimeoutMs = 300;
    EXPECT_THROW(GetIFixtureDoc(server.Url(), options)->Vazio(), soap::ESOAPTimeout);
}

TEST_F(TransportLimits, APortTypeCanChooseASmallerReplyCap) {
    const QByteArray reply = soaptest::Envelope("<VazioResponse xmlns=\"http://tempuri.org/\"/>");
    soaptest::TSoapTestServer server;
    server.Reply(reply);
    EXPECT_NO_THROW(GetIFixtureDoc(server.Url())->Vazio());

    soap::SetMaxReplyBytes(IFixtureDoc::IntfInfo(), 64);
    EXPECT_EQ(soap::MaxReplyBytesOf(IFixtureDoc::IntfInfo(), 1000), 64);
    EXPECT_EQ(soap::MaxReplyBytesOf(IFixtureTexto::IntfInfo(), 1000), 1000);
    server.Reply(reply);
    const QString message =
        soaptest::Raised<soap::ESOAPTransportError>([&] { GetIFixtureDoc(server.Url())->Vazio(); });
    EXPECT_TRUE(message.contains(QStringLiteral("maior que o limite"))) << message.toStdString();
}

}  // namespace
