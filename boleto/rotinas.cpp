#include "boleto/rotinas.h"

#include <QDate>
#include <QTime>

#include "boleto/erros.h"

namespace boleto {

int ValorDigito(QChar ACaractere) {
    const char16_t u = ACaractere.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    throw EConvertError(
        Formatar(QStringLiteral("'%s' is not a valid integer value"), QString(ACaractere)));
}

namespace {

// Whole days from `base` (a midnight) to `data`, the difference truncated toward zero.
qint64 DiasDesde(const QDate& base, const QDateTime& data) {
    qint64 dias = base.daysTo(data.date());
    if (dias < 0 && data.time().msecsSinceStartOfDay() > 0) ++dias;
    return dias;
}

}  // namespace

QString CalcularFatorVencimento(const QDateTime& AData) {
    static const QDate kBase1997(1997, 10, 7);
    static const QDate kBase2025(2025, 2, 22);
    const QDateTime data = AData.isValid() && AData.date().isValid()
                               ? AData
                               : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    if (data.date() >= kBase2025) return QString::number(DiasDesde(kBase2025, data) + 1000);
    return QString::number(DiasDesde(kBase1997, data));
}

QString Modulo10(const QString& ADigitos) {
    int soma = 0;
    int peso = 2;
    for (qsizetype i = ADigitos.size() - 1; i >= 0; --i) {
        const int produto = ValorDigito(ADigitos[i]) * peso;
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    const int digito = 10 - soma % 10;
    return QString::number(digito == 10 ? 0 : digito);
}

namespace {

int RestoModulo11(const QString& digitos, int base) {
    if (base < 2) base = 2;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += ValorDigito(digitos[i]) * peso;
        peso = peso >= base ? 2 : peso + 1;
    }
    return soma % 11;
}

}  // namespace

QString Modulo11(const QString& ADigitos, int ABase, bool AResto) {
    const int r = RestoModulo11(ADigitos, ABase);
    if (AResto) return QString::number(r);
    const int digito = 11 - r;
    return QString::number(digito > 9 ? 0 : digito);
}

QString Modulo11Base9(const QString& ADigitos) { return Modulo11(ADigitos, 9, false); }

QString Modulo10Pesos1973(const QString& ADigitos) {
    static const char kPesos[] = "019731973197319731973";
    int soma = 0;
    for (qsizetype i = 0; i < ADigitos.size(); ++i) {
        // Past the 21st position the 1-9-7-3 cycle goes on.
        const int peso = i < 21 ? kPesos[i] - '0' : kPesos[1 + (i - 1) % 4] - '0';
        soma += ValorDigito(ADigitos[i]) * peso;
    }
    return QString::number(soma % 10);
}

QString Modulo11Safra(const QString& ADigitos, int ABase, bool AResto) {
    const int r = RestoModulo11(ADigitos, ABase);
    if (AResto) return QString::number(r);
    if (r == 0) return QStringLiteral("1");
    if (r == 1) return QStringLiteral("0");
    return QString::number(11 - r);
}

QString Trim(const QString& ATexto) {
    qsizetype inicio = 0, fim = ATexto.size();
    while (inicio < fim && ATexto[inicio].unicode() <= 0x20) ++inicio;
    while (fim > inicio && ATexto[fim - 1].unicode() <= 0x20) --fim;
    return ATexto.mid(inicio, fim - inicio);
}

namespace {

bool LetraAscii(char16_t u) { return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'); }
bool DigitoAscii(char16_t u) { return u >= u'0' && u <= u'9'; }

// Upper case one UTF-16 unit at a time: a character whose capital is more than one character
// (such as ß) stays as it is, so the length never changes.
QString Maiusculas(const QString& texto) {
    QString out(texto.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < texto.size(); ++i) out[i] = texto[i].toUpper();
    return out;
}

QChar Dobrar(QChar ch) {
    static const QString kPermitidos = QStringLiteral("`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>");
    const char16_t u = ch.unicode();
    if (u == u' ' || LetraAscii(u) || DigitoAscii(u) || kPermitidos.contains(ch)) return ch;
    switch (u) {
        case u'À':
        case u'Á':
        case u'Â':
        case u'Ã':
        case u'Ä':
            return QLatin1Char('A');
        case u'Ç':
            return QLatin1Char('C');
        case u'È':
        case u'É':
        case u'Ê':
        case u'Ë':
            return QLatin1Char('E');
        case u'Ì':
        case u'Í':
        case u'Î':
        case u'Ï':
            return QLatin1Char('I');
        case u'Ñ':
            return QLatin1Char('N');
        case u'Ò':
        case u'Ó':
        case u'Ô':
        case u'Õ':
        case u'Ö':
            return QLatin1Char('O');
        case u'Ù':
        case u'Ú':
        case u'Û':
        case u'Ü':
            return QLatin1Char('U');
        default:
            return QLatin1Char(' ');
    }
}

}  // namespace

QString FormatarCampo(const QString& ATexto, int ALargura, bool AEsquerda, QChar APreenchimento) {
    const char16_t f = APreenchimento.unicode();
    const QChar preenchimento =
        LetraAscii(f) || DigitoAscii(f) ? APreenchimento.toUpper() : QLatin1Char(' ');
    // Digits and capitals (the usual field) come through unchanged; skip the copies.
    bool simples = true;
    for (QChar ch : ATexto)
        if (!DigitoAscii(ch.unicode()) && !(ch.unicode() >= u'A' && ch.unicode() <= u'Z')) {
            simples = false;
            break;
        }
    QString texto = simples ? ATexto : Trim(Maiusculas(ATexto));
    if (!simples)
        for (qsizetype i = 0; i < texto.size(); ++i) texto[i] = Dobrar(texto[i]);

    const qsizetype largura = ALargura < 0 ? 0 : ALargura;
    if (texto.size() == largura) return texto;
    const qsizetype falta = texto.size() < largura ? largura - texto.size() : 0;
    QString out;
    out.reserve(largura);
    if (AEsquerda) {
        out.append(QStringView(texto).left(largura));
        out.append(QString(falta, preenchimento));
    } else {
        out.fill(preenchimento, falta);
        out.append(QStringView(texto).right(largura));
    }
    return out;
}

QString FormatarMascara(const QString& AMascara, const QString& ATexto) {
    // Sections: the mask proper, whether literals are part of the text, the blank character.
    QString mascara;
    QStringList secoes;
    {
        QString atual;
        for (qsizetype i = 0; i < AMascara.size(); ++i) {
            if (AMascara[i] == QLatin1Char('\\') && i + 1 < AMascara.size() && secoes.isEmpty()) {
                atual += AMascara[i];
                atual += AMascara[++i];
            } else if (AMascara[i] == QLatin1Char(';') && secoes.size() < 2) {
                secoes << atual;
                atual.clear();
            } else {
                atual += AMascara[i];
            }
        }
        secoes << atual;
        mascara = secoes[0];
    }
    const QChar branco =
        secoes.size() >= 3 && !secoes[2].isEmpty() ? secoes[2][0] : QLatin1Char('_');

    struct Posicao {
        bool literal;
        QChar caractere;
    };
    static const QString kMarcadores = QStringLiteral("09#LlAaCc");
    QList<Posicao> posicoes;
    bool direita = false;
    for (qsizetype i = 0; i < mascara.size(); ++i) {
        const QChar ch = mascara[i];
        if (ch == QLatin1Char('\\') && i + 1 < mascara.size()) {
            posicoes.append({true, mascara[++i]});
        } else if (ch == QLatin1Char('!')) {
            direita = true;
        } else if (ch == QLatin1Char('<') || ch == QLatin1Char('>')) {
            continue;
        } else if (kMarcadores.contains(ch)) {
            posicoes.append({false, QChar()});
        } else {
            posicoes.append({true, ch});
        }
    }
    qsizetype vagas = 0;
    for (const Posicao& p : posicoes)
        if (!p.literal) ++vagas;

    // A text longer than the mask loses nothing: what does not fit stays next to the outer
    // group, in front of the first (right-aligned) or after the last.
    QString texto = ATexto;
    QString antes, depois;
    if (texto.size() > vagas) {
        if (direita) {
            antes = texto.left(texto.size() - vagas);
            texto = texto.right(vagas);
        } else {
            depois = texto.mid(vagas);
            texto = texto.left(vagas);
        }
    }
    if (texto.size() < vagas) {
        const QString falta(vagas - texto.size(), branco);
        texto = direita ? falta + texto : texto + falta;
    }

    QString out = antes;
    qsizetype proximo = 0;
    for (const Posicao& p : posicoes) out += p.literal ? p.caractere : texto[proximo++];
    return out + depois;
}

QString LimparZerosEsquerda(const QString& ATexto) {
    for (qsizetype i = 0; i < ATexto.size(); ++i) {
        const char16_t u = ATexto[i].unicode();
        if (u == u'-' || (u >= u'1' && u <= u'9')) return ATexto.mid(i);
    }
    return QString();
}

}  // namespace boleto
