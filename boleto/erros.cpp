#include "boleto/erros.h"

namespace boleto {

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
