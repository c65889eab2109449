/*
 * Connects the PIX provider layer to bank 341: it builds the addresses, logs in, adds the bank's
 * headers and obtains client certificates. Addresses derive from one process-wide set of hosts,
 * copied under a lock, and from the environment of the linked component. Ordinary calls reach this
 * class through the virtual hooks of TPSPCertificate, while token and certificate requests go
 * straight to TransmitirHttp. Both certificate calls build the signing request first, then clear
 * the shared request, set the Authorization header and post; clearing any later would drop that
 * header.
 */
#include "pix/pix_itau.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <memory>
#include <mutex>

#include "pix/pix_excecoes.h"
#include "pix/pix_util.h"

namespace pix {

namespace {

// A function-local static exists before its first use, even when another static initializer asks
// for the hosts.
std::mutex& HostsMutex() {
    static std::mutex m;
    return m;
}
// The environment is read once, at the first use; after that only DefinirHostsItau changes the
// values. The reference points at shared state, so HostsMutex must be held for as long as it is
// used.
TPixItauHosts& Hosts() {
    static TPixItauHosts h{qEnvironmentVariable("ORVEX_PIX_ITAU_HOST_TOKEN"),
                           qEnvironmentVariable("ORVEX_PIX_ITAU_HOST_PIX"),
                           qEnvironmentVariable("ORVEX_PIX_ITAU_HOST_PORTAL")};
    return h;
}

using TBio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using TChave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// Returns a key the caller must free, or null when nothing loads. PEM is recognised by its text
// marker; other bytes are tried as PKCS#12 and then as a bare DER key. The memory BIOs read the
// bytes in place, so material must outlive them.
EVP_PKEY* ChaveDe(const QByteArray& material) {
    TBio bio(BIO_new_mem_buf(material.constData(), int(material.size())), &BIO_free);
    if (material.contains("-----BEGIN")) {
        // No password is used here: an encrypted key does not load.
        static char vazio[] = "";
        return PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, vazio);
    }
    // Once the bytes parse as a PKCS#12 container its result is final: one that needs a password
    // leaves chave null and the DER attempt below is not made. The certificate that comes with the
    // key is not used but still has to be freed.
    if (PKCS12* p12 = d2i_PKCS12_bio(bio.get(), nullptr)) {
        EVP_PKEY* chave = nullptr;
        X509* cert = nullptr;
        PKCS12_parse(p12, "", &chave, &cert, nullptr);
        X509_free(cert);
        PKCS12_free(p12);
        return chave;
    }
    // The first BIO has already been read from, so this attempt needs a new one that starts at the
    // first byte.
    TBio der(BIO_new_mem_buf(material.constData(), int(material.size())), &BIO_free);
    return d2i_PrivateKey_bio(der.get(), nullptr);
}

}  // namespace

// Returns a copy made under the lock, so a caller builds its whole address from one consistent set
// even if another thread replaces the hosts meanwhile.
TPixItauHosts HostsItau() {
    std::lock_guard lock(HostsMutex());
    return Hosts();
}

void DefinirHostsItau(const TPixItauHosts& hosts) {
    std::lock_guard lock(HostsMutex());
    Hosts() = hosts;
}

TPixCDPSPItau::TPixCDPSPItau() = default;
TPixCDPSPItau::~TPixCDPSPItau() = default;

// Without a linked component the answer is false, which selects the sandbox addresses.
bool TPixCDPSPItau::Producao() const { return PixCD() && PixCD()->Ambiente == ambProducao; }

QString TPixCDPSPItau::Host(const QString& host, const char* nome) const {
    const QString h = host.trimmed();
    if (h.isEmpty() || h.contains(QLatin1Char('/')))
        throw EPixHttpException(
            QStringLiteral("Endereço do PSP Itaú não configurado: %1").arg(QLatin1String(nome)));
    return QStringLiteral("https://") + h;
}

QString TPixCDPSPItau::ObterURLAmbiente(TPixCDAmbienteLoc ambiente) {
    const TPixItauHosts h = HostsItau();
    if (ambiente == ambProducao)
        return Host(h.PixAPI, "PixAPI") + QStringLiteral("/pix_recebimentos/v2");
    return Host(h.Portal, "Portal") + QStringLiteral("/sandboxapi/pix_recebimentos_ext_v2/v2");
}

