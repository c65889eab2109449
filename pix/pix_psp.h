#pragma once
// The PIX client (pix/): what the layer keeps. It sits on platform/http (one exchange per call,
// under http.h's rules) and platform/core, and includes nothing of the windows or of boleto/;
// endpoints, credentials and certificates are the caller's, never written in code or logged;
// a failure is raised as one of the exceptions of pix_excecoes.h, never returned as a value
// that passes for success.
//
// The service-provider ("PSP") base: one request pipeline (authentication, URL, headers,
// transport, redirects, decompression, events, errors) that a bank's provider completes with
// its addresses and its token request. TPSPCertificate adds the client credentials and the
// client certificate.
//
// The log never carries a secret: the bearer, the client secret, the tokens and any
// certificate or key content are masked before a line leaves the provider.

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "pix/pix_cd.h"
#include "pix/pix_http.h"
#include "pix/pix_tipos.h"

namespace pix {

class TPixEndPointLoc;
class TPixEndPointCob;
class TPixEndPointCobV;

// An ordered list of Name=Value entries; AsURL is its percent-encoded form.
class TQueryParams {
public:
    void Add(const QString& nome, const QString& valor) { FItens.append({nome, valor}); }
    void Clear() { FItens.clear(); }
    int Count() const { return int(FItens.size()); }
    const QList<QPair<QString, QString>>& Itens() const { return FItens; }
    QString AsURL() const;
    void SetAsURL(const QString& texto);

private:
    QList<QPair<QString, QString>> FItens;
};

struct TPixViolacao {
    QString razao;
    QString propriedade;
    QString valor;
};

// Problem details of a failed call, as the PIX API gives them.
class TPixProblema {
public:
    QString type, title, detail, correlationId;
    int status = 0;
    QList<TPixViolacao> violacoes;
    void Clear() { *this = TPixProblema(); }
    // False (and nothing changed) when the text is not a JSON object.
    bool LerJson(const QByteArray& json);
};

using TQuandoTransmitirHttp = std::function<void(
    QString& AURL, QString& AMethod, QStringList& ReqHeaders, const QByteArray& ReqBody)>;
using TQuandoReceberRespostaHttp =
    std::function<void(const QString& AURL, const QString& AMethod, const QStringList& RespHeaders,
                       int& AResultCode, QByteArray& RespostaHttp)>;
using TOnAntesAutenticar = std::function<void(QString& aToken, QDateTime& aValidadeToken)>;
using TOnDepoisAutenticar =
    std::function<void(const QString& aToken, const QDateTime& aValidadeToken)>;
using TQuandoAcessarEndPoint =
    std::function<void(const QString& AEndPoint, QString& AURL, QString& AMethod)>;
using TQuandoReceberRespostaEndPoint =
    std::function<void(const QString& AEndPoint, const QString& URL, const QString& AMethod,
                       int& AResultCode, QByteArray& RespostaHttp)>;

class TPixCDPSP {
public:
    TPixCDPSP();
    virtual ~TPixCDPSP();
    TPixCDPSP(const TPixCDPSP&) = delete;
    TPixCDPSP& operator=(const TPixCDPSP&) = delete;

    virtual QString ClassName() const { return QStringLiteral("TPixCDPSP"); }
    QString Name;

    TPixCDLoc* PixCD() const { return FPixCD; }
    void SetPixCD(TPixCDLoc* componente);

    const QString& ChavePIX() const { return FChavePIX; }
    // Validated by the key rule; an invalid key raises "Chave Inválida: %s" and is not kept.
    void SetChavePIX(const QString& valor);
    TPIXTipoChave TipoChave() const { return FTipoChave; }
    TPSPScopes Scopes{scCobWrite, scCobRead, scPixWrite, scPixRead};
    TPIXAPIVersion APIVersion = ver262;

    TQuandoTransmitirHttp QuandoTransmitirHttp;
    TQuandoReceberRespostaHttp QuandoReceberRespostaHttp;
    TOnAntesAutenticar OnAntesAutenticar;
    TOnDepoisAutenticar OnDepoisAutenticar;

