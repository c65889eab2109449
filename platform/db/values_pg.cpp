// Values to and from the server: the connection's codec, parameters bound, results read.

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
// Encoding

Codec::Codec(PGconn* conn) {
    // Without a connection the codec falls back to UTF-8.
    const char* enc = conn ? pg_encoding_to_char(PQclientEncoding(conn)) : "UTF8";
    const QString e = QString::fromLatin1(enc).toUpper();
    if (e == u"UTF8" || e == u"UNICODE") {
        kind_ = Kind::Utf8;
    } else if (e == u"LATIN1" || e == u"SQL_ASCII") {
        // SQL_ASCII means the server converts nothing, so the bytes may be in an unknown encoding.
        // Latin-1 maps each byte to one character and back, so such text survives a round trip
        // unchanged.
        kind_ = Kind::Latin1;
    } else {
        // PostgreSQL and the Qt converters name some encodings differently, hence the translation
        // of WIN1252 and LATIN9; other names are tried as they are.
        kind_ = Kind::Other;
        if (e == u"WIN1252")
            name_ = QStringLiteral("windows-1252");
        else if (e == u"LATIN9")
            name_ = QStringLiteral("ISO-8859-15");
        else
            name_ = e;
        // Trying the converter here makes an unsupported encoding fail when the codec is built,
        // not halfway through decoding a result.
        if (!QStringDecoder(name_.toLatin1().constData()).isValid())
            throw EDatabaseError(QStringLiteral("Client encoding %1 is not supported").arg(e));
    }
}

QString Codec::Decode(const char* s, int len) const {
    // A null pointer gives a null string, not an empty one.
    if (!s) return {};
    switch (kind_) {
        case Kind::Utf8:
            return QString::fromUtf8(s, len);
        case Kind::Latin1:
            return QString::fromLatin1(s, len);
        case Kind::Other: {
            // A new decoder per call keeps conversion state left by one value from leaking into
            // the next.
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
// Built-in type OIDs from pg_type, which are fixed across servers.
constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
              kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082,
              kTimestamp = 1114, kTimestamptz = 1184, kNumeric = 1700;
}  // namespace

// ReadResult switches on the same OIDs to build the values, so a type added here needs a matching
// case there, or its field type and its stored values disagree. Types not listed, such as text,
// are kept as strings in the server's own notation.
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

// Settles the type and OID first and the data second, so that a null parameter still carries its
// type. The data is in text form, except for blobs.
PgValue BindValue(TFieldType type, const QVariant& value, const Codec& codec) {
    PgValue p;
    // An undeclared parameter takes its type from the value it holds.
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
            // Blob bytes go in binary form and so need no bytea escaping.
            p.binary = true;
            break;
    }
    // Relies on a new PgValue being marked null: this return leaves the flag untouched and the
    // next line clears it for real values.
    if (value.isNull() || !value.isValid()) return p;
    p.null = false;
    const QVariant v = ConvertValue(type, value, {});
    // The conversion can yield null from a non-null input; the parameter then goes as a typed
    // NULL.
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
            // Integers go as int4 unless they do not fit: 3000000000 exceeds 2147483647, so it is
            // sent as int8.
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
            // Year-first text is read the same way by the server under every DateStyle setting.
            p.data = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
            break;
        case TFieldType::ftDateTime:
            // The parameter type has no zone, so the value is first moved to local wall-clock
            // time. On a machine at UTC-3, 12:00 UTC is sent as 09:00. ParseServerTimestamp reads
            // such columns back as local time, which keeps both directions consistent.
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
    // Stays invalid for ISO, where the offset comes with the value.
    QTimeZone sessionZone;
};

// Uses the settings that libpq tracks for the connection, so it costs no query. "SQL, DMY" gives
// kind SQL with order DMY; a missing setting counts as "ISO, MDY".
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
        // The zone can still be invalid if Qt does not know the name; ParseServerTimestamp checks
        // for that before using it.
        if (tz) ds.sessionZone = QTimeZone(QByteArray(tz));
    }
    return ds;
}

