#pragma once
// Text helpers shared by every layer.

#include <QString>
#include <QStringView>

namespace orvex {

// Leading and trailing blanks and control characters (code points up to U+0020) removed, as
// the platform trims.
QString Trim(const QString& ATexto);
QStringView Trim(QStringView ATexto);

}  // namespace orvex
