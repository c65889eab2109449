#include "platform/core/texto.h"

namespace orvex {

QString Trim(const QString& ATexto) {
    const QStringView aparado = Trim(QStringView(ATexto));
    // mid shares the text when nothing is cut.
    return ATexto.mid(aparado.data() - ATexto.constData(), aparado.size());
}

}  // namespace orvex