// Reads exactly n characters as a decimal number and returns -1 at the first one that is not a
// digit.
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
    // ReadResult asks for the style only when a result has date columns, so under this style
    // queries without dates still work.
    if (ds.kind == DateStyleKind::Postgres)
        throw EDatabaseError(
            QStringLiteral("The session's DateStyle 'Postgres' is not supported; use ISO or SQL"));
    if (ds.kind == DateStyleKind::ISO) {
        // yyyy-mm-dd, year may have more digits
        int i = 0;
        while (i < len && s[i] >= '0' && s[i] <= '9') ++i;
        // After the year, six more characters must follow, as in "-03-05". A word such as
        // "infinity" has no leading digits and ends here with 0.
        if (i < 4 || i + 6 > len || s[i] != '-' || s[i + 3] != '-') return 0;
        int y = Digits(s, i), m = Digits(s + i + 1, 2), d = Digits(s + i + 4, 2);
        out = QDate(y, m, d);
        int used = i + 6;
        // In "0044-03-15 BC" the suffix makes the year -44 and brings the characters read from 10
        // to 13.
        if (len >= used + 3 && std::string_view(s + used, 3) == " BC") {
            out = QDate(-y, m, d);  // QDate counts 1 BC as -1
            used += 3;
        }
        return out.isValid() ? used : 0;
    }
    // SQL: dd/mm/yyyy or mm/dd/yyyy; German: dd.mm.yyyy
    if (len < 10) return 0;
    int a = Digits(s, 2), b = Digits(s + 3, 2);
    // The year starts at index 6 and may run past four digits, so the end is searched for and
    // returned to the caller.
    int i = 6;
    while (i < len && s[i] >= '0' && s[i] <= '9') ++i;
    int y = Digits(s + 6, i - 6);
    if (a < 0 || b < 0 || y < 0) return 0;
    int d = a, m = b;
    // "05/03/2024" is 5 March under SQL with DMY and 3 May under SQL with another order. German is
    // day first whatever the order says.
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
    // Compares the offset at the first and last second of the day. If they agree, the day's values
    // share that fixed offset; otherwise the day is marked and its values go through the full
    // local-time lookup. The result may therefore carry a fixed offset instead of the local time
    // spec, with the same wall clock.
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
    // Cannot clash with a real offset, since those are far smaller than a day's seconds either
    // way.
    static constexpr int kTransition = std::numeric_limits<int>::min();
    QHash<qint64, int> cache_;
};

// Reads the date, the time, the fraction and then the offset, with i moving along the text. A null
// variant comes back for the infinities, which QDateTime cannot hold, and for a date that cannot
// be read.
QVariant ParseServerTimestamp(const char* s, int len, const DateStyle& ds, bool withZone,
                              LocalOffsets& local) {
    if (len >= 8 &&
        (std::string_view(s, len) == "infinity" || std::string_view(s, len) == "-infinity"))
        return {};
    QDate d;
    int i = ParseServerDate(s, len, ds, d);
    if (i == 0) return {};
    // Text that ends after the date counts as midnight.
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
                // Digits past the third are counted but dropped, so ".123456" gives 123 ms, cut
                // rather than rounded. Shorter fractions are scaled up below: ".5" becomes 50,
                // then 500.
                if (digits < 3) ms = ms * 10 + (s[i] - '0');
                ++digits;
                ++i;
            }
            for (; digits < 3; ++digits) ms *= 10;
        }
        t = QTime(h, mi, se, ms);
    }
    // A timestamp without zone is taken as wall-clock time on this machine.
    if (!withZone) return local.Make(d, t);
    // ISO carries a numeric offset; the other styles show the session's zone.
    if (ds.kind == DateStyleKind::ISO) {
        while (i < len && s[i] == ' ') ++i;
        if (i < len && (s[i] == '+' || s[i] == '-')) {
            int sign = s[i] == '-' ? -1 : 1;
            ++i;
            // Offsets come as hours, with minutes and seconds when they are not zero: "-03" gives
            // -10800 and "+05:30" gives 19800. The sign applies to the whole sum, so it is kept
            // apart from the hours.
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
    // The clock shown is the session's, which may differ from this machine's zone, so it is
    // converted. With an unknown zone the clock is taken as local below.
    if (ds.sessionZone.isValid()) return QDateTime(d, t, ds.sessionZone).toLocalTime();
    return QDateTime(d, t);
}

}  // namespace

