// Value conversions of the dataset layer.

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
// Values

TFieldType TypeOfVariant(const QVariant& v) {
    // Groups the variant's storage types into field types: integers of each width, signed or not,
    // become ftInteger. ftMemo is not returned, since memo text arrives as an ordinary string, and
    // a type outside the list, such as QTime, gives ftUnknown.
    switch (v.typeId()) {
        case QMetaType::Bool:
            return TFieldType::ftBoolean;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return TFieldType::ftInteger;
        case QMetaType::Double:
        case QMetaType::Float:
            return TFieldType::ftFloat;
        case QMetaType::QString:
        case QMetaType::QChar:
            return TFieldType::ftString;
        case QMetaType::QDate:
            return TFieldType::ftDate;
        case QMetaType::QDateTime:
            return TFieldType::ftDateTime;
        case QMetaType::QByteArray:
            return TFieldType::ftBlob;
        default:
            return TFieldType::ftUnknown;
    }
}

QString FloatToPlain(double v) {
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero also compares equal to 0, so it is written without a sign.
    if (v == 0) return QStringLiteral("0");
    // Fixed notation takes about 330 characters at most for a double, near the smallest
    // magnitudes, so the buffer holds any finite value.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

namespace {

// Being noreturn, it can end a switch case without a break or return. An empty what leaves out the
// "for ..." part of the message.
[[noreturn]] void ConversionError(const QVariant& v, const char* typeName, const QString& what) {
    QString text = ValueToString(v);
    QString msg = QStringLiteral("'%1' is not a valid %2 value").arg(text, QLatin1String(typeName));
    if (!what.isEmpty()) msg += QStringLiteral(" for %1").arg(what);
    throw EDatabaseError(msg);
}

// "1234.56", "1.234,56", "1234,56", "-1e3".
bool ParseNumber(QString s, double& out) {
    s = s.trimmed();
    if (s.isEmpty()) return false;
    // With a comma present, points are grouping marks: "1.234,56" becomes "1234.56". Without one
    // the point is the decimal mark, so "1.234" stays just above one.
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    }
    const QByteArray b = s.toLatin1();
    auto r = std::from_chars(b.constData(), b.constData() + b.size(), out);
    // The whole text must be used up: "12abc" stops at the a and is refused.
    return r.ec == std::errc() && r.ptr == b.constData() + b.size();
}

// Tries the forms in order and keeps the first valid one. The outputs are meaningful only when it
// returns true.
bool ParseDateText(const QString& text, QDate& d, QTime& t) {
    const QString s = text.trimmed();
    static const char* dateForms[] = {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd/MM/yy",
                                      "dd.MM.yyyy"};
    static const char* timeForms[] = {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"};
    QString datePart = s, timePart;
    // The first space or T divides date from time, so both "05/03/2024 10:30" and
    // "2024-03-05T10:30" are read.
    int sp = s.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (sp > 0) {
        datePart = s.left(sp);
        timePart = s.mid(sp + 1).trimmed();
    }
    d = {};
    for (const char* f : dateForms) {
        d = QDate::fromString(datePart, QLatin1String(f));
        if (d.isValid()) {
            // Qt reads a two-digit year in the 1900s, so years below 50 move on a century: 24
            // becomes 2024 while 75 stays 1975. A year typed in full as 1924 matches an earlier
            // form and is not moved.
            if (QLatin1String(f) == QLatin1String("dd/MM/yy") && d.year() < 1950)
                d = d.addYears(100);
            break;
        }
    }
    if (!d.isValid()) return false;
    t = QTime(0, 0);
    if (!timePart.isEmpty()) {
        t = {};
        for (const char* f : timeForms) {
            t = QTime::fromString(timePart, QLatin1String(f));
            if (t.isValid()) break;
        }
        // A time that cannot be read refuses the whole text instead of becoming midnight.
        if (!t.isValid()) return false;
    }
    return true;
}

}  // namespace

// Gives the text form used for messages and text comparison; null gives an empty string. Dates are
// written day first, a form ParseDateText reads back. Fractions of a second are not written, so
// two times within the same second give the same text.
QString ValueToString(const QVariant& v) {
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            return FloatToPlain(v.toDouble());
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime().toLocalTime();
            // Local midnight is written as a date alone.
            if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
            return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
        case QMetaType::QByteArray:
            // Latin-1 maps each byte to one character; ConvertValue decodes a blob as UTF-8
            // instead when the target is text.
            return QString::fromLatin1(v.toByteArray());
        default:
            return v.toString();
    }
}

