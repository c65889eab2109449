/*
 * Turns the client's charge and location records into JSON text and reads the provider's replies
 * back into them. Requests go through TEscritor, which appends to one buffer, so the order of
 * calls in each AsJSON is the order of the fields sent. Replies go through LerObjeto, which throws
 * EPixException unless the text is a JSON object; fields that are absent or of the wrong type then
 * become blanks or zeros instead of errors. TPixCobCompleta keeps the parsed object and looks
 * fields up on demand, while the other reply types copy out what they need.
 */
#include "pix/pix_dados.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

#include "pix/pix_excecoes.h"
#include "pix/pix_util.h"

namespace pix {

namespace {

// A small writer that keeps the fields in the order written.
class TEscritor {
public:
    // FPrimeiro means that the next item takes no comma, and one flag serves any depth because a
    // closed object is itself an item of its parent. For {"id":7,"txid":"a"}: Abrir sets it, Nome
    // and Numero add no comma, Numero leaves it false, so the second Nome writes the comma first.
    void Abrir() {
        Separar();
        FTexto += '{';
        FPrimeiro = true;
    }
    void Fechar() {
        FTexto += '}';
        FPrimeiro = false;
    }
    void AbrirLista() {
        Separar();
        FTexto += '[';
        FPrimeiro = true;
    }
    void FecharLista() {
        FTexto += ']';
        FPrimeiro = false;
    }
    // The name is written as it stands, with no escaping, so it must be a plain literal.
    void Nome(const char* nome) {
        Separar();
        FTexto += '"';
        FTexto += nome;
        FTexto += "\":";
        FPrimeiro = true;  // the value follows without a comma
    }
    void Texto(const QString& valor) {
        Separar();
        Escapar(valor);
    }
    void Numero(qint64 valor) {
        Separar();
        FTexto += QByteArray::number(valor);
    }
    // Amounts are quoted, so twelve and a half goes as "12.50"; the fixed point keeps the locale
    // out.
    void Valor(Currency valor) {
        Separar();
        FTexto += '"';
        FTexto += valor.ToString(2, '.');
        FTexto += '"';
    }
    // Helpers for the "leave out what is empty" rule.
    void CampoTexto(const char* nome, const QString& valor) {
        if (valor.isEmpty()) return;
        Nome(nome);
        Texto(valor);
    }
    void CampoNumero(const char* nome, qint64 valor) {
        if (valor == 0) return;
        Nome(nome);
        Numero(valor);
    }
    // Moves the buffer out, so it is the last call on a writer, after the outermost Fechar.
    QByteArray Resultado() { return std::move(FTexto); }

private:
    void Separar() {
        if (!FPrimeiro) FTexto += ',';
        FPrimeiro = false;
    }
    void Escapar(const QString& valor) {
        FTexto += '"';
        const QByteArray utf8 = valor.toUtf8();
        for (char ch : utf8) {
            // The range test below needs the unsigned value: where char is signed, the bytes of an
            // accented letter are negative and would pass for control characters. Bytes from 0x80
            // up are copied, leaving the UTF-8 intact.
            const auto b = static_cast<unsigned char>(ch);
            switch (ch) {
                case '"':
                    FTexto += "\\\"";
                    break;
                case '\\':
                    FTexto += "\\\\";
                    break;
                case '\n':
                    FTexto += "\\n";
                    break;
                case '\r':
                    FTexto += "\\r";
                    break;
                case '\t':
                    FTexto += "\\t";
                    break;
                default:
                    if (b < 0x20) {
                        static const char hex[] = "0123456789abcdef";
                        FTexto += "\\u00";
                        FTexto += hex[b >> 4];
                        FTexto += hex[b & 15];
                    } else {
                        FTexto += ch;
                    }
            }
        }
        FTexto += '"';
    }

    QByteArray FTexto;
    bool FPrimeiro = true;
};

// Gives 2025-03-07 for 7 March 2025. An invalid date gives an empty text, which CampoTexto then
// leaves out of the request.
QString Data(const QDate& d) {
    if (!d.isValid()) return {};
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year(), d.month(), d.day());
    return QString::fromLatin1(b);
}

bool DevedorVazio(const TPixDevedor& d) {
    return d.cpf.isEmpty() && d.cnpj.isEmpty() && d.nome.isEmpty();
}

// An object with no field filled is left out whole. If both cpf and cnpj are filled, both are
// written; nothing here picks one.
void EscreverDevedor(TEscritor& w, const TPixDevedor& d) {
    if (DevedorVazio(d)) return;
    w.Nome("devedor");
    w.Abrir();
    w.CampoTexto("cpf", d.cpf);
    w.CampoTexto("cnpj", d.cnpj);
    w.CampoTexto("nome", d.nome);
    w.Fechar();
}

// Skipped only when there is neither a kind nor a positive amount. Kind 2 with amount zero still
// gives {"modalidade":2}, and a negative amount counts as none.
void EscreverModalidade(TEscritor& w, const char* nome, const TPixModalidadeValor& m) {
    if (m.modalidade == 0 && m.valorPerc <= Currency()) return;
    w.Nome(nome);
    w.Abrir();
    w.CampoNumero("modalidade", m.modalidade);
    if (m.valorPerc > Currency()) {
        w.Nome("valorPerc");
        w.Valor(m.valorPerc);
    }
    w.Fechar();
}

// An empty reply, broken JSON and a top-level array all end in the same exception, so callers get
// an object or nothing.
QJsonObject LerObjeto(const QByteArray& json) {
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        throw EPixException(QStringLiteral("Resposta JSON inválida"));
    return doc.object();
}

}  // namespace

