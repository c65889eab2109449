// SQL parameter parsing, value conversions and display formats of the dataset layer.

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
// SQL text

namespace {

bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Length of a dollar-quote tag ("$$" or "$tag$") starting at i, or 0.
int DollarTag(const QString& s, int i) {
    if (s[i] != u'$') return 0;
    int j = i + 1;
    if (j < s.size() && (s[j].isLetter() || s[j] == u'_')) {
        while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
    }
    if (j < s.size() && s[j] == u'$') return j - i + 1;
    return 0;
}

}  // namespace

ParsedSql ParseSql(const QString& sql) {
    ParsedSql out;
    out.text.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // String literal, with E'' escapes.
        if (c == u'\'') {
            bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                           (i < 2 || !IsIdentChar(sql[i - 2]));
            int j = i + 1;
            while (j < n) {
                if (escapes && sql[j] == u'\\' && j + 1 < n) {
                    j += 2;
                    continue;
                }
                if (sql[j] == u'\'') {
                    if (j + 1 < n && sql[j + 1] == u'\'') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, n);
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Quoted identifier.
        if (c == u'"') {
            int j = sql.indexOf(u'"', i + 1);
            j = j < 0 ? n : j + 1;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Line comment.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Block comment (nested, as PostgreSQL reads them).
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int depth = 0, j = i;
            while (j < n) {
                if (sql[j] == u'/' && j + 1 < n && sql[j + 1] == u'*') {
                    ++depth;
                    j += 2;
                } else if (sql[j] == u'*' && j + 1 < n && sql[j + 1] == u'/') {
                    --depth;
                    j += 2;
                    if (depth == 0) break;
                } else {
                    ++j;
                }
            }
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Dollar-quoted body.
        if (c == u'$' && (i == 0 || !IsIdentChar(sql[i - 1]))) {
            int len = DollarTag(sql, i);
            if (len > 0) {
                const QString tag = sql.mid(i, len);
                int j = sql.indexOf(tag, i + len);
                j = j < 0 ? n : j + len;
                out.text += QStringView(sql).mid(i, j - i);
                i = j;
                continue;
            }
        }
        if (c == u':') {
            if (i + 1 < n && sql[i + 1] == u':') {  // a cast
                out.text += u"::";
                i += 2;
                continue;
            }
            QString name;
            int j = i + 1;
            if (j < n && sql[j] == u'"') {
                int k = sql.indexOf(u'"', j + 1);
                if (k > j + 1) {
                    name = sql.mid(j + 1, k - j - 1);
                    j = k + 1;
                }
            } else {
                while (j < n && IsIdentChar(sql[j])) ++j;
                name = sql.mid(i + 1, j - i - 1);
            }
            if (!name.isEmpty()) {
                int idx = -1;
                for (int k = 0; k < out.names.size(); ++k)
                    if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) idx = k;
                if (idx < 0) {
                    out.names << name;
                    idx = out.names.size() - 1;
                }
                out.text += u'$' + QString::number(idx + 1);
                i = j;
                continue;
            }
        }
        out.text += c;
        ++i;
    }
    return out;
}

bool IsTransactionControl(const QString& sql) {
    int i = 0;
    const int n = sql.size();
    // Skip blanks and comments to the first word.
    for (;;) {
        while (i < n && sql[i].isSpace()) ++i;
        if (i + 1 < n && sql[i] == u'-' && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            i = j < 0 ? n : j;
        } else if (i + 1 < n && sql[i] == u'/' && sql[i + 1] == u'*') {
            int j = sql.indexOf(u"*/", i + 2);
            i = j < 0 ? n : j + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && sql[j].isLetter()) ++j;
    const QString word = sql.mid(i, j - i).toUpper();
    static const QStringList words = {"BEGIN", "START",     "COMMIT",  "END",     "ROLLBACK",
                                      "ABORT", "SAVEPOINT", "RELEASE", "PREPARE", "VACUUM"};
    if (words.contains(word)) return true;
    if (word == u"SET") {
        const QString rest = sql.mid(j).trimmed().toUpper();
        return rest.startsWith(u"TRANSACTION") || rest.startsWith(u"SESSION CHARACTERISTICS");
    }
    return false;
}

QString PresentName(const QString& serverName) {
    return serverName == serverName.toLower() ? serverName.toUpper() : serverName;
}

// ---------------------------------------------------------------------------------------------
// Values

TFieldType TypeOfVariant(const QVariant& v) {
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
    if (v == 0) return QStringLiteral("0");
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

namespace {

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
    if (s.contains(u',')) {
        s.remove(u'.');
        s.replace(u',', u'.');
    }
    const QByteArray b = s.toLatin1();
    auto r = std::from_chars(b.constData(), b.constData() + b.size(), out);
    return r.ec == std::errc() && r.ptr == b.constData() + b.size();
}

bool ParseDateText(const QString& text, QDate& d, QTime& t) {
    const QString s = text.trimmed();
    static const char* dateForms[] = {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "dd/MM/yy",
                                      "dd.MM.yyyy"};
    static const char* timeForms[] = {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm", "H:mm:ss", "H:mm"};
    QString datePart = s, timePart;
    int sp = s.indexOf(QRegularExpression(QStringLiteral("[ T]")));
    if (sp > 0) {
        datePart = s.left(sp);
        timePart = s.mid(sp + 1).trimmed();
    }
    d = {};
    for (const char* f : dateForms) {
        d = QDate::fromString(datePart, QLatin1String(f));
        if (d.isValid()) {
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
        if (!t.isValid()) return false;
    }
    return true;
}

}  // namespace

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
            if (dt.time() == QTime(0, 0)) return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
            return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
        case QMetaType::QByteArray:
            return QString::fromLatin1(v.toByteArray());
        default:
            return v.toString();
    }
}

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
                    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                        ConversionError(v, "integer", what);
                    return QVariant(qint64(std::llround(d)));
                }
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty()) return {};
                    bool ok = false;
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
                    return QVariant(v.toDateTime().toLocalTime().date());
                case TFieldType::ftString: {
                    const QString s = v.toString().trimmed();
                    if (s.isEmpty()) return {};
                    QDate d;
                    QTime tm;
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

bool ValuesMatch(const QVariant& fieldValue, TFieldType fieldType, const QVariant& key,
                 bool caseInsensitive, bool partial) {
    if (key.isNull() || !key.isValid()) return fieldValue.isNull();
    if (fieldValue.isNull()) return false;
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool textual = fieldType == TFieldType::ftString || fieldType == TFieldType::ftMemo ||
                         fieldType == TFieldType::ftUnknown;
    if (textual || partial) {
        const QString a = ValueToString(fieldValue);
        const QString b = ValueToString(key);
        return partial ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    QVariant k;
    try {
        k = ConvertValue(fieldType, key, {});
    } catch (const EDatabaseError&) {
        return false;
    }
    if (k.isNull()) return false;
    switch (fieldType) {
        case TFieldType::ftInteger:
        case TFieldType::ftFloat:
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

// ---------------------------------------------------------------------------------------------
// Display formats

namespace {

const QChar kDecimal = u',';
const QChar kThousands = u'.';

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
    out << cur;
    return out;
}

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
    if (first < 0) return literal(sec);
    const QString prefix = literal(sec.left(first));
    const QString suffix = literal(sec.mid(last + 1));
    const QString body = sec.mid(first, last - first + 1);
    const int dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString decPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool group = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int minDec = int(decPart.count(u'0'));
    const int maxDec = int(decPart.count(u'0') + decPart.count(u'#'));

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
    if (ip == u"0" && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(u'0');
    if (group) ip = GroupThousands(ip);
    QString out = ip;
    if (!dp.isEmpty()) out += kDecimal + dp;
    return prefix + out + suffix;
}

}  // namespace

QString FormatFloatDisplay(const QString& format, double v) {
    if (format.isEmpty()) return GeneralFloatDisplay(v);
    if (!std::isfinite(v)) return GeneralFloatDisplay(v);
    const QStringList secs = FormatSections(format);
    if (v < 0 && secs.size() >= 2 && !secs[1].isEmpty()) return FormatSection(secs[1], v);
    if (v == 0 && secs.size() >= 3 && !secs[2].isEmpty()) return FormatSection(secs[2], v);
    QString s = FormatSection(secs[0], v);
    if (v < 0) {
        // No sign for a value that rounds to zero.
        bool allZero = true;
        for (QChar c : s)
            if (c.isDigit() && c != u'0') allZero = false;
        if (!allZero) s.prepend(u'-');
    }
    return s;
}

QString GeneralFloatDisplay(double v) {
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits, as the general float format shows them.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
    QString s = QString::fromLatin1(buf, int(r.ptr - buf));
    s.replace(u'.', kDecimal);
    return s;
}

QString FormatDateTimeDisplay(const QString& format, const QDateTime& dt) {
    QString out;
    const int n = format.size();
    bool lastWasHour = false;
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
            if (j < 0) j = n;
            out += format.mid(i + 1, j - i - 1);
            i = j + 1;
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
            out += format.mid(i, len);
        }
        if (lc == u'h')
            lastWasHour = true;
        else if (lc.isLetter())
            lastWasHour = false;
        i += len;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Encoding

Codec::Codec(PGconn* conn) {
    const char* enc = conn ? pg_encoding_to_char(PQclientEncoding(conn)) : "UTF8";
    const QString e = QString::fromLatin1(enc).toUpper();
    if (e == u"UTF8" || e == u"UNICODE") {
        kind_ = Kind::Utf8;
    } else if (e == u"LATIN1" || e == u"SQL_ASCII") {
        kind_ = Kind::Latin1;
    } else {
        kind_ = Kind::Other;
        if (e == u"WIN1252")
            name_ = QStringLiteral("windows-1252");
        else if (e == u"LATIN9")
            name_ = QStringLiteral("ISO-8859-15");
        else
            name_ = e;
        if (!QStringDecoder(name_.toLatin1().constData()).isValid())
            throw EDatabaseError(QStringLiteral("Client encoding %1 is not supported").arg(e));
    }
}

QString Codec::Decode(const char* s, int len) const {
    if (!s) return {};
    switch (kind_) {
        case Kind::Utf8:
            return QString::fromUtf8(s, len);
        case Kind::Latin1:
            return QString::fromLatin1(s, len);
        case Kind::Other: {
            QStringDecoder dec(name_.toLatin1().constData());
            return dec.decode(QByteArrayView(s, len));
        }
    }
    return {};
}

QByteArray Codec::Encode(const QString& s) const {
    switch (kind_) {
        case Kind::Utf8:
            return s.toUtf8();
        case Kind::Latin1:
            return s.toLatin1();
        case Kind::Other: {
            QStringEncoder enc(name_.toLatin1().constData());
            return enc.encode(s);
        }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Binding and reading

namespace {
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700;
}  // namespace

TFieldType FieldTypeOfOid(Oid oid) {
    switch (oid) {
        case kBool:
            return TFieldType::ftBoolean;
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid:
            return TFieldType::ftInteger;
        case kFloat4:
        case kFloat8:
        case kNumeric:
            return TFieldType::ftFloat;
        case kDate:
            return TFieldType::ftDate;
        case kTimestamp:
        case kTimestamptz:
            return TFieldType::ftDateTime;
        case kBytea:
            return TFieldType::ftBlob;
        default:
            return TFieldType::ftString;
    }
}

PgValue BindValue(TFieldType type, const QVariant& value, const Codec& codec) {
    PgValue p;
    if (type == TFieldType::ftUnknown) type = TypeOfVariant(value);
    // Text goes untyped so that the server reads it as whatever it is compared with, as
    // Oracle converts implicitly; the other types go typed.
    switch (type) {
        case TFieldType::ftString:
        case TFieldType::ftUnknown:
            p.oid = 0;
            break;
        case TFieldType::ftMemo:
            p.oid = kText;
            break;
        case TFieldType::ftInteger:
            p.oid = kInt4;
            break;
        case TFieldType::ftFloat:
            p.oid = kNumeric;
            break;
        case TFieldType::ftBoolean:
            p.oid = kBool;
            break;
        case TFieldType::ftDate:
            p.oid = kDate;
            break;
        case TFieldType::ftDateTime:
            p.oid = kTimestamp;
            break;
        case TFieldType::ftBlob:
            p.oid = kBytea;
            p.binary = true;
            break;
    }
    if (value.isNull() || !value.isValid()) return p;
    p.null = false;
    const QVariant v = ConvertValue(type, value, {});
    if (v.isNull()) {
        p.null = true;
        return p;
    }
    switch (type) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
        case TFieldType::ftUnknown:
            p.data = codec.Encode(ValueToString(v));
            break;
        case TFieldType::ftInteger: {
            const qint64 i = v.toLongLong();
            if (i < std::numeric_limits<qint32>::min() || i > std::numeric_limits<qint32>::max())
                p.oid = kInt8;
            p.data = QByteArray::number(i);
            break;
        }
        case TFieldType::ftFloat:
            p.data = FloatToPlain(v.toDouble()).toLatin1();
            break;
        case TFieldType::ftBoolean:
            p.data = v.toBool() ? "t" : "f";
            break;
        case TFieldType::ftDate:
            p.data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
            break;
        case TFieldType::ftDateTime:
            p.data = v.toDateTime()
                         .toLocalTime()
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                         .toLatin1();
            break;
        case TFieldType::ftBlob:
            p.data = v.toByteArray();
            break;
    }
    return p;
}

namespace {

enum class DateOrder { YMD, DMY, MDY };
enum class DateStyleKind { ISO, SQL, German, Postgres };

struct DateStyle {
    DateStyleKind kind = DateStyleKind::ISO;
    DateOrder order = DateOrder::MDY;
    QTimeZone sessionZone;
};

DateStyle ReadDateStyle(PGconn* conn) {
    DateStyle ds;
    const char* s = conn ? PQparameterStatus(conn, "DateStyle") : nullptr;
    const QString style = QString::fromLatin1(s ? s : "ISO, MDY").toUpper();
    if (style.startsWith(u"SQL"))
        ds.kind = DateStyleKind::SQL;
    else if (style.startsWith(u"GERMAN"))
        ds.kind = DateStyleKind::German;
    else if (style.startsWith(u"POSTGRES"))
        ds.kind = DateStyleKind::Postgres;
    if (style.contains(u"DMY"))
        ds.order = DateOrder::DMY;
    else if (style.contains(u"YMD"))
        ds.order = DateOrder::YMD;
    if (ds.kind != DateStyleKind::ISO) {
        const char* tz = conn ? PQparameterStatus(conn, "TimeZone") : nullptr;
        if (tz) ds.sessionZone = QTimeZone(QByteArray(tz));
    }
    return ds;
}

int Digits(const char* s, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// Date part of a server value; returns the number of characters read or 0.
int ParseServerDate(const char* s, int len, const DateStyle& ds, QDate& out) {
    if (ds.kind == DateStyleKind::Postgres)
        throw EDatabaseError(
            QStringLiteral("The session's DateStyle 'Postgres' is not supported; use ISO or SQL"));
    if (ds.kind == DateStyleKind::ISO) {
        // yyyy-mm-dd, year may have more digits
        int i = 0;
        while (i < len && s[i] >= '0' && s[i] <= '9') ++i;
        if (i < 4 || i + 6 > len || s[i] != '-' || s[i + 3] != '-') return 0;
        int y = Digits(s, i), m = Digits(s + i + 1, 2), d = Digits(s + i + 4, 2);
        out = QDate(y, m, d);
        int used = i + 6;
        if (len >= used + 3 && std::string_view(s + used, 3) == " BC") {
            out = QDate(-y, m, d);  // QDate counts 1 BC as -1
            used += 3;
        }
        return out.isValid() ? used : 0;
    }
    // SQL: dd/mm/yyyy or mm/dd/yyyy; German: dd.mm.yyyy
    if (len < 10) return 0;
    int a = Digits(s, 2), b = Digits(s + 3, 2);
    int i = 6;
    while (i < len && s[i] >= '0' && s[i] <= '9') ++i;
    int y = Digits(s + 6, i - 6);
    if (a < 0 || b < 0 || y < 0) return 0;
    int d = a, m = b;
    if (ds.kind == DateStyleKind::SQL && ds.order != DateOrder::DMY) {
        m = a;
        d = b;
    }
    out = QDate(y, m, d);
    return out.isValid() ? i : 0;
}

// Building a local-time QDateTime asks the time-zone database each time, which dominates
// reading a large result; the local offset is the same all day (but on a transition day),
// so it is looked up once per date and the value built with that fixed offset.
class LocalOffsets {
public:
    QDateTime Make(const QDate& d, const QTime& t) {
        const qint64 day = d.toJulianDay();
        auto it = cache_.constFind(day);
        if (it == cache_.constEnd()) {
            const int a = QDateTime(d, QTime(0, 0)).offsetFromUtc();
            const int b = QDateTime(d, QTime(23, 59, 59)).offsetFromUtc();
            it = cache_.insert(day, a == b ? a : kTransition);
        }
        if (*it == kTransition) return QDateTime(d, t);
        return QDateTime(d, t, Qt::OffsetFromUTC, *it);
    }

private:
    static constexpr int kTransition = std::numeric_limits<int>::min();
    QHash<qint64, int> cache_;
};

QVariant ParseServerTimestamp(const char* s, int len, const DateStyle& ds, bool withZone,
                              LocalOffsets& local) {
    if (len >= 8 &&
        (std::string_view(s, len) == "infinity" || std::string_view(s, len) == "-infinity"))
        return {};
    QDate d;
    int i = ParseServerDate(s, len, ds, d);
    if (i == 0) return {};
    QTime t(0, 0);
    if (i < len && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        int h = Digits(s + i, 2), mi = Digits(s + i + 3, 2), se = Digits(s + i + 6, 2);
        i += 8;
        int ms = 0;
        if (i < len && s[i] == '.') {
            ++i;
            int digits = 0;
            while (i < len && s[i] >= '0' && s[i] <= '9') {
                if (digits < 3) ms = ms * 10 + (s[i] - '0');
                ++digits;
                ++i;
            }
            for (; digits < 3; ++digits) ms *= 10;
        }
        t = QTime(h, mi, se, ms);
    }
    if (!withZone) return local.Make(d, t);
    // ISO carries a numeric offset; the other styles show the session's zone.
    if (ds.kind == DateStyleKind::ISO) {
        while (i < len && s[i] == ' ') ++i;
        if (i < len && (s[i] == '+' || s[i] == '-')) {
            int sign = s[i] == '-' ? -1 : 1;
            ++i;
            int oh = Digits(s + i, 2), om = 0, os = 0;
            i += 2;
            if (i < len && s[i] == ':') {
                om = Digits(s + i + 1, 2);
                i += 3;
            }
            if (i < len && s[i] == ':') os = Digits(s + i + 1, 2);
            // The instant, as the server wrote it; toLocalTime() when the wall clock is needed.
            return QDateTime(d, t, Qt::OffsetFromUTC, sign * (oh * 3600 + om * 60 + os));
        }
        return local.Make(d, t);
    }
    if (ds.sessionZone.isValid()) return QDateTime(d, t, ds.sessionZone).toLocalTime();
    return QDateTime(d, t);
}

}  // namespace

void ReadResult(PGconn* conn, const PGresult* res, TDataSet* owner,
                std::vector<std::unique_ptr<TField>>& fields,
                std::vector<std::vector<QVariant>>& rows) {
    const Codec codec(conn);
    const int nf = PQnfields(res);
    const int nr = PQntuples(res);
    std::vector<Oid> oids(nf);
    QStringList used;
    fields.clear();
    for (int c = 0; c < nf; ++c) {
        oids[c] = PQftype(res, c);
        const QString origem = codec.Decode(PQfname(res, c));
        QString name = PresentName(origem);
        // Duplicate names get a suffix, so each field can be found by name.
        QString unique = name;
        for (int k = 1; used.contains(unique, Qt::CaseInsensitive); ++k)
            unique = name + u'_' + QString::number(k);
        used << unique;
        int size = 0;
        if ((oids[c] == kVarchar || oids[c] == kBpchar) && PQfmod(res, c) >= 4)
            size = PQfmod(res, c) - 4;
        fields.push_back(std::make_unique<TField>(owner, unique, FieldTypeOfOid(oids[c]), c, size));
        fields.back()->SetOrigin(origem);
        // A column of two decimals holds money: shown as the suite shows amounts, "1.234,50".
        if (oids[c] == kNumeric && PQfmod(res, c) >= 4 && ((PQfmod(res, c) - 4) & 0xFFFF) == 2)
            fields.back()->SetDisplayFormat(QStringLiteral("#,##0.00"));
    }
    DateStyle ds;
    bool needDates = false;
    for (Oid o : oids)
        if (o == kDate || o == kTimestamp || o == kTimestamptz) needDates = true;
    if (needDates) ds = ReadDateStyle(conn);
    LocalOffsets local;

    rows.clear();
    rows.reserve(nr);
    for (int r = 0; r < nr; ++r) {
        std::vector<QVariant> row(nf);
        for (int c = 0; c < nf; ++c) {
            if (PQgetisnull(res, r, c)) continue;
            const char* s = PQgetvalue(res, r, c);
            const int len = PQgetlength(res, r, c);
            switch (oids[c]) {
                case kBool:
                    row[c] = QVariant(len > 0 && s[0] == 't');
                    break;
                case kInt2:
                case kInt4:
                case kInt8:
                case kOid: {
                    qint64 v = 0;
                    std::from_chars(s, s + len, v);
                    row[c] = QVariant(v);
                    break;
                }
                case kFloat4:
                case kFloat8:
                case kNumeric: {
                    double v = 0;
                    auto rr = std::from_chars(s, s + len, v);
                    if (rr.ec != std::errc()) {
                        const std::string_view sv(s, len);
                        if (sv == "NaN")
                            v = std::numeric_limits<double>::quiet_NaN();
                        else if (sv == "Infinity")
                            v = std::numeric_limits<double>::infinity();
                        else if (sv == "-Infinity")
                            v = -std::numeric_limits<double>::infinity();
                    }
                    row[c] = QVariant(v);
                    break;
                }
                case kDate: {
                    QDate d;
                    if (ParseServerDate(s, len, ds, d)) row[c] = QVariant(d);
                    break;
                }
                case kTimestamp:
                    row[c] = ParseServerTimestamp(s, len, ds, false, local);
                    break;
                case kTimestamptz:
                    row[c] = ParseServerTimestamp(s, len, ds, true, local);
                    break;
                case kBytea: {
                    size_t n = 0;
                    unsigned char* raw =
                        PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
                    if (raw) {
                        row[c] =
                            QVariant(QByteArray(reinterpret_cast<const char*>(raw), qsizetype(n)));
                        PQfreemem(raw);
                    }
                    break;
                }
                default:
                    row[c] = QVariant(codec.Decode(s, len));
                    break;
            }
        }
        rows.push_back(std::move(row));
    }
}

}  // namespace orvex::db::detail

namespace orvex::db {
QString VarToStr(const QVariant& v) { return detail::ValueToString(v); }
}  // namespace orvex::db
