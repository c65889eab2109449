// The provider pipeline against the local stand-in: token, headers, endpoints and their codes,
// problems, 401, redirects, compressed replies, time-outs and the log.


#include <unistd.h>

#include <QRegularExpression>
#include <chrono>
#include <csignal>
#include <thread>

#include "compressao_teste.h"
#include "fixture_pix.h"
#include "pix/pix_excecoes.h"

namespace {

using namespace pixteste;
using namespace pix;

// Path prefix shared by the sandbox and pre-production; production uses another.
const QByteArray kBaseSandbox = "/sandboxapi/pix_recebimentos_ext_v2/v2";

// The names of the headers the client chose (curl's own Host first is left out), in order.
QList<QByteArray> Nomes(const TRequisicao& r) {
    // Names are put in lower case so that comparisons ignore how the client spells them. Accept
    // and Content-Length are left out along with Host.
    QList<QByteArray> n;
    for (const auto& h : r.Headers)
        if (h.first.toLower() != "host" && h.first.toLower() != "accept" &&
            h.first.toLower() != "content-length")
            n << h.first.toLower();
    return n;
}

// 15 + 16 = 31 as zlib window bits: 15 is the largest window and the extra 16 asks for a gzip
// wrapper instead of the zlib one.
QByteArray Gzip(const QByteArray& dados) { return Comprimir(dados, 15 + 16); }

// Follows one call from end to end. The first PIX call triggers a token request, the token then
// goes into the headers of the call, and a later call reuses it.
TEST_F(ProvedorPix, TokenRequestThenTheCallWithItsHeaders) {
    ASSERT_TRUE(psp.epLoc().CriarLocation(QStringLiteral("qualquer")));
    const auto r = Req();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Metodo, "POST");
    EXPECT_EQ(r[0].Alvo, "/api/jwt");
    // The secret contains an ampersand, which is sent as %26. Left as it is, it would end the
    // field there and start another one.
    EXPECT_EQ(r[0].Corpo,
              "grant_type=client_credentials&client_id=cliente-id&client_secret=segredo%26forte");
    EXPECT_EQ(r[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(r[0].Header("Authorization").isEmpty());
    EXPECT_FALSE(r[0].ComCertificado);

    EXPECT_EQ(r[1].Metodo, "POST");
    EXPECT_EQ(r[1].Alvo, kBaseSandbox + "/loc");
    // Compared as exact text, including the spaces around the colon. The argument given to
    // CriarLocation does not appear in it.
    EXPECT_EQ(r[1].Corpo, R"({"tipoCob" : "cob"})");
    EXPECT_EQ(r[1].Header("Content-Type"), "application/json");
    // value(0) gives an empty name if there are no headers, so the check fails without reading
    // past the list.
    EXPECT_EQ(Nomes(r[1]).value(0), "authorization");  // the bearer goes first
    EXPECT_EQ(r[1].Header("Authorization"), "Bearer tok-1-secreto");
    EXPECT_EQ(r[1].Header("x-sandbox-token"), "tok-1-secreto");
    EXPECT_EQ(r[1].Header("Accept-Encoding"), "gzip, compress, deflate");
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
            .match(QString::fromLatin1(r[1].Header("x-correlationID")))
            .hasMatch());
    // Each request gets an id of its own, even when a token request and a PIX call come from the
    // same method call.
    EXPECT_NE(r[0].Header("x-correlationID"), r[1].Header("x-correlationID"));
    EXPECT_EQ(psp.epLoc().LocCompleta().id, 101);
    EXPECT_TRUE(psp.epLoc().CopiaECola().startsWith(QStringLiteral("000201010212")));
    EXPECT_TRUE(psp.Autenticado());

    // Once set, this value is sent as it is in place of a generated id.
    psp.xCorrelationID = QStringLiteral("fixo-123");
    ASSERT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("101")));
    const auto r2 = Req();
    // The record was not cleared, so this is the 2 requests from before plus 1. A second token
    // request would have made it 4.
    EXPECT_EQ(r2.size(), 3u);  // the token is kept
    EXPECT_EQ(r2[2].Alvo, kBaseSandbox + "/loc/101");
    EXPECT_EQ(r2[2].Header("x-correlationID"), "fixo-123");
}