    bool Autenticado() const { return FAutenticado; }
    QDateTime ValidadeToken() const { return FValidadeToken; }  // invalid: no expiry known
    TPixEndPointLoc& epLoc() { return *FepLoc; }
    TPixEndPointCob& epCob() { return *FepCob; }
    TPixEndPointCobV& epCobV() { return *FepCobV; }
    TPixHttp& Http() { return FHttp; }
    bool IsBacen() const { return true; }
    TQueryParams& URLQueryParams() { return FURLQueryParams; }
    QStringList& URLPathParams() { return FURLPathParams; }

    // The log as the provider writes it: through the linked component, secrets masked.
    void RegistrarLog(const QString& linha, int nivel = 1);
    int NivelLog() const;

    // Virtual operations, in slot order.
    virtual QString ObterURLAmbiente(TPixCDAmbienteLoc ambiente);
    virtual void ConfigurarHTTP();
    virtual void ConfigurarProxy();
    virtual void ConfigurarTimeOut();
    virtual void ConfigurarHeaders(const QString& metodo, const QString& url);
    virtual void ConfigurarAutenticacao(const QString& metodo, const QString& endPoint);
    virtual void ConfigurarParametrosCaminho(const QString& metodo, const QString& endPoint);
    virtual void ConfigurarParametrosConsulta(const QString& metodo, const QString& endPoint);
    virtual void ConfigurarCorpo(const QString& metodo, const QString& endPoint, QByteArray& corpo);
    virtual void LimparHTTP();
    virtual void PrepararHTTP();
    virtual bool AcessarEndPoint(const QString& metodo, const QString& endPoint, int& resultCode,
                                 QByteArray& respostaHttp);
    virtual QString CalcularURLEndPoint(const QString& metodo, const QString& endPoint);
    virtual QString CalcularCaminhoEndPoint(const QString& metodo, const QString& endPoint);
    virtual QString EscopoParaTexto(TPSPScope escopo) const;
    virtual bool TransmitirHttp(const QString& metodo, const QString& url, int& resultCode,
                                QByteArray& respostaHttp);
    virtual void TratarRetornoComErro(int resultCode, const QByteArray& respostaHttp,
                                      TPixProblema& problema);
    virtual void PreencherProblemaHTTP(TPixProblema& problema);
    virtual void Clear();
    virtual void Autenticar();
    virtual void VerificarValidadeToken();
    virtual void RenovarToken();
    virtual void VerificarAutenticacao();

    // A token closer to its end than this is renewed before the call.
    static constexpr int kMargemRenovacaoSegundos = 30;

protected:
    TPixCDLoc& ComponenteObrigatorio() const;
    // Logs the error as class name + ": " + message, then raises it.
    template <class E>
    [[noreturn]] void Levantar(const QString& mensagem) {
        const E e(mensagem);
        RegistrarLog(e.ClassName() + QStringLiteral(": ") + mensagem, 1);
        throw e;
    }
    void SetAutenticado(bool valor) { FAutenticado = valor; }
    // The text with every secret this provider knows written as a mask.
    virtual QString Mascarar(const QString& texto) const;
    bool ProduzLog(int nivel) const { return NivelLog() >= nivel; }

    QString fpAccessToken;
    QString fpRefreshToken;
    QDateTime FValidadeToken;
    TQuandoAcessarEndPoint fpQuandoAcessarEndPoint;
    TQuandoReceberRespostaEndPoint fpQuandoReceberRespostaEndPoint;

private:
    friend class TPixCDLoc;
    void EsquecerPixCD() { FPixCD = nullptr; }
    bool UmaTroca(QString& metodo, QString& url);

