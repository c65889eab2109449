#pragma once
// The JSON objects of the PIX API that this client sends and reads: locations, immediate
// charges ("cob") and charges with a due date ("cobv"). Requests are written by hand in the
// API's field order, leaving out empty texts, zero numbers and empty objects; amounts go as
// text with a point and two decimals whatever the locale.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include "pix/pix_tipos.h"
#include "platform/core/currency.h"

namespace pix {

using Currency = orvex::Currency;

enum TPixTipoCobranca { tcoNenhuma, tcoCob, tcoCobV };

class TPixLocation {
public:
    qint64 id = 0;
    QString txid;
    QString location;
    TPixTipoCobranca tipoCob = tcoNenhuma;
    QDateTime criacao;
    bool IsBacen = false;

    void Clear();
    QByteArray AsJSON() const;
    // Raises EPixException with the TXID message when IsBacen and the "txid" is out of rule;
    // an empty "txid" is accepted.
    void LerJson(const QByteArray& json);
};

struct TPixDevedor {
    QString cpf, cnpj, nome;
    void Clear() { *this = TPixDevedor(); }
};

struct TPixModalidadeValor {
    int modalidade = 0;
    Currency valorPerc;
};

struct TPixDescontoDataFixa {
    QDate data;
    Currency valorPerc;
};

struct TPixDesconto {
    int modalidade = 0;
    QList<TPixDescontoDataFixa> descontoDataFixa;
    Currency valorPerc;
};

// The immediate charge to create.
class TPixCobSolicitada {
public:
    int expiracao = 0;
    TPixDevedor devedor;
    Currency original;
    bool modalidadeAlteracao = false;
    QString chave;
    QString solicitacaoPagador;
    void Clear() { *this = TPixCobSolicitada(); }
    QByteArray AsJSON() const;
};

// The charge with a due date to create.
class TPixCobVSolicitada {
public:
    QDate dataDeVencimento;
    int validadeAposVencimento = 0;
    TPixDevedor devedor;
    Currency original;
    TPixModalidadeValor multa;
    TPixModalidadeValor juros;
    TPixDesconto desconto;
    QString chave;
    QString solicitacaoPagador;
    void Clear() { *this = TPixCobVSolicitada(); }
    QByteArray AsJSON() const;
};

// The revision of a charge with a due date (only its status here).
class TPixCobVRevisada {
public:
    QString status;
    void Clear() { status.clear(); }
    QByteArray AsJSON() const;
};

// A created charge (either kind): the copy-and-paste text and the location.
class TPixCobGerada {
public:
    QString txid;
    QString pixCopiaECola;
    qint64 locId = 0;
    QString locLocation;
    void Clear() { *this = TPixCobGerada(); }
    void LerJson(const QByteArray& json);
};

struct TPixPagamento {
    QString endToEndId;
    Currency valor;
    QDateTime horario;
};

// An immediate charge as the bank holds it, with every field it returns.
class TPixCobCompleta {
public:
    void Clear() { FObjeto = QJsonObject(); }
    void Assign(const TPixCobCompleta& origem) { FObjeto = origem.FObjeto; }
    void LerJson(const QByteArray& json);
    QByteArray AsJSON() const;
    const QJsonObject& Objeto() const { return FObjeto; }

    QString txid() const;
    int revisao() const;
    TPIXStatusCobranca status() const;
    QString location() const;
    qint64 locId() const;
    Currency valorOriginal() const;
    QString chave() const;
    QString solicitacaoPagador() const;
    QList<TPixPagamento> pix() const;

private:
    QJsonObject FObjeto;
};

// Reading helpers shared with the charge operations.
Currency LerValorPix(const QJsonValue& valor);
QDateTime LerDataHoraPix(const QString& texto);

}  // namespace pix
