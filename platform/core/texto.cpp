#include "platform/core/texto.h"

namespace orvex {

QStringView Trim(QStringView ATexto) {
    while (!ATexto.isEmpty() && ATexto.front().unicode() <= 0x20) ATexto = ATexto.sliced(1);
    while (!ATexto.isEmpty() && ATexto.back().unicode() <= 0x20) ATexto.chop(1);
    return ATexto;
}

QString Trim(const QString& ATexto) {
    const QStringView aparado = Trim(QStringView(ATexto));
    // mid shares the text when nothing is cut.
    return ATexto.mid(aparado.data() - ATexto.constData(), aparado.size());
}

}  // namespace orvex
