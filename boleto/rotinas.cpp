#include "boleto/rotinas.h"

#include <QDate>
#include <QTime>
#include <algorithm>
#include <array>
#include <atomic>

#include "boleto/erros.h"

namespace boleto {

void ErroValorDigito(QChar ACaractere) {
    throw EConvertError(
        Formatar(QStringLiteral("'%s' is not a valid integer value"), QString(ACaractere)));
}

namespace {

// "0" to "10": a check digit or remainder as text, without making a new string each time.
const QString& NumeroPequeno(int n) {
    static const QString kTextos[11] = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10")};
    return kTextos[n];
}

// The value of a digit, the conversion error raised only off the usual path.
inline int Digito(QChar ACaractere) {
    const unsigned d = unsigned(ACaractere.unicode()) - u'0';
    return d <= 9 ? int(d) : ValorDigito(ACaractere);
}

}  // namespace

qint64 FatorVencimento(const QDateTime& AData) {
    static const QDate kBase1997(1997, 10, 7);
    static const QDate kBase2025(2025, 2, 22);
    // An invalid date counts as the zero date (30/12/1899 at midnight). The date and time are
    // read once: each reading works the calendar out anew.
    QDate dia = AData.isValid() ? AData.date() : QDate();
    int ms = 0;
    if (dia.isValid())
        ms = AData.time().msecsSinceStartOfDay();
    else
        dia = QDate(1899, 12, 30);
    const bool desde2025 = dia >= kBase2025;
    // Whole days from the base (a midnight), the difference truncated toward zero.
    qint64 dias = (desde2025 ? kBase2025 : kBase1997).daysTo(dia);
    if (dias < 0 && ms > 0) ++dias;
    return desde2025 ? dias + 1000 : dias;
}

QString CalcularFatorVencimento(const QDateTime& AData) {
    return QString::number(FatorVencimento(AData));
}

QString Modulo10(const QString& ADigitos) { return Modulo10(QStringView(ADigitos)); }

QString Modulo10(QStringView ADigitos) {
    int soma = 0;
    int peso = 2;
    for (qsizetype i = ADigitos.size() - 1; i >= 0; --i) {
        const int produto = Digito(ADigitos[i]) * peso;
        soma += produto / 10 + produto % 10;
        peso = peso == 2 ? 1 : 2;
    }
    const int digito = 10 - soma % 10;
    return NumeroPequeno(digito == 10 ? 0 : digito);
}

int RestoModulo11(QStringView digitos, int base) {
    if (base < 2) base = 2;
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += ValorDigito(digitos[i]) * peso;
        peso = peso >= base ? 2 : peso + 1;
    }
    return soma % 11;
}

QString Modulo11(const QString& ADigitos, int ABase, bool AResto) {
    return Modulo11(QStringView(ADigitos), ABase, AResto);
}

QString Modulo11(QStringView ADigitos, int ABase, bool AResto) {
    const int r = RestoModulo11(ADigitos, ABase);
    if (AResto) return NumeroPequeno(r);
    const int digito = 11 - r;
    return NumeroPequeno(digito > 9 ? 0 : digito);
}

QString Modulo11Base9(const QString& ADigitos) { return Modulo11(ADigitos, 9, false); }

QString Modulo10Pesos1973(const QString& ADigitos) {
    static const char kPesos[] = "019731973197319731973";
    int soma = 0;
    for (qsizetype i = 0; i < ADigitos.size(); ++i) {
        // Past the 21st position the 1-9-7-3 cycle goes on.
        const int peso = i < 21 ? kPesos[i] - '0' : kPesos[1 + (i - 1) % 4] - '0';
        soma += Digito(ADigitos[i]) * peso;
    }
    return NumeroPequeno(soma % 10);
}

QString Modulo11Safra(const QString& ADigitos, int ABase, bool AResto) {
    return Modulo11Safra(QStringView(ADigitos), ABase, AResto);
}

QString Modulo11Safra(QStringView ADigitos, int ABase, bool AResto) {
    const int r = RestoModulo11(ADigitos, ABase);
    if (AResto) return NumeroPequeno(r);
    if (r == 0) return NumeroPequeno(1);
    if (r == 1) return NumeroPequeno(0);
    return NumeroPequeno(11 - r);
}

