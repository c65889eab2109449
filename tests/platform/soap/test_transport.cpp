// The HTTP transport: what it sends, and each way a call can fail to reach the service.

#include <gtest/gtest.h>

#include <QTemporaryFile>

#include "platform/soap/http_transport.h"
#include "platform/soap/soap_errors.h"
#include "soap_test_server.h"
#include "soapfixture/fixture/UnitA.h"

namespace soapfixture {
void InicializaUnidades();
}

namespace {

using namespace soapfixture;

class Transport : public ::testing::Test {
protected:
    void SetUp() override { InicializaUnidades(); }
};

const QByteArray kOk = soaptest::Envelope("<VazioResponse xmlns=\"http://tempuri.org/\"/>");

TEST_F(Transport, PostsTheMessageWithItsSoapAction) {
    soaptest::TSoapTestServer server;
    server.Reply(kOk);
    GetIFixtureDoc(server.Url(QStringLiteral("/servico/doc.svc")))->Vazio();
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto& req = server.Last();
    EXPECT_EQ(req.Method, QByteArray("POST"));
    EXPECT_EQ(req.Path, QByteArray("/servico/doc.svc"));
    EXPECT_EQ(req.Headers.value("soapaction"),
              QByteArray("\"http://tempuri.org/IFixtureDoc/Vazio\""));
    EXPECT_EQ(req.Headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
    EXPECT_TRUE(req.Body.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>"));
}

TEST_F(Transport, FailuresReachTheCallerAsErrors) {
    struct Case {
        const char* what;
        soaptest::TCannedReply reply;
        const char* message;
        int status;
    };
    soaptest::TCannedReply notFound;
    notFound.Status = 404;
    notFound.ContentType = "text/html";
    notFound.Body = "<html>not here</html>";
    soaptest::TCannedReply closed;
    closed.Mode = soaptest::TCannedReply::Close;
    soaptest::TCannedReply html200;
    html200.ContentType = "text/html";
    html200.Body = "<html><body>portal</body></html>";
    const Case cases[] = {
        {"HTTP error without fault", notFound, "respondeu HTTP 404", 404},
        {"connection closed without answer", closed, "Não foi possível chamar o serviço", 0},
        {"HTML page with 200", html200, "não é um envelope", -1},
    };
    for (const auto& c : cases) {
        soaptest::TSoapTestServer server;
        server.Enqueue(c.reply);
        server.Enqueue(c.reply);  // Qt Network sends again once when the peer closes unanswered
        try {
            GetIFixtureDoc(server.Url())->Vazio();
            ADD_FAILURE() << c.what;
        } catch (const soap::ESOAPTransportError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message)))
                << c.what << ": " << e.Message().toStdString();
            EXPECT_EQ(e.HttpStatus, c.status) << c.what;
        } catch (const soap::ESOAPReplyError& e) {
            EXPECT_EQ(c.status, -1) << c.what;
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << c.what;
        }
    }
}

TEST_F(Transport, ARefusedConnectionIsReported) {
    try {
        GetIFixtureDoc(soaptest::ClosedUrl())->Vazio();
        FAIL();
    } catch (const soap::ESOAPTransportError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("conexão recusada")))
            << e.Message().toStdString();
    }
}

TEST_F(Transport, ASilentServiceEndsInATimeOut) {
    soaptest::TSoapTestServer server;
    soaptest::TCannedReply silent;
    silent.Mode = soaptest::TCannedReply::Silent;
    server.Enqueue(silent);
    soap::THTTPOptions options;
    options.TimeoutMs = 300;
    EXPECT_THROW(GetIFixtureDoc(server.Url(), options)->Vazio(), soap::ESOAPTimeout);
}

TEST_F(Transport, RefusesAddressesThatAreNoHttpService) {
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "", "http://"}) {
        EXPECT_THROW(GetIFixtureDoc(QString::fromLatin1(url))->Vazio(), soap::ESOAPTransportError)
            << url;
    }
}

TEST_F(Transport, MessagesNameTheServiceWithoutCredentials) {
    try {
        QString url = soaptest::ClosedUrl();
        url.replace(QStringLiteral("http://"), QStringLiteral("http://usuario:segredo@"));
        GetIFixtureDoc(url)->Vazio();
        FAIL();
    } catch (const soap::ESOAPTransportError& e) {
        EXPECT_FALSE(e.Message().contains(QStringLiteral("segredo")));
        EXPECT_FALSE(e.Message().contains(QStringLiteral("usuario")));
    }
}

TEST_F(Transport, VerifiesTheServiceCertificate) {
    const soaptest::TSelfSigned cert = soaptest::MakeSelfSigned();
    ASSERT_FALSE(cert.Cert.isNull());
    soaptest::TSoapTestServer server(cert.Cert, cert.Key);

    // Unknown authority: refused before anything is sent.
    try {
        GetIFixtureDoc(server.Url())->Vazio();
        FAIL() << "an unverified peer was accepted";
    } catch (const soap::ESOAPTransportError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("TLS"))) << e.Message().toStdString();
    }
    EXPECT_TRUE(server.Requests().empty());

    // Trusted through the CA bundle setting.
    QTemporaryFile bundle;
    ASSERT_TRUE(bundle.open());
    bundle.write(cert.Pem);
    bundle.flush();
    soap::THTTPOptions options;
    options.CABundle = bundle.fileName();
    server.Reply(kOk);
    EXPECT_NO_THROW(GetIFixtureDoc(server.Url(), options)->Vazio());
    EXPECT_EQ(server.Requests().size(), 1u);

    // The same certificate presented for another name is refused.
    QString otherName = server.Url();
    otherName.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    EXPECT_THROW(GetIFixtureDoc(otherName, options)->Vazio(), soap::ESOAPTransportError);
}

}  // namespace
