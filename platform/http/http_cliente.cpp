#include <curl/curl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/http/certificado_cliente.h"
#include "platform/http/descompressao.h"
#include "platform/http/http.h"

namespace http {

namespace {

// A header line, and all the header lines of an answer: curl's own limits (100 kB and 300 kB)
// would end the call as if the peer had closed, or as if memory had run out.
constexpr curl_off_t kMaxCabecalho = 64 * 1024;
constexpr qint64 kMaxCabecalhos = 256 * 1024;

void IniciarCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TListaFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// What the callbacks gather of one exchange.
struct TColeta {
    qint64 Maximo = 0;
    THttpResposta* Resposta = nullptr;
    QByteArray ContentLength;
    bool Grande = false;
    QString Invalida;  // set by the header check
    bool Recebeu = false;
    bool FimCabecalho = false;   // the blank line after the final answer's headers came
    qint64 BytesCabecalhos = 0;  // of every answer so far, interim ones included
    quint64 BytesRecebidos = 0;  // by the socket, read when it closes
    const TCertificadoCarregado* Certificado = nullptr;
};

size_t AoReceber(char* dados, size_t, size_t n, void* u) {
    auto* c = static_cast<TColeta*>(u);
    c->Recebeu = true;
    if (c->Resposta->Corpo.size() + qint64(n) > c->Maximo) {
        c->Grande = true;
        return 0;
    }
    c->Resposta->Corpo.append(dados, qsizetype(n));
    return n;
}

size_t AoReceberHeader(char* dados, size_t, size_t n, void* u) {
    auto* c = static_cast<TColeta*>(u);
    c->Recebeu = true;
    c->BytesCabecalhos += qint64(n);
    if (qint64(n) > kMaxCabecalho) {
        c->Invalida = QStringLiteral("linha de cabeçalho longa demais (mais de %1 kB)")
                          .arg(kMaxCabecalho / 1024);
        return 0;
    }
    if (c->BytesCabecalhos > kMaxCabecalhos) {
        c->Invalida = QStringLiteral("cabeçalhos da resposta grandes demais (mais de %1 kB)")
                          .arg(kMaxCabecalhos / 1024);
        return 0;
    }
    const QByteArray linha = QByteArray(dados, qsizetype(n)).trimmed();
    THttpResposta& r = *c->Resposta;
    if (linha.startsWith("HTTP/")) {  // a new answer: an interim one is forgotten
        const QList<QByteArray> partes = linha.split(' ');
        bool ok = false;
        const int status = partes.value(1).toInt(&ok);
        if (!ok || partes.value(1).size() != 3) {
            c->Invalida = QStringLiteral("linha de estado inválida");
            return 0;
        }
        if (status == 101) {
            c->Invalida = QStringLiteral("troca de protocolo não pedida");
            return 0;
        }
        r.Status = status;
        r.TextoStatus = linha.mid(linha.indexOf(' ', linha.indexOf(' ') + 1) + 1);
        if (partes.size() < 3) r.TextoStatus.clear();
        r.Headers.clear();
        c->ContentLength.clear();
        c->FimCabecalho = false;
        return n;
    }
    if (linha.isEmpty()) {
        if (r.Status >= 200) c->FimCabecalho = true;
        return n;
    }
    const qsizetype doisPontos = linha.indexOf(':');
    if (doisPontos <= 0) {
        c->Invalida = QStringLiteral("cabeçalho inválido");
        return 0;
    }
    const QByteArray nome = linha.left(doisPontos).trimmed();
    const QByteArray valor = linha.mid(doisPontos + 1).trimmed();
    if (nome.compare("content-length", Qt::CaseInsensitive) == 0) {
        // Two lengths that differ leave the end of the body to a guess.
        if (!c->ContentLength.isEmpty() && c->ContentLength != valor) {
            c->Invalida = QStringLiteral("tamanhos de conteúdo diferentes");
            return 0;
        }
        c->ContentLength = valor;
    }
    r.Headers.append({nome, valor});
    return n;
}

// curl keeps an unfinished header line to itself: the socket tells how much really came.
int AoFecharSocket(void* u, curl_socket_t s) {
    auto* c = static_cast<TColeta*>(u);
    tcp_info info{};
    socklen_t tamanho = sizeof info;
    if (getsockopt(s, IPPROTO_TCP, TCP_INFO, &info, &tamanho) == 0)
        c->BytesRecebidos = info.tcpi_bytes_received;
    return close(s);
}

CURLcode AoPrepararTls(CURL*, void* ctx, void* u) {
    const auto* c = static_cast<TColeta*>(u);
    if (c->Certificado && !c->Certificado->Aplicar(static_cast<SSL_CTX*>(ctx)))
        return CURLE_SSL_CERTPROBLEM;
    return CURLE_OK;
}

THttpResposta Falhou(TFalha falha, const QString& erro) {
    THttpResposta r;
    r.Falha = falha;
    r.Erro = erro;
    return r;
}

bool Tls(CURLcode rc) {
    switch (rc) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

}  // namespace

QByteArray THttpResposta::Header(const QByteArray& nome) const {
    for (const auto& h : Headers)
        if (h.first.compare(nome, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

namespace {

// What the caller gave is refused before anything reaches the wire.
std::optional<THttpResposta> Validar(const THttpRequisicao& req, const THttpOpcoes& opcoes) {
    const QString esquema = req.Url.scheme().toLower();
    if (!req.Url.isValid() || req.Url.host().isEmpty() ||
        (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        return Falhou(TFalha::Parametro, QStringLiteral("endereço inválido"));
    if (opcoes.TimeoutMs < 0 || opcoes.ConnectTimeoutMs < 0 || opcoes.RespostaMaxima <= 0)
        return Falhou(TFalha::Parametro,
                      QStringLiteral("tempo limite ou limite de resposta inválido"));
    // Header names and values come from settings: no line break may reach the wire.
    const auto quebra = [](const QByteArray& t) { return t.contains('\r') || t.contains('\n'); };
    if (quebra(req.Metodo) || req.Metodo.isEmpty())
        return Falhou(TFalha::Parametro, QStringLiteral("método inválido"));
    for (const auto& h : req.Headers)
        if (quebra(h.first) || quebra(h.second) || h.first.isEmpty() || h.first.contains(':'))
            return Falhou(TFalha::Parametro, QStringLiteral("cabeçalho inválido"));
    return std::nullopt;
}

// One fresh connection, verified TLS, one time-out for the whole call, our own callbacks.
void ConfigurarTransferencia(CURL* e, const QByteArray& url, const THttpOpcoes& opcoes,
                             TColeta& coleta, char* erro) {
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // One connection per call, used once.
    curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(e, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The whole call, the reply read included, under one finite time-out.
    const long timeout = opcoes.TimeoutMs > 0 ? opcoes.TimeoutMs : kTimeoutPadraoMs;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout);
    curl_easy_setopt(
        e, CURLOPT_CONNECTTIMEOUT_MS,
        opcoes.ConnectTimeoutMs > 0 ? std::min<long>(opcoes.ConnectTimeoutMs, timeout) : timeout);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caBundle = QFile::encodeName(opcoes.CABundle);  // curl keeps a copy
    if (!caBundle.isEmpty()) curl_easy_setopt(e, CURLOPT_CAINFO, caBundle.constData());
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, AoPrepararTls);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &coleta);
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(opcoes.RespostaMaxima));
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AoReceber);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &coleta);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, AoReceberHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &coleta);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, AoFecharSocket);
    curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, &coleta);
}