// Production logs in at the token host, the sandbox at the portal; only the host of the chosen
// environment has to be configured.
QString TPixCDPSPItau::URLToken() const {
    const TPixItauHosts h = HostsItau();
    return Producao() ? Host(h.Token, "Token") + QStringLiteral("/as/token.oauth2")
                      : Host(h.Portal, "Portal") + QStringLiteral("/api/jwt");
}

QString TPixCDPSPItau::URLSolicitacaoCertificado() const {
    const TPixItauHosts h = HostsItau();
    return Producao()
               ? Host(h.Token, "Token") + QStringLiteral("/seguranca/v1/certificado/solicitacao")
               : Host(h.Portal, "Portal") +
                     QStringLiteral("/sandboxapi/seguranca/v1/certificado/solicitacao");
}

QString TPixCDPSPItau::URLRenovacaoCertificado() const {
    const TPixItauHosts h = HostsItau();
    return Producao()
               ? Host(h.Token, "Token") + QStringLiteral("/seguranca/v1/certificado/renovacao")
               : Host(h.Portal, "Portal") +
                     QStringLiteral("/sandboxapi/seguranca/v1/certificado/renovacao");
}

// Runs once per exchange, so a followed redirect passes here again and, with xCorrelationID blank,
// gets a new identifier. The base call comes first and also selects the client certificate.
void TPixCDPSPItau::ConfigurarHeaders(const QString& metodo, const QString& url) {
    TPSPCertificate::ConfigurarHeaders(metodo, url);
    QString correlacao = xCorrelationID.trimmed();
    if (correlacao.isEmpty())
        correlacao = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    if (!correlacao.isEmpty()) Http().Headers << QStringLiteral("x-correlationID: ") + correlacao;
    // The sandbox takes the token in a header of its own, besides the Authorization header that
    // ConfigurarAutenticacao inserts.
    if (PixCD() && PixCD()->Ambiente == ambTeste && !fpAccessToken.isEmpty())
        Http().Headers << QStringLiteral("x-sandbox-token: ") + fpAccessToken;
}

// Reached from CalcularURLEndPoint only, so token and certificate requests, which bring a finished
// URL, do not get status_code.
void TPixCDPSPItau::ConfigurarParametrosConsulta(const QString& metodo, const QString& endPoint) {
    TPSPCertificate::ConfigurarParametrosConsulta(metodo, endPoint);
    if (!SandboxStatusCode.isEmpty())
        URLQueryParams().Add(QStringLiteral("status_code"), SandboxStatusCode);
}

// The base class asks this before each exchange. In production the token and renewal URLs get the
// certificate; a URL with "/solicitacao" does not, because that request is made by a client that
// has none yet.
bool TPixCDPSPItau::UsaCertificado(const QString& metodo, const QString& url) {
    return TPSPCertificate::UsaCertificado(metodo, url) && Producao() &&
           !url.contains(QLatin1String("/solicitacao"));
}

bool TPixCDPSPItau::UsaChavePrivada(const QString& metodo, const QString& url) {
    return TPSPCertificate::UsaChavePrivada(metodo, url) && Producao() &&
           !url.contains(QLatin1String("/solicitacao"));
}

// Clears the shared request and puts the login form in it, so a call that needs a valid token must
// check it before preparing its own headers and body.
void TPixCDPSPItau::Autenticar() {
    LimparHTTP();
    const QString url = URLToken();
    TQueryParams form;
    form.Add(QStringLiteral("grant_type"), QStringLiteral("client_credentials"));
    form.Add(QStringLiteral("client_id"), ClientID());
    form.Add(QStringLiteral("client_secret"), ClientSecret());
    QString corpo = form.AsURL();
    Http().Corpo = corpo.toLatin1();
    LimparSegredo(corpo);
    Http().MimeType = QStringLiteral("application/x-www-form-urlencoded");
    int code = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, code, resposta);
    // The body holds the client secret. It is cleared before the status check, which may raise.
    LimparSegredo(Http().Corpo);
    if (code != 200) LevantarErroHttp(url);
    const QJsonObject o = QJsonDocument::fromJson(resposta).object();
    LimparSegredo(resposta);
    // The old tokens are dropped only after a 200 reply, so a refused login leaves them as they
    // were.
    LimparSegredo(fpAccessToken);
    LimparSegredo(fpRefreshToken);
    fpAccessToken = o.value(QLatin1String("access_token")).toString();
    // A missing expires_in reads as 0 and makes the token expire now; it still serves the current
    // call, and the next check renews it.
    const qint64 segundos = qint64(o.value(QLatin1String("expires_in")).toDouble());
    FValidadeToken = QDateTime::currentDateTime().addSecs(segundos);
    fpRefreshToken = o.value(QLatin1String("refresh_token")).toString();
    // A reply that is not a JSON object, or has no access_token, yields an empty string and ends
    // here.
    if (fpAccessToken.trimmed().isEmpty())
        Levantar<EPixHttpException>(QStringLiteral("Erro de Autenticação"));
    SetAutenticado(true);
}

