// The bounds of a call: a time-out that covers reading the reply, into the result included;
// caps on the elements and attributes of a reply; and a smaller reply cap chosen for one port
// type.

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

// The reply of Vazio with `extra` elements of its own inside the result, which the contract
// does not know and skips.
QByteArray VazioCom(const QByteArray& extra) {
    return soaptest::Envelope("<VazioResponse xmlns=\"http://tempuri.org/\"><VazioResult>" + extra +
                              "</VazioResult></VazioResponse>");
}

// The reply of Transacao with n lines of a key and a value, or empty ones (the densest reply
// there is: one object for each four bytes).
QByteArray Linhas(int n, bool vazias = false) {
    QByteArray linhas;
    linhas.reserve(n * (vazias ? 4 : 48));
    for (int i = 0; i < n; ++i)
        linhas += vazias ? QByteArray("<a/>")
                         : "<linhas><chave>k" + QByteArray::number(i) +
                               "</chave><valor>v</valor></linhas>";
    return soaptest::Envelope("<ns2:TransacaoResponse xmlns:ns2=\"http://tempuri.org/\"><return>" +
                              linhas + "</return></ns2:TransacaoResponse>");
}

// A reply under the byte cap with more elements or attributes than a reply may hold is refused
// with what is wrong as soon as it has arrived (a million elements read into nodes would take
// seconds and hundreds of megabytes).
TEST_F(TransportLimits, AReplyOverTheElementOrAttributeCapIsRefused) {
    QByteArray milhao;
    milhao.reserve(4'000'000);
    for (int i = 0; i < 1'000'000; ++i) milhao += "<a/>";
    QByteArray muitosAtributos;
    for (int i = 0; i < 32'000; ++i) {
        muitosAtributos += "<a";
        for (int k = 0; k < 64; ++k) muitosAtributos += " a" + QByteArray::number(k) + "=\"1\"";
        muitosAtributos += "/>";
    }
    soap::THTTPOptions poucos;
    poucos.MaxReplyElements = 50;
    const struct {
        const char* what;
        QByteArray reply;
        soap::THTTPOptions options;
        bool transacao;
        const char* message;
    } cases[] = {
        {"a million small elements",
         VazioCom(milhao),
         {},
         false,
         "Resposta SOAP grande demais: mais de 1.000.000 elementos"},
        {"64 attributes on each of 32,000 elements",
         VazioCom(muitosAtributos),
         {},
         false,
         "Resposta SOAP grande demais: mais de 2.000.000 atributos"},
        {"a cap of the caller's", Linhas(20), poucos, true,
         "Resposta SOAP grande demais: mais de 50 elementos"},
    };
    for (const auto& c : cases) {
        soaptest::TSoapTestServer server;
        server.Reply(c.reply);
        const QString message = soaptest::Raised<soap::ESOAPReplyError>([&] {
            const auto porta = GetIFixtureDoc(server.Url(), c.options);
            if (c.transacao)
                porta->Transacao(nullptr);
            else
                porta->Vazio();
        });
        EXPECT_EQ(message.toStdString(), c.message) << c.what;
    }
    // Within the caps the same lines are read.
    soaptest::TSoapTestServer server;
    server.Reply(Linhas(20));
    const std::optional<ArrayOfLinha> linhas = GetIFixtureDoc(server.Url())->Transacao(nullptr);
    ASSERT_TRUE(linhas.has_value());
    ASSERT_EQ(linhas->size(), 20u);
    EXPECT_EQ((*linhas)[19]->chave(), QStringLiteral("k19"));
}

// The time-out bounds the whole call: a reply whose last byte arrives shortly before it, too
// large to be read into the result in the time left, ends the call with the time-out error and
// no result. (Should the last byte come late, the transfer itself runs out of time: the same
// error.)
TEST_F(TransportLimits, AReplyThatCannotBeReadWithinTheTimeOutEndsInATimeOut) {
    constexpr int kTimeoutMs = 2000;
    soaptest::TCannedReply reply;
    reply.Body = Linhas(999'000, true);  // just under the cap on elements
    soaptest::TSoapTestServer server;
    soap::THTTPOptions options;
    options.TimeoutMs = kTimeoutMs;
    // The call's time starts after this.
    reply.LastByteAt = QDeadlineTimer(kTimeoutMs - 50, Qt::PreciseTimer);
    server.Enqueue(std::move(reply));
    const QString message = soaptest::Raised<soap::ESOAPTimeout>(
        [&] { GetIFixtureDoc(server.Url(), options)->Transacao(nullptr); });
    EXPECT_EQ(message.toStdString(),
              QStringLiteral("Tempo esgotado aguardando o serviço em %1 (2 s)")
                  .arg(server.Url())
                  .toStdString());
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