// The caller's proxy or none: never one from the environment. curl keeps copies of the texts.
void ConfigurarProxy(CURL* e, const THttpOpcoes& opcoes) {
    const QByteArray proxyHost = opcoes.Proxy.Host.trimmed().toUtf8();
    if (proxyHost.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        return;
    }
    curl_easy_setopt(e, CURLOPT_PROXY, proxyHost.constData());
    curl_easy_setopt(e, CURLOPT_NOPROXY, "");  // every host through it, whatever the environment
    bool ok = false;
    const long porta = opcoes.Proxy.Port.trimmed().toLong(&ok);
    if (ok && porta > 0) curl_easy_setopt(e, CURLOPT_PROXYPORT, porta);
    const QByteArray proxyUser = opcoes.Proxy.User.toUtf8();
    const QByteArray proxyPass = opcoes.Proxy.Pass.toUtf8();
    if (!proxyUser.isEmpty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, proxyUser.constData());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, proxyPass.constData());
    }
}

// The method, the body (which curl does not copy: it lives in the request) and the header
// lines, whose list the caller keeps until the transfer ends.
void ConfigurarMetodo(CURL* e, const THttpRequisicao& req,
                      std::unique_ptr<curl_slist, TListaFree>& headers) {
    const QByteArray metodo = req.Metodo.toUpper();
    const bool comCorpo =
        !req.Corpo.isEmpty() || metodo == "POST" || metodo == "PUT" || metodo == "PATCH";
    if (comCorpo) {
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(req.Corpo.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, req.Corpo.constData());
        if (metodo != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, metodo.constData());
    } else if (metodo == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (metodo != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, metodo.constData());
    }

    const auto adicionar = [&](const QByteArray& linha) {
        curl_slist* nova = curl_slist_append(headers.get(), linha.constData());
        if (nova) {
            (void)headers.release();
            headers.reset(nova);
        }
    };
    bool temContentType = false;
    for (const auto& h : req.Headers) {
        if (h.first.compare("content-type", Qt::CaseInsensitive) == 0) temContentType = true;
        // "Name;" is curl's way of sending a header with an empty value.
        adicionar(h.second.isEmpty() ? h.first + ';' : h.first + ": " + h.second);
    }
    if (comCorpo && !temContentType) adicionar("Content-Type:");
    adicionar("Expect:");  // the body goes at once, no 100-continue pause
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
}

