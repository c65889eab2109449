#include "pix/brcode.h"

#include <QUrl>

#include "pix/pix_excecoes.h"
#include "pix/pix_util.h"

namespace pix {

namespace {

// ID, two-digit length, value; nothing for an empty value. The length counts the bytes the QR
// carries (UTF-8), which is what a reader counts.
QByteArray Campo(const char* id, const QByteArray& valor) {
    if (valor.isEmpty()) return {};
    if (valor.size() >= 100)
        throw EPixException(QStringLiteral("O tamanho máximo para conteúdo EMV é 99"));
    QByteArray r;
    r.reserve(4 + valor.size());
    r.append(id, 2);
    r += char('0' + valor.size() / 10);
    r += char('0' + valor.size() % 10);
    r += valor;
    return r;
}

QByteArray Campo(const char* id, const QString& valor) { return Campo(id, valor.toUtf8()); }

// The amount field holds at most 13 characters (9999999999.99); readers refuse a longer one.
constexpr int kTamanhoValor = 13;

QByteArray TextoValor(const orvex::Currency& valor) {
    const QByteArray texto(valor.ToString(2, '.').c_str());
    if (texto.size() > kTamanhoValor)
        throw EPixException(
            QStringLiteral("O valor %1 excede o máximo de um BR Code (9999999999.99)")
                .arg(QString::fromLatin1(texto)));
    return texto;
}

// A location goes as the bank wrote it when it is printable ASCII. Otherwise it is written as
// the URI that the same address stands for: the host in its ASCII (IDNA) form and the rest
// percent-encoded as UTF-8, which readers take and which leads to the same place; a text that
// is no URL at all is refused.
QString LocalizacaoASCII(const QString& url) {
    if (ASCIIImprimivel(url)) return url;
    const QString esquema = QStringLiteral("https://");
    const QUrl u(esquema + url, QUrl::TolerantMode);
    const QString codificada = QString::fromLatin1(u.toEncoded(QUrl::FullyEncoded));
    if (!u.isValid() || u.host().isEmpty() || !codificada.startsWith(esquema) ||
        !ASCIIImprimivel(codificada))
        throw EPixException(QStringLiteral("URL de localização inválida: %1").arg(url));
    return codificada.mid(esquema.size());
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

QString Montar(const TBRCodeDados& d, bool dinamico, const QByteArray& contaPix,
               const QString& txid) {
    const QString nome = Obrigatorio(AjustarTexto(d.MerchantName, 25), "MerchantName");
    const QString cidade = Obrigatorio(AjustarTexto(d.MerchantCity, 15), "MerchantCity");
    QByteArray t = Campo("00", QByteArrayLiteral("01"));
    if (dinamico) t += Campo("01", QByteArrayLiteral("12"));
    t += Campo("26", contaPix);
    t += Campo("52", QByteArrayLiteral("0000"));
    t += Campo("53", QByteArrayLiteral("986"));
    if (d.Valor > orvex::Currency()) t += Campo("54", TextoValor(d.Valor));
    t += Campo("58", QByteArrayLiteral("BR"));
    t += Campo("59", nome);
    t += Campo("60", cidade);
    t += Campo("61", SoNumeros(d.PostalCode));
    t += Campo("62", Campo("05", txid));
    t += "6304";
    const quint16 crc = CRC16BRCode(t);
    static const char hex[] = "0123456789ABCDEF";
    for (int deslocamento = 12; deslocamento >= 0; deslocamento -= 4)
        t += hex[(crc >> deslocamento) & 0xF];
    return QString::fromUtf8(t);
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
    u = LocalizacaoASCII(Obrigatorio(u, "URL"));
    const QString txid = TxIdOuPadrao(d.TxId, 26, 35);
    const QByteArray conta = Campo("00", QByteArrayLiteral("br.gov.bcb.pix")) + Campo("25", u);
    return Montar(d, true, conta, txid);
}

QString GerarBRCodeEstatico(const TBRCodeDados& d, const QString& chave,
                            const QString& infoAdicional) {
    const QString k = Obrigatorio(chave.trimmed(), "PixKey");
    const QString txid = TxIdOuPadrao(d.TxId, 1, 25);
    const QByteArray conta = Campo("00", QByteArrayLiteral("br.gov.bcb.pix")) + Campo("01", k) +
                             Campo("02", TextoASCII(infoAdicional.trimmed()));
    return Montar(d, false, conta, txid);
}

}  // namespace pix
