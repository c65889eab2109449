// The HTTP transport: what it sends, and each way a call can fail to reach the service.

#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <functional>

#include "platform/soap/http_transport.h"
#include "platform/soap/soap_errors.h"
#include "soap_test_server.h"
#include "soapfixture/fixture/UnitA.h"

namespace soapfixture {
// Calls the Vazio operation of a SOAP client against a local test server and checks both ends:
// what reached the server, and the result or error the caller gets. A test usually queues its
// replies first, then calls through GetIFixtureDoc, directly or by way of CallVazio, which turns
// an exception into a message and a status. The recorded requests then show whether anything was
// sent, and how often. Replies are described by the fields of TCannedReply or spelt out with Http,
// Length and Chunked. Each table case gets its own server, so counts and leftover replies do not
// carry over.
void InicializaUnidades();
}

namespace {

using namespace soapfixture;

class Transport : public ::testing::Test {
protected:
    // gtest runs this before each TEST_F, so InicializaUnidades has to stand being called
    // repeatedly in one process.
    void SetUp() override { InicializaUnidades(); }
};

// A response element with no VazioResult inside. Vazio must still return without an error, which
// makes this enough where only the request matters.
const QByteArray kOk = soaptest::Envelope("<VazioResponse xmlns=\"http://tempuri.org/\"/>");
// Carries the text "pronto" in Mensagem, so a test can tell that the reply was read through to the
// result and not merely accepted.
const QByteArray kResult = soaptest::Envelope(
    "<VazioResponse xmlns=\"http://tempuri.org/\"><VazioResult><Mensagem "
    "xmlns=\"http://schemas.datacontract.org/2004/07/Fixture.Base\">pronto</Mensagem>"
    "</VazioResult></VazioResponse>");

// Each header passed in must end in its own CRLF, because the blank line that closes the head is
// added right after them. With empty headers and body the reply is a status line, a content type
// and the blank line, with nothing to say how long the body is.
QByteArray Http(const QByteArray& headers, const QByteArray& body = {}) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n" + headers + "\r\n" + body;
}

QByteArray Length(const QByteArray& body) {
    // The size counts bytes, as HTTP requires: "abc" gives "Content-Length: 3".
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
}

// The body in chunks of seven bytes, one with an extension, and a trailer.
QByteArray Chunked(const QByteArray& body) {
    QByteArray out;
    // The step of seven splits tags and even multi-byte characters across chunks, so a reader must
    // join the pieces before it parses. A body of 300 bytes gives 42 chunks of seven and a last
    // one of six, since mid() stops at the end; an empty body gives the closing chunk alone.
    for (qsizetype at = 0; at < body.size(); at += 7) {
        const QByteArray piece = body.mid(at, 7);
        // Chunk sizes are hexadecimal. The extension goes on the second chunk, the one at offset
        // 7, so a body of seven bytes or fewer has none.
        out += QByteArray::number(piece.size(), 16) + (at == 7 ? ";ext=1" : "") + "\r\n" + piece +
               "\r\n";
    }
    return out + "0\r\nX-Fim: sim\r\n\r\n";
}

// Has the server answer the next request with a copy of bytes that only its thread holds, writes
// and frees. Bytes shared with the test's own would be freed on this thread after the server's
// write of them, ordered only by Qt's reference count, which ThreadSanitizer does not see.
void ReplyRawCopy(soaptest::TSoapTestServer& server, const QByteArray& bytes,
                  bool keepOpen = false) {
    soaptest::TCannedReply reply;
    reply.Mode = keepOpen ? soaptest::TCannedReply::RawOpen : soaptest::TCannedReply::Raw;
    // The constructor from pointer and length makes a deep copy; assigning bytes itself would only
    // share its buffer.
    reply.Bytes = QByteArray(bytes.constData(), bytes.size());
    // Moving hands over the only reference, so nothing on this thread still holds the copy once
    // the server has it.
    server.Enqueue(std::move(reply));
}

