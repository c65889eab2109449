#pragma once
// One HTTP exchange on libcurl, run to its end on the calling thread.
//
// What every call keeps, whoever makes it (the SOAP proxies, the PIX client):
// - the calling thread waits in the transfer and runs no event loop meanwhile: a call made
//   from the window's thread delivers none of the window's timers, posted events, paints or
//   input until it returns (its time-out bounds the wait), so no handler of the window runs in
//   the middle of a call. A loopback stand-in that answers a call runs on a thread of its own;
// - a connection of its own, closed afterwards, and the request sent once: no connection is
//   reused and nothing is retried, since the peer may already have acted on a request whose
//   answer never came;
// - the peer's certificate chain and host name verified (the CA bundle is a setting);
// - a finite time-out over the whole call, the reply read included (0 means the default);
// - a cap on the reply, on its header lines (one, and all together) and on what a compressed
//   reply inflates to;
// - redirects are never followed here: the caller decides with TRedirecionamento.
// Failures come back in THttpResposta (never as exceptions) so that each caller reports them
// in its own terms.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace http {

constexpr int kTimeoutPadraoMs = 90000;
constexpr qint64 kRespostaMaximaPadrao = 64LL * 1024 * 1024;

struct THttpProxy {
    QString Host;
    QString Port;
    QString User;
    QString Pass;
};

// A certificate, key or PFX: a file or its content in memory (PEM, DER or PKCS#12).
struct TMaterial {
    QString Arquivo;
    QByteArray Conteudo;
    bool Vazio() const { return Arquivo.isEmpty() && Conteudo.isEmpty(); }
};

struct TCertificadoCliente {
    TMaterial PFX;
    TMaterial Certificado;
    TMaterial ChavePrivada;
    QByteArray Senha;  // of the PFX or of the private key
    bool Vazio() const { return PFX.Vazio() && Certificado.Vazio() && ChavePrivada.Vazio(); }
};

struct THttpOpcoes {
    int TimeoutMs = 0;         // whole call; 0: kTimeoutPadraoMs
    int ConnectTimeoutMs = 0;  // 0: the whole call's
    QString CABundle;          // PEM file of trusted authorities; empty: the system's
    qint64 RespostaMaxima = kRespostaMaximaPadrao;
    THttpProxy Proxy;
    TCertificadoCliente CertificadoCliente;
    // Inflates a reply marked gzip, compress or deflate whose bytes are gzip, zlib or ZIP data;
    // other bodies are kept as they came. Off: the body is always kept as it came.
    bool Descomprimir = false;
};

using THeaders = QList<QPair<QByteArray, QByteArray>>;

struct THttpRequisicao {
    QByteArray Metodo = "GET";
    QUrl Url;
    THeaders Headers;  // sent in this order
    QByteArray Corpo;  // sent when not empty, or when the method is POST, PUT or PATCH
};

enum class TFalha {
    Nenhuma,
    Parametro,    // the request or a setting is unusable (address, certificate, CA bundle)
    Recusada,     // connection refused
    SemServidor,  // host not found
    Tls,          // handshake or verification failed
    TempoEsgotado,
    Encerrada,   // closed before any answer
    Incompleta,  // closed in the middle of the answer
    Invalida,    // not a valid HTTP answer
    Grande,      // over the reply cap (compressed or not)
    Outra
};

struct THttpResposta {
    TFalha Falha = TFalha::Nenhuma;
    QString Erro;  // what went wrong, for the caller's message; never holds a secret
    int Status = 0;
    QByteArray TextoStatus;
    THeaders Headers;  // of the final answer, in the order received
    QByteArray Corpo;
    bool Descomprimido = false;

    bool Ok() const { return Falha == TFalha::Nenhuma; }
    // The first header of that name (compared without case).
    QByteArray Header(const QByteArray& nome) const;
};

THttpResposta Executar(const THttpRequisicao& requisicao, const THttpOpcoes& opcoes);

// Redirect rules shared by the callers.
struct TRedirecionamento {
    // The Location target resolved against the current URL as URLs resolve.
    static QUrl Resolver(const QUrl& atual, const QByteArray& location);
    static bool MesmaOrigem(const QUrl& a, const QUrl& b);
    // A request that carries credentials may only go on over https to the same origin.
    static bool PodeLevarCredenciais(const QUrl& de, const QUrl& para);
};

}  // namespace http
