#pragma once
// The PIX client component: the receiver's data, the proxy, the time-out, the environment, the
// log, and the BR Codes built from them. It serves one provider (TPixCDPSP); both sides hold
// the link and each forgets the other when it goes. Nothing here outlives one operation.

#include <QString>
#include <functional>

#include "pix/pix_tipos.h"
#include "platform/core/currency.h"
#include "platform/http/http.h"

namespace pix {

using Currency = orvex::Currency;
class TPixCDPSP;

class TPixRecebedor {
public:
    const QString& Nome() const { return FNome; }
    const QString& Cidade() const { return FCidade; }
    const QString& UF() const { return FUF; }
    const QString& CEP() const { return FCEP; }
    int CodCategoriaComerciante() const { return FCodCategoriaComerciante; }
    // Trimmed, cut to 25 characters, Latin-1 accents folded (CortarTexto); other letters are
    // kept: the BR Code's field writes them as ASCII.
    void SetNome(const QString& valor);
    // The same with 15 characters.
    void SetCidade(const QString& valor);
    // Trimmed; a non-blank value must be a federation unit (EPixException otherwise).
    void SetUF(const QString& valor);
    // Digits only.
    void SetCEP(const QString& valor);
    // 0 or 100 to 9999 (EPixException "MCC fora da Faixa, 0100-9999").
    void SetCodCategoriaComerciante(int valor);
    void Assign(const TPixRecebedor& origem) { *this = origem; }
    void Clear() { *this = TPixRecebedor(); }

private:
    QString FNome, FCidade, FUF, FCEP;
    int FCodCategoriaComerciante = 0;
};

struct TPixDadosAutomacao {
    QString NomeSoftwareHouse;
    QString CNPJSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;
    void Assign(const TPixDadosAutomacao& origem) { *this = origem; }
    void Clear() { *this = TPixDadosAutomacao(); }
};

using THttpProxy = http::THttpProxy;

// (const ALogLine: string; var Tratado: Boolean)
using TGravarLog = std::function<void(const QString& linha, bool& tratado)>;

class TPixCDLoc {
public:
    TPixCDLoc();
    ~TPixCDLoc();
    TPixCDLoc(const TPixCDLoc&) = delete;
    TPixCDLoc& operator=(const TPixCDLoc&) = delete;

    QString Name;  // the component's name, as the log shows it

    TPixRecebedor& Recebedor() { return FRecebedor; }
    TPixDadosAutomacao& DadosAutomacao() { return FDadosAutomacao; }
    THttpProxy& Proxy() { return FProxy; }

    // Milliseconds; 0 leaves the transport's own (finite) time-outs.
    int TimeOut = 90000;
    TPixCDAmbienteLoc Ambiente = ambTeste;
    QString ArqLOG;
    int NivelLog = 1;
    TGravarLog QuandoGravarLog;

    TPixCDPSP* PSP() const { return FPSP; }
    void SetPSP(TPixCDPSP* psp);

    void RegistrarLog(const QString& linha, int nivel);

    // The dynamic BR Code of a location (Valor 0: no amount; TxID blank: "***").
    QString GerarQRCodeDinamico(const QString& Location, const QString& TxID = {},
                                Currency Valor = {});
    QString GerarQRCodeEstatico(const QString& ChavePix, Currency Valor,
                                const QString& infoAdicional = {}, const QString& TxId = {});
    // With the provider's key.
    QString GerarQRCodeEstatico(Currency Valor, const QString& infoAdicional = {},
                                const QString& TxId = {});

private:
    friend class TPixCDPSP;
    void EsquecerPSP() { FPSP = nullptr; }
    // The receiver's missing name and city, each followed by CR LF.
    QString ValidarRecebedor() const;
    [[noreturn]] void LevantarLogado(const QString& mensagem);

    TPixRecebedor FRecebedor;
    TPixDadosAutomacao FDadosAutomacao;
    THttpProxy FProxy;
    TPixCDPSP* FPSP = nullptr;
};

}  // namespace pix