// Null gives 0, and so does blank text, because ConvertValue turns it into null and a null variant
// reads as 0. Text that is no number throws EDatabaseError. The other VariantTo functions work the
// same way with their own empty value.
qint64 VariantToInt(const QVariant& v) {
    if (v.isNull()) return 0;
    return ConvertValue(TFieldType::ftInteger, v, {}).toLongLong();
}

double VariantToFloat(const QVariant& v) {
    if (v.isNull()) return 0;
    return ConvertValue(TFieldType::ftFloat, v, {}).toDouble();
}

bool VariantToBool(const QVariant& v) {
    if (v.isNull()) return false;
    return ConvertValue(TFieldType::ftBoolean, v, {}).toBool();
}

// Null or blank input gives an invalid QDate, so callers test isValid().
QDate VariantToDate(const QVariant& v) {
    if (v.isNull()) return {};
    return ConvertValue(TFieldType::ftDate, v, {}).toDate();
}

QDateTime VariantToDateTime(const QVariant& v) {
    if (v.isNull()) return {};
    return ConvertValue(TFieldType::ftDateTime, v, {}).toDateTime();
}

QByteArray VariantToBlob(const QVariant& v) {
    if (v.isNull()) return {};
    return ConvertValue(TFieldType::ftBlob, v, {}).toByteArray();
}

// Converts v to the variant kind used for field type t. Null stays null, and blank text becomes
// null for numbers, booleans and dates but is kept for text fields. A value that does not fit
// throws EDatabaseError, with what naming the field or parameter when it is given.
QVariant ConvertValue(TFieldType t, const QVariant& v, const QString& what) {
    if (v.isNull() || !v.isValid()) return {};
    const TFieldType src = TypeOfVariant(v);
    switch (t) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
            if (src == TFieldType::ftString) return v.toString();
            if (src == TFieldType::ftBlob) return QString::fromUtf8(v.toByteArray());
            return ValueToString(v);
        case TFieldType::ftInteger: {
            switch (src) {
                case TFieldType::ftInteger:
                    return QVariant(v.toLongLong());
                case TFieldType::ftBoolean:
                    return QVariant(qint64(v.toBool() ? 1 : 0));
                case TFieldType::ftFloat: {
                    double d = v.toDouble();
                    // The bound sits just under the 64-bit maximum, about 9.22e18, so llround
                    // cannot overflow. NaN and infinities are refused as well.
                    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                        ConversionError(v, "integer", what);
                    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
                    return QVariant(qint64(std::llround(d)));
                }
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty()) return {};
                    bool ok = false;
                    // Plain integers are read exactly first, because a double would turn
                    // 9007199254740993 into 9007199254740992. Only other forms go through
                    // ParseNumber: "1.234,56" gives 1235.
                    qint64 i = s.toLongLong(&ok);
                    if (ok) return QVariant(i);
                    double d;
                    if (ParseNumber(s, d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
                        return QVariant(qint64(std::llround(d)));
                    ConversionError(v, "integer", what);
                }
                default:
                    ConversionError(v, "integer", what);
            }
        }
        case TFieldType::ftFloat: {
            switch (src) {
                case TFieldType::ftInteger:
                case TFieldType::ftFloat:
                    return QVariant(v.toDouble());
                case TFieldType::ftBoolean:
                    return QVariant(v.toBool() ? 1.0 : 0.0);
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty()) return {};
                    double d;
                    if (ParseNumber(s, d)) return QVariant(d);
                    ConversionError(v, "floating point", what);
                }
                default:
                    ConversionError(v, "floating point", what);
            }
        }
        case TFieldType::ftBoolean: {
            switch (src) {
                case TFieldType::ftBoolean:
                    return QVariant(v.toBool());
                case TFieldType::ftInteger:
                case TFieldType::ftFloat:
                    // Any number other than zero counts as true, whereas text must be one of the
                    // words listed below.
                    return QVariant(v.toDouble() != 0);
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed().toLower();
                    if (s.isEmpty()) return {};
                    static const QStringList yes = {"true", "t", "1", "s", "sim", "y", "yes"};
                    static const QStringList no = {"false", "f", "0", "n", "nao", "não", "no"};
                    if (yes.contains(s)) return QVariant(true);
                    if (no.contains(s)) return QVariant(false);
                    ConversionError(v, "boolean", what);
                }
                default:
                    ConversionError(v, "boolean", what);
            }
        }
        case TFieldType::ftDate: {
            switch (src) {
                case TFieldType::ftDate:
                    return QVariant(v.toDate());
                case TFieldType::ftDateTime:
                    // The day is taken in local time: 01:00 UTC falls on the previous day in a
                    // zone three hours behind.
                    return QVariant(v.toDateTime().toLocalTime().date());
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty()) return {};
                    QDate d;
                    QTime tm;
                    // A time after the date is dropped, but it must still be readable.
                    if (ParseDateText(s, d, tm)) return QVariant(d);
                    ConversionError(v, "date", what);
                }
                default:
                    ConversionError(v, "date", what);
            }
        }
        case TFieldType::ftDateTime: {
            switch (src) {
                case TFieldType::ftDateTime:
                    return QVariant(v.toDateTime().toLocalTime());
                case TFieldType::ftDate:
                    // A plain date becomes local midnight, which ValueToString shows again as a
                    // date alone.
                    return QVariant(QDateTime(v.toDate(), QTime(0, 0)));
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty()) return {};
                    QDate d;
                    QTime tm;
                    if (ParseDateText(s, d, tm)) return QVariant(QDateTime(d, tm));
                    ConversionError(v, "date and time", what);
                }
                default:
                    ConversionError(v, "date and time", what);
            }
        }
        case TFieldType::ftBlob:
            if (src == TFieldType::ftBlob) return v;
            if (src == TFieldType::ftString) return QVariant(v.toString().toUtf8());
            ConversionError(v, "blob", what);
        case TFieldType::ftUnknown:
            // Without a declared type the value's own type decides; integers are widened to 64
            // bits and floats to double, so later code meets one form of each.
            switch (src) {
                case TFieldType::ftInteger:
                    return QVariant(v.toLongLong());
                case TFieldType::ftFloat:
                    return QVariant(v.toDouble());
                case TFieldType::ftString:
                    return QVariant(v.toString());
                default:
                    return v;
            }
    }
    return v;
}

