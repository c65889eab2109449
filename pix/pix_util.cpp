/*
 * Converts, checks and cleans the text that Pix calls carry: charge statuses, keys, state codes,
 * transaction ids, URL parts and free text. The functions keep no state between calls beyond
 * constant tables. DetectarTipoChave builds on the CPF, CNPJ and e-mail checks, while AjustarTexto
 * and CortarTexto are two ways to shorten text, the first down to printable ASCII and the second
 * by visible characters. ValidarUF and ValidarTxId return an error message, so an empty result
 * means the value is valid.
 */
#include "pix/pix_util.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUuid>
#include <algorithm>
#include <array>

namespace pix {

QString StatusCobrancaParaTexto(TPIXStatusCobranca status) {
    switch (status) {
        case stcATIVA:
            return QStringLiteral("ATIVA");
        case stcCONCLUIDA:
            return QStringLiteral("CONCLUIDA");
        case stcREMOVIDA_PELO_USUARIO_RECEBEDOR:
            return QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");
        case stcREMOVIDA_PELO_PSP:
            return QStringLiteral("REMOVIDA_PELO_PSP");
        case stcNENHUM:
            break;
    }
    // Reached by stcNENHUM, or by a number cast from outside the enumeration.
    return {};
}

// Compares against the output of StatusCobrancaParaTexto, so each spelling lives in one place; a
// new status must join both that switch and this list.
TPIXStatusCobranca TextoParaStatusCobranca(const QString& texto) {
    const QString t = texto.trimmed().toUpper();
    for (TPIXStatusCobranca s :
         {stcATIVA, stcCONCLUIDA, stcREMOVIDA_PELO_USUARIO_RECEBEDOR, stcREMOVIDA_PELO_PSP})
        if (t == StatusCobrancaParaTexto(s)) return s;
    return stcNENHUM;
}

// Keeps ASCII digits only. Callers compare the result with the input to learn whether a text is
// all digits; an empty text passes that comparison too.
QString SoNumeros(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) r += c;
    return r;
}

namespace {
// Needs a non-empty text, which the callers ensure by testing the size first. Repeated digits must
// be refused separately because they can satisfy the arithmetic: eleven ones give 54 % 11 = 10,
// hence check digit 1, and the second digit works out the same.
bool Repetido(const QString& d) { return d.count(d.at(0)) == d.size(); }

// Modulo 11 check digit over the first n digits. For 123456789 with the CPF weights the sum is
// 210, the remainder 1, so the digit is 0; with that 0 appended the second sum is 255, the
// remainder 2, and the digit 9, giving 12345678909.
int Digito(const QString& d, int n, const int* pesos) {
    int soma = 0;
    for (int i = 0; i < n; ++i) soma += (d.at(i).unicode() - '0') * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}
}  // namespace

// Takes bare digits: a punctuated CPF fails on its size. The second check digit also covers the
// first, hence its tenth weight.
bool ValidarCPF(const QString& d) {
    if (d.size() != 11 || SoNumeros(d) != d || Repetido(d)) return false;
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    return Digito(d, 9, p1) == d.at(9).unicode() - '0' &&
           Digito(d, 10, p2) == d.at(10).unicode() - '0';
}

bool ValidarCNPJ(const QString& d) {
    if (d.size() != 14 || SoNumeros(d) != d || Repetido(d)) return false;
    // The weights run 2 to 9 from the right and then start again at 2; the second table is one
    // longer because it includes the first check digit.
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return Digito(d, 12, p1) == d.at(12).unicode() - '0' &&
           Digito(d, 13, p2) == d.at(13).unicode() - '0';
}

bool ValidarEmail(const QString& email) {
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+$)"));
    // The pattern already keeps empty labels out of the domain, but allows consecutive dots before
    // the @, which the last test refuses.
    return email.size() <= 254 && re.match(email).hasMatch() &&
           !email.contains(QLatin1String(".."));
}

QString ValidarUF(const QString& uf) {
    static const QStringList ufs = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"),
        QStringLiteral("BA"), QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"),
        QStringLiteral("GO"), QStringLiteral("MA"), QStringLiteral("MT"), QStringLiteral("MS"),
        QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"), QStringLiteral("PR"),
        QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"),
        QStringLiteral("SP"), QStringLiteral("SE"), QStringLiteral("TO"), QStringLiteral("EX")};
    // Case does not matter, but surrounding spaces do; EX is accepted beside the 27 federative
    // units.
    if (ufs.contains(uf.toUpper())) return {};
    return QStringLiteral("UF inválida: %1").arg(uf);
}

