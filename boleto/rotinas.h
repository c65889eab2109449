#pragma once
// The free routines every bank rule, barcode and bank file rests on: the due-date factor,
// the check digits, the fixed-width field formatter, the edit-mask formatter and the removal
// of leading zeros. A "digit text" holds only "0" to "9"; any other character raises
// EConvertError with "'%s' is not a valid integer value".

#include <QChar>
#include <QDateTime>
#include <QString>

#include "platform/core/texto.h"

namespace boleto {

// Days since 07/10/1997, or since 22/02/2025 plus 1000 from that date on; decimal text, not
// padded and not wrapped (it leaves four digits after 13/10/2049). A null date is the
// zero date 30/12/1899.
QString CalcularFatorVencimento(const QDateTime& AData);
// The same factor as a number.
qint64 FatorVencimento(const QDateTime& AData);

// Weights 2, 1, 2, 1 ... from the right, digits of the products added; 10 - sum mod 10 (10 is 0).
QString Modulo10(const QString& ADigitos);
QString Modulo10(QStringView ADigitos);

// Weights 2 .. ABase from the right; with AResto the remainder mod 11 ("0" to "10"),
// without it 11 - remainder, a result above 9 being 0.
QString Modulo11(const QString& ADigitos, int ABase = 9, bool AResto = false);
QString Modulo11(QStringView ADigitos, int ABase = 9, bool AResto = false);

// Modulo11 with base 9 and no remainder flag.
QString Modulo11Base9(const QString& ADigitos);

// Weights "019731973197319731973" from the left; the raw sum mod 10.
QString Modulo10Pesos1973(const QString& ADigitos);

// As Modulo11, except that without the flag a remainder of 0 gives "1" and of 1 gives "0".
QString Modulo11Safra(const QString& ADigitos, int ABase = 9, bool AResto = false);
QString Modulo11Safra(QStringView ADigitos, int ABase = 9, bool AResto = false);

// Exactly ALargura characters: upper case, trimmed, accents folded and characters outside the
// bank-file set blanked (the length never changes), then cut or filled on the left
// (right-justified) or on the right (AEsquerda). A fill character that is not a digit or an
// ASCII letter becomes a blank.
QString FormatarCampo(const QString& ATexto, int ALargura, bool AEsquerda = false,
                      QChar APreenchimento = QLatin1Char('0'));

// Whether FormatarCampo would lose a digit that counts in cutting ATexto to ALargura: a cut on
// the left (right-justified) may drop leading zeros, blanks, letters and marks, not a digit 1
// to 9; a cut on the right (left-justified) drops no digit at all.
bool CorteSignificativo(QStringView ATexto, int ALargura, bool AEsquerda);

// ATexto trimmed, without as many of its leading zeros as it has characters over ALargura: what a
// place of ALargura characters that keeps the first ones is given of a number padded on the left.
QStringView SemZerosAMais(QStringView ATexto, int ALargura);

// What every field cut from one of a title's texts reports while a test measures the places a
// bank gives its fields; nothing is refused for its width meanwhile. Set only by tests.
class TMedidorCampos {
public:
    virtual ~TMedidorCampos() = default;
    // ADe: the title's text; AEsquerda: the place keeps its first characters.
    virtual void Medir(const QString* ADe, int ALargura, bool AEsquerda) = 0;
};
void DefinirMedidorCampos(TMedidorCampos* AMedidor);
TMedidorCampos* MedidorCampos();

// Appends FormatarCampo(ATexto, ALargura, AEsquerda, APreenchimento) to ADestino.
void AcrescentarCampo(QString& ADestino, const QString& ATexto, int ALargura, bool AEsquerda,
                      QChar APreenchimento);

// Writes FormatarCampo(ATexto, ALargura, AEsquerda, APreenchimento) into the ALargura characters
// from ADestino on (nothing for a width below 1).
void EscreverCampo(QChar* ADestino, QStringView ATexto, int ALargura, bool AEsquerda,
                   QChar APreenchimento);

// Lays the text into an edit mask ("!000\.000\.000\-00;0; "): each placeholder takes the next
// character of the text; "\" makes the next mask character a literal; a leading "!" aligns a
// short text to the right; the third section is the character that stands for a missing one.
// A text longer than the mask keeps every character: the surplus goes in front of the first
// group ("!") or after the last.
QString FormatarMascara(const QString& AMascara, const QString& ATexto);

// The text from its first hyphen or digit 1 to 9 on; empty when there is none.
QString LimparZerosEsquerda(const QString& ATexto);
QStringView LimparZerosEsquerda(QStringView ATexto);

// Removes leading and trailing blanks and control characters (code points up to U+0020).
using orvex::Trim;

// The error ValorDigito raises for a character that is not a digit.
[[noreturn]] void ErroValorDigito(QChar ACaractere);

// The decimal value of a digit character; EConvertError for any other character. Inline: the
// check digits read every character through it.
inline int ValorDigito(QChar ACaractere) {
    const unsigned d = unsigned(ACaractere.unicode()) - u'0';
    if (d > 9) ErroValorDigito(ACaractere);
    return int(d);
}

// The remainder modulo 11 of the digits weighted 2 to ABase from the right (a base below 2
// counts as 2); EConvertError for a character that is not a digit.
int RestoModulo11(QStringView ADigitos, int ABase);

}  // namespace boleto
