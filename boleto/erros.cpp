/*
 * Builds the message of the too-long-field error with a small placeholder formatter, and makes
 * renamed copies of such an error from its stored value, width and origin.
 */
#include "boleto/erros.h"

namespace boleto {

namespace {

QString MensagemCampoLongo(const QString& AValor, int ALargura, const QString& ACampo) {
    return Formatar(
        QStringLiteral("%s \"%s\" não cabe em %d posições sem perder dígitos"),
        {ACampo.isEmpty() ? QStringLiteral("O valor") : ACampo, AValor, QString::number(ALargura)});
}

}  // namespace

ECampoLongo::ECampoLongo(const QString& AValor, int ALargura, const QString* AOrigem,
                         const QString& ACampo)
    : ECampoLongo(MensagemCampoLongo(AValor, ALargura, ACampo), AValor, ALargura, AOrigem, ACampo) {
}

ECampoLongo::ECampoLongo(const QString& AMensagem, const QString& AValor, int ALargura,
                         const QString* AOrigem, const QString& ACampo)
    : Exception(AMensagem), fValor(AValor), fLargura(ALargura), fOrigem(AOrigem), fCampo(ACampo) {}

// The message is composed afresh from the stored value and width, so the AOnde and ADepois of an
// earlier naming do not pile up.
ECampoLongo ECampoLongo::Nomeado(const QString& ACampo, const QString& AOnde,
                                 const QString& ADepois) const {
    return ECampoLongo(AOnde + MensagemCampoLongo(fValor, fLargura, ACampo) + ADepois, fValor,
                       fLargura, fOrigem, ACampo);
}

// Arguments go straight to the output and are not scanned again, so a "%s" inside a value stays as
// text. Placeholders left without an argument stay too: "%s de %d" with only "A" gives "A de %d".
QString Formatar(const QString& formato, const QStringList& argumentos) {
    QString out;
    out.reserve(formato.size() + 16);
    int next = 0;
    for (qsizetype i = 0; i < formato.size(); ++i) {
        const QChar ch = formato[i];
        if (ch == QLatin1Char('%') && i + 1 < formato.size() &&
            (formato[i + 1] == QLatin1Char('s') || formato[i + 1] == QLatin1Char('d')) &&
            next < argumentos.size()) {
            out += argumentos[next++];
            ++i;
        } else {
            out += ch;
        }
    }
    return out;
}

}  // namespace boleto
