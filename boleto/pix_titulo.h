#pragma once
// The PIX settings and charge data of a title (filled by the host before a PIX operation) and
// the result of the last PIX operation (whose QrCode the boleto prints).

#include <QDate>
#include <QString>

#include "boleto/propriedade.h"
#include "platform/core/currency.h"

namespace boleto {

using Currency = orvex::Currency;

// Ambiente
enum TAmbientePix : int { ambTeste = 0, ambProducao = 1, ambPreProducao = 2 };

// Modality codes sent as they are in "modalidade" (0 = none).
enum TPixMultaModalidade : int { pvmValorFixo = 1, pvmPercentual = 2 };
enum TPixJurosModalidade : int {
    pjmValorDiasCorridos = 1,
    pjmPercentualDiaDiasCorridos = 2,
    pjmPercentualMesDiasCorridos = 3,
    pjmPercentualAnoDiasCorridos = 4,
    pjmValorDiasUteis = 5,
    pjmPercentualDiaDiasUteis = 6,
    pjmPercentualMesDiasUteis = 7,
    pjmPercentualAnoDiasUteis = 8
};
enum TPixDescontoModalidade : int {
    pdmValorFixo = 1,
    pdmPercentual = 2,
    pdmValorDiaCorrido = 3,
    pdmValorDiaUtil = 4,
    pdmPercentualDiaCorrido = 5,
    pdmPercentualDiaUtil = 6
};

class TEmissaoQrCode {
public:
    TEmissaoQrCode() = default;
    TEmissaoQrCode(const TEmissaoQrCode&) = delete;
    TEmissaoQrCode& operator=(const TEmissaoQrCode&) = delete;

    // 1 = PIX is used for this title; any other value disables every PIX method.
    BL_PROPRIEDADE(int, Gerar)
    BL_PROPRIEDADE(QString, ChavePIX)
    BL_PROPRIEDADE(QString, RecebedorNome)
    BL_PROPRIEDADE(QString, RecebedorCEP)
    BL_PROPRIEDADE(QString, RecebedorCidade)
    BL_PROPRIEDADE(QString, RecebedorUF)
    BL_PROPRIEDADE(int, Ambiente)
    // Milliseconds; 0 = the transport's own.
    BL_PROPRIEDADE(int, TimeOut)
    BL_PROPRIEDADE(int, CodigoBanco)
    BL_PROPRIEDADE(QString, ClientID)
    BL_PROPRIEDADE(QString, ClientSecret)
    BL_PROPRIEDADE(QString, ArqChavePrivada)
    BL_PROPRIEDADE(QString, ArqCertificado)
    BL_PROPRIEDADE(QString, CompradorDocumento)
    BL_PROPRIEDADE(QString, CompradorNome)
    BL_PROPRIEDADE(QDate, Vencimento)
    BL_PROPRIEDADE(int, DiasPagarAposVenc)
    // Amounts, and the value-or-percentage of the fine, interest and discount, in four
    // decimals.
    BL_PROPRIEDADE(Currency, ValorOriginal)
    BL_PROPRIEDADE(Currency, ValorAbatimento)
    BL_PROPRIEDADE(int, MultaModaliade)
    BL_PROPRIEDADE(Currency, MultaValorPerc)
    BL_PROPRIEDADE(int, JurosModaliade)
    BL_PROPRIEDADE(Currency, JurosValorPerc)
    BL_PROPRIEDADE(int, DescontoModaliade)
    BL_PROPRIEDADE(Currency, DescontoValorPerc)
    // Seconds; 0 = the bank's default.
    BL_PROPRIEDADE(int, TempoExpiracao)
    BL_PROPRIEDADE(bool, AlterarValor)
    BL_PROPRIEDADE(QString, TXID)
    BL_PROPRIEDADE(QString, idLocation)
    BL_PROPRIEDADE(QString, Location)
};

class TQrCodePIX {
public:
    TQrCodePIX() = default;
    TQrCodePIX(const TQrCodePIX&) = delete;
    TQrCodePIX& operator=(const TQrCodePIX&) = delete;

    void Assign(const TQrCodePIX& AOrigem) {
        fidLocation = AOrigem.fidLocation;
        fLocation = AOrigem.fLocation;
        fQrCode = AOrigem.fQrCode;
        fIdTX = AOrigem.fIdTX;
    }

    BL_PROPRIEDADE(QString, idLocation)
    BL_PROPRIEDADE(QString, Location)
    // The BR Code text.
    BL_PROPRIEDADE(QString, QrCode)
    BL_PROPRIEDADE(QString, IdTX)
};

}  // namespace boleto