// Replaces the contents of both fields and rows. Columns are described first, since their OIDs
// decide how the cells are parsed; the value of field c sits at index c of each row. The result
// itself is not released here.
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
        // Two columns "id" become "id" and "id_1". Candidates are checked against the names
        // already given, ignoring case, so a suffixed name cannot collide with an earlier column.
        for (int k = 1; used.contains(unique, Qt::CaseInsensitive); ++k)
            unique = name + u'_' + QString::number(k);
        used << unique;
        int size = 0;
        // For these types the modifier is the declared length plus 4: varchar(30) reports 34.
        // Without a declared length it is -1 and the size stays 0.
        if ((oids[c] == kVarchar || oids[c] == kBpchar) && PQfmod(res, c) >= 4)
            size = PQfmod(res, c) - 4;
        fields.push_back(std::make_unique<TField>(owner, unique, FieldTypeOfOid(oids[c]), c, size));
        // Keeps the server's column name as it was before PresentName and the suffix changed it.
        fields.back()->SetOrigin(origem);
        // Table and column number are 0 for an expression, which has no source column.
        fields.back()->SetOriginColumn(PQftable(res, c), PQftablecol(res, c));
        // A column of two decimals holds money: shown as the suite shows amounts, "1.234,50".
        if (oids[c] == kNumeric && PQfmod(res, c) >= 4 && ((PQfmod(res, c) - 4) & 0xFFFF) == 2)
            fields.back()->SetDisplayFormat(QStringLiteral("#,##0.00"));
    }
    DateStyle ds;
    bool needDates = false;
    for (Oid o : oids)
        if (o == kDate || o == kTimestamp || o == kTimestamptz) needDates = true;
    if (needDates) ds = ReadDateStyle(conn);
    // One cache serves the whole result, so rows that share a date share its lookup.
    LocalOffsets local;

    rows.clear();
    rows.reserve(nr);
    for (int r = 0; r < nr; ++r) {
        std::vector<QVariant> row(nf);
        for (int c = 0; c < nf; ++c) {
            // SQL NULL stays an invalid QVariant. The check has to come first, because PQgetvalue
            // returns an empty string for a NULL too.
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
                    // Parsing ignores the locale, and the smaller integer types are stored as
                    // 64-bit values as well.
                    std::from_chars(s, s + len, v);
                    row[c] = QVariant(v);
                    break;
                }
                case kFloat4:
                case kFloat8:
                case kNumeric: {
                    double v = 0;
                    auto rr = std::from_chars(s, s + len, v);
                    // The words for special values are compared only if the library's own parser
                    // did not accept them.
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
                    // A date that cannot be read, such as "infinity", leaves the cell null.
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
                    // The server's escaped text is turned back into bytes in a buffer that libpq
                    // allocates; it is null if that fails, and the cell then stays null.
                    unsigned char* raw =
                        PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
                    if (raw) {
                        // QByteArray copies the bytes, so the buffer can be freed right after.
                        // Passing n keeps zero bytes inside the data.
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
// BindValue uses the same ValueToString for text parameters, so a change there alters both what
// callers see and what is sent to the server.
QString VarToStr(const QVariant& v) { return detail::ValueToString(v); }
double VarToFloat(const QVariant& v) { return detail::VariantToFloat(v); }
QString FormatFloat(const QString& format, double v) { return detail::FormatFloatDisplay(format, v); }
}  // namespace orvex::db
