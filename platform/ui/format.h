#pragma once
// The module's format settings (the short date format that start-up sets), in the platform's
// pattern letters ("dd/mm/yyyy": d day, m month, y year), the reading of dates as users of the
// suite type them, and the application's locale.

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <stdexcept>

namespace orvex::ui {

QString ShortDateFormat();
void SetShortDateFormat(const QString& format);

// A date in the short date format; an empty text for an invalid date.
QString DateToStr(const QDate& date);

// A text that is not what was asked (a date that does not exist, letters for a number).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// Reads a date as users of the suite type it, day first: "05/08/2024", "5/8/24", "5/8" (this
// year), "05082024", "050824", "0508" (this year); "-" and "." separate as "/" does, blanks at
// the ends do not count. A year of one or two digits falls in the hundred years around today
// (50 back, 49 ahead); a year written in full has four digits, from 1000 on. `today` is the
// current date when null. False, with `date` untouched, for anything else.
bool TryStrToDate(const QString& text, QDate& date, const QDate& today = {});
// The same, optionally followed by a time ("05/08/2024 14:30", "5/8/24 9:05:30").
bool TryStrToDateTime(const QString& text, QDateTime& dateTime, const QDate& today = {});
// TryStrToDate, raising EConvertError with InvalidDateMessage.
QDate StrToDate(const QString& text);

// What the user is told of a typed text that is no date.
QString InvalidDateMessage(const QString& text);

// The application speaks Brazilian Portuguese whatever the machine's locale: month and day
// names, the first day of the week.
QLocale ApplicationLocale();

}  // namespace orvex::ui
