#pragma once
// The module's format settings (the short date format that start-up sets), in the platform's
// pattern letters ("dd/mm/yyyy": d day, m month, y year).

#include <QDate>
#include <QString>

namespace orvex::ui {

QString ShortDateFormat();
void SetShortDateFormat(const QString& format);

// A date in the short date format; an empty text for an invalid date.
QString DateToStr(const QDate& date);

}  // namespace orvex::ui
