#pragma once
// Text helpers shared by every layer.

#include <QString>
#include <QStringView>

namespace orvex {

// Leading and trailing blanks and control characters (code points up to U+0020) removed, as
// the platform trims.
QString Trim(const QString& ATexto);
// The same as a view of the text, without a copy (inline: the bank files trim every field).
inline QStringView Trim(QStringView ATexto) {
    while (!ATexto.isEmpty() && ATexto.front().unicode() <= 0x20) ATexto = ATexto.sliced(1);
    while (!ATexto.isEmpty() && ATexto.back().unicode() <= 0x20) ATexto.chop(1);
    return ATexto;
}

}  // namespace orvex
