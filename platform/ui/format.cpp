#include "platform/ui/format.h"

namespace orvex::ui {

namespace {
QString& Current() {
    static QString format = QStringLiteral("dd/mm/yyyy");
    return format;
}
}  // namespace

QString ShortDateFormat() { return Current(); }

void SetShortDateFormat(const QString& format) { Current() = format; }

QString DateToStr(const QDate& date) {
    if (!date.isValid()) return {};
    // The platform writes m for months; Qt writes M.
    QString qt = Current();
    qt.replace(QLatin1Char('m'), QLatin1Char('M'));
    return date.toString(qt);
}

}  // namespace orvex::ui