TEST_F(ProvedorPix, EnvironmentsChooseAddressesAndSandboxToken) {
    // Pre-production shares its token and PIX addresses with the sandbox, but the extra sandbox
    // token header is not sent.
    pixCD.Ambiente = ambPreProducao;
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));
    auto r = Req();
    EXPECT_EQ(r[0].Alvo, "/api/jwt");
    EXPECT_EQ(r[1].Alvo, kBaseSandbox + "/loc");
    EXPECT_TRUE(r[1].Header("x-sandbox-token").isEmpty());

    // Production: its own paths; "status_code" is still added to every PIX call.
    servidor.Limpar();
    // A new provider starts without a token, so its token request can be seen on the production
    // path.
    pix::TPixCDPSPItau prod;
    prod.SetPixCD(&pixCD);
    prod.SetClientID(QStringLiteral("id"));
    prod.SandboxStatusCode = QStringLiteral("201");
    pixCD.Ambiente = ambProducao;
    ASSERT_TRUE(prod.epLoc().CriarLocation({}));
    r = Req();
    EXPECT_EQ(r[0].Alvo, "/as/token.oauth2");
    EXPECT_EQ(r[1].Alvo, "/pix_recebimentos/v2/loc?status_code=201");
    EXPECT_TRUE(r[1].Header("x-sandbox-token").isEmpty());
}

// First runs every endpoint with the codes it expects, then repeats the calls with another success
// code. Creates count only a 201 as success, while queries and the revision count only a 200.
TEST_F(ProvedorPix, EachEndpointSucceedsOnlyOnItsCode) {
    const QString txid = QStringLiteral("ABCDEFABCDEFABCDEFABCDEFABCDEF12");
    psp.epCob().CobSolicitada().original = Currency::FromCents(1000);
    // The order matters: the query and the revision use the txid that the create before them has
    // put at the bank.
    EXPECT_TRUE(psp.epCob().CriarCobrancaImediata(txid));
    EXPECT_EQ(psp.epCob().CobGerada().pixCopiaECola, QStringLiteral("COPIA-E-COLA-") + txid);
    EXPECT_TRUE(psp.epCob().ConsultarCobrancaImediata(txid));
    EXPECT_EQ(psp.epCob().CobCompleta().status(), stcATIVA);
    psp.epCobV().CobVSolicitada().original = Currency::FromCents(1000);
    EXPECT_TRUE(psp.epCobV().CriarCobranca(txid));
    psp.epCobV().CobVRevisada().status = QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
    EXPECT_TRUE(psp.epCobV().RevisarCobranca(txid));
    EXPECT_TRUE(psp.epLoc().CriarLocation({}));
    EXPECT_TRUE(psp.epLoc().ConsultarLocation(QString::number(psp.epLoc().LocCompleta().id)));

    // The same requests answered with another success code fail.
    struct Caso {
        // oque names the case in a failure message, codigo is the status the server gives and
        // chamada makes the request.
        const char* oque;
        int codigo;
        std::function<bool()> chamada;
    };
    const Caso casos[] = {
        {"loc create with 200", 200, [&] { return psp.epLoc().CriarLocation({}); }},
        {"loc query with 201", 201,
         [&] { return psp.epLoc().ConsultarLocation(QStringLiteral("1")); }},
        {"cob create with 200", 200, [&] { return psp.epCob().CriarCobrancaImediata(txid); }},
        {"cob query with 201", 201, [&] { return psp.epCob().ConsultarCobrancaImediata(txid); }},
        {"cobv create with 200", 200, [&] { return psp.epCobV().CriarCobranca(txid); }},
        {"cobv revision with 201", 201, [&] { return psp.epCobV().RevisarCobranca(txid); }},
    };
    for (const auto& c : casos) {
        servidor.Manipulador([&](const TRequisicao& r) {
            // Token requests still go to banco, so authentication works and only the endpoint's
            // own status is changed.
            if (r.Caminho() == "/api/jwt") return banco(r);
            // The body is a usable location, so the failure comes from the status code.
            return TResposta{c.codigo, R"({"id":1,"location":"x/1","txid":""})", {}, false};
        });
        EXPECT_FALSE(c.chamada()) << c.oque;
    }
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QString()));
}

