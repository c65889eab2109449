/*
 * Posts a SOAP envelope over HTTP and hands back the status, content type and body of the final
 * answer. Execute checks the address, the time-out and the header values before anything is sent,
 * then loops: one request per pass, going round again only for a 307 or 308 within the same
 * origin. Failures reported by the HTTP layer become SOAP exceptions in Raise, worded with the
 * address from Where(). The reply caps per port type sit apart in a mutex-guarded table; Execute
 * reads only FOptions.MaxReplyBytes, so a cap takes effect through a caller that asks
 * MaxReplyBytesOf.
 */
#include "platform/soap/http_transport.h"

#include <QHash>
#include <QUrl>
#include <algorithm>
#include <mutex>

#include "platform/http/http.h"
#include "platform/soap/soap_errors.h"
#include "platform/soap/soap_types.h"

namespace soap {

namespace {

constexpr int kMaxRedirects = 5;

// The mutex and the table are function-local statics, built on first use, so a cap set during
// another unit's static initialisation finds them ready.
std::mutex& CapsMutex() {
    static std::mutex m;
    return m;
}
QHash<QString, qint64>& Caps() {
    static QHash<QString, qint64> caps;
    return caps;
}

bool IsHttpUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

ESOAPTransportError Failure(const QString& where, const QString& why) {
    // Both texts go in through one arg call, so a sequence such as %2F in the address is not taken
    // for the second place marker.
    return ESOAPTransportError(
        QStringLiteral("Não foi possível chamar o serviço em %1: %2").arg(where, why));
}

// Dividing by 1000.0 keeps fractions: 1500 ms reads as 1.5 s.
ESOAPTimeout Timeout(const QString& where, int timeoutMs) {
    return ESOAPTimeout(QStringLiteral("Tempo esgotado aguardando o serviço em %1 (%2 s)")
                            .arg(where)
                            .arg(timeoutMs / 1000.0));
}

// The SOAP terms of a failed exchange.
[[noreturn]] void Raise(const http::THttpResposta& r, const QString& where, int timeoutMs) {
    switch (r.Falha) {
        case http::TFalha::TempoEsgotado:
            throw Timeout(where, timeoutMs);
        case http::TFalha::Grande:
            throw ESOAPTransportError(
                QStringLiteral("Resposta do serviço em %1 maior que o limite").arg(where));
        case http::TFalha::Recusada:
            throw Failure(where, QStringLiteral("conexão recusada"));
        case http::TFalha::SemServidor:
            throw Failure(where, QStringLiteral("servidor não encontrado"));
        case http::TFalha::Tls:
            throw Failure(where, QStringLiteral("falha na verificação TLS: %1").arg(r.Erro));
        case http::TFalha::Encerrada:
            throw Failure(where, QStringLiteral("conexão encerrada pelo servidor"));
        case http::TFalha::Incompleta:
            throw Failure(where, QStringLiteral("resposta incompleta"));
        case http::TFalha::Invalida:
            throw Failure(where, QStringLiteral("resposta HTTP inválida (%1)").arg(r.Erro));
        case http::TFalha::Parametro:
            throw ESOAPTransportError(
                QStringLiteral("Chamada ao serviço em %1 inválida: %2").arg(where, r.Erro));
        case http::TFalha::Nenhuma:
        case http::TFalha::Outra:
            break;
    }
    // Nenhuma and Outra end here with the layer's own text. This throw also covers a value outside
    // the enumeration, so the function keeps its noreturn promise.
    throw Failure(where, r.Erro);
}

}  // namespace

void SetMaxReplyBytes(const TIntfInfo& intf, qint64 bytes) {
    std::lock_guard lock(CapsMutex());
    // The key is the port type's name, not its address; a second call for the same name replaces
    // the cap.
    Caps().insert(intf.Name, bytes);
}

qint64 MaxReplyBytesOf(const TIntfInfo& intf, qint64 fallback) {
    std::lock_guard lock(CapsMutex());
    const auto it = Caps().constFind(intf.Name);
    // A registered cap can only lower the limit: 1 MiB against a fallback of 64 MiB gives 1 MiB,
    // while 100 MiB against the same fallback gives 64 MiB.
    return it == Caps().cend() ? fallback : qMin(*it, fallback);
}

// FParsed is built from FURL, which works because FURL is declared first in the class; url has
// been moved from by then. A malformed address raises nothing here and is refused by Execute.
THTTPReqResp::THTTPReqResp(QString url, THTTPOptions options)
    : FURL(std::move(url)), FParsed(FURL, QUrl::StrictMode), FOptions(std::move(options)) {}

ESOAPTimeout THTTPReqResp::TimedOut() const { return Timeout(Where(), FOptions.TimeoutMs); }

// Built from the address given to the constructor, so messages after a redirect still name the
// service as it was set up.
QString THTTPReqResp::Where() const {
    return FParsed.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

THTTPReply THTTPReqResp::Execute(const QByteArray& body, const QString& soapAction,
                                 const QByteArray& contentType) const {
    // QDeadlineTimer reads -1 as "forever", so the value is raised to at least 1; the other
    // overload then refuses a TimeoutMs of zero or less.
    return Execute(body, soapAction, contentType, QDeadlineTimer(std::max(FOptions.TimeoutMs, 1)));
}

THTTPReply THTTPReqResp::Execute(const QByteArray& body, const QString& soapAction,
                                 const QByteArray& contentType,
                                 const QDeadlineTimer& deadline) const {
    // A working copy: redirects move it on while FParsed stays as it was.
    QUrl url = FParsed;
    if (!IsHttpUrl(url)) throw ESOAPTransportError(QStringLiteral("Endereço de serviço inválido"));
    // Credentials travel as operation parameters, never in the address.
    if (!url.userInfo().isEmpty())
        throw ESOAPTransportError(
            QStringLiteral("Endereço do serviço em %1 com usuário ou senha: não é aceito")
                .arg(Where()));
    if (FOptions.TimeoutMs <= 0)
        throw ESOAPTransportError(QStringLiteral("Tempo limite de chamada inválido"));
    // Header values come from registrations and settings: no line breaks may reach the wire.
    if (soapAction.contains(QLatin1Char('\r')) || soapAction.contains(QLatin1Char('\n')) ||
        soapAction.contains(QLatin1Char('"')) || contentType.contains('\r') ||
        contentType.contains('\n'))
        throw ESOAPTransportError(QStringLiteral("Cabeçalho de chamada inválido"));

    http::THttpOpcoes opcoes;
    opcoes.CABundle = FOptions.CABundle;
    opcoes.RespostaMaxima = FOptions.MaxReplyBytes;
    http::THttpRequisicao req;
    req.Metodo = "POST";
    req.Corpo = body;
    // The action is sent between quotes, which is why one containing a quote was refused above.
    // Asking for identity matters because the body is returned without any decoding.
    req.Headers = {{"Content-Type", contentType},
                   {"SOAPAction", '"' + soapAction.toUtf8() + '"'},
                   {"Accept-Encoding", "identity"}};

    // One time-out over the whole call, redirects included.
    for (int hop = 0;; ++hop) {
        // remainingTime() gives -1 for a forever deadline, which the next line would take for an
        // expired one, hence the separate case.
        const qint64 left = deadline.isForever() ? FOptions.TimeoutMs : deadline.remainingTime();
        if (left <= 0) throw TimedOut();
        // The smaller limit wins: with TimeoutMs at 60000, a deadline with 12000 ms left gives
        // 12000 and one with 90000 left gives 60000. It also keeps the cast to int in range.
        opcoes.TimeoutMs = int(std::min<qint64>(left, FOptions.TimeoutMs));
        req.Url = url;
        const http::THttpResposta r = http::Executar(req, opcoes);
        if (!r.Ok()) Raise(r, Where(), FOptions.TimeoutMs);
        // A server may compress in spite of the request header; such a body would reach the XML
        // reader as unreadable bytes, so it fails here. The coding name comes from the peer and is
        // cut to 40 bytes for the message.
        const QByteArray coding = r.Header("Content-Encoding").toLower();
        if (!coding.isEmpty() && coding != "identity")
            throw Failure(Where(),
                          QStringLiteral("resposta HTTP inválida (codificação de conteúdo %1 "
                                         "não suportada)")
                              .arg(QString::fromLatin1(coding.left(40))));
        const QByteArray location = r.Header("Location");
        // 307 and 308 ask for the same method and body again, so req can be resent unchanged.
        // Other statuses, and a 307 or 308 without Location, go back to the caller to interpret.
        if ((r.Status != 307 && r.Status != 308) || location.isEmpty())
            return THTTPReply{r.Status, r.Header("Content-Type"), r.Corpo};
        // The service asks for the same request elsewhere: only within its own origin.
        const QUrl next = http::TRedirecionamento::Resolver(url, location);
        // The target is compared with the address of the current hop, which itself passed this
        // check, and may not carry user information any more than the first address could.
        if (!IsHttpUrl(next) || !http::TRedirecionamento::MesmaOrigem(url, next) ||
            !next.userInfo().isEmpty())
            throw ESOAPTransportError(
                QStringLiteral("O serviço em %1 redirecionou a chamada para outro endereço: "
                               "redirecionamento recusado")
                    .arg(Where()),
                r.Status);
        // hop counts from 0, so a redirect answering the fifth request (hop 4) raises: at most
        // five requests go out.
        if (hop + 1 >= kMaxRedirects)
            throw ESOAPTransportError(
                QStringLiteral("O serviço em %1 redirecionou a chamada vezes demais").arg(Where()),
                r.Status);
        url = next;
    }
}

}  // namespace soap