// Accepts an amount sent as text or as a JSON number. Text that cannot be parsed, or a value of
// another type, gives zero, so a caller cannot tell a missing amount from a real zero.
Currency LerValorPix(const QJsonValue& valor) {
    try {
        if (valor.isString()) return Currency::Parse(valor.toString().trimmed().toStdString());
        // Rounds to the nearest raw unit, since a decimal amount held as a double may lie just
        // below its true value and a plain cast would drop a unit.
        if (valor.isDouble())
            return Currency::FromRaw(qRound64(valor.toDouble() * Currency::kScale));
    } catch (const orvex::ECurrencyError&) {
    }
    return {};
}

// Returns an invalid QDateTime when neither form matches, including for an empty text; callers
// test isValid.
QDateTime LerDataHoraPix(const QString& texto) {
    QDateTime d = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!d.isValid()) d = QDateTime::fromString(texto, Qt::ISODate);
    return d;
}

// ---- TPixLocation

void TPixLocation::Clear() {
    // IsBacen is a setting given by the owner, not data of a location, so it survives the reset.
    const bool bacen = IsBacen;
    *this = TPixLocation();
    IsBacen = bacen;
}

// A blank location gives "{}", which TPixEndPointLoc::CriarLocation recognises and replaces with a
// default body.
QByteArray TPixLocation::AsJSON() const {
    TEscritor w;
    w.Abrir();
    w.CampoNumero("id", id);
    w.CampoTexto("txid", txid);
    w.CampoTexto("location", location);
    if (tipoCob != tcoNenhuma) {
        w.Nome("tipoCob");
        w.Texto(tipoCob == tcoCob ? QStringLiteral("cob") : QStringLiteral("cobv"));
    }
    if (criacao.isValid()) {
        w.Nome("criacao");
        w.Texto(criacao.toString(Qt::ISODateWithMs));
    }
    w.Fechar();
    return w.Resultado();
}

void TPixLocation::LerJson(const QByteArray& json) {
    const QJsonObject o = LerObjeto(json);
    // Fields are gathered in a local copy and assigned at the end, so a reply that throws leaves
    // the object as it was.
    TPixLocation lida;
    lida.IsBacen = IsBacen;
    const QJsonValue vid = o.value(QLatin1String("id"));
    // The id may come quoted or as a number. A missing id, or text that is not a number, gives 0.
    lida.id = vid.isString() ? vid.toString().toLongLong() : qint64(vid.toDouble());
    lida.txid = o.value(QLatin1String("txid")).toString();
    lida.location = o.value(QLatin1String("location")).toString();
    const QString tipo = o.value(QLatin1String("tipoCob")).toString().toLower();
    lida.tipoCob = tipo == QLatin1String("cob")    ? tcoCob
                   : tipo == QLatin1String("cobv") ? tcoCobV
                                                   : tcoNenhuma;
    lida.criacao = LerDataHoraPix(o.value(QLatin1String("criacao")).toString());
    // These are the same bounds that the charge endpoints apply to a TXID before sending it.
    if (IsBacen && !lida.txid.isEmpty()) {
        const QString erro = ValidarTxId(lida.txid, 26, 35);
        if (!erro.isEmpty()) throw EPixException(erro);
    }
    *this = lida;
}

// ---- requests

QByteArray TPixCobSolicitada::AsJSON() const {
    // A charge with only an amount of ten and a key gives
    // {"valor":{"original":"10.00"},"chave":"..."}. The amount is written even when zero, unlike
    // the optional fields.
    TEscritor w;
    w.Abrir();
    if (expiracao != 0) {
        w.Nome("calendario");
        w.Abrir();
        w.CampoNumero("expiracao", expiracao);
        w.Fechar();
    }
    EscreverDevedor(w, devedor);
    w.Nome("valor");
    w.Abrir();
    w.Nome("original");
    w.Valor(original);
    // The flag is sent as 1 or not at all; false never appears as 0.
    if (modalidadeAlteracao) {
        w.Nome("modalidadeAlteracao");
        w.Numero(1);
    }
    w.Fechar();
    w.CampoTexto("chave", chave);
    w.CampoTexto("solicitacaoPagador", solicitacaoPagador);
    w.Fechar();
    return w.Resultado();
}