TPIXTipoChave DetectarTipoChave(const QString& chaveOriginal) {
    const QString chave = chaveOriginal.trimmed();
    if (chave.isEmpty()) return tchNenhuma;
    // An all-digit key is settled here: a mobile number without its +55 prefix is never reported
    // as tchCelular.
    if (SoNumeros(chave) == chave) {
        if (chave.size() == 11 && ValidarCPF(chave)) return tchCPF;
        if (chave.size() == 14 && ValidarCNPJ(chave)) return tchCNPJ;
        return tchNenhuma;
    }
    // The prefix plus exactly eleven digits makes 14 characters; with ten digits after +55 the key
    // is refused.
    if (chave.startsWith(QLatin1String("+55")) && chave.size() == 14 &&
        SoNumeros(chave.mid(3)) == chave.mid(3))
        return tchCelular;
    if (chave.contains(QLatin1Char('@'))) return ValidarEmail(chave) ? tchEmail : tchNenhuma;
    if (chave.size() == 36 && chave.at(8) == QLatin1Char('-') && chave.at(13) == QLatin1Char('-') &&
        chave.at(18) == QLatin1Char('-') && chave.at(23) == QLatin1Char('-')) {
        QString semTracos = chave;
        semTracos.remove(QLatin1Char('-'));
        // Dashes at the four fixed places leave 32 characters; a fifth one elsewhere would leave
        // 31 and fail.
        bool ok = semTracos.size() == 32;
        // The ASCII test is needed because isLetterOrNumber also accepts letters such as é.
        for (QChar c : semTracos) ok = ok && c.unicode() < 128 && c.isLetterOrNumber();
        if (ok) return tchAleatoria;
    }
    return tchNenhuma;
}

QString TiraAcentos(const QString& texto) {
    // Base letter of each Latin-1 letter from U+00C0 to U+00FF ('\0': kept as it is).
    static const char base[] =
        "AAAAAAACEEEEIIII"     // C0-CF
        "DNOOOOO\0OUUUUY\0s"   // D0-DF
        "aaaaaaaceeeeiiii"     // E0-EF
        "dnooooo\0ouuuuy\0y";  // F0-FF
    // One character replaces one, so the length stays the same. An accent stored as a separate
    // combining mark is untouched, which is why CortarTexto composes the text first.
    QString r = texto;
    for (QChar& c : r) {
        const char16_t u = c.unicode();
        if (u >= 0xC0 && u <= 0xFF && base[u - 0xC0]) c = QLatin1Char(base[u - 0xC0]);
    }
    return r;
}

namespace {

// Letters and typographic marks with no decomposition but a plain spelling of their own.
const char* GrafiaSimples(char32_t u) {
    switch (u) {
        case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
        case 0x2018: case 0x2019: case 0x201A: return "'";
        case 0x201C: case 0x201D: case 0x201E: return "\"";
        case 0x00C6: return "AE";
        case 0x00E6: return "ae";
        case 0x00D8: return "O";
        case 0x00F8: return "o";
        case 0x00DE: return "TH";
        case 0x00FE: return "th";
        case 0x0110: return "D";
        case 0x0111: return "d";
        case 0x0131: return "i";
        case 0x0141: return "L";
        case 0x0142: return "l";
        case 0x0152: return "OE";
        case 0x0153: return "oe";
        default: return nullptr;
    }
}

bool ASCIIImprimivel(char32_t u) { return u >= 0x20 && u <= 0x7E; }

// One code point as printable ASCII: kept, folded, dropped (marks, joiners) or replaced.
void DobrarCodigo(char32_t u, QString& saida) {
    if (ASCIIImprimivel(u)) {
        saida += QChar(char16_t(u));
        return;
    }
    if (u >= 0xC0 && u <= 0xFF) {
        const QString latin = TiraAcentos(QString(QChar(char16_t(u))));
        // A letter the table leaves alone, such as Þ, is still above ASCII here and goes on to the
        // next steps, where it becomes TH.
        if (latin.at(0).unicode() < 0x80) {
            saida += latin;
            return;
        }
    }
    if (const char* s = GrafiaSimples(u)) {
        saida += QLatin1String(s);
        return;
    }
    const QChar::Category cat = QChar::category(u);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
        cat == QChar::Mark_Enclosing || cat == QChar::Other_Format)
        return;  // accents left alone, variation selectors, joiners
    // Tabs and line breaks end up here too, as they lie outside the printable range.
    if (QChar::isSpace(u)) {
        saida += QLatin1Char(' ');
        return;
    }
    // Compatibility forms (º, ª, ², ligatures, full-width letters) and accented letters
    // beyond Latin-1: their decomposition, when it comes down to ASCII.
    const QString decomposto = QString::fromUcs4(&u, 1).normalized(QString::NormalizationForm_KD);
    QString plano;
    for (char32_t d : decomposto.toUcs4()) {
        const QChar::Category c = QChar::category(d);
        if (c == QChar::Mark_NonSpacing || c == QChar::Mark_SpacingCombining ||
            c == QChar::Mark_Enclosing)
            continue;
        // One part without an ASCII form discards the whole decomposition, so ½ (1, fraction
        // slash, 2) becomes a single ? and not a misleading 12.
        if (!ASCIIImprimivel(d)) {
            plano.clear();
            break;
        }
        plano += QChar(char16_t(d));
    }
    saida += plano.isEmpty() ? QStringLiteral("?") : plano;
}

}  // namespace