// A compressed body is inflated under the same limit as the reply itself.
void Descomprimir(THttpResposta& resposta, const THttpOpcoes& opcoes) {
    const QByteArray codificacao = resposta.Header("Content-Encoding").toLower();
    if (!codificacao.contains("gzip") && !codificacao.contains("compress") &&
        !codificacao.contains("deflate"))
        return;
    QByteArray inflado;
    switch (Inflar(resposta.Corpo, opcoes.RespostaMaxima, inflado)) {
        case TInflar::NaoComprimido:
            break;
        case TInflar::Ok:
            resposta.Corpo = std::move(inflado);
            resposta.Descomprimido = true;
            break;
        case TInflar::Excedeu:
            resposta.Falha = TFalha::Grande;
            resposta.Erro = QStringLiteral("resposta descomprimida maior que o limite");
            resposta.Corpo.clear();
            break;
        case TInflar::Corrompido:
            resposta.Falha = TFalha::Invalida;
            resposta.Erro = QStringLiteral("conteúdo comprimido inválido");
            resposta.Corpo.clear();
            break;
    }
}

const QString& LinhaLongaDemais() {
    static const QString texto =
        QStringLiteral("linha de cabeçalho longa demais (mais de %1 kB)").arg(kMaxCabecalho / 1024);
    return texto;
}

// What came past the complete header lines is an unfinished one: too long a line is refused
// for what it is, whether curl gave up on it or the peer closed inside it.
bool LinhaLonga(CURL* e, const TColeta& coleta) {
    curl_off_t tamanho = 0;
    curl_easy_getinfo(e, CURLINFO_HEADER_SIZE, &tamanho);
    return !coleta.FimCabecalho && qint64(coleta.BytesRecebidos) - qint64(tamanho) > kMaxCabecalho;
}

