#include "platform/soap/http_transport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <climits>
#include <exception>
#include <memory>

#include "platform/soap/soap_errors.h"

namespace soap {

namespace {

constexpr int kMaxRedirects = 5;
constexpr qsizetype kMaxHeadBytes = 64 * 1024;  // status line and headers, trailers too
constexpr qsizetype kMaxLineBytes = 1024;       // a chunk-size line

// Why a response could not be read.
struct THttpFailure {
    enum TKind { Closed, Incomplete, Invalid, TooBig } Kind;
    QString Detail;
};

// Reads one HTTP/1.x response as its bytes arrive: interim 1xx answers skipped, the body framed
// by Content-Length, by chunks or by the end of the connection.
class TResponseParser {
public:
    explicit TResponseParser(qint64 maxBody) : FMaxBody(maxBody) {}

    void Feed(const QByteArray& bytes) {
        if (bytes.isEmpty() || FState == TState::Done) return;
        FReceived = true;
        FBuf.append(bytes);
        Advance();
        FBuf.remove(0, FPos);
        FPos = 0;
    }

    // The peer closed the connection.
    void Eof() {
        if (FState == TState::UntilClose) FState = TState::Done;
        if (FState == TState::Done) return;
        if (!FReceived) throw THttpFailure{THttpFailure::Closed, {}};
        throw THttpFailure{THttpFailure::Incomplete, {}};
    }

    bool Done() const { return FState == TState::Done; }
    THTTPReply& Reply() { return FReply; }
    const QByteArray& Location() const { return FLocation; }

private:
    enum class TState { Head, Length, UntilClose, ChunkSize, ChunkData, ChunkEnd, Trailers, Done };

    [[noreturn]] static void Invalid(const QString& what) {
        throw THttpFailure{THttpFailure::Invalid, what};
    }

    qsizetype Available() const { return FBuf.size() - FPos; }

    // The next CRLF-ended line, or false while it has not arrived whole.
    bool Line(QByteArray& line, qsizetype limit) {
        const qsizetype end = FBuf.indexOf("\r\n", FPos);
        if (end < 0) {
            if (Available() > limit) Invalid(QStringLiteral("linha longa demais"));
            return false;
        }
        if (end - FPos > limit) Invalid(QStringLiteral("linha longa demais"));
        line = FBuf.mid(FPos, end - FPos);
        FPos = end + 2;
        return true;
    }

    void TakeBody(qint64 n) {
        if (FReply.Body.size() + n > FMaxBody) throw THttpFailure{THttpFailure::TooBig, {}};
        FReply.Body.append(FBuf.constData() + FPos, n);
        FPos += n;
    }

    void Advance() {
        for (;;) {
            switch (FState) {
                case TState::Head: {
                    const qsizetype end = FBuf.indexOf("\r\n\r\n", FPos);
                    if (end < 0) {
                        if (Available() > kMaxHeadBytes)
                            Invalid(QStringLiteral("cabeçalho longo demais"));
                        return;
                    }
                    if (end - FPos > kMaxHeadBytes)
                        Invalid(QStringLiteral("cabeçalho longo demais"));
                    const QByteArray head = FBuf.mid(FPos, end - FPos);
                    FPos = end + 4;
                    Head(head);
                    break;
                }
                case TState::Length: {
                    const qint64 n = qMin<qint64>(Available(), FLeft);
                    TakeBody(n);
                    FLeft -= n;
                    if (FLeft == 0) FState = TState::Done;
                    return;
                }
                case TState::UntilClose:
                    TakeBody(Available());
                    return;
                case TState::ChunkSize: {
                    QByteArray line;
                    if (!Line(line, kMaxLineBytes)) return;
                    const qsizetype semicolon = line.indexOf(';');
                    const QByteArray hex = (semicolon < 0 ? line : line.left(semicolon)).trimmed();
                    bool ok = hex.size() <= 15 && !hex.isEmpty();
                    for (char c : hex) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
                    const qint64 size = ok ? hex.toLongLong(&ok, 16) : 0;
                    if (!ok) Invalid(QStringLiteral("tamanho de bloco inválido"));
                    if (FReply.Body.size() + size > FMaxBody)
                        throw THttpFailure{THttpFailure::TooBig, {}};
                    FLeft = size;
                    FState = size == 0 ? TState::Trailers : TState::ChunkData;
                    break;
                }
                case TState::ChunkData: {
                    const qint64 n = qMin<qint64>(Available(), FLeft);
                    TakeBody(n);
                    FLeft -= n;
                    if (FLeft > 0) return;
                    FState = TState::ChunkEnd;
                    break;
                }
                case TState::ChunkEnd:
                    if (Available() < 2) return;
                    if (FBuf[FPos] != '\r' || FBuf[FPos + 1] != '\n')
                        Invalid(QStringLiteral("bloco sem fim de linha"));
                    FPos += 2;
                    FState = TState::ChunkSize;
                    break;
                case TState::Trailers: {
                    QByteArray line;
                    if (!Line(line, kMaxHeadBytes)) return;
                    FTrailerBytes += line.size();
                    if (FTrailerBytes > kMaxHeadBytes)
                        Invalid(QStringLiteral("cabeçalho longo demais"));
                    if (line.isEmpty()) FState = TState::Done;
                    break;
                }
                case TState::Done:
                    return;
            }
        }
    }

