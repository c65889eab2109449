#include "pix/brcode.h"

#include "pix/pix_excecoes.h"
#include "pix/pix_util.h"

namespace pix {

namespace {

// ID, two-digit length, value; nothing for an empty value.
QString Campo(const char* id, const QString& valor) {
    if (valor.isEmpty()) return {};
    if (valor.size() >= 100)
        throw EPixException(QStringLiteral("O tamanho máximo para conteúdo EMV é 99"));
    QString r;
    r.reserve(4 + valor.size());
    r += QLatin1String(id, 2);
    r += QLatin1Char(char('0' + valor.size() / 10));
    r += QLatin1Char(char('0' + valor.size() % 10));
    r += valor;
    return r;
}

QString Obrigatorio(const QString& valor, const char* nome) {
    if (valor.isEmpty())
        throw EPixException(
            QStringLiteral("Campo obrigatório, não informado: %1").arg(QLatin1String(nome)));
    return valor;
}

QString TxIdOuPadrao(const QString& txid, int minimo, int maximo) {
    const QString t = txid.trimmed();
    if (t.isEmpty()) return QStringLiteral("***");
    const QString erro = ValidarTxId(t, minimo, maximo);
    if (!erro.isEmpty()) throw EPixException(erro);
    return t;
}

QString Montar(const TBRCodeDados& d, bool dinamico, const QString& contaPix, const QString& txid) {
    const QString nome = Obrigatorio(AjustarTexto(d.MerchantName, 25), "MerchantName");
    const QString cidade = Obrigatorio(AjustarTexto(d.MerchantCity, 15), "MerchantCity");
    QString t = Campo("00", QStringLiteral("01"));
    if (dinamico) t += Campo("01", QStringLiteral("12"));
    t += Campo("26", contaPix);
    t += Campo("52", QStringLiteral("0000"));
    t += Campo("53", QStringLiteral("986"));
    if (d.Valor > orvex::Currency())
        t += Campo("54", QString::fromStdString(d.Valor.ToString(2, '.')));
    t += Campo("58", QStringLiteral("BR"));
    t += Campo("59", nome);
    t += Campo("60", cidade);
    t += Campo("61", SoNumeros(d.PostalCode));
    t += Campo("62", Campo("05", txid));
    t += QStringLiteral("6304");
    const quint16 crc = CRC16BRCode(t.toLatin1());
    static const char hex[] = "0123456789ABCDEF";
    for (int deslocamento = 12; deslocamento >= 0; deslocamento -= 4)
        t += QLatin1Char(hex[(crc >> deslocamento) & 0xF]);
    return t;
}

}  // namespace

quint16 CRC16BRCode(const QByteArray& texto) {
    quint16 crc = 0xFFFF;
    for (char ch : texto) {
        crc ^= quint16(static_cast<unsigned char>(ch)) << 8;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString GerarBRCodeDinamico(const TBRCodeDados& d, const QString& url) {
    QString u = url.trimmed();
    if (u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) u = u.mid(8);
    Obrigatorio(u, "URL");
    const QString txid = TxIdOuPadrao(d.TxId, 26, 35);
    const QString conta = Campo("00", QStringLiteral("br.gov.bcb.pix")) + Campo("25", u);
    return Montar(d, true, conta, txid);
}

QString GerarBRCodeEstatico(const TBRCodeDados& d, const QString& chave,
                            const QString& infoAdicional) {
    const QString k = Obrigatorio(chave.trimmed(), "PixKey");
    const QString txid = TxIdOuPadrao(d.TxId, 1, 25);
    const QString conta = Campo("00", QStringLiteral("br.gov.bcb.pix")) + Campo("01", k) +
                          Campo("02", infoAdicional.trimmed());
    return Montar(d, false, conta, txid);
}

}  // namespace pix
