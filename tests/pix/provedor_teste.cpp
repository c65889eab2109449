/*
 * Creates throwaway certificates and serves HTTPS with them on a loopback port. The test CA issues
 * the server and client certificates and writes them as files, which the server loads in its
 * constructor. One thread then accepts connections one at a time, parses the request, records it,
 * asks the installed handler for a reply and writes it out. The handler and the recorded requests
 * are shared with the test's thread under FMutex, and an atomic flag ends the loops.
 */
#include "provedor_teste.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ec.h>
#include <openssl/encoder.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <memory>
#include <stdexcept>

namespace pixteste {

namespace {

EVP_PKEY* ChaveEC() { return EVP_EC_gen("P-256"); }
EVP_PKEY* ChaveRSA() { return EVP_RSA_gen(2048); }

// The value is in OpenSSL's configuration syntax, for example "critical,CA:TRUE". X509_add_ext
// stores a copy, so the extension is freed here; -1 appends it at the end.
void Extensao(X509* cert, X509* emissor, int nid, const char* valor) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, emissor, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, valor);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A null emissor and chaveEmissor give a self-signed certificate: its own name becomes the issuer
// and its own key signs. The signature must come last, since it covers every field set before it.
// The caller frees the result.
X509* Emitir(EVP_PKEY* chave, const char* cn, X509* emissor, EVP_PKEY* chaveEmissor, bool ca,
             const char* san, long serial) {
    X509* cert = X509_new();
    // X.509 versions are stored less one, so 2 means version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from one hour ago to 24 hours ahead, so a small clock difference does not make it not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, chave);
    X509_NAME* nome = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    X509_set_issuer_name(cert, emissor ? X509_get_subject_name(emissor) : nome);
    X509* raiz = emissor ? emissor : cert;
    if (ca) {
        Extensao(cert, raiz, NID_basic_constraints, "critical,CA:TRUE");
        Extensao(cert, raiz, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        Extensao(cert, raiz, NID_basic_constraints, "CA:FALSE");
    }
    if (san) Extensao(cert, raiz, NID_subject_alt_name, san);
    X509_sign(cert, chaveEmissor ? chaveEmissor : chave, EVP_sha256());
    return cert;
}

void Gravar(const QString& arquivo, const QByteArray& dados) {
    QFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("test CA: cannot write");
    f.write(dados);
}

// Collects whatever the callback writes to a memory BIO, which also serves for the DER and PFX
// files. The bytes are copied before BIO_free, because the pointer refers to the BIO's own buffer.
template <class F>
QByteArray Pem(F&& escrever) {
    BIO* bio = BIO_new(BIO_s_mem());
    escrever(bio);
    char* d = nullptr;
    const long n = BIO_get_mem_data(bio, &d);
    QByteArray r(d, int(n));
    BIO_free(bio);
    return r;
}

QByteArray CertPem(X509* c) {
    return Pem([&](BIO* b) { PEM_write_bio_X509(b, c); });
}
QByteArray ChavePem(EVP_PKEY* k) {
    return Pem(
        [&](BIO* b) { PEM_write_bio_PrivateKey(b, k, nullptr, nullptr, 0, nullptr, nullptr); });
}

// Reads until buf holds at least minimo bytes, and may read past that. False means the peer
// closed, an error occurred or the socket's read timeout ran out.
bool LerTudo(SSL* ssl, QByteArray& buf, qsizetype minimo) {
    char bloco[16384];
    while (buf.size() < minimo) {
        const int n = SSL_read(ssl, bloco, sizeof bloco);
        if (n <= 0) return false;
        buf.append(bloco, n);
    }
    return true;
}

}  // namespace

QByteArray TTestCA::Ler(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TTestCA::TTestCA() {
    EVP_PKEY* kCA = ChaveEC();
    X509* ca = Emitir(kCA, "Orvex Test CA", nullptr, nullptr, true, nullptr, 1);
    EVP_PKEY* kServ = ChaveEC();
    X509* serv = Emitir(kServ, "127.0.0.1", ca, kCA, false, "IP:127.0.0.1,DNS:localhost", 2);
    EVP_PKEY* kCli = ChaveRSA();
    X509* cli = Emitir(kCli, "cliente-pix", ca, kCA, false, nullptr, 3);
    EVP_PKEY* kOutraCA = ChaveEC();
    X509* outraCA = Emitir(kOutraCA, "Other CA", nullptr, nullptr, true, nullptr, 4);
    EVP_PKEY* kEstranho = ChaveEC();
    // It carries the same name and address as the real server certificate, so the issuer is what
    // makes a client refuse it.
    X509* estranho = Emitir(kEstranho, "127.0.0.1", outraCA, kOutraCA, false, "IP:127.0.0.1", 5);

    Gravar(CA(), CertPem(ca));
    Gravar(ServidorCert(), CertPem(serv));
    Gravar(ServidorChave(), ChavePem(kServ));
    Gravar(ClienteCert(), CertPem(cli));
    Gravar(ClienteChave(), ChavePem(kCli));
    // The "type-specific" structure gives the older RSA layout, while ChavePem writes the same key
    // as PKCS#8.
    Gravar(ClienteChaveRSA(), Pem([&](BIO* b) {  // PKCS#1: "BEGIN RSA PRIVATE KEY"
               OSSL_ENCODER_CTX* enc = OSSL_ENCODER_CTX_new_for_pkey(
                   kCli, OSSL_KEYMGMT_SELECT_KEYPAIR, "PEM", "type-specific", nullptr);
               OSSL_ENCODER_to_bio(enc, b);
               OSSL_ENCODER_CTX_free(enc);
           }));
    Gravar(ClienteCertDER(), Pem([&](BIO* b) { i2d_X509_bio(b, cli); }));
    // The zeros leave the algorithms and iteration counts at the library's defaults.
    PKCS12* p12 = PKCS12_create("senha-pfx", "cliente", kCli, cli, nullptr, 0, 0, 0, 0, 0);
    Gravar(ClientePFX(), Pem([&](BIO* b) { i2d_PKCS12_bio(b, p12); }));
    PKCS12_free(p12);
    Gravar(EstranhoCert(), CertPem(estranho));
    Gravar(EstranhoChave(), ChavePem(kEstranho));

    for (X509* c : {ca, serv, cli, outraCA, estranho}) X509_free(c);
    for (EVP_PKEY* k : {kCA, kServ, kCli, kOutraCA, kEstranho}) EVP_PKEY_free(k);
}

// Names match without regard to case, and the first match wins. A missing header and an empty one
// both give an empty result.
QByteArray TRequisicao::Header(const QByteArray& nome) const {
    for (const auto& h : Headers)
        if (h.first.compare(nome, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

TProvedorTeste::TProvedorTeste(const QString& cert, const QString& chave, const QString& ca,
                               TCertCliente modo) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    FCtx = ctx;
    if (SSL_CTX_use_certificate_file(ctx, cert.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, chave.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_load_verify_locations(ctx, ca.toLocal8Bit().constData(), nullptr) != 1)
        throw std::runtime_error("stand-in: certificates");
    // With Pedir a client may come without a certificate, but one that it does show must still
    // verify against the CA. Exigir also ends the handshake when none is shown.
    SSL_CTX_set_verify(
        ctx, SSL_VERIFY_PEER | (modo == Exigir ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0), nullptr);
    SSL_CTX_set_client_CA_list(ctx, SSL_load_client_CA_file(ca.toLocal8Bit().constData()));

    FSocket = socket(AF_INET, SOCK_STREAM, 0);
    const int um = 1;
    setsockopt(FSocket, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(FSocket, 16) != 0)
        throw std::runtime_error("stand-in: listen");
    // The port was left at 0 for the bind, so the system picked a free one; getsockname reads it
    // back for Host().
    socklen_t n = sizeof a;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n);
    FPorta = ntohs(a.sin_port);
    // Started last, because the thread uses the context and the socket at once.
    FThread = std::thread([this] { Rodar(); });
}

// The flag is set and the thread joined before the socket and the context are released, as the
// thread still uses both until it ends.
TProvedorTeste::~TProvedorTeste() {
    FParar = true;
    if (FThread.joinable()) FThread.join();
    close(FSocket);
    SSL_CTX_free(static_cast<SSL_CTX*>(FCtx));
}

QString TProvedorTeste::Host() const { return QStringLiteral("127.0.0.1:%1").arg(FPorta); }

void TProvedorTeste::Manipulador(TManipulador m) {
    std::lock_guard lock(FMutex);
    FManipulador = std::move(m);
}

// Returns a copy made under the lock, so the caller can go through it while new requests arrive.
std::vector<TRequisicao> TProvedorTeste::Requisicoes() const {
    std::lock_guard lock(FMutex);
    return FRequisicoes;
}

void TProvedorTeste::Limpar() {
    std::lock_guard lock(FMutex);
    FRequisicoes.clear();
}

void TProvedorTeste::Rodar() {
    while (!FParar) {
        pollfd p{FSocket, POLLIN, 0};
        // Waits at most 50 ms at a time, so that the destructor's flag is noticed soon even when
        // no client connects.
        if (poll(&p, 1, 50) <= 0) continue;
        const int fd = accept(FSocket, nullptr, nullptr);
        if (fd < 0) continue;
        // Limits each read to five seconds, so a client that connects and sends nothing cannot
        // hold the thread for good.
        timeval limite{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limite, sizeof limite);
        Atender(fd);
        close(fd);
    }
}

void TProvedorTeste::Atender(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(FCtx));
    SSL_set_fd(ssl, fd);
    // Frees the session on each return path. It does not close fd, which Rodar does after this
    // call.
    std::unique_ptr<SSL, decltype(&SSL_free)> guarda(ssl, &SSL_free);
    if (SSL_accept(ssl) != 1) {
        ERR_clear_error();
        return;
    }
    QByteArray buf;
    qsizetype fim = -1;
    // Asking for one byte more than is held forces at least one read per round, until the blank
    // line that ends the headers is in.
    while ((fim = buf.indexOf("\r\n\r\n")) < 0)
        if (!LerTudo(ssl, buf, buf.size() + 1)) return;
    TRequisicao r;
    const QList<QByteArray> linhas = buf.left(fim).split('\n');
    const QList<QByteArray> inicio = linhas.value(0).trimmed().split(' ');
    r.Metodo = inicio.value(0);
    r.Alvo = inicio.value(1);
    qsizetype tamanho = 0;
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const QByteArray l = linhas[i].trimmed();
        const qsizetype p = l.indexOf(':');
        if (p <= 0) continue;
        r.Headers.append({l.left(p).trimmed(), l.mid(p + 1).trimmed()});
        if (l.left(p).trimmed().toLower() == "content-length")
            tamanho = l.mid(p + 1).trimmed().toLongLong();
    }
    // Counts the head, the four bytes of the blank line and the body: with fim at 100 and a length
    // of 20, 124 bytes are needed. Without a Content-Length the body is taken as empty.
    if (!LerTudo(ssl, buf, fim + 4 + tamanho)) return;
    r.Corpo = buf.mid(fim + 4, tamanho);
    // This call hands over a reference of its own, which has to be released; X509_free accepts
    // null.
    X509* peer = SSL_get1_peer_certificate(ssl);
    r.ComCertificado = peer != nullptr;
    X509_free(peer);

    // The handler is copied under the lock and called outside it, so it may itself call
    // Requisicoes or Manipulador without a deadlock. The request is recorded before the reply goes
    // out, so a client that has its answer can rely on finding the request in the list.
    TManipulador m;
    {
        std::lock_guard lock(FMutex);
        FRequisicoes.push_back(r);
        m = FManipulador;
    }
    const TResposta resp = m ? m(r) : TResposta{404, {}, {}, false};
    // While a silent reply is held, no other connection is served, since the same thread does
    // both.
    if (resp.Silencio) {
        // Hold the connection until the client gives up or the test ends.
        while (!FParar) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                char c;
                if (SSL_read(ssl, &c, 1) <= 0) break;
            }
        }
        return;
    }
    QByteArray saida = "HTTP/1.1 " + QByteArray::number(resp.Status) + " Status\r\n";
    bool temTipo = false;
    for (const auto& h : resp.Headers) {
        saida += h.first + ": " + h.second + "\r\n";
        temTipo = temTipo || h.first.toLower() == "content-type";
    }
    // JSON is assumed when the handler gives a body without a type of its own.
    if (!temTipo && !resp.Corpo.isEmpty()) saida += "Content-Type: application/json\r\n";
    // The length is computed from the body, and each connection carries one request and is then
    // closed.
    saida += "Content-Length: " + QByteArray::number(resp.Corpo.size()) +
             "\r\nConnection: close\r\n\r\n";
    saida += resp.Corpo;
    SSL_write(ssl, saida.constData(), int(saida.size()));
    SSL_shutdown(ssl);
}

}  // namespace pixteste