TEST_F(ProvedorPix, ProblemRepliesFillTheProblem) {
    // No location 999 exists, and the bank answers with a JSON problem whose title and detail are
    // taken over.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("999")));
    EXPECT_EQ(psp.epLoc().Problema().status, 404);
    EXPECT_EQ(psp.epLoc().Problema().title, QStringLiteral("Não encontrado"));
    EXPECT_EQ(psp.epLoc().Problema().detail, QStringLiteral("loc inexistente"));

    servidor.Manipulador([&](const TRequisicao& r) {
        if (r.Caminho() == "/api/jwt") return banco(r);
        // A reply that is not JSON still fills the problem: the status comes from HTTP and the raw
        // text becomes the detail.
        return TResposta{503, "Servico fora", {{"Content-Type", "text/plain"}}, false};
    });
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("1")));
    EXPECT_EQ(psp.epLoc().Problema().status, 503);
    EXPECT_EQ(psp.epLoc().Problema().detail, QStringLiteral("Servico fora"));
}

TEST_F(ProvedorPix, A401MakesTheNextCallAskForANewToken) {
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));
    EXPECT_EQ(banco.Tokens, 1);
    {
        std::lock_guard lock(banco.Mutex);
        // The counter moves on from 1 to 7, so the token tok-1 the client still holds is no longer
        // the current one.
        banco.Tokens = 7;  // the bank forgot the token: the next call gets 401
    }
    // The call is not repeated by itself after a 401. It fails, the token is dropped, and the
    // caller has to call again.
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("101")));
    EXPECT_EQ(psp.epLoc().Problema().status, 401);
    EXPECT_FALSE(psp.Autenticado());
    EXPECT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("101")));
    // One more than the 7 set above, so the second call asked for exactly one new token.
    EXPECT_EQ(banco.Tokens, 8);
}

TEST_F(ProvedorPix, TokenLifetimeAndTheHostsToken) {
    // The token obtained with no lifetime still serves the call it was requested for. The second
    // call asks again, which gives 2 tokens for 2 calls.
    banco.ExpiresIn = 0;  // no lifetime: used for its call, renewed for the next
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));
    ASSERT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("101")));
    EXPECT_EQ(banco.Tokens, 2);

    // A token from the host without a validity is not taken.
    pix::TPixCDPSPItau outro;
    outro.SetPixCD(&pixCD);
    int antes = 0, depois = 0;
    // The callback fills in the token but leaves the validity alone, so the provider still asks
    // the bank for one of its own.
    outro.OnAntesAutenticar = [&](QString& token, QDateTime&) {
        ++antes;
        token = QStringLiteral("do-host");
    };
    outro.OnDepoisAutenticar = [&](const QString&, const QDateTime&) { ++depois; };
    banco.ExpiresIn = 3600;
    ASSERT_TRUE(outro.epLoc().CriarLocation({}));
    // The count goes from 2 to 3, and each event ran once around that single request.
    EXPECT_EQ(banco.Tokens, 3);
    EXPECT_EQ(antes, 1);
    EXPECT_EQ(depois, 1);

    // With a validity it is used as it is: no token request.
    pix::TPixCDPSPItau manual;
    manual.SetPixCD(&pixCD);
    // The bank's latest token is used because an older one would be answered with 401. The
    // validity lies 600 seconds ahead, so the token counts as current.
    manual.OnAntesAutenticar = [&](QString& token, QDateTime& validade) {
        token = banco.UltimoToken();
        validade = QDateTime::currentDateTime().addSecs(600);
    };
    ASSERT_TRUE(manual.epLoc().CriarLocation({}));
    // Still 3: the call went through on the host's token alone.
    EXPECT_EQ(banco.Tokens, 3);
}

// A failure to get a token is thrown, unlike a failed PIX call, which returns false and fills
// Problema(). Callers therefore have to handle both.
TEST_F(ProvedorPix, TokenErrorsAreRaised) {
    banco.TokenStatus = 500;
    try {
        psp.epLoc().CriarLocation({});
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("Erro HTTP: 500, Metodo: POST, URL: https://%1/api/jwt")
                      .arg(servidor.Host()));
    }
    // A 200 is not enough: this reply has a lifetime but no access token, and it is reported as an
    // authentication error.
    servidor.Manipulador([](const TRequisicao&) {
        return TResposta{200, R"({"expires_in":60})", {}, false};
    });
    try {
        psp.epLoc().CriarLocation({});
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Erro de Autenticação"));
    }
}

