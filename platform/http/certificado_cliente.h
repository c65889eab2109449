#pragma once
// The client certificate of a call, read with OpenSSL from a PFX, or from a certificate and a
// private key in PEM or DER, each a file or content in memory.

#include <openssl/ssl.h>

#include <QString>
#include <memory>

#include "platform/http/http.h"

namespace http {

class TCertificadoCarregado {
public:
    // Raises std::runtime_error with the reason (never the password) when the material
    // cannot be read or the key does not match the certificate.
    explicit TCertificadoCarregado(const TCertificadoCliente& origem);
    ~TCertificadoCarregado();
    TCertificadoCarregado(const TCertificadoCarregado&) = delete;
    TCertificadoCarregado& operator=(const TCertificadoCarregado&) = delete;

    // Puts the certificate, its chain and its key on a TLS context.
    bool Aplicar(SSL_CTX* ctx) const;

private:
    void Liberar();

    X509* FCertificado = nullptr;
    EVP_PKEY* FChave = nullptr;
    STACK_OF(X509) * FCadeia = nullptr;
};

}  // namespace http
