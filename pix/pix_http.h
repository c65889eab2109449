#pragma once
// The provider's HTTP transport: the request being prepared (headers, body, MIME type, client
// certificate, proxy, time-out) and the last answer, over the shared HTTP layer.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/http/http.h"

namespace pix {

// PEM file of the authorities trusted for the providers instead of the system's (a deployment
// setting; read at start from ORVEX_PIX_CA_BUNDLE). Empty: the system's.
QString CABundlePix();
void DefinirCABundlePix(const QString& arquivo);

class TPixHttp {
public:
    // Request
    QStringList Headers;  // "Name: value" lines, sent in order
    QByteArray Corpo;
    QString MimeType;
    QString UserName;
    QString Password;
    http::THttpProxy Proxy;
    int TimeoutMs = 0;  // 0: the layer's own finite default
    int TimeoutChamadaMs = 0;  // of the whole call the exchange belongs to (0: TimeoutMs)
    http::TCertificadoCliente Certificado;
    QString CABundle = CABundlePix();
    qint64 RespostaMaxima = 16LL * 1024 * 1024;

    // Last answer
    int ResultCode = 0;
    QString ResultString;
    QStringList RespHeaders;  // "Name: value"
    QByteArray Resposta;
    http::TFalha Falha = http::TFalha::Nenhuma;  // why no answer came
    QString UltimoErro;  // the transport's own text of that failure

    // The failure in the caller's words (Portuguese): untrusted server certificate, client
    // certificate missing or refused, time-out, ... Empty when an answer came.
    QString MotivoFalha() const;
    // Marks the exchange as ended by the call's deadline, without an answer.
    void EsgotarPrazo();

    // One exchange; false when no whole answer came (ResultCode 0).
    bool HTTPMethod(const QString& metodo, const QString& url);
    void Clear();
    // The first response header of that name (compared without case), its value trimmed.
    QString RespHeader(const QString& nome) const;

private:
    bool FHttps = false;  // the last exchange went over TLS
};

}  // namespace pix
