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
    static QString arquivo = qEnvironmentVariable("ORVEX_PIX_CA_BUNDLE");
    return arquivo;
}
}  // namespace

QString CABundlePix() {
    std::lock_guard lock(CAMutex());
    return CABundleGlobal();
}

void DefinirCABundlePix(const QString& arquivo) {
    std::lock_guard lock(CAMutex());
    CABundleGlobal() = arquivo;
}

bool TPixHttp::HTTPMethod(const QString& metodo, const QString& url) {
    ResultCode = 0;
    ResultString.clear();
    RespHeaders.clear();
    Resposta.clear();
    UltimoErro.clear();

    http::THttpRequisicao req;
    req.Metodo = metodo.toLatin1();
    req.Url = QUrl::fromEncoded(url.toLatin1(), QUrl::TolerantMode);
    for (const QString& linha : Headers) {
        const qsizetype p = linha.indexOf(QLatin1Char(':'));
        if (p <= 0) continue;
        req.Headers.append(
            {linha.left(p).trimmed().toLatin1(), linha.mid(p + 1).trimmed().toLatin1()});
    }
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
        UltimoErro = r.Erro;
        ResultString = r.Erro;
        return false;
    }
    ResultCode = r.Status;
    ResultString = QString::fromLatin1(r.TextoStatus);
    for (const auto& h : r.Headers)
        RespHeaders << QString::fromLatin1(h.first) + QStringLiteral(": ") +
                           QString::fromLatin1(h.second);
    Resposta = std::move(r.Corpo);
    return true;
}

void TPixHttp::Clear() {
    Headers.clear();
    LimparSegredo(Corpo);
    MimeType.clear();
    ResultCode = 0;
    ResultString.clear();
    RespHeaders.clear();
    Resposta.clear();
    UltimoErro.clear();
}

QString TPixHttp::RespHeader(const QString& nome) const {
    for (const QString& linha : RespHeaders) {
        const qsizetype p = linha.indexOf(QLatin1Char(':'));
        if (p > 0 && linha.left(p).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(p + 1).trimmed();
    }
    return {};
}

}  // namespace pix
