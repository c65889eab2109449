/*
 * Carries one HTTP exchange at a time for the PIX client: the public fields are filled, HTTPMethod
 * copies them into a transport request, and the result goes back into fields of the same object. A
 * reply fills ResultCode, RespHeaders and Resposta; a transport failure leaves those empty and
 * fills Falha and UltimoErro, from which MotivoFalha makes the sentence shown to the user. The
 * path of the CA bundle is shared by the whole process and guarded by a mutex.
 */
#include "pix/pix_http.h"

#include <QUrl>
#include <mutex>

#include "pix/pix_util.h"

namespace pix {

namespace {
std::mutex& CAMutex() {
    static std::mutex m;
    return m;
}
QString& CABundleGlobal() {
    // The environment is read once, at the first use; later changes to the variable are not seen,
    // and DefinirCABundlePix replaces the value.
    static QString arquivo = qEnvironmentVariable("ORVEX_PIX_CA_BUNDLE");
    return arquivo;
}
}  // namespace

QString CABundlePix() {
    // The text is returned by copy while the lock is held; a reference would let callers read it
    // during a change.
    std::lock_guard lock(CAMutex());
    return CABundleGlobal();
}

void DefinirCABundlePix(const QString& arquivo) {
    std::lock_guard lock(CAMutex());
    CABundleGlobal() = arquivo;
}

bool TPixHttp::HTTPMethod(const QString& metodo, const QString& url) {
    // Results are reset first, so a failed call cannot show the status or body of the one before.
    ResultCode = 0;
    ResultString.clear();
    RespHeaders.clear();
    Resposta.clear();
    UltimoErro.clear();
    Falha = http::TFalha::Nenhuma;

    http::THttpRequisicao req;
    req.Metodo = metodo.toLatin1();
    // The address must come already percent-encoded; it is parsed as such and not encoded a second
    // time.
    req.Url = QUrl::fromEncoded(url.toLatin1(), QUrl::TolerantMode);
    FHttps = req.Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    for (const QString& linha : Headers) {
        // Splits at the first colon only, so a value may hold colons itself: "Host: a:443" gives
        // "Host" and "a:443". Lines with no colon or no name are skipped.
        const qsizetype p = linha.indexOf(QLatin1Char(':'));
        if (p <= 0) continue;
        req.Headers.append(
            {linha.left(p).trimmed().toLatin1(), linha.mid(p + 1).trimmed().toLatin1()});
    }
    // User "ab" with password "cd" becomes "ab:cd", sent as "Basic YWI6Y2Q=". Without a user name
    // no such header is added, even if a password is set.
    if (!UserName.isEmpty()) {
        const QByteArray basic = (UserName + QLatin1Char(':') + Password).toLatin1().toBase64();
        req.Headers.append({"Authorization", "Basic " + basic});
    }
    if (!MimeType.isEmpty()) req.Headers.append({"Content-Type", MimeType.toLatin1()});
    req.Corpo = Corpo;

    http::THttpOpcoes opcoes;
    opcoes.TimeoutMs = TimeoutMs;
    opcoes.CABundle = CABundle;
    opcoes.Proxy = Proxy;
    opcoes.CertificadoCliente = Certificado;
    opcoes.RespostaMaxima = RespostaMaxima;
    opcoes.Descomprimir = true;
    http::THttpResposta r = http::Executar(req, opcoes);
    if (!r.Ok()) {
        // Falha and UltimoErro must be set before MotivoFalha, which reads both. ResultCode stays
        // 0, which marks that no status was received.
        Falha = r.Falha;
        UltimoErro = r.Erro;
        ResultString = MotivoFalha();
        return false;
    }
    // The status is stored, not judged: true means that the exchange was completed, and the caller
    // compares the code with the one it expects.
    ResultCode = r.Status;
    ResultString = QString::fromLatin1(r.TextoStatus);
    for (const auto& h : r.Headers)
        RespHeaders << QString::fromLatin1(h.first) + QStringLiteral(": ") +
                           QString::fromLatin1(h.second);
    Resposta = std::move(r.Corpo);
    return true;
}

// Resets the request's headers and body and the last result. The credentials, certificate, proxy
// and time-outs are left alone, so they carry over to the next call.
void TPixHttp::Clear() {
    Headers.clear();
    LimparSegredo(Corpo);
    MimeType.clear();
    ResultCode = 0;
    ResultString.clear();
    RespHeaders.clear();
    Resposta.clear();
    UltimoErro.clear();
    Falha = http::TFalha::Nenhuma;
}

// Makes the object look as if the transport itself had timed out, dropping any reply already held,
// so callers have one kind of time-out to handle.
void TPixHttp::EsgotarPrazo() {
    ResultCode = 0;
    RespHeaders.clear();
    Resposta.clear();
    Falha = http::TFalha::TempoEsgotado;
    UltimoErro = QStringLiteral("prazo da chamada esgotado");
    ResultString = MotivoFalha();
}

QString TPixHttp::MotivoFalha() const {
    // The transport names TLS failures in OpenSSL's and libcurl's words; the ones a user can
    // act on are told apart here.
    const auto tem = [this](const char* trecho) {
        return UltimoErro.contains(QLatin1String(trecho), Qt::CaseInsensitive);
    };
    // The message names the limit of the whole call if there is one, then that of the single
    // request, then the transport's default. With 90000 and 1500 milliseconds the text shows 90
    // and 1.5.
    const int prazo = TimeoutChamadaMs > 0 ? TimeoutChamadaMs
                      : TimeoutMs > 0      ? TimeoutMs
                                           : http::kTimeoutPadraoMs;
    const QString segundos = QString::number(prazo / 1000.0);
    if (Falha == http::TFalha::Nenhuma) return {};
    if (Falha == http::TFalha::TempoEsgotado)
        return QStringLiteral("tempo esgotado aguardando o servidor (%1 s)").arg(segundos);
    if (tem("certificate required"))
        return QStringLiteral("o servidor exige um certificado de cliente, que não foi apresentado");
    // Alerts sent by the server concern the client's certificate, so they are tested before the
    // texts about the server's own: "alert certificate expired" also contains "certificate
    // expired". A handshake failure is too general to blame on a certificate that was shown, so it
    // counts only when there is none.
    if (tem("alert bad certificate") || tem("alert unknown ca") ||
        tem("alert certificate unknown") || tem("alert certificate revoked") ||
        tem("alert certificate expired") || tem("alert unsupported certificate") ||
        (tem("alert handshake failure") && Certificado.Vazio()))
        return Certificado.Vazio()
                   ? QStringLiteral(
                         "o servidor exige um certificado de cliente, que não foi apresentado")
                   : QStringLiteral("o certificado de cliente foi recusado pelo servidor");
    // Expiry and name mismatch come before the broad words below, since a message such as
    // "certificate verify failed: certificate has expired" also contains "verify".
    if (tem("certificate has expired") || tem("certificate expired"))
        return QStringLiteral("o certificado do servidor está vencido");
    if (tem("subject name") || tem("does not match") || tem("no alternative certificate"))
        return QStringLiteral("o certificado do servidor não corresponde ao endereço chamado");
    if (tem("certificate problem") || tem("self-signed") || tem("self signed") ||
        tem("local issuer") || tem("verify") || tem("untrusted"))
        return QStringLiteral("o certificado do servidor não é confiável");
    // No known phrase matched, so only the kind of failure is left to choose the message.
    switch (Falha) {
        case http::TFalha::Tls:
            return QStringLiteral("falha na negociação TLS com o servidor");
        // With a certificate set, this kind of failure is put down to the certificate, key or
        // password; without one, to the address or settings.
        case http::TFalha::Parametro:
            return Certificado.Vazio()
                       ? QStringLiteral("endereço ou configuração da chamada inválidos")
                       : QStringLiteral(
                             "certificado de cliente, chave ou senha inválidos ou ilegíveis");
        case http::TFalha::Recusada:
            return QStringLiteral("conexão recusada pelo servidor");
        case http::TFalha::SemServidor:
            return QStringLiteral("servidor não encontrado");
        case http::TFalha::Encerrada:
            // Under TLS 1.3 a server that wants a client certificate (or refuses the one shown)
            // may just close the connection once the handshake is over: the alert is lost.
            if (!FHttps) return QStringLiteral("conexão encerrada pelo servidor sem resposta");
            return Certificado.Vazio()
                       ? QStringLiteral("conexão encerrada pelo servidor sem resposta; o servidor "
                                        "pode exigir um certificado de cliente, que não foi "
                                        "apresentado")
                       : QStringLiteral("conexão encerrada pelo servidor sem resposta; o "
                                        "certificado de cliente pode ter sido recusado pelo "
                                        "servidor");
        case http::TFalha::Incompleta:
            return QStringLiteral("resposta incompleta do servidor");
        case http::TFalha::Invalida:
            return QStringLiteral("resposta HTTP inválida");
        case http::TFalha::Grande:
            return QStringLiteral("resposta do servidor maior que o limite");
        default:
            return QStringLiteral("falha de comunicação com o servidor");
    }
}

// The name is matched without regard to case and the first match wins. An absent header and one
// with a blank value both give an empty text.
QString TPixHttp::RespHeader(const QString& nome) const {
    for (const QString& linha : RespHeaders) {
        const qsizetype p = linha.indexOf(QLatin1Char(':'));
        if (p > 0 && linha.left(p).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(p + 1).trimmed();
    }
    return {};
}

}  // namespace pix
