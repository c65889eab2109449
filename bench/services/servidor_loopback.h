#pragma once
// A loopback server for the SOAP benchmarks: answers every request with the same HTTP reply and
// closes, as the services do for our one-connection-per-call clients, from a thread of its own;
// keeps the last request it read. Plain sockets, so that serving costs the benchmark little.
// Beside it the reference of the SOAP calls: a bare libcurl POST of the bytes a call sent.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>
#include <thread>

namespace bench {

// An HTTP 200 answer carrying a SOAP body.
inline QByteArray RespostaHttp(const QByteArray& corpo) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

class TServidorLoopback {
public:
    explicit TServidorLoopback(QByteArray resposta) : FResposta(std::move(resposta)) {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(FSocket, 64);
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n);
        FPorta = ntohs(a.sin_port);
        FThread = std::thread([this] { Rodar(); });
    }
    ~TServidorLoopback() {
        shutdown(FSocket, SHUT_RDWR);
        FThread.join();
        close(FSocket);
    }
    TServidorLoopback(const TServidorLoopback&) = delete;
    TServidorLoopback& operator=(const TServidorLoopback&) = delete;

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/ws").arg(FPorta); }
    QByteArray UltimoPedido() const {
        std::lock_guard trava(FTrava);
        return FUltimo;
    }

private:
    void Rodar() {
        for (;;) {
            const int c = accept(FSocket, nullptr, nullptr);
            if (c < 0) return;
            QByteArray pedido;
            char buf[16384];
            qsizetype fim = -1, tamanho = 0;
            for (;;) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                pedido.append(buf, n);
                if (fim < 0 && (fim = pedido.indexOf("\r\n\r\n")) >= 0) {
                    const qsizetype i = pedido.toLower().indexOf("content-length:");
                    tamanho = i < 0 ? 0
                                    : pedido.mid(i + 15, pedido.indexOf('\r', i) - i - 15)
                                          .trimmed()
                                          .toLongLong();
                }
                if (fim >= 0 && pedido.size() >= fim + 4 + tamanho) break;
            }
            send(c, FResposta.constData(), size_t(FResposta.size()), MSG_NOSIGNAL);
            shutdown(c, SHUT_WR);
            while (recv(c, buf, sizeof buf, 0) > 0) {
            }
            close(c);
            std::lock_guard trava(FTrava);
            FUltimo = std::move(pedido);
        }
    }

    QByteArray FResposta;
    int FSocket = -1;
    int FPorta = 0;
    std::thread FThread;
    mutable std::mutex FTrava;
    QByteArray FUltimo;
};

// The body, Content-Type and SOAPAction lines of a request as the server read it.
struct TPedidoHttp {
    QByteArray Corpo, ContentType, SoapAction;
};

inline TPedidoHttp PedidoHttp(const QByteArray& pedido) {
    const qsizetype fim = pedido.indexOf("\r\n\r\n");
    TPedidoHttp b;
    b.Corpo = pedido.mid(fim + 4);
    for (const QByteArray& linha : pedido.left(fim).split('\n')) {
        const QByteArray l = linha.trimmed();
        if (l.toLower().startsWith("content-type:")) b.ContentType = l;
        if (l.toLower().startsWith("soapaction:")) b.SoapAction = l;
    }
    return b;
}

// POSTs those bytes to url with libcurl alone; the reply's body, empty when the call failed.
inline QByteArray PostCurl(const QByteArray& url, const TPedidoHttp& b) {
    const auto juntar = [](char* dados, size_t, size_t n, void* destino) -> size_t {
        static_cast<QByteArray*>(destino)->append(dados, qsizetype(n));
        return n;
    };
    CURL* e = curl_easy_init();
    curl_slist* cabecalhos = curl_slist_append(nullptr, b.ContentType.constData());
    cabecalhos = curl_slist_append(cabecalhos, b.SoapAction.constData());
    QByteArray resposta;
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, b.Corpo.constData());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(b.Corpo.size()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +juntar);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &resposta);
    if (curl_easy_perform(e) != CURLE_OK) resposta.clear();
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(e);
    return resposta;
}

}  // namespace bench