// What a call of Vazio raised: the message, and the HTTP status of a transport error (-1 for a
// reply that could not be read). An empty message: it returned.
struct TRaised {
    QString Message;
    // A call that returned normally also leaves -1 here, so a test that expects -1 has to look at
    // Message too. An expected status of 0 or more already proves that a transport error was
    // raised.
    int Status = -1;
};
TRaised CallVazio(const QString& url, const soap::THTTPOptions& options = {}) {
    // The transport error is caught first because it alone carries an HTTP status; the more
    // general handler after it would otherwise take it and report -1.
    try {
        GetIFixtureDoc(url, options)->Vazio();
        return {};
    } catch (const soap::ESOAPTransportError& e) {
        return {e.Message(), e.HttpStatus};
    } catch (const soap::ESOAPError& e) {
        return {e.Message(), -1};
    }
}

// A trusted https stand-in.
struct TlsStandIn {
    TlsStandIn() : cert(soaptest::MakeSelfSigned()), server(cert.Cert, cert.Key) {
        // The order matters: a QTemporaryFile has no file name until it is opened, and the flush
        // puts the certificate on disk before another reader opens the file by that name.
        bundle.open();
        bundle.write(cert.Pem);
        bundle.flush();
        options.CABundle = bundle.fileName();
    }
    // Members are built in the order declared here, and server is constructed from cert, so cert
    // must stay above it. The bundle file is deleted with this object, which therefore has to
    // outlive the calls that use options.
    soaptest::TSelfSigned cert;
    soaptest::TSoapTestServer server;
    QTemporaryFile bundle;
    soap::THTTPOptions options;
};

TEST_F(Transport, PostsTheMessageWithItsSoapAction) {
    soaptest::TSoapTestServer server;
    server.Reply(kOk);
    GetIFixtureDoc(server.Url(QStringLiteral("/servico/doc.svc")))->Vazio();
    // An ASSERT, because Last() below needs a recorded request; going on without one would make
    // the remaining checks meaningless.
    ASSERT_EQ(server.Requests().size(), 1u);
    const auto& req = server.Last();
    EXPECT_EQ(req.Method, QByteArray("POST"));
    EXPECT_EQ(req.Path, QByteArray("/servico/doc.svc"));
    // The value is the action URI inside literal double quotes, which are part of the header. The
    // lookup uses the lower-case header name.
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
        // 404 is the status of an answer that did arrive, 0 means that no usable HTTP answer came,
        // and -1 that the HTTP exchange worked but its body was not SOAP.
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
        const TRaised raised = CallVazio(server.Url());
        // The expected texts hold accented letters in UTF-8, so they are decoded explicitly before
        // the comparison.
        EXPECT_TRUE(raised.Message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << raised.Message.toStdString();
        EXPECT_EQ(raised.Status, c.status) << c.what;
    }
}

TEST_F(Transport, ARefusedConnectionIsReported) {
    const TRaised raised = CallVazio(soaptest::ClosedUrl());
    EXPECT_TRUE(raised.Message.contains(QStringLiteral("conexão recusada")))
        << raised.Message.toStdString();
    EXPECT_EQ(raised.Status, 0);
}

TEST_F(Transport, ASilentServiceEndsInATimeOut) {
    soaptest::TSoapTestServer server;
    soaptest::TCannedReply silent;
    silent.Mode = soaptest::TCannedReply::Silent;
    server.Enqueue(silent);
    soap::THTTPOptions options;
    // Short enough to keep the test quick; the server accepts the request and gives no answer, so
    // only this limit can end the call.
    options.TimeoutMs = 300;
    EXPECT_THROW(GetIFixtureDoc(server.Url(), options)->Vazio(), soap::ESOAPTimeout);
}