TEST_F(ProvedorPix, RedirectsStayWithinTheOrigin) {
    // 302 to a POST: followed as a GET, the relative target resolved as a URL.
    int saltos = 0;
    servidor.Manipulador([&](const TRequisicao& r) {
        if (r.Caminho() == "/api/jwt") return banco(r);
        // The increment after the comparison means that only the first request to /loc is
        // redirected.
        if (r.Caminho().endsWith("/loc") && saltos++ == 0)
            return TResposta{302, {}, {{"Location", "outra/102; x=1"}}, false};
        return TResposta{200, R"({"id":102,"location":"x/102"})", {}, false};
    });
    EXPECT_FALSE(psp.epLoc().CriarLocation({}));  // a GET answered 200, not the 201 of a create
    auto r = Req();
    // The token request, the POST and the GET that follows the redirection.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].Metodo, "GET");
    EXPECT_EQ(r[2].Alvo, kBaseSandbox + "/outra/102");
    // The target is on the same origin, so the bearer goes along; the body does not, since the
    // method has become GET.
    EXPECT_EQ(r[2].Header("Authorization"), "Bearer tok-1-secreto");
    EXPECT_TRUE(r[2].Corpo.isEmpty());

    // 307 repeats the POST with its body; an absolute path replaces the path.
    servidor.Limpar();
    saltos = 0;
    // This handler need not answer token requests, as the token from the first part is still
    // valid.
    servidor.Manipulador([&](const TRequisicao&) {
        if (saltos++ == 0) return TResposta{307, {}, {{"Location", "/novo/loc"}}, false};
        return TResposta{201, R"({"id":103,"location":"x/103"})", {}, false};
    });
    EXPECT_TRUE(psp.epLoc().CriarLocation({}));
    r = Req();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].Metodo, "POST");
    EXPECT_EQ(r[1].Alvo, "/novo/loc");
    EXPECT_EQ(r[1].Corpo, R"({"tipoCob" : "cob"})");

    // Another origin or plain http: not followed, no credential leaves.
    TProvedorTeste outro(CA().ServidorCert(), CA().ServidorChave(), CA().CA());
    // Three ways to leave the origin: another server, the same host and port over plain http, and
    // the same port under the name localhost.
    for (const QString& alvo :
         {outro.Url(QStringLiteral("/loc")), QStringLiteral("http://%1/loc").arg(servidor.Host()),
          QStringLiteral("https://localhost:%1/loc")
              .arg(servidor.Host().section(QLatin1Char(':'), 1))}) {
        servidor.Limpar();
        servidor.Manipulador([&](const TRequisicao&) {
            return TResposta{307, {}, {{"Location", alvo.toLatin1()}}, false};
        });
        EXPECT_FALSE(psp.epLoc().CriarLocation({})) << alvo.toStdString();
        // Just the original request: the redirection itself ends the call, and its 307 is what
        // Problema() reports.
        EXPECT_EQ(Req().size(), 1u) << alvo.toStdString();
        EXPECT_EQ(psp.epLoc().Problema().status, 307);
    }
    // Checked on the receiving side, so it shows that nothing reached the other server.
    EXPECT_TRUE(outro.Requisicoes().empty());

    // Eleven redirections are followed; the twelfth is not.
    servidor.Limpar();
    servidor.Manipulador([&](const TRequisicao&) {
        return TResposta{307, {}, {{"Location", "/de/novo"}}, false};
    });
    EXPECT_FALSE(psp.epLoc().CriarLocation({}));
    // The first request plus 11 followed redirections makes 12.
    EXPECT_EQ(Req().size(), 12u);
}

TEST_F(ProvedorPix, CompressedAndPlainRepliesUnderAGzipHeader) {
    const QByteArray loc = R"({"id":555,"location":"pix.example/555","txid":""})";
    // Both bodies are sent with a gzip header, but only the first is compressed. The second must
    // be taken as plain text and not lost to a failed decompression.
    for (const QByteArray& corpo : {Gzip(loc), loc}) {
        servidor.Manipulador([&](const TRequisicao& r) {
            if (r.Caminho() == "/api/jwt") return banco(r);
            return TResposta{200, corpo, {{"Content-Encoding", "gzip"}}, false};
        });
        ASSERT_TRUE(psp.epLoc().ConsultarLocation(QStringLiteral("555")));
        EXPECT_EQ(psp.epLoc().LocCompleta().id, 555);
    }
    // A location reply with an empty txid is taken; one out of rule is refused.
    servidor.Manipulador([&](const TRequisicao& r) {
        if (r.Caminho() == "/api/jwt") return banco(r);
        // The txid has 5 characters where at least 26 are required, so the query fails although
        // the status is 200.
        return TResposta{200, R"({"id":7,"location":"p/7","txid":"CURTO"})", {}, false};
    });
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("7")));
    EXPECT_EQ(psp.epLoc().Problema().detail, QStringLiteral("Chave TxId inferior a 26 Caracteres"));
}

