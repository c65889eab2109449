// The HTTP layer as a window's thread sees it: a call does not run the window's handlers while
// it waits, and answers whose headers break the limits are reported for what they are.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <thread>

#include "platform/http/http.h"

namespace {

// A loopback server on a thread of its own that answers one request with fixed bytes, after a
// pause, and closes.
class TServidor {
public:
    explicit TServidor(QByteArray resposta, std::chrono::milliseconds pausa = {})
        : FResposta(std::move(resposta)) {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The port in the address is still zero, so bind lets the system pick a free one and
        // getsockname reads it back for Url().
        if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            listen(FSocket, 1) != 0 ||
            getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            ADD_FAILURE() << "no loopback port";
        FPorta = ntohs(a.sin_port);
        // Started last: the thread uses FSocket and FResposta without a lock, so both must be set
        // by now. The socket already listens, so a client that connects before accept runs waits
        // in the queue.
        FThread = std::thread([this, pausa] { Atender(pausa); });
    }
    ~TServidor() {
        // Wakes an accept still waiting because no client came; without it the join could block
        // forever. The descriptor is closed only after the join, while no thread can be using it.
        shutdown(FSocket, SHUT_RDWR);
        FThread.join();
        close(FSocket);
    }
    QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(FPorta)); }

private:
    void Atender(std::chrono::milliseconds pausa) {
        const int c = accept(FSocket, nullptr, nullptr);
        if (c < 0) return;
        QByteArray pedido;
        char buf[4096];
        // One recv may bring only part of the request, so the pieces are gathered until the blank
        // line that ends the headers. A body is not waited for.
        while (!pedido.contains("\r\n\r\n")) {
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            pedido.append(buf, n);
        }
        std::this_thread::sleep_for(pausa);
        // send may take fewer bytes than offered, which the 10 MB answer makes likely.
        // MSG_NOSIGNAL turns a connection closed by the client into an error return instead of a
        // signal that would end the test program.
        for (qsizetype enviado = 0; enviado < FResposta.size();) {
            const ssize_t n = send(c, FResposta.constData() + enviado,
                                   size_t(FResposta.size() - enviado), MSG_NOSIGNAL);
            if (n <= 0) break;  // the client gave up
            enviado += n;
        }
        // Ends the answer but keeps reading until the client closes. Closing with unread input
        // could reset the connection and lose bytes the client has not read yet.
        shutdown(c, SHUT_WR);
        while (recv(c, buf, sizeof buf, 0) > 0) {
        }
        close(c);
    }

    QByteArray FResposta;
    int FSocket = -1;
    int FPorta = 0;
    std::thread FThread;
};

http::THttpResposta Get(const QUrl& url) {
    http::THttpRequisicao req;
    req.Url = url;
    http::THttpOpcoes opcoes;
    opcoes.TimeoutMs = 20000;
    return http::Executar(req, opcoes);
}

const QByteArray kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";

TEST(HttpJanela, ACallDeliversNoneOfTheWindowsTimersOrPostedEvents) {
    // If the call hangs, the alarm's signal ends the program after 60 seconds; alarm(0) at the end
    // of the test cancels it.
    alarm(60);
    QWidget janela;
    janela.show();
    int disparos = 0;
    int postados = 0;
    QTimer relogio(&janela);
    // With interval 0 the timer is due at every pass of the event loop, so even one pass that
    // handles timers during the call would show in disparos.
    relogio.setInterval(0);
    QObject::connect(&relogio, &QTimer::timeout, &janela, [&] { ++disparos; });
    relogio.start();
    QMetaObject::invokeMethod(
        &janela, [&] { ++postados; }, Qt::QueuedConnection);
    QCoreApplication::postEvent(&janela, new QEvent(QEvent::UpdateRequest));

    // The server answers after a pause long enough for the timer to be due many times over.
    TServidor servidor(kOk, std::chrono::milliseconds(300));
    const http::THttpResposta r = Get(servidor.Url());
    ASSERT_TRUE(r.Ok()) << r.Erro.toStdString();
    EXPECT_EQ(r.Corpo, "ok");
    EXPECT_EQ(disparos, 0);
    EXPECT_EQ(postados, 0);

    // Once the call is over, the window's loop delivers them.
    QTest::qWait(50);
    EXPECT_GT(disparos, 0);
    // Exactly one: the queued call was held back during the request, neither dropped nor delivered
    // twice.
    EXPECT_EQ(postados, 1);
    alarm(0);
}

TEST(HttpCabecalhos, HeadersOverTheLimitsAreNamedInPortuguese) {
    alarm(60);
    QByteArray muitos = "HTTP/1.1 200 OK\r\n";
    // Each line is 8 + 5 + 2 + 83 + 2 = 100 bytes, so no single line is long and only the total
    // can break a limit.
    for (int i = 0; i < 4000; ++i)  // 400 kB in lines of 100 bytes
        muitos += "X-Campo-" + QByteArray::number(i).rightJustified(5, '0') + ": " +
                  QByteArray(83, 'a') + "\r\n";
    muitos += "Content-Length: 2\r\n\r\nok";
    const QByteArray linha10MB = "HTTP/1.1 200 OK\r\nX-Longo: " + QByteArray(10 << 20, 'b') +
                                 "\r\nContent-Length: 2\r\n\r\nok";
    // Smaller than the 100 kB accepted below as many short lines, so this case needs a limit on
    // the single line, apart from the one on the total.
    const QByteArray linha70kB = "HTTP/1.1 200 OK\r\nX-Longo: " + QByteArray(70 << 10, 'c') +
                                 "\r\nContent-Length: 2\r\n\r\nok";
    // The line never gets its line end, as the server stops sending after it. The length must be
    // reported, not the cut connection.
    const QByteArray cortada = "HTTP/1.1 200 OK\r\nX-Longo: " + QByteArray(80 << 10, 'd');
    QByteArray aceitos = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 1000; ++i)  // 100 kB, within the limits
        aceitos += "X-Campo-" + QByteArray::number(i).rightJustified(5, '0') + ": " +
                   QByteArray(83, 'a') + "\r\n";
    aceitos += "Content-Length: 2\r\n\r\nok";

    struct Caso {
        const char* oque;
        QByteArray resposta;
        http::TFalha falha;
        const char* erro;
    } casos[] = {
        {"400 kB of header lines", muitos, http::TFalha::Invalida,
         "cabeçalhos da resposta grandes demais"},
        {"one 10 MB header line", linha10MB, http::TFalha::Invalida,
         "linha de cabeçalho longa demais"},
        {"one 70 kB header line", linha70kB, http::TFalha::Invalida,
         "linha de cabeçalho longa demais"},
        {"an 80 kB line cut by the peer", cortada, http::TFalha::Invalida,
         "linha de cabeçalho longa demais"},
        {"100 kB of header lines", aceitos, http::TFalha::Nenhuma, ""},
    };
    for (const Caso& c : casos) {
        // A fresh server for each case, since one accepts a single connection.
        TServidor servidor(c.resposta);
        const http::THttpResposta r = Get(servidor.Url());
        EXPECT_EQ(r.Falha, c.falha) << c.oque << ": " << r.Erro.toStdString();
        if (c.falha == http::TFalha::Nenhuma) {
            EXPECT_EQ(r.Corpo, "ok") << c.oque;
        } else {
            EXPECT_TRUE(r.Erro.startsWith(QString::fromUtf8(c.erro)))
                << c.oque << ": " << r.Erro.toStdString();
        }
    }
    alarm(0);
}

}  // namespace