TEST_F(Transport, RefusesAddressesThatAreNoHttpService) {
    // Two schemes that are not HTTP, an empty address, and an http address without a host.
    // Creating the port and calling it share one statement, so the refusal may come from either
    // step.
    for (const char* url : {"ftp://127.0.0.1/x", "file:///etc/passwd", "", "http://"}) {
        EXPECT_THROW(GetIFixtureDoc(QString::fromLatin1(url))->Vazio(), soap::ESOAPTransportError)
            << url;
    }
}

TEST_F(Transport, MessagesNameTheServiceWithoutCredentials) {
    // user information is refused, a query is left out of the message of a failed call
    QString withUser = soaptest::ClosedUrl();
    withUser.replace(QStringLiteral("http://"), QStringLiteral("http://usuario:segredo@"));
    for (const QString& url : {withUser, soaptest::ClosedUrl() + QStringLiteral("?chave=oculta")}) {
        const TRaised raised = CallVazio(url);
        // Status 0 also shows that the call failed; had it returned, the status would be -1 and
        // the search for hidden words in an empty message would prove nothing.
        EXPECT_EQ(raised.Status, 0);
        EXPECT_TRUE(raised.Message.contains(QStringLiteral("127.0.0.1")));
        for (const char* hidden : {"usuario", "segredo", "oculta"})
            EXPECT_FALSE(raised.Message.contains(QLatin1String(hidden)))
                << raised.Message.toStdString();
    }
}

TEST_F(Transport, VerifiesTheServiceCertificate) {
    const soaptest::TSelfSigned cert = soaptest::MakeSelfSigned();
    // Without a certificate the rest of the test would say nothing about verification, so it stops
    // here.
    ASSERT_FALSE(cert.Cert.isNull());
    soaptest::TSoapTestServer server(cert.Cert, cert.Key);

    // Unknown authority: refused before anything is sent.
    const TRaised raised = CallVazio(server.Url());
    EXPECT_TRUE(raised.Message.contains(QStringLiteral("TLS"))) << raised.Message.toStdString();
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
    // One request after two calls: the trusted call got through, and the refused one before it
    // left no trace.
    EXPECT_EQ(server.Requests().size(), 1u);

    // The same certificate presented for another name is refused.
    QString otherName = server.Url();
    // Only the host name changes. Port, certificate and CA bundle stay as in the call that just
    // succeeded, so the name is what causes the refusal.
    otherName.replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    EXPECT_THROW(GetIFixtureDoc(otherName, options)->Vazio(), soap::ESOAPTransportError);
}

