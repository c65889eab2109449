#pragma once
// BR Codes: the EMV merchant-presented QR texts of the PIX rules, built field by field in
// increasing ID order and closed by their CRC.

#include <QString>

#include "platform/core/currency.h"

namespace pix {

// CRC-16/CCITT-FALSE (polynomial 0x1021, initial value 0xFFFF) of the bytes.
quint16 CRC16BRCode(const QByteArray& texto);

// Names, cities and the additional information go as printable ASCII (accents folded, what
// cannot be folded as "?"), folded before they are cut; a location outside printable ASCII goes
// as its encoded URI. An amount over 9999999999.99 is refused.
struct TBRCodeDados {
    QString MerchantName;
    QString MerchantCity;
    QString PostalCode;
    orvex::Currency Valor;  // 0: no amount field
    QString TxId;           // blank: "***"
};

// Dynamic code of a location URL (a leading "https://" is dropped). Raises EPixException.
QString GerarBRCodeDinamico(const TBRCodeDados& dados, const QString& url);
// Static code of a PIX key with additional information.
QString GerarBRCodeEstatico(const TBRCodeDados& dados, const QString& chave,
                            const QString& infoAdicional);

}  // namespace pix