bool ASCIIImprimivel(const QString& texto) {
    // Tests UTF-16 units; surrogates fall outside the range, so an emoji fails. An empty text
    // passes.
    return std::all_of(texto.begin(), texto.end(),
                       [](QChar c) { return ASCIIImprimivel(char32_t(c.unicode())); });
}

QString TextoASCII(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    // Walks code points, not UTF-16 units, so an unknown character outside the basic plane yields
    // one ? instead of two.
    for (char32_t u : texto.toUcs4()) DobrarCodigo(u, r);
    return r;
}

QString AjustarTexto(const QString& texto, int tamanho) {
    // Folded before it is cut: a cut first could split a letter from its accent or a pair of
    // surrogates, and a fold may widen a letter (Œ as OE).
    return TextoASCII(texto.trimmed()).left(tamanho);
}

QString CortarTexto(const QString& texto, int tamanho) {
    // Composing turns e plus a combining acute into é, a letter that TiraAcentos can reduce.
    const QString composto = texto.trimmed().normalized(QString::NormalizationForm_C);
    QTextBoundaryFinder caracteres(QTextBoundaryFinder::Grapheme, composto);
    qsizetype fim = 0;
    // Counts graphemes, so a letter and its marks are never split; the result can hold more than
    // tamanho UTF-16 units. A size of zero or less gives an empty text.
    for (int n = 0; n < tamanho && fim < composto.size(); ++n) {
        const qsizetype proximo = caracteres.toNextBoundary();
        if (proximo < 0) break;
        fim = proximo;
    }
    return TiraAcentos(composto.left(fim));
}

QByteArray CodificarURL(const QString& texto) {
    static const QByteArray especiais = "%<>[\\]^{|}#&+/:;=?@\"`";
    // Escapes are of Latin-1 bytes, not UTF-8: é becomes %E9. DecodificarURL reads them back the
    // same way, so the two must change together.
    const QByteArray bytes = texto.toLatin1();
    QByteArray r;
    r.reserve(bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (char ch : bytes) {
        // Where char is signed, é would be negative, and both the range test and the hex index
        // would go wrong.
        const auto b = static_cast<unsigned char>(ch);
        if (b <= 32 || b >= 127 || especiais.contains(ch)) {
            r += '%';
            r += hex[b >> 4];
            r += hex[b & 15];
        } else {
            r += ch;
        }
    }
    return r;
}

QString DecodificarURL(const QByteArray& texto) {
    // Only percent escapes are decoded: a plus sign stays a plus, matching CodificarURL, which
    // writes a space as %20.
    return QString::fromLatin1(QByteArray::fromPercentEncoding(texto));
}

QString ValidarTxId(const QString& txid, int minimo, int maximo) {
    if (txid.size() < minimo)
        return QStringLiteral("Chave TxId inferior a %1 Caracteres").arg(minimo);
    if (txid.size() > maximo) return QStringLiteral("Chave TxId excede %1 Caracteres").arg(maximo);
    // Accented letters count as letters for Qt, so the ASCII limit is tested as well.
    for (QChar c : txid)
        if (c.unicode() >= 128 || !c.isLetterOrNumber())
            return QStringLiteral("Caracteres inválidos no TxId");
    return {};
}

QString GerarNovoTxId() {
    // Id128 writes the UUID as 32 hexadecimal digits without braces or dashes, which satisfies the
    // character rule of ValidarTxId.
    QString t = QUuid::createUuid().toString(QUuid::Id128).toUpper();
    return t.size() == 32 ? t : QString();
}

void LimparSegredo(QString& texto) {
    // The overwrite must come before clear, which alone would let the buffer go with the
    // characters still in it.
    texto.fill(QChar(0));
    texto.clear();
}

void LimparSegredo(QByteArray& dados) {
    dados.fill('\0');
    dados.clear();
}

}  // namespace pix