    void Head(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        const QByteArray status = lines.value(0).trimmed();
        // HTTP/1.x NNN reason
        if (!status.startsWith("HTTP/1.") || status.size() < 12 || status[8] != ' ' ||
            (status.size() > 12 && status[12] != ' '))
            Invalid(QStringLiteral("linha de estado inválida"));
        bool ok = false;
        const int code = status.mid(9, 3).toInt(&ok);
        if (!ok || code < 100 || code > 999) Invalid(QStringLiteral("linha de estado inválida"));

        QByteArray contentType, length, transfer, coding, location;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty()) continue;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) Invalid(QStringLiteral("cabeçalho inválido"));
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                if (!length.isEmpty() && length != value)
                    Invalid(QStringLiteral("tamanhos de conteúdo diferentes"));
                length = value;
            } else if (name == "transfer-encoding") {
                transfer += (transfer.isEmpty() ? "" : ",") + value.toLower();
            } else if (name == "content-encoding") {
                coding = value.toLower();
            } else if (name == "content-type") {
                contentType = value;
            } else if (name == "location") {
                location = value;
            }
        }

        if (code < 200) {  // an interim answer; the response follows
            if (code == 101) Invalid(QStringLiteral("troca de protocolo não pedida"));
            return;
        }
        FReply.Status = code;
        FReply.ContentType = contentType;
        FLocation = location;
        if (!coding.isEmpty() && coding != "identity")
            Invalid(QStringLiteral("codificação de conteúdo %1 não suportada")
                        .arg(QString::fromLatin1(coding.left(40))));
        if (code == 204 || code == 304) {
            FState = TState::Done;
        } else if (!transfer.isEmpty() && transfer != "identity") {
            if (transfer != "chunked")
                Invalid(QStringLiteral("codificação de transferência %1 não suportada")
                            .arg(QString::fromLatin1(transfer.left(40))));
            FState = TState::ChunkSize;
        } else if (!length.isEmpty()) {
            bool digits = length.size() <= 18;
            for (char c : length) digits = digits && c >= '0' && c <= '9';
            if (!digits) Invalid(QStringLiteral("tamanho de conteúdo inválido"));
            FLeft = length.toLongLong();
            if (FLeft > FMaxBody) throw THttpFailure{THttpFailure::TooBig, {}};
            FState = FLeft == 0 ? TState::Done : TState::Length;
        } else {
            FState = TState::UntilClose;
        }
    }

    const qint64 FMaxBody;
    TState FState = TState::Head;
    QByteArray FBuf;
    qsizetype FPos = 0;
    qint64 FLeft = 0;
    qsizetype FTrailerBytes = 0;
    bool FReceived = false;
    THTTPReply FReply;
    QByteArray FLocation;
};

