#pragma once
// The PIX operations of a boleto (the unit UQrCode): each takes a configuration and the charge
// data as plain records, builds its own PIX client for the call, calls the bank and returns the
// QR data. Only bank 341 has a provider; any other bank makes no request and gets empty
// results.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <memory>

#include "boleto/pix_titulo.h"
#include "pix/pix_dados.h"
#include "pix/pix_tipos.h"

namespace pix {
class TPixCDLoc;
class TPixCDPSPItau;
}  // namespace pix

namespace boleto {

using pix::TPIXStatusCobranca;

struct TConfiguracaoPix {
    QString ChavePIX, RecebedorNome, RecebedorCEP, RecebedorCidade, RecebedorUF;
    int Ambiente = 0;
    int TimeOut = 0;
    int CodigoBanco = 0;
    QString ClientID, ClientSecret, ArqChavePrivada, ArqCertificado;
};

struct TCobranca {
    QString CompradorDocumento, CompradorNome;
    QDate Vencimento;
    int DiasPagarAposVenc = 0;
    Currency ValorOriginal;
    int MultaModaliade = 0;
    Currency MultaValorPerc;
    int JurosModaliade = 0;
    Currency JurosValorPerc;
    int DescontoModaliade = 0;
    Currency DescontoValorPerc;
    int TempoExpiracao = 0;
    bool AlterarValor = false;
    QString QR_TXID, QR_IDLOCATION, QR_LOCATION;
};

struct TDadosQrCode {
    QString idLocation, Location, QrCode, IdTX;
};

struct TDadosPagamento {
    QString endToEndId;
    Currency Valor;
    QDateTime DataHora;
    TPIXStatusCobranca Status = pix::stcNENHUM;
    QByteArray Retorno;
};

class TPagamentoPix {
public:
    QString endToEndId;
    Currency Valor;
    QDateTime DataHora;
    TPIXStatusCobranca Status = pix::stcNENHUM;
    QByteArray Retorno;
};

// The result of a payment query; the caller owns it and its objects are its own.
class TConsultaImediata {
public:
    TQrCodePIX& QrCodePIX() { return FQrCodePIX; }
    pix::TPixCobCompleta& CobCompleta() { return FCobCompleta; }
    TPagamentoPix& DadosPagamento() { return FDadosPagamento; }
    QString ConsultaJson;
    QString RetornoJson;

private:
    TQrCodePIX FQrCodePIX;
    pix::TPixCobCompleta FCobCompleta;
    TPagamentoPix FDadosPagamento;
};

// The records of a title's PIX settings.
void CopiarEmissao(const TEmissaoQrCode& emissao, TConfiguracaoPix& configuracao,
                   TCobranca& cobranca);

bool ConfigurarPixCD(const TConfiguracaoPix& cfg, pix::TPixCDLoc& pixCD, pix::TPixCDPSPItau& psp);
bool ConfigurarPixCDLoc(const TConfiguracaoPix& cfg, pix::TPixCDLoc& pixCD,
                        pix::TPixCDPSPItau& psp);

TDadosQrCode GerarCobrancaImediata(const TConfiguracaoPix& cfg, const TCobranca& cob);
TDadosQrCode GerarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob);
// False when the revision did not succeed; `problema` gets the reason when given.
bool CancelarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                   QString* problema = nullptr);
bool ConsultarPagamentoCobrancaImediata(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                        TDadosPagamento& pagamento,
                                        pix::TPixCobCompleta& cobCompleta);
TDadosQrCode CriarLocationPix(const TConfiguracaoPix& cfg, const TCobranca& cob);
TDadosQrCode ConsultarLocationPix(const TConfiguracaoPix& cfg, const TCobranca& cob);
TDadosQrCode QrCodeCobrancaExistente(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                     pix::TPixCDLoc& pixCD);
TDadosQrCode QrCodeLocationArmazenada(const TConfiguracaoPix& cfg, const TCobranca& cob);

}  // namespace boleto