TEST_F(ProvedorPix, AServerThatNeverAnswersFailsWithinTheTimeOut) {
    // Gets the token first, so that the time-out below hits the PIX call. In a token request it
    // would throw instead of returning false.
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));
    // The last field set to true makes the server keep the request without answering it.
    servidor.Manipulador([](const TRequisicao&) { return TResposta{0, {}, {}, true}; });
    pixCD.TimeOut = 300;
    EXPECT_FALSE(psp.epLoc().ConsultarLocation(QStringLiteral("101")));
    // No HTTP reply arrived, so the status is 0 and the reason is found in UltimoErro.
    EXPECT_EQ(psp.epLoc().Problema().status, 0);
    EXPECT_FALSE(psp.Http().UltimoErro.isEmpty());
}

TEST_F(ProvedorPix, AnUntrustedServerIsRefused) {
    // The server shows a certificate the client does not accept, so the connection ends in the TLS
    // handshake.
    TProvedorTeste estranho(CA().EstranhoCert(), CA().EstranhoChave(), CA().CA());
    pix::DefinirHostsItau({estranho.Host(), estranho.Host(), estranho.Host()});
    try {
        psp.epLoc().CriarLocation({});
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro HTTP: 0,")))
            << e.Mensagem().toStdString();
    }
    // The handshake fails before any HTTP is sent, so the client id and secret never leave the
    // client.
    EXPECT_TRUE(estranho.Requisicoes().empty());
}

// A token request that gets no answer names the reason after "Erro HTTP: 0".
TEST_F(ProvedorPix, ATokenWithoutAnAnswerSaysWhy) {
    // If a case hangs, the alarm signal ends the process instead of blocking the whole test run.
    // It is cancelled at the end with alarm(0).
    alarm(60);  // every case ends by itself well before this
    TProvedorTeste estranho(CA().EstranhoCert(), CA().EstranhoChave(), CA().CA());
    // This server has an accepted certificate but insists on one from the client, which separates
    // the next two cases from the first.
    TProvedorTeste exige(CA().ServidorCert(), CA().ServidorChave(), CA().CA(),
                         TProvedorTeste::Exigir);
    servidor.Manipulador([](const TRequisicao&) { return TResposta{0, {}, {}, true}; });
    // preparar sets up what goes wrong in a case, and motivo is the text the message must end
    // with.
    struct Caso {
        const char* oque;
        QString host;
        std::function<void()> preparar;
        QString motivo;
    };
    const Caso casos[] = {
        {"untrusted server certificate", estranho.Host(), [] {},
         QStringLiteral("o certificado do servidor não é confiável")},
        // Under TLS 1.3 the server's alert may arrive or the connection just close: either
        // way the reason ends the same.
        {"no client certificate", exige.Host(), [] {},
         QStringLiteral("um certificado de cliente, que não foi apresentado")},
        {"a client certificate the server does not trust", exige.Host(),
         [&] {
             psp.SetArquivoCertificado(CA().EstranhoCert());
             psp.SetArquivoChavePrivada(CA().EstranhoChave());
         },
         QStringLiteral("recusado pelo servidor")},
        {"no answer in time", servidor.Host(), [&] { pixCD.TimeOut = 300; },
         QStringLiteral("tempo esgotado aguardando o servidor (0.3 s)")},
    };
    pixCD.Ambiente = ambProducao;  // where a client certificate is presented
    for (const auto& c : casos) {
        // Each case starts without a client certificate and with a long time-out, so nothing set
        // by the case before it carries over. None of the cases obtains a token, so every one
        // begins with a token request.
        psp.SetArquivoCertificado({});
        psp.SetArquivoChavePrivada({});
        pixCD.TimeOut = 20000;
        c.preparar();
        pix::DefinirHostsItau({c.host, c.host, c.host});
        try {
            psp.epLoc().CriarLocation({});
            ADD_FAILURE() << c.oque << ": no error";
        } catch (const EPixHttpException& e) {
            const QString prefixo =
                QStringLiteral("Erro HTTP: 0, Metodo: POST, URL: https://%1/as/token.oauth2 - ")
                    .arg(c.host);
            // The size check keeps the prefix and the reason from overlapping in the message. The
            // ending alone is compared because the text before it can vary.
            EXPECT_TRUE(e.Mensagem().startsWith(prefixo) && e.Mensagem().endsWith(c.motivo) &&
                        e.Mensagem().size() >= prefixo.size() + c.motivo.size())
                << c.oque << ": " << e.Mensagem().toStdString() << " ("
                << psp.Http().UltimoErro.toStdString() << ")";
            // What follows the prefix is exactly the text of MotivoFalha(), so the exception and
            // the HTTP client give the same reason.
            EXPECT_EQ(e.Mensagem().mid(prefixo.size()), psp.Http().MotivoFalha()) << c.oque;
        }
    }
    EXPECT_TRUE(estranho.Requisicoes().empty());
    EXPECT_TRUE(exige.Requisicoes().empty());
    alarm(0);
}

