// Display formats of the dataset layer (numbers and dates as the platform shows them).

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/db/db_internal.h"

namespace orvex::db::detail {

// ---------------------------------------------------------------------------------------------
// Display formats

namespace {

// The point and comma swap roles here: in a format string '.' marks the decimals and ',' asks for
// grouping, while the output uses ',' and '.' respectively.
const QChar kDecimal = u',';
const QChar kThousands = u'.';

// Expects bare digits without sign or decimals. A separator goes in where the count of digits
// still to come is a multiple of three: "1234567" has 6 left at index 1 and 3 left at index 4,
// giving "1.234.567". The i > 0 test keeps "123" from starting with a separator.
QString GroupThousands(const QString& digits) {
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += kThousands;
        out += digits[i];
    }
    return out;
}

// Splits a format into sections on ';' outside quotes.
QStringList FormatSections(const QString& f) {
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : f) {
        if (!quote.isNull()) {
            // Quote marks stay in the section text, because FormatSection parses them again to
            // tell literals from placeholders.
            cur += c;
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last section is added even when empty, so the list has at least one entry and
    // FormatFloatDisplay can take secs[0] without a check.
    out << cur;
    return out;
}

// Formats the magnitude only; the sign is left to FormatFloatDisplay or to the literals of a
// negative section. The text from the first to the last unquoted placeholder sets the digit rules,
// and what lies outside it becomes prefix and suffix.
QString FormatSection(const QString& sec, double v) {
    // Prefix and suffix literals around the digit placeholders.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < sec.size(); ++i) {
        QChar c = sec[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0) first = i;
            last = i;
        }
    }
    // Drops the quote marks and keeps what they enclose, so the other kind of quote can appear
    // inside a literal.
    auto literal = [](const QString& s) {
        QString out;
        QChar q;
        for (QChar c : s) {
            if (!q.isNull()) {
                if (c == q)
                    q = QChar();
                else
                    out += c;
            } else if (c == u'"' || c == u'\'') {
                q = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // A section without placeholders is pure text, and the value does not appear in it.
    if (first < 0) return literal(sec);
    const QString prefix = literal(sec.left(first));
    const QString suffix = literal(sec.mid(last + 1));
    // With "#,##0.00" and 1234.5, the integer part "#,##0" asks for grouping and at least one
    // digit, the decimal part "00" for exactly two. The number becomes "1234.50", then "1.234,50".
    const QString body = sec.mid(first, last - first + 1);
    const int dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString decPart = dot < 0 ? QString() : body.mid(dot + 1);
    // A comma anywhere in the integer part turns grouping on; its position does not matter, since
    // groups are of three digits.
    const bool group = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int minDec = int(decPart.count(u'0'));
    // Each '0' is a decimal that must show and each '#' one that may. "0.0#" rounds to two
    // decimals and then drops a trailing zero down to one: 2 gives "2,0".
    const int maxDec = int(decPart.count(u'0') + decPart.count(u'#'));

    // The largest double has 309 digits before the point in fixed notation, which leaves room for
    // the point and 90 decimals.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, maxDec);
    QString text = QString::fromLatin1(buf, int(r.ptr - buf));
    QString ip = text, dp;
    int p = text.indexOf(u'.');
    if (p >= 0) {
        ip = text.left(p);
        dp = text.mid(p + 1);
    }
    while (dp.size() > minDec && dp.endsWith(u'0')) dp.chop(1);
    // Without a '0' before the point, a lone zero is not shown: "#.##" turns 0.5 into ",5" and 0
    // into an empty text.
    if (ip == u"0" && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(u'0');
    // Grouping comes after the zero padding so that padded zeros are grouped too: "0,000" shows 7
    // as "0.007".
    if (group) ip = GroupThousands(ip);
    QString out = ip;
    if (!dp.isEmpty()) out += kDecimal + dp;
    return prefix + out + suffix;
}

}  // namespace

// Picks the section by sign: first for positive, second for negative, third for zero. A missing or
// empty section falls back to the first. Infinities and NaN bypass the format, as they have no
// digits to lay out.
QString FormatFloatDisplay(const QString& format, double v) {
    if (format.isEmpty()) return GeneralFloatDisplay(v);
    if (!std::isfinite(v)) return GeneralFloatDisplay(v);
    const QStringList secs = FormatSections(format);
    // No minus is added on this path, so the section has to show the sign itself: "0.00;(0.00)"
    // gives "(1,50)" for -1.5.
    if (v < 0 && secs.size() >= 2 && !secs[1].isEmpty()) return FormatSection(secs[1], v);
    if (v == 0 && secs.size() >= 3 && !secs[2].isEmpty()) return FormatSection(secs[2], v);
    QString s = FormatSection(secs[0], v);
    if (v < 0) {
        // No sign for a value that rounds to zero.
        bool allZero = true;
        for (QChar c : s)
            if (c.isDigit() && c != u'0') allZero = false;
        // The sign goes before the prefix literal, so "R$ 0.00" shows -1.5 as "-R$ 1,50", while
        // -0.004 stays "R$ 0,00".
        if (!allZero) s.prepend(u'-');
    }
    return s;
}

QString GeneralFloatDisplay(double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits, as the general float format shows them.
    char buf[64];
    // Fifteen digits hide binary noise, so 0.1 + 0.2 shows as "0,3". From 1e15 on the general form
    // switches to an exponent.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    s.replace(u'.', kDecimal);
    return s;
}

QString FormatDateTimeDisplay(const QString& format, const QDateTime& dt) {
    QString out;
    const int n = format.size();
    // Tells whether an 'm' run means minutes or month. In "dd/mm/yyyy hh:mm" the first "mm"
    // follows a day and is the month, the second follows the hour and is the minutes.
    bool lastWasHour = false;
    // Length of the run of one letter starting at i, ignoring case, so "Dd" counts as two.
    auto run = [&](int i) {
        int j = i;
        while (j < n && format[j].toLower() == format[i].toLower()) ++j;
        return j - i;
    };
    const QDate d = dt.date();
    const QTime t = dt.time();
    int i = 0;
    while (i < n) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            int j = format.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the format as literal text.
            if (j < 0) j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
            // Skipping the rest of the loop leaves lastWasHour as it was, so "hh'h'mm" still reads
            // "mm" as minutes and gives "14h07".
            continue;
        }
        int len = run(i);
        if (lc == u'd') {
            if (len >= 4)
                out += QLocale(QLocale::Portuguese, QLocale::Brazil).dayName(d.dayOfWeek());
            else if (len == 3)
                out += QLocale(QLocale::Portuguese, QLocale::Brazil)
                           .dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (len == 2)
                out += QStringLiteral("%1").arg(d.day(), 2, 10, QChar(u'0'));
            else
                out += QString::number(d.day());
        } else if (lc == u'm') {
            // Three or more letters name a month even right after an hour.
            if (lastWasHour && len <= 2) {
                out += len == 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QChar(u'0'))
                                : QString::number(t.minute());
            } else if (len >= 4) {
                out += QLocale(QLocale::Portuguese, QLocale::Brazil).monthName(d.month());
            } else if (len == 3) {
                out += QLocale(QLocale::Portuguese, QLocale::Brazil)
                           .monthName(d.month(), QLocale::ShortFormat);
            } else if (len == 2) {
                out += QStringLiteral("%1").arg(d.month(), 2, 10, QChar(u'0'));
            } else {
                out += QString::number(d.month());
            }
        } else if (lc == u'y') {
            out += len <= 2 ? QStringLiteral("%1").arg(d.year() % 100, 2, 10, QChar(u'0'))
                            : QString::number(d.year());
        } else if (lc == u'h') {
            out += len >= 2 ? QStringLiteral("%1").arg(t.hour(), 2, 10, QChar(u'0'))
                            : QString::number(t.hour());
        } else if (lc == u'n') {
            out += len >= 2 ? QStringLiteral("%1").arg(t.minute(), 2, 10, QChar(u'0'))
                            : QString::number(t.minute());
        } else if (lc == u's') {
            out += len >= 2 ? QStringLiteral("%1").arg(t.second(), 2, 10, QChar(u'0'))
                            : QString::number(t.second());
        } else if (lc == u'z') {
            out += len >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QChar(u'0'))
                            : QString::number(t.msec());
        } else {
            // Separators and letters without a meaning here are copied as they stand.
            out += format.mid(i, len);
        }
        // Punctuation leaves the flag alone, which lets "hh:mm" work; another letter run clears
        // it, including the minutes themselves.
        if (lc == u'h')
            lastWasHour = true;
        else if (lc.isLetter())
            lastWasHour = false;
        i += len;
    }
    return out;
}

}  // namespace orvex::db::detail