// A transfer that did not end well, told as the kind of failure the callers act on.
THttpResposta ClassificarFalha(CURL* e, CURLcode rc, const char* erro, const TColeta& coleta,
                               int status) {
    const QString texto = QString::fromUtf8(erro[0] ? erro : curl_easy_strerror(rc));
    THttpResposta falha;
    falha.Status = 0;
    falha.Erro = texto;
    if (coleta.Grande || rc == CURLE_FILESIZE_EXCEEDED) {
        falha.Falha = TFalha::Grande;
        falha.Erro = QStringLiteral("resposta maior que o limite");
    } else if (!coleta.Invalida.isEmpty()) {
        falha.Falha = TFalha::Invalida;
        falha.Erro = coleta.Invalida;
    } else if (LinhaLonga(e, coleta)) {
        falha.Falha = TFalha::Invalida;
        falha.Erro = LinhaLongaDemais();
    } else if (rc == CURLE_RECV_ERROR &&
               texto.startsWith(QLatin1String("Too large response headers"))) {
        falha.Falha = TFalha::Invalida;
        falha.Erro = QStringLiteral("cabeçalhos da resposta grandes demais");
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        falha.Falha = TFalha::TempoEsgotado;
    } else if (rc == CURLE_COULDNT_CONNECT) {
        falha.Falha = TFalha::Recusada;
    } else if (rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY) {
        falha.Falha = TFalha::SemServidor;
    } else if (Tls(rc)) {
        falha.Falha = TFalha::Tls;
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_WEIRD_SERVER_REPLY ||
               rc == CURLE_BAD_CONTENT_ENCODING ||
               (rc == CURLE_RECV_ERROR &&
                texto.contains(QLatin1String("chunk"), Qt::CaseInsensitive))) {
        falha.Falha = TFalha::Invalida;
    } else if (rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR ||
               rc == CURLE_PARTIAL_FILE) {
        falha.Falha = status == 0 && !coleta.Recebeu ? TFalha::Encerrada : TFalha::Incompleta;
    } else {
        falha.Falha = TFalha::Outra;
    }
    return falha;
}

}  // namespace

THttpResposta Executar(const THttpRequisicao& req, const THttpOpcoes& opcoes) {
    IniciarCurl();
    if (auto recusa = Validar(req, opcoes)) return std::move(*recusa);

    std::optional<TCertificadoCarregado> certificado;
    if (!opcoes.CertificadoCliente.Vazio() &&
        req.Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        try {
            certificado.emplace(opcoes.CertificadoCliente);
        } catch (const std::exception& e) {
            return Falhou(TFalha::Parametro, QString::fromUtf8(e.what()));
        }
    }

    std::unique_ptr<CURL, TEasyFree> easy(curl_easy_init());
    if (!easy) return Falhou(TFalha::Outra, QStringLiteral("sem recursos para a chamada"));
    CURL* e = easy.get();
    THttpResposta resposta;
    TColeta coleta;
    coleta.Maximo = opcoes.RespostaMaxima;
    coleta.Resposta = &resposta;
    coleta.Certificado = certificado ? &*certificado : nullptr;
    char erro[CURL_ERROR_SIZE] = {};

    const QByteArray url = req.Url.toEncoded();
    ConfigurarTransferencia(e, url, opcoes, coleta, erro);
    ConfigurarProxy(e, opcoes);
    std::unique_ptr<curl_slist, TListaFree> headers;
    ConfigurarMetodo(e, req, headers);

    // On the calling thread, with no event loop meanwhile (see http.h).
    const CURLcode rc = curl_easy_perform(e);
    if (rc != CURLE_OK) return ClassificarFalha(e, rc, erro, coleta, resposta.Status);
    if (!coleta.FimCabecalho) {
        // The peer closed inside the headers: curl takes that as an answer, we do not.
        if (LinhaLonga(e, coleta)) return Falhou(TFalha::Invalida, LinhaLongaDemais());
        return Falhou(TFalha::Incompleta, QStringLiteral("resposta incompleta"));
    }
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    resposta.Status = int(status);
    if (opcoes.Descomprimir) Descomprimir(resposta, opcoes);
    return resposta;
}

}  // namespace http
