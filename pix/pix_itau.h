#pragma once
// The PIX provider of bank 341 (Itaú): its addresses (host names are deployment settings), its
// OAuth 2 client-credentials token, its extra headers, when the client certificate is shown,
// and its certificate service (signing request, request and renewal of the certificate).

#include <QString>
#include <functional>

#include "pix/pix_psp.h"

namespace pix {

// The bank's three hosts (name and optional port, reached over https). Read at start from
// ORVEX_PIX_ITAU_HOST_TOKEN, ORVEX_PIX_ITAU_HOST_PIX and ORVEX_PIX_ITAU_HOST_PORTAL.
struct TPixItauHosts {
    QString Token;   // production token and certificate service
    QString PixAPI;  // production PIX calls
    QString Portal;  // every sandbox call
};
TPixItauHosts HostsItau();
void DefinirHostsItau(const TPixItauHosts& hosts);

using TQuandoNecessitarCredencial =
    std::function<void(TOpenSSLCredential TipoCredencial, QByteArray& Resposta)>;

class TPixCDPSPItau : public TPSPCertificate {
public:
    TPixCDPSPItau();
    ~TPixCDPSPItau() override;
    QString ClassName() const override { return QStringLiteral("TPixCDPSPItau"); }

    TQuandoNecessitarCredencial QuandoNecessitarCredenciais;
    QString xCorrelationID;     // empty: a new one for each request
    QString SandboxStatusCode;  // sent as "status_code" of every PIX call when set

    QString ObterURLAmbiente(TPixCDAmbienteLoc ambiente) override;
    void ConfigurarHeaders(const QString& metodo, const QString& url) override;
    void ConfigurarParametrosConsulta(const QString& metodo, const QString& endPoint) override;
    void Autenticar() override;
    bool UsaCertificado(const QString& metodo, const QString& url) override;
    bool UsaChavePrivada(const QString& metodo, const QString& url) override;

    // For a client without a certificate yet: the certificate the bank issues for a new
    // signing request, under the bank's one-time token (or the access token when blank).
    QString SolicitarCertificado(const QString& TokenTemporario);
    // The renewed certificate for a new signing request, under the access token.
    QString RenovarCertificado();
    // The signing request (PEM), SHA-512, subject C, ST, L, OU, O, CN in this order.
    QString GerarCertificadoCSR();

    QString URLToken() const;
    QString URLSolicitacaoCertificado() const;
    QString URLRenovacaoCertificado() const;

private:
    // The private key as PEM text; raises EOpenSSLException "Private Key not loaded".
    QByteArray CarregarChavePrivada();
    QString Host(const QString& host, const char* nome) const;
    bool Producao() const;
    QString EnviarCSR(const QString& url, const QString& bearer);
    // The request signature as a text body to the prepared request; the reply of status 200.
    QString PostarCSR(const QString& url, const QString& csr);
    // "Erro HTTP: ..." of a POST to the URL; when no answer came, with the reason after it.
    [[noreturn]] void LevantarErroHttp(const QString& url);
};

}  // namespace pix