QByteArray TPixCobVSolicitada::AsJSON() const {
    TEscritor w;
    w.Abrir();
    w.Nome("calendario");
    w.Abrir();
    w.CampoTexto("dataDeVencimento", Data(dataDeVencimento));
    w.Nome("validadeAposVencimento");  // written even when 0
    w.Numero(validadeAposVencimento);
    w.Fechar();
    EscreverDevedor(w, devedor);
    w.Nome("valor");
    w.Abrir();
    w.Nome("original");
    w.Valor(original);
    EscreverModalidade(w, "multa", multa);
    EscreverModalidade(w, "juros", juros);
    // Any one of the three parts is enough to open the object. With dated entries but kind 0, the
    // list is sent without "modalidade".
    if (desconto.modalidade != 0 || !desconto.descontoDataFixa.isEmpty() ||
        desconto.valorPerc > Currency()) {
        w.Nome("desconto");
        w.Abrir();
        w.CampoNumero("modalidade", desconto.modalidade);
        if (!desconto.descontoDataFixa.isEmpty()) {
            w.Nome("descontoDataFixa");
            w.AbrirLista();
            for (const auto& d : desconto.descontoDataFixa) {
                w.Abrir();
                w.CampoTexto("data", Data(d.data));
                w.Nome("valorPerc");
                w.Valor(d.valorPerc);
                w.Fechar();
            }
            w.FecharLista();
        }
        if (desconto.valorPerc > Currency()) {
            w.Nome("valorPerc");
            w.Valor(desconto.valorPerc);
        }
        w.Fechar();
    }
    w.Fechar();
    w.CampoTexto("chave", chave);
    w.CampoTexto("solicitacaoPagador", solicitacaoPagador);
    w.Fechar();
    return w.Resultado();
}

QByteArray TPixCobVRevisada::AsJSON() const {
    TEscritor w;
    w.Abrir();
    w.CampoTexto("status", status);
    w.Fechar();
    return w.Resultado();
}

// ---- replies

void TPixCobGerada::LerJson(const QByteArray& json) {
    // Parsing comes before Clear, so unreadable JSON throws with the earlier contents still in
    // place.
    const QJsonObject o = LerObjeto(json);
    Clear();
    txid = o.value(QLatin1String("txid")).toString();
    pixCopiaECola = o.value(QLatin1String("pixCopiaECola")).toString();
    const QJsonObject loc = o.value(QLatin1String("loc")).toObject();
    const QJsonValue vid = loc.value(QLatin1String("id"));
    locId = vid.isString() ? vid.toString().toLongLong() : qint64(vid.toDouble());
    locLocation = loc.value(QLatin1String("location")).toString();
}

void TPixCobCompleta::LerJson(const QByteArray& json) { FObjeto = LerObjeto(json); }

QByteArray TPixCobCompleta::AsJSON() const {
    // With nothing read yet this gives an empty array, not "{}", so an absent charge shows as no
    // text at all.
    return FObjeto.isEmpty() ? QByteArray() : QJsonDocument(FObjeto).toJson(QJsonDocument::Compact);
}

QString TPixCobCompleta::txid() const { return FObjeto.value(QLatin1String("txid")).toString(); }
int TPixCobCompleta::revisao() const { return FObjeto.value(QLatin1String("revisao")).toInt(); }
TPIXStatusCobranca TPixCobCompleta::status() const {
    return TextoParaStatusCobranca(FObjeto.value(QLatin1String("status")).toString());
}
// The location at the top level wins; the one nested in "loc" is used only when the first is
// missing or empty.
QString TPixCobCompleta::location() const {
    const QString l = FObjeto.value(QLatin1String("location")).toString();
    return l.isEmpty() ? FObjeto.value(QLatin1String("loc"))
                             .toObject()
                             .value(QLatin1String("location"))
                             .toString()
                       : l;
}
qint64 TPixCobCompleta::locId() const {
    const QJsonValue v = FObjeto.value(QLatin1String("loc")).toObject().value(QLatin1String("id"));
    return v.isString() ? v.toString().toLongLong() : qint64(v.toDouble());
}
Currency TPixCobCompleta::valorOriginal() const {
    return LerValorPix(
        FObjeto.value(QLatin1String("valor")).toObject().value(QLatin1String("original")));
}
QString TPixCobCompleta::chave() const { return FObjeto.value(QLatin1String("chave")).toString(); }
QString TPixCobCompleta::solicitacaoPagador() const {
    return FObjeto.value(QLatin1String("solicitacaoPagador")).toString();
}
// Builds a new list at each call, so keep the result when looping. No "pix" array gives an empty
// list, and an entry's unreadable amount or time becomes zero or an invalid date.
QList<TPixPagamento> TPixCobCompleta::pix() const {
    QList<TPixPagamento> r;
    for (const QJsonValue& v : FObjeto.value(QLatin1String("pix")).toArray()) {
        const QJsonObject o = v.toObject();
        r.append({o.value(QLatin1String("endToEndId")).toString(),
                  LerValorPix(o.value(QLatin1String("valor"))),
                  LerDataHoraPix(o.value(QLatin1String("horario")).toString())});
    }
    return r;
}

}  // namespace pix