bool SameOrigin(const QUrl& a, const QUrl& b) {
    const auto defaultPort = [](const QUrl& u) {
        return u.port(u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443
                                                                                           : 80);
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

bool IsHttpUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One POST on a connection of its own, sent once. Raises ESOAPTransportError.
class TExchange {
public:
    TExchange(const QUrl& url, const THTTPOptions& options, const QString& where)
        : FUrl(url), FOptions(options), FWhere(where) {}

    THTTPReply Run(const QByteArray& request, const QDeadlineTimer& deadline,
                   QByteArray& location) {
        const bool tls = FUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
        std::unique_ptr<QTcpSocket> socket;
        QSslSocket* ssl = nullptr;
        if (tls) {
            if (!QSslSocket::supportsSsl())
                throw Failure(QStringLiteral("TLS indisponível neste computador"));
            auto s = std::make_unique<QSslSocket>();
            ssl = s.get();
            socket = std::move(s);
            ssl->setSslConfiguration(TlsConfiguration());
        } else {
            socket = std::make_unique<QTcpSocket>();
        }

        TResponseParser parser(FOptions.MaxReplyBytes);
        QEventLoop loop;
        bool finished = false, timedOut = false, socketFailed = false;
        QAbstractSocket::SocketError socketError = QAbstractSocket::UnknownSocketError;
        QString socketText, tlsText;
        std::exception_ptr failure;
        const auto finish = [&] {
            finished = true;
            loop.quit();
        };
        // Nothing may leave a slot by an exception: it is kept and raised after the loop.
        const auto read = [&](bool eof) {
            if (finished) return;
            try {
                parser.Feed(socket->readAll());
                if (eof) parser.Eof();
                if (parser.Done()) finish();
            } catch (...) {
                failure = std::current_exception();
                finish();
            }
        };
        const auto send = [&] { socket->write(request); };

        QObject::connect(socket.get(), &QIODevice::readyRead, &loop, [&] { read(false); });
        QObject::connect(socket.get(), &QAbstractSocket::disconnected, &loop, [&] { read(true); });
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop,
                         [&](QAbstractSocket::SocketError error) {
                             if (finished) return;
                             if (error == QAbstractSocket::RemoteHostClosedError) return read(true);
                             socketFailed = true;
                             socketError = error;
                             socketText = socket->errorString();
                             finish();
                         });
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
            timedOut = true;
            finish();
        });
        timer.start(static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, INT_MAX)));

        const QString host = FUrl.host(QUrl::EncodeUnicode);
        const quint16 port = static_cast<quint16>(FUrl.port(tls ? 443 : 80));
        if (ssl) {
            QObject::connect(ssl, &QSslSocket::encrypted, &loop, send);
            QObject::connect(ssl, &QSslSocket::sslErrors, &loop,
                             [&](const QList<QSslError>& errors) {
                                 QStringList texts;
                                 for (const QSslError& e : errors) texts << e.errorString();
                                 tlsText = texts.join(QStringLiteral("; "));
                             });
            ssl->connectToHostEncrypted(host, port);  // the host name is what is verified
        } else {
            QObject::connect(socket.get(), &QAbstractSocket::connected, &loop, send);
            socket->connectToHost(host, port);
        }
        if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
        timer.stop();
        QObject::disconnect(socket.get(), nullptr, &loop, nullptr);
        socket->abort();

        if (timedOut)
            throw ESOAPTimeout(QStringLiteral("Tempo esgotado aguardando o serviço em %1 (%2 s)")
                                   .arg(FWhere)
                                   .arg(FOptions.TimeoutMs / 1000.0));
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const THttpFailure& f) {
                switch (f.Kind) {
                    case THttpFailure::Closed:
                        throw Failure(QStringLiteral("conexão encerrada pelo servidor"));
                    case THttpFailure::Incomplete:
                        throw Failure(QStringLiteral("resposta incompleta"));
                    case THttpFailure::Invalid:
                        throw Failure(QStringLiteral("resposta HTTP inválida (%1)").arg(f.Detail));
                    case THttpFailure::TooBig:
                        throw ESOAPTransportError(
                            QStringLiteral("Resposta do serviço em %1 maior que o limite")
                                .arg(FWhere));
                }
            }
        }
        if (socketFailed) {
            switch (socketError) {
                case QAbstractSocket::ConnectionRefusedError:
                    throw Failure(QStringLiteral("conexão recusada"));
                case QAbstractSocket::HostNotFoundError:
                    throw Failure(QStringLiteral("servidor não encontrado"));
                case QAbstractSocket::SslHandshakeFailedError:
                    throw Failure(QStringLiteral("falha na verificação TLS: %1")
                                      .arg(tlsText.isEmpty() ? socketText : tlsText));
                default:
                    throw Failure(socketText);
            }
        }
        location = parser.Location();
        return std::move(parser.Reply());
    }