// One time-out for the whole call: a provider that answers each request within the time-out
// but keeps redirecting runs out of it, and the call ends as a time-out, not a redirect.
TEST_F(ProvedorPix, RedirectsShareTheCallsTimeOut) {
    alarm(60);
    // Writing to a connection the other side has closed raises SIGPIPE, which by default would end
    // the test process.
    signal(SIGPIPE, SIG_IGN);  // the stand-in may answer after the client has given up
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));  // the token, out of the way
    // Drops the token request and the first call from the record, so the count at the end is of
    // the redirected call alone.
    servidor.Limpar();
    servidor.Manipulador([](const TRequisicao&) {
        // Each answer takes 0.4 s, well within the time-out of 1 s. Two take 0.8 s and a third
        // would end at 1.2 s, so the limit is reached only if it covers the redirections together.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return TResposta{307, {}, {{"Location", "/de/novo"}}, false};
    });
    pixCD.TimeOut = 1000;
    EXPECT_FALSE(psp.epLoc().CriarLocation({}));
    // Distinguishes running out of time from running out of redirections, which would have left
    // the last 307 as the status.
    EXPECT_EQ(psp.Http().Falha, http::TFalha::TempoEsgotado);
    EXPECT_EQ(psp.epLoc().Problema().status, 0);
    EXPECT_EQ(psp.epLoc().Problema().title,
              QStringLiteral("tempo esgotado aguardando o servidor (1 s)"));
    // Twelve requests of 0.4 s each would have taken the call well past its time-out.
    EXPECT_LT(Req().size(), 12u);
    alarm(0);
}

// Logs a production call at level 4 with the credentials set as contents, then checks two things:
// no secret appears, and the masked entries do, so an empty log would not pass.
TEST_F(ProvedorPix, TheLogNeverCarriesASecret) {
    QStringList linhas;
    pixCD.Ambiente = ambProducao;  // where the certificate is presented
    pixCD.NivelLog = 4;
    pixCD.QuandoGravarLog = [&](const QString& l, bool&) { linhas << l; };
    psp.SetCertificado(TTestCA::Ler(CA().ClienteCert()));
    psp.SetChavePrivada(TTestCA::Ler(CA().ClienteChave()));
    // The result is kept and asserted only after the callback is removed. A failing ASSERT leaves
    // the test at once, and pixCD would then still hold a callback that refers to the local
    // linhas.
    const bool criado = psp.epLoc().CriarLocation({});
    pixCD.QuandoGravarLog = nullptr;  // the lines outlive no more than this test
    ASSERT_TRUE(criado);
    const QString log = linhas.join(QLatin1Char('\n'));
    // "segredo" is also the start of the full secret, so it is found whether or not the rest is
    // percent-encoded. "BEGIN" and "MII" stand for key material: the PEM header and the usual
    // start of DER data in Base64.
    for (const char* segredo : {"segredo", "tok-1-secreto", "ref-1", "BEGIN", "MII"})
        EXPECT_FALSE(log.contains(QLatin1String(segredo))) << segredo;
    // The field names stay readable and only their values are replaced, in the form body, the JSON
    // reply, the header and the key setting alike.
    EXPECT_TRUE(log.contains(QStringLiteral("client_secret=****")));
    EXPECT_TRUE(log.contains(QStringLiteral("\"access_token\":\"****\"")));
    EXPECT_TRUE(log.contains(QStringLiteral("Authorization:****")));
    EXPECT_TRUE(log.contains(QStringLiteral("Http.Sock.SSL.PrivateKey: ****")));
    EXPECT_TRUE(log.contains(QStringLiteral("  ResultCode:201")));
}

}  // namespace
