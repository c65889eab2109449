#include "platform/soap/http_transport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include "platform/soap/soap_errors.h"

namespace soap {

THTTPReqResp::THTTPReqResp(QString url, THTTPOptions options)
    : FURL(std::move(url)), FOptions(std::move(options)) {}

THTTPReply THTTPReqResp::Execute(const QByteArray& body, const QString& soapAction,
                                 const QByteArray& contentType) const {
    const QUrl url(FURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw ESOAPTransportError(QStringLiteral("Endereço de serviço inválido"));
    // Messages name the service without user information.
    const QString where =
        url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (!QCoreApplication::instance())
        throw ESOAPTransportError(
            QStringLiteral("Chamada ao serviço em %1 sem aplicação Qt em execução").arg(where));
    if (FOptions.TimeoutMs <= 0)
        throw ESOAPTransportError(QStringLiteral("Tempo limite de chamada inválido"));

    QNetworkAccessManager nam;
    QNetworkRequest req(url);
    req.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    req.setRawHeader("SOAPAction", '"' + soapAction.toUtf8() + '"');
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setTransferTimeout(FOptions.TimeoutMs);
    if (scheme == QLatin1String("https")) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!FOptions.CABundle.isEmpty()) {
            const auto certs = QSslCertificate::fromPath(FOptions.CABundle, QSsl::Pem);
            if (certs.isEmpty())
                throw ESOAPTransportError(
                    QStringLiteral("Arquivo de autoridades certificadoras sem certificados: %1")
                        .arg(FOptions.CABundle));
            conf.setCaCertificates(certs);
        }
        req.setSslConfiguration(conf);
    }

    QNetworkReply* reply = nam.post(req, body);  // owned by nam
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false, tooBig = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > FOptions.MaxReplyBytes && !tooBig) {
            tooBig = true;
            reply->abort();
        }
    });
    timer.start(FOptions.TimeoutMs);
    if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (tooBig)
        throw ESOAPTransportError(
            QStringLiteral("Resposta do serviço em %1 maior que o limite").arg(where));
    if (timedOut || error == QNetworkReply::TimeoutError ||
        error == QNetworkReply::OperationCanceledError)
        throw ESOAPTimeout(QStringLiteral("Tempo esgotado aguardando o serviço em %1 (%2 s)")
                               .arg(where)
                               .arg(FOptions.TimeoutMs / 1000.0));
    if (!status.isValid()) {
        QString why;
        switch (error) {
            case QNetworkReply::ConnectionRefusedError:
                why = QStringLiteral("conexão recusada");
                break;
            case QNetworkReply::HostNotFoundError:
                why = QStringLiteral("servidor não encontrado");
                break;
            case QNetworkReply::RemoteHostClosedError:
                why = QStringLiteral("conexão encerrada pelo servidor");
                break;
            case QNetworkReply::SslHandshakeFailedError:
                why = QStringLiteral("falha na verificação TLS: %1").arg(reply->errorString());
                break;
            default:
                why = reply->errorString();
                break;
        }
        throw ESOAPTransportError(
            QStringLiteral("Não foi possível chamar o serviço em %1: %2").arg(where, why));
    }
    THTTPReply out;
    out.Status = status.toInt();
    out.ContentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    out.Body = reply->readAll();
    return out;
}

}  // namespace soap