// The service may have acted on a request whose answer never came: it is never sent again.
TEST_F(Transport, ARequestIsSentOnceWhateverTheConnectionDoes) {
    struct Case {
        const char* what;
        soaptest::TCannedReply::TMode mode;
        QByteArray raw;
        const char* message;
    };
    // The last three break off at different depths: in a header line, after 100 of 500 declared
    // body bytes, and after nine bytes of a chunk announced as hexadecimal ff, which is 255. What
    // was received must be reported as incomplete and not parsed as if it were whole.
    const Case cases[] = {
        {"reset after the request",
         soaptest::TCannedReply::Close,
         {},
         "conexão encerrada pelo servidor"},
        {"closed unanswered",
         soaptest::TCannedReply::Hangup,
         {},
         "conexão encerrada pelo servidor"},
        {"closed inside the headers", soaptest::TCannedReply::Raw, "HTTP/1.1 200 OK\r\nContent-",
         "resposta incompleta"},
        {"closed inside the body", soaptest::TCannedReply::Raw,
         Http("Content-Length: 500\r\n", kResult.left(100)), "resposta incompleta"},
        {"closed inside a chunk", soaptest::TCannedReply::Raw,
         Http("Transfer-Encoding: chunked\r\n", "ff\r\n<soap:Env"), "resposta incompleta"},
    };
    for (const auto& c : cases) {
        soaptest::TSoapTestServer server;
        soaptest::TCannedReply reply;
        reply.Mode = c.mode;
        reply.Bytes = c.raw;
        // Three replies are queued though one is expected to be used, so a client that tried again
        // would find an answer waiting and show up in the request count.
        for (int i = 0; i < 3; ++i) server.Enqueue(reply);
        const TRaised raised = CallVazio(server.Url());
        EXPECT_TRUE(raised.Message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << raised.Message.toStdString();
        EXPECT_EQ(raised.Status, 0) << c.what;
        EXPECT_EQ(server.Requests().size(), 1u) << c.what;
    }

    TlsStandIn tls;
    tls.server.Enqueue(soaptest::TCannedReply::Hangup, 3);
    // The single-send rule is checked over TLS as well, where a closed connection passes through
    // another layer before the client sees it.
    EXPECT_EQ(CallVazio(tls.server.Url(), tls.options).Status, 0);
    EXPECT_EQ(tls.server.Requests().size(), 1u);
}

TEST_F(Transport, RepliesAreReadHoweverTheyAreFramed) {
    struct Case {
        const char* what;
        QByteArray raw;
        // True where the reply itself marks its end. The reader must then stop at the length or
        // the last chunk, since waiting for the connection to close would run into the time-out.
        // False where closing is the only end mark.
        bool keepOpen;
    };
    const Case cases[] = {
        {"content length, connection left open", Http(Length(kResult), kResult), true},
        {"chunks, connection left open", Http("Transfer-Encoding: chunked\r\n", Chunked(kResult)),
         true},
        {"until the connection closes", Http({}, kResult), false},
        {"after an interim answer",
         "HTTP/1.1 100 Continue\r\n\r\n" + Http(Length(kResult), kResult), true},
    };
    for (const auto& c : cases) {
        soaptest::TSoapTestServer server;
        ReplyRawCopy(server, c.raw, c.keepOpen);
        soap::THTTPOptions options;
        options.TimeoutMs = 20000;
        // Catching the error here names the case that failed and lets the loop go on to the
        // others.
        try {
            const auto r = GetIFixtureDoc(server.Url(), options)->Vazio();
            ASSERT_NE(r, nullptr) << c.what;
            EXPECT_EQ(r->Mensagem(), QStringLiteral("pronto")) << c.what;
        } catch (const soap::ESOAPError& e) {
            ADD_FAILURE() << c.what << ": " << e.Message().toStdString();
        }
    }

    TlsStandIn tls;
    tls.server.ReplyRaw(Http("Transfer-Encoding: chunked\r\n", Chunked(kResult)), true);
    EXPECT_EQ(GetIFixtureDoc(tls.server.Url(), tls.options)->Vazio()->Mensagem(),
              QStringLiteral("pronto"));
}

TEST_F(Transport, OversizedOrMalformedAnswersAreRefused) {
    // 300 bytes against the cap of 200 set below. Sent in chunks of seven, the payload passes the
    // cap with the 29th chunk, at 203 bytes.
    const QByteArray big(300, 'x');
    struct Case {
        const char* what;
        QByteArray raw;
        const char* message;
    };
    // The first case sends no body at all, so it has to be refused on the declared length alone;
    // reading on would report an incomplete reply instead. The second status line has the letter O
    // in place of zeros, and the gzip body is three bytes long, well within the cap, so its
    // encoding is what gets it refused.
    const Case cases[] = {
        {"declared length over the limit", Http("Content-Length: 100000\r\n"),
         "maior que o limite"},
        {"chunks over the limit", Http("Transfer-Encoding: chunked\r\n", Chunked(big)),
         "maior que o limite"},
        {"body until close over the limit", Http({}, big), "maior que o limite"},
        {"endless headers", "HTTP/1.1 200 OK\r\n" + QByteArray(70000, 'h'), "inválida"},
        {"bad status line", "HTTP/1.1 2OO OK\r\nContent-Length: 0\r\n\r\n", "inválida"},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", "inválida"},
        {"bad chunk size", Http("Transfer-Encoding: chunked\r\n", "zz\r\nabc\r\n0\r\n\r\n"),
         "inválida"},
        {"conflicting lengths", Http("Content-Length: 3\r\nContent-Length: 4\r\n", "abcd"),
         "inválida"},
        {"compressed body", Http("Content-Encoding: gzip\r\n" + Length("abc"), "abc"),
         "não suportada"},
    };
    for (const auto& c : cases) {
        soaptest::TSoapTestServer server;
        ReplyRawCopy(server, c.raw);
        soap::THTTPOptions options;
        options.MaxReplyBytes = 200;
        const TRaised raised = CallVazio(server.Url(), options);
        EXPECT_TRUE(raised.Message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << raised.Message.toStdString();
        // The status stays 0 although most of these replies open with a valid 200 line: a reply
        // that is refused does not pass its status on.
        EXPECT_EQ(raised.Status, 0) << c.what;
        EXPECT_EQ(server.Requests().size(), 1u) << c.what;
    }
}

TEST_F(Transport, RedirectsAreFollowedOnlyWithinTheService) {
    const auto redirect = [](int status, const QByteArray& location) {
        return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location +
               "\r\nContent-Length: 0\r\n\r\n";
    };
    soaptest::TSoapTestServer server;
    // A relative Location must be resolved against the service's own address. The checks below
    // show that the followed call is still the same POST, with body and SOAPAction unchanged and
    // the query of the new path kept.
    server.ReplyRaw(redirect(307, "/novo/servico?x=1"));
    server.Reply(kResult);
    EXPECT_EQ(GetIFixtureDoc(server.Url())->Vazio()->Mensagem(), QStringLiteral("pronto"));
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].Path, QByteArray("/novo/servico?x=1"));
    EXPECT_EQ(server.Requests()[1].Method, QByteArray("POST"));
    EXPECT_EQ(server.Requests()[1].Body, server.Requests()[0].Body);
    EXPECT_EQ(server.Requests()[1].Headers.value("soapaction"),
              server.Requests()[0].Headers.value("soapaction"));

    struct Case {
        const char* what;
        // A function and not a fixed reply, because the address of the case's server is known only
        // once that server exists.
        std::function<QByteArray(const QString&)> answer;
        const char* message;
        int status;
        std::size_t requests;
    };
    // A second server on another port, which makes it another origin even though the host is the
    // same.
    soaptest::TSoapTestServer other;
    const Case cases[] = {
        {"to another origin", [&](const QString&) { return redirect(308, other.Url().toLatin1()); },
         "redirecionamento recusado", 308, 1},
        {"to plain http from the same host name",
         [&](const QString& url) {
             return redirect(307, QString(url)
                                      .replace(QStringLiteral("http:"), QStringLiteral("https:"))
                                      .toLatin1());
         },
         "redirecionamento recusado", 307, 1},
        {"one that would turn the call into another method",
         [&](const QString&) { return redirect(302, "/outro"); }, "respondeu HTTP 302", 302, 1},
        {"in a loop", [&](const QString&) { return redirect(307, "/de-novo"); }, "vezes demais",
         307, 5},
    };
    for (const auto& c : cases) {
        soaptest::TSoapTestServer s;
        // Six redirects are queued while the loop case expects five requests, the first call and
        // four followed redirects. One is left over, so it is the client that gives up and not the
        // server that runs out.
        for (int i = 0; i < 6; ++i) s.ReplyRaw(c.answer(s.Url()));
        const TRaised raised = CallVazio(s.Url());
        EXPECT_TRUE(raised.Message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << raised.Message.toStdString();
        EXPECT_EQ(raised.Status, c.status) << c.what;
        EXPECT_EQ(s.Requests().size(), c.requests) << c.what;
    }
    // Checked after the loop: a refused redirect must not have delivered the message to the other
    // server.
    EXPECT_TRUE(other.Requests().empty());
}

}  // namespace
