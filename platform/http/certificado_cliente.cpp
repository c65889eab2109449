/*
 * Turns the configured client certificate into OpenSSL objects and puts them on a TLS context. The
 * constructor reads a PFX when one is given, otherwise a separate certificate and key, and both
 * ways end in the check that the two match. A failure frees what was loaded and is raised again,
 * so an object that exists holds a matching pair. Aplicar can then serve several contexts, since
 * each takes its own references.
 */
#include "platform/http/certificado_cliente.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <QFile>
#include <cstring>
#include <stdexcept>

namespace http {

namespace {

using TBio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Content in memory wins over the file name. A file of exactly 1 MiB still passes; a larger one is
// refused before it is read.
QByteArray Ler(const TMaterial& m, const char* oque) {
    if (!m.Conteudo.isEmpty()) return m.Conteudo;
    QFile f(m.Arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("não foi possível ler o arquivo do ") + oque);
    if (f.size() > 1024 * 1024)
        throw std::runtime_error(std::string("arquivo do ") + oque + " grande demais");
    return f.readAll();
}

// The BIO reads the array's bytes in place without copying them, so dados must outlive it.
TBio Bio(const QByteArray& dados) {
    return TBio(BIO_new_mem_buf(dados.constData(), int(dados.size())), &BIO_free);
}

// Password callback for OpenSSL: u is the QByteArray passed by LerChave, and the return value is
// the length, so no terminator is written.
int Senha(char* buf, int size, int, void* u) {
    const auto* senha = static_cast<const QByteArray*>(u);
    const int n = std::min<int>(size, int(senha->size()));
    std::memcpy(buf, senha->constData(), n);
    return n;
}

bool Pem(const QByteArray& dados) { return dados.contains("-----BEGIN"); }

// Reads only the first certificate of a PEM file; the chain is filled only from a PFX.
X509* LerCertificado(const QByteArray& dados) {
    TBio bio = Bio(dados);
    return Pem(dados) ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)
                      : d2i_X509_bio(bio.get(), nullptr);
}

EVP_PKEY* LerChave(const QByteArray& dados, const QByteArray& senha) {
    TBio bio = Bio(dados);
    if (Pem(dados))
        return PEM_read_bio_PrivateKey(bio.get(), nullptr, Senha, const_cast<QByteArray*>(&senha));
    EVP_PKEY* chave = d2i_PrivateKey_bio(bio.get(), nullptr);
    if (chave) return chave;
    // The first attempt has consumed its BIO, so the encrypted PKCS#8 attempt starts again from a
    // new one.
    TBio outro = Bio(dados);
    return d2i_PKCS8PrivateKey_bio(outro.get(), nullptr, Senha, const_cast<QByteArray*>(&senha));
}

}  // namespace

TCertificadoCarregado::TCertificadoCarregado(const TCertificadoCliente& origem) {
    try {
        if (!origem.PFX.Vazio()) {
            const QByteArray dados = Ler(origem.PFX, "certificado PFX");
            TBio bio = Bio(dados);
            PKCS12* p12 = d2i_PKCS12_bio(bio.get(), nullptr);
            if (!p12) throw std::runtime_error("certificado PFX inválido");
            const int ok =
                PKCS12_parse(p12, origem.Senha.constData(), &FChave, &FCertificado, &FCadeia);
            PKCS12_free(p12);
            // PKCS12_parse can succeed on a PFX that lacks a key or a certificate, so both
            // pointers are tested too.
            if (!ok || !FCertificado || !FChave)
                throw std::runtime_error("certificado PFX inválido ou senha incorreta");
        } else {
            if (origem.Certificado.Vazio())
                throw std::runtime_error("certificado do cliente não informado");
            const QByteArray cert = Ler(origem.Certificado, "certificado");
            FCertificado = LerCertificado(cert);
            if (!FCertificado) throw std::runtime_error("certificado do cliente inválido");
            // A PEM file may carry its key along.
            const QByteArray chave =
                origem.ChavePrivada.Vazio() ? cert : Ler(origem.ChavePrivada, "chave privada");
            FChave = LerChave(chave, origem.Senha);
            if (!FChave)
                throw std::runtime_error("chave privada do cliente inválida ou senha incorreta");
        }
        if (X509_check_private_key(FCertificado, FChave) != 1)
            throw std::runtime_error("a chave privada não corresponde ao certificado do cliente");
        // The failed first attempt in LerChave can leave entries in the thread's error queue even
        // on success, and a later TLS call could take them for its own.
        ERR_clear_error();
    } catch (...) {
        ERR_clear_error();
        // The destructor does not run when the constructor raises, so the objects loaded so far
        // are freed here.
        Liberar();
        throw;
    }
}

TCertificadoCarregado::~TCertificadoCarregado() { Liberar(); }

// The free functions accept null, and resetting the pointers makes a second call harmless.
void TCertificadoCarregado::Liberar() {
    X509_free(FCertificado);
    EVP_PKEY_free(FChave);
    sk_X509_pop_free(FCadeia, X509_free);
    FCertificado = nullptr;
    FChave = nullptr;
    FCadeia = nullptr;
}

// The certificate goes before the key, which OpenSSL compares with it. On false the context may be
// partly filled.
bool TCertificadoCarregado::Aplicar(SSL_CTX* ctx) const {
    if (SSL_CTX_use_certificate(ctx, FCertificado) != 1) return false;
    if (SSL_CTX_use_PrivateKey(ctx, FChave) != 1) return false;
    for (int i = 0; FCadeia && i < sk_X509_num(FCadeia); ++i)
        if (SSL_CTX_add1_chain_cert(ctx, sk_X509_value(FCadeia, i)) != 1) return false;
    return true;
}

}  // namespace http