namespace {

constexpr bool LetraAscii(char16_t u) {
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}
constexpr bool DigitoAscii(char16_t u) { return u >= u'0' && u <= u'9'; }

// The ASCII characters that a field keeps: blank, digits, letters and 31 punctuation marks.
constexpr bool Permitido(char16_t u) {
    constexpr char16_t kPontuacao[] = u"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>";
    if (u == u' ' || LetraAscii(u) || DigitoAscii(u)) return true;
    for (char16_t p : kPontuacao)
        if (p != 0 && p == u) return true;
    return false;
}

QChar Dobrar(QChar ch) {
    static constexpr auto kPermitidos = [] {
        std::array<bool, 128> t{};
        for (char16_t u = 0; u < 128; ++u) t[u] = Permitido(u);
        return t;
    }();
    const char16_t u = ch.unicode();
    if (u < 128 && kPermitidos[u]) return ch;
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

namespace {

// Digits and capitals only: such a text (the usual field) comes through unchanged.
bool Simples(QStringView texto) {
    for (QChar ch : texto)
        if (!DigitoAscii(ch.unicode()) && !(ch.unicode() >= u'A' && ch.unicode() <= u'Z'))
            return false;
    return true;
}

QChar Preenchimento(QChar APreenchimento) {
    const char16_t f = APreenchimento.unicode();
    if (f >= u'a' && f <= u'z') return QChar(char16_t(f - 32));
    return LetraAscii(f) || DigitoAscii(f) ? APreenchimento : QLatin1Char(' ');
}

}  // namespace

namespace {

// What a field makes of each ASCII character: upper case, then blank unless the bank files
// allow it. Only the characters above ASCII need QChar's rules.
constexpr auto kAsciiCampo = [] {
    std::array<char16_t, 128> t{};
    for (char16_t u = 0; u < 128; ++u) {
        const char16_t maiuscula = u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
        t[u] = Permitido(maiuscula) ? maiuscula : u' ';
    }
    return t;
}();

QChar CaractereCampo(QChar ch) {
    const char16_t u = ch.unicode();
    return u < 128 ? QChar(kAsciiCampo[u]) : Dobrar(ch.toUpper());
}

}  // namespace

void EscreverCampo(QChar* ADestino, QStringView ATexto, int ALargura, bool AEsquerda,
                   QChar APreenchimento) {
    if (ALargura < 1) return;
    const qsizetype largura = ALargura;
    const QChar preenchimento = Preenchimento(APreenchimento);
    // The usual field, digits and capitals that fit, is copied and checked in one pass.
    if (ATexto.size() <= largura) {
        const qsizetype n = ATexto.size();
        const char16_t* u = ATexto.utf16();
        QChar* campo = AEsquerda ? ADestino : ADestino + (largura - n);
        bool simples = true;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = u[i];
            campo[i] = QChar(c);
            simples &= char16_t(c - u'0') < 10 || char16_t(c - u'A') < 26;
        }
        if (simples) {
            if (AEsquerda)
                std::fill(ADestino + n, ADestino + largura, preenchimento);
            else
                std::fill(ADestino, ADestino + (largura - n), preenchimento);
            return;
        }
    }
    const bool simples = Simples(ATexto);
    // Upper case never makes a blank or a control character, nor the reverse, so the text can
    // be trimmed before it is put in upper case and folded, in one pass straight into place.
    const QChar* texto = ATexto.constData();
    qsizetype inicio = 0, fim = ATexto.size();
    if (!simples) {
        const QStringView aparado = Trim(QStringView(ATexto));
        inicio = aparado.data() - texto;
        fim = inicio + aparado.size();
    }
    const qsizetype n = fim - inicio;
    const qsizetype copiados = n < largura ? n : largura;
    // Left-justified keeps the first characters, right-justified the last.
    const QChar* origem = texto + (AEsquerda ? inicio : fim - copiados);

    QChar* out = ADestino;
    QChar* campo = AEsquerda ? out : out + (largura - copiados);
    if (simples)
        std::copy_n(origem, copiados, campo);
    else
        for (qsizetype i = 0; i < copiados; ++i) campo[i] = CaractereCampo(origem[i]);
    if (AEsquerda)
        std::fill(out + copiados, out + largura, preenchimento);
    else
        std::fill(out, out + (largura - copiados), preenchimento);
}

bool CorteSignificativo(QStringView ATexto, int ALargura, bool AEsquerda) {
    // What the field keeps is cut from the trimmed text, as EscreverCampo cuts it.
    const QStringView texto = Trim(ATexto);
    const qsizetype largura = ALargura < 0 ? 0 : ALargura;
    if (texto.size() <= largura) return false;
    const qsizetype cortados = texto.size() - largura;
    const QStringView perdido = AEsquerda ? texto.last(cortados) : texto.first(cortados);
    const char16_t menor = AEsquerda ? u'0' : u'1';
    for (QChar ch : perdido)
        if (ch.unicode() >= menor && ch.unicode() <= u'9') return true;
    return false;
}

QStringView SemZerosAMais(QStringView ATexto, int ALargura) {
    QStringView t = Trim(ATexto);
    while (t.size() > ALargura && t.front() == QLatin1Char('0')) t = t.sliced(1);
    return t;
}

namespace {
std::atomic<TMedidorCampos*> gMedidor{nullptr};
}  // namespace

void DefinirMedidorCampos(TMedidorCampos* AMedidor) { gMedidor.store(AMedidor); }

TMedidorCampos* MedidorCampos() { return gMedidor.load(std::memory_order_relaxed); }

void AcrescentarCampo(QString& ADestino, const QString& ATexto, int ALargura, bool AEsquerda,
                      QChar APreenchimento) {
    if (ALargura < 1) return;
    const qsizetype destino = ADestino.size();
    ADestino.resize(destino + ALargura);
    EscreverCampo(ADestino.data() + destino, ATexto, ALargura, AEsquerda, APreenchimento);
}

QString FormatarCampo(const QString& ATexto, int ALargura, bool AEsquerda, QChar APreenchimento) {
    // The usual field, digits and capitals of the exact width, is the text itself.
    if (ATexto.size() == ALargura && Simples(ATexto)) return ATexto;
    QString out;
    out.reserve(ALargura < 0 ? 0 : ALargura);
    AcrescentarCampo(out, ATexto, ALargura, AEsquerda, APreenchimento);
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

QStringView LimparZerosEsquerda(QStringView ATexto) {
    for (qsizetype i = 0; i < ATexto.size(); ++i) {
        const char16_t u = ATexto[i].unicode();
        if (u == u'-' || (u >= u'1' && u <= u'9')) return ATexto.mid(i);
    }
    return {};
}

QString LimparZerosEsquerda(const QString& ATexto) {
    const QStringView resto = LimparZerosEsquerda(QStringView(ATexto));
    if (resto.isEmpty()) return QString();
    return resto.size() == ATexto.size() ? ATexto : resto.toString();
}

}  // namespace boleto