// Sets only body and MIME type; the caller must have cleared the request and added its
// Authorization header before. Any status other than 200 raises, so a returned text is the body of
// a successful reply.
QString TPixCDPSPItau::PostarCSR(const QString& url, const QString& csr) {
    Http().Corpo = csr.toLatin1();
    Http().MimeType = QStringLiteral("text/plain");
    int code = 0;
    QByteArray resposta;
    TransmitirHttp(QStringLiteral("POST"), url, code, resposta);
    if (code != 200) LevantarErroHttp(url);
    return QString::fromLatin1(resposta);
}

void TPixCDPSPItau::LevantarErroHttp(const QString& url) {
    QString mensagem = QStringLiteral("Erro HTTP: %1, Metodo: %2, URL: %3")
                           .arg(Http().ResultCode)
                           .arg(QStringLiteral("POST"), url);
    // Code 0 says only that no answer came; the caller needs to know why to act on it.
    const QString motivo = Http().MotivoFalha();
    if (Http().ResultCode == 0 && !motivo.isEmpty()) mensagem += QStringLiteral(" - ") + motivo;
    Levantar<EPixHttpException>(mensagem);
}

// The signing request is generated before LimparHTTP, so a missing key or property raises while
// the prepared request is still untouched. An empty bearer sends no Authorization header.
QString TPixCDPSPItau::EnviarCSR(const QString& url, const QString& bearer) {
    const QString csr = GerarCertificadoCSR();
    LimparHTTP();
    if (!bearer.isEmpty())
        Http().Headers.insert(0, QStringLiteral("Authorization:Bearer ") + bearer);
    return PostarCSR(url, csr);
}

// Only the sandbox logs in here. In production the one-time token is expected to authorise the
// request, and a blank one falls back to whatever access token is already held.
QString TPixCDPSPItau::SolicitarCertificado(const QString& TokenTemporario) {
    ComponenteObrigatorio();
    const QString url = URLSolicitacaoCertificado();
    if (!Producao()) VerificarAutenticacao();
    const QString bearer = TokenTemporario.trimmed().isEmpty() ? fpAccessToken : TokenTemporario;
    return EnviarCSR(url, bearer);
}

QString TPixCDPSPItau::RenovarCertificado() {
    ComponenteObrigatorio();
    const QString url = URLRenovacaoCertificado();
    if (!Producao()) VerificarAutenticacao();
    const QString csr = GerarCertificadoCSR();
    LimparHTTP();
    // May log in again, which overwrites the shared request, and then clears it. The Authorization
    // header therefore goes in afterwards, with the token that is current by then.
    PrepararHTTP();
    ConfigurarAutenticacao(QStringLiteral("POST"), QStringLiteral("/renovacao"));
    return PostarCSR(url, csr);
}