private:
    ESOAPTransportError Failure(const QString& why) const {
        return ESOAPTransportError(
            QStringLiteral("Não foi possível chamar o serviço em %1: %2").arg(FWhere, why));
    }

    QSslConfiguration TlsConfiguration() const {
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
        return conf;
    }

    const QUrl& FUrl;
    const THTTPOptions& FOptions;
    const QString& FWhere;
};

QByteArray RequestHead(const QUrl& url, const QString& soapAction, const QByteArray& contentType,
                       qsizetype length) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = "POST " + target + " HTTP/1.1\r\n";
    head += "Host: " + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() +
            "\r\n";
    head += "Content-Type: " + contentType + "\r\n";
    head += "SOAPAction: \"" + soapAction.toUtf8() + "\"\r\n";
    head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Accept-Encoding: identity\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

}  // namespace

THTTPReqResp::THTTPReqResp(QString url, THTTPOptions options)
    : FURL(std::move(url)), FOptions(std::move(options)) {}

THTTPReply THTTPReqResp::Execute(const QByteArray& body, const QString& soapAction,
                                 const QByteArray& contentType) const {
    QUrl url(FURL, QUrl::StrictMode);
    if (!IsHttpUrl(url)) throw ESOAPTransportError(QStringLiteral("Endereço de serviço inválido"));
    // Messages name the service without user information.
    const QString where =
        url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    // Credentials travel as operation parameters, never in the address.
    if (!url.userInfo().isEmpty())
        throw ESOAPTransportError(
            QStringLiteral("Endereço do serviço em %1 com usuário ou senha: não é aceito")
                .arg(where));
    if (!QCoreApplication::instance())
        throw ESOAPTransportError(
            QStringLiteral("Chamada ao serviço em %1 sem aplicação Qt em execução").arg(where));
    if (FOptions.TimeoutMs <= 0)
        throw ESOAPTransportError(QStringLiteral("Tempo limite de chamada inválido"));
    // Header values come from registrations and settings: no line breaks may reach the wire.
    if (soapAction.contains(QLatin1Char('\r')) || soapAction.contains(QLatin1Char('\n')) ||
        soapAction.contains(QLatin1Char('"')) || contentType.contains('\r') ||
        contentType.contains('\n'))
        throw ESOAPTransportError(QStringLiteral("Cabeçalho de chamada inválido"));

    const QDeadlineTimer deadline(FOptions.TimeoutMs);
    for (int hop = 0;; ++hop) {
        const QByteArray request = RequestHead(url, soapAction, contentType, body.size()) + body;
        QByteArray location;
        THTTPReply reply = TExchange(url, FOptions, where).Run(request, deadline, location);
        if ((reply.Status != 307 && reply.Status != 308) || location.isEmpty()) return reply;
        // The service asks for the same request elsewhere: only within its own origin.
        const QUrl next = url.resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
        if (!IsHttpUrl(next) || !SameOrigin(url, next) || !next.userInfo().isEmpty())
            throw ESOAPTransportError(
                QStringLiteral("O serviço em %1 redirecionou a chamada para outro endereço: "
                               "redirecionamento recusado")
                    .arg(where),
                reply.Status);
        if (hop + 1 >= kMaxRedirects)
            throw ESOAPTransportError(
                QStringLiteral("O serviço em %1 redirecionou a chamada vezes demais").arg(where),
                reply.Status);
        url = next;
    }
}

}  // namespace soap