    TPixCDLoc* FPixCD = nullptr;
    // End of the HTTP call under way, redirects included: set by its first exchange.
    std::optional<QDeadlineTimer> FPrazo;
    QString FClasseLigada;  // the class name as linked: the destructor no longer knows it
    QString FChavePIX;
    TPIXTipoChave FTipoChave = tchNenhuma;
    bool FAutenticado = false;
    TPixHttp FHttp;
    TQueryParams FURLQueryParams;
    QStringList FURLPathParams;
    std::unique_ptr<TPixEndPointLoc> FepLoc;
    std::unique_ptr<TPixEndPointCob> FepCob;
    std::unique_ptr<TPixEndPointCobV> FepCobV;
};

// Client credentials and the client certificate (PFX, or certificate and key, each a file or
// content). The credentials are held plainly in memory and overwritten when let go.
class TPSPCertificate : public TPixCDPSP {
public:
    TPSPCertificate() = default;
    ~TPSPCertificate() override;
    QString ClassName() const override { return QStringLiteral("TPSPCertificate"); }

    const QString& ClientID() const { return FClientID; }
    void SetClientID(const QString& valor);
    const QString& ClientSecret() const { return FClientSecret; }
    void SetClientSecret(const QString& valor);

    const QString& ArquivoCertificado() const { return FArquivoCertificado; }
    void SetArquivoCertificado(const QString& valor);
    const QString& ArquivoChavePrivada() const { return FArquivoChavePrivada; }
    void SetArquivoChavePrivada(const QString& valor);
    const QString& ArquivoPFX() const { return FArquivoPFX; }
    void SetArquivoPFX(const QString& valor);
    const QByteArray& Certificado() const { return FCertificado; }
    void SetCertificado(const QByteArray& valor);
    const QByteArray& ChavePrivada() const { return FChavePrivada; }
    void SetChavePrivada(const QByteArray& valor);
    const QByteArray& PFX() const { return FPFX; }
    void SetPFX(const QByteArray& valor);
    const QByteArray& SenhaPFX() const { return FSenhaPFX; }
    void SetSenhaPFX(const QByteArray& valor);

    void ConfigurarHeaders(const QString& metodo, const QString& url) override;
    virtual bool UsaPFX(const QString& metodo, const QString& url);
    virtual bool UsaCertificado(const QString& metodo, const QString& url);
    virtual bool UsaChavePrivada(const QString& metodo, const QString& url);

protected:
    QString Mascarar(const QString& texto) const override;

private:
    QString FClientID, FClientSecret;
    QString FArquivoCertificado, FArquivoChavePrivada, FArquivoPFX;
    QByteArray FCertificado, FChavePrivada, FPFX, FSenhaPFX;
};

// A PEM certificate or key handed over in DER form (see ConfigurarHeaders); other content as
// it is.
QByteArray ConverterPEMParaDER(const QByteArray& conteudo);

// An endpoint of the provider: its path, and the problem of its last failed call.
class TPixEndPoint {
public:
    explicit TPixEndPoint(TPixCDPSP* AOwner, const QString& endPoint);
    virtual ~TPixEndPoint() = default;
    TPixEndPoint(const TPixEndPoint&) = delete;
    TPixEndPoint& operator=(const TPixEndPoint&) = delete;

    const QString& EndPoint() const { return FEndPoint; }
    TPixProblema& Problema() { return FProblema; }
    TPixCDPSP& PSP() const { return *FPSP; }
    TPixHttp& Http() const { return FPSP->Http(); }

protected:
    void RegistrarLog(const QString& linha, int nivel = 1) { FPSP->RegistrarLog(linha, nivel); }
    // The body through ConfigurarCorpo, written as 8-bit text with "application/json".
    void EscreverCorpo(const QString& metodo, QByteArray corpo);
    // One call of the pipeline: success only with the given code; otherwise the problem.
    bool Chamar(const QString& metodo, int sucesso, QByteArray& resposta);
    // The call on the charge TxId (with the body, when there is one), after a TXID outside the
    // rule is refused with nothing sent.
    bool ChamarCobranca(const QString& metodo, const QString& TxId, const QByteArray* corpo,
                        int sucesso, QByteArray& resposta);

    TPixCDPSP* FPSP;
    QString FEndPoint;
    TPixProblema FProblema;
};

}  // namespace pix