// Looks in the key file, then in the key held in memory, then asks the host. An existing file that
// cannot be opened or exceeds 1 MiB leaves material empty and raises; the later sources are not
// tried in that case.
QByteArray TPixCDPSPItau::CarregarChavePrivada() {
    QByteArray material;
    if (!ArquivoChavePrivada().isEmpty() && QFile::exists(ArquivoChavePrivada())) {
        QFile f(ArquivoChavePrivada());
        if (f.open(QIODevice::ReadOnly) && f.size() <= 1024 * 1024) material = f.readAll();
    } else if (!ChavePrivada().isEmpty()) {
        material = ChavePrivada();
    } else if (QuandoNecessitarCredenciais) {
        QByteArray resposta;
        QuandoNecessitarCredenciais(crePrivKey, resposta);
        if (!resposta.trimmed().isEmpty()) material = resposta;
    }
    TChave chave(material.isEmpty() ? nullptr : ChaveDe(material), &EVP_PKEY_free);
    LimparSegredo(material);
    if (!chave)
        throw EOpenSSLException(QStringLiteral("%1 Key not loaded").arg(QStringLiteral("Private")));
    // Whatever format came in, the result is unencrypted PEM, which is what lets
    // GerarCertificadoCSR read it back without a password.
    TBio bio(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* dados = nullptr;
    // The pointer refers to memory owned by the BIO, so the bytes are copied out before it is
    // freed.
    const long n = BIO_get_mem_data(bio.get(), &dados);
    return QByteArray(dados, int(n));
}

// The key is loaded before the properties are checked, so a missing key is reported first. Blank
// properties raise by name instead of producing an incomplete subject.
QString TPixCDPSPItau::GerarCertificadoCSR() {
    TPixCDLoc& componente = ComponenteObrigatorio();
    QByteArray pem = CarregarChavePrivada();
    const auto exigir = [this](const QString& valor, const char* nome) {
        if (valor.trimmed().isEmpty())
            throw EPSPException(
                QStringLiteral("Propriedade %1 não atribuida").arg(QLatin1String(nome)));
    };
    exigir(ClientID(), "ClientID");
    exigir(componente.Recebedor().Nome(), "PixCD.Recebedor.Nome");
    exigir(componente.Recebedor().Cidade(), "PixCD.Recebedor.Cidade");
    exigir(componente.Recebedor().UF(), "PixCD.Recebedor.UF");
    exigir(componente.DadosAutomacao().NomeAplicacao, "PixCD.DadosAutomacao.NomeAplicacao");

    TBio bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    TChave chave(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    LimparSegredo(pem);
    if (!chave)
        throw EOpenSSLException(QStringLiteral("%1 Key not loaded").arg(QStringLiteral("Private")));

    std::unique_ptr<X509_REQ, decltype(&X509_REQ_free)> req(X509_REQ_new(), &X509_REQ_free);
    // This name belongs to the request and is edited in place; it must not be freed separately.
    X509_NAME* nome = X509_REQ_get_subject_name(req.get());
    const std::pair<const char*, QString> campos[] = {
        {"C", QStringLiteral("BR")},
        {"ST", componente.Recebedor().UF()},
        {"L", componente.Recebedor().Cidade()},
        {"OU", componente.DadosAutomacao().NomeAplicacao},
        {"O", componente.Recebedor().Nome()},
        {"CN", ClientID()},
    };
    // Version 0 is how PKCS#10 encodes its version 1. From here ok short-circuits: after the first
    // failure no later step runs, and the single check below raises.
    bool ok = X509_REQ_set_version(req.get(), 0) == 1;
    for (const auto& [campo, valor] : campos) {
        const QByteArray v = valor.toUtf8();
        // Position -1 with set 0 appends each entry as a separate component, so the order of
        // campos is the order of the subject. A value OpenSSL refuses, such as a CN longer than 64
        // characters, makes ok false.
        ok = ok && X509_NAME_add_entry_by_txt(nome, campo, MBSTRING_UTF8,
                                              reinterpret_cast<const unsigned char*>(v.constData()),
                                              int(v.size()), -1, 0) == 1;
    }
    ok = ok && X509_REQ_set_pubkey(req.get(), chave.get()) == 1;
    // Signing comes last because the signature covers the subject and the public key. The call
    // returns the signature length, hence the test for more than 0.
    ok = ok && X509_REQ_sign(req.get(), chave.get(), EVP_sha512()) > 0;
    if (!ok) throw EOpenSSLException(QStringLiteral("Erro ao gerar a requisição de certificado"));
    TBio saida(BIO_new(BIO_s_mem()), &BIO_free);
    PEM_write_bio_X509_REQ(saida.get(), req.get());
    char* dados = nullptr;
    const long n = BIO_get_mem_data(saida.get(), &dados);
    return QString::fromLatin1(dados, int(n));
}

}  // namespace pix