// Tells whether a field's value matches a search key. A null key finds only null fields, and a
// null field matches no other key.
bool ValuesMatch(const QVariant& fieldValue, TFieldType fieldType, const QVariant& key,
                 bool caseInsensitive, bool partial) {
    if (key.isNull() || !key.isValid()) return fieldValue.isNull();
    if (fieldValue.isNull()) return false;
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool textual = fieldType == TFieldType::ftString || fieldType == TFieldType::ftMemo ||
                         fieldType == TFieldType::ftUnknown;
    // A partial match compares text whatever the field's type: key 12 finds 123 in an integer
    // field. Case matters unless caseInsensitive is set.
    if (textual || partial) {
        const QString a = ValueToString(fieldValue);
        const QString b = ValueToString(key);
        return partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    QVariant k;
    try {
        k = ConvertValue(fieldType, key, {});
    } catch (const EDatabaseError&) {
        // A key that cannot be read as the field's type, such as "abc" for an integer, matches
        // nothing instead of stopping the search.
        return false;
    }
    // Blank text converted to null is not a null key: it finds no rows, not even those with a null
    // field.
    if (k.isNull()) return false;
    switch (fieldType) {
        case TFieldType::ftInteger:
        case TFieldType::ftFloat:
            // Integers and floats are both compared as doubles, after the key has been converted
            // to the field's type.
            return fieldValue.toDouble() == k.toDouble();
        case TFieldType::ftBoolean:
            return fieldValue.toBool() == k.toBool();
        case TFieldType::ftDate:
            return fieldValue.toDate() == k.toDate();
        case TFieldType::ftDateTime:
            return fieldValue.toDateTime() == k.toDateTime();
        case TFieldType::ftBlob:
            return fieldValue.toByteArray() == k.toByteArray();
        default:
            return false;
    }
}

}  // namespace orvex::db::detail
