// Values, their text, and the decimal rounding of numbers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/formula/formula_internal.h"

namespace orvex::formula {

// Numbers are read and written with <charconv>: the C library's functions follow the
// process's locale, which a Qt application sets from the environment (a comma in pt_BR).
namespace {

// Builds cell values, turns them into text and back, and rounds and compares numbers by their
// decimal digits. Rounding and comparison both go through Decimal15, which reduces a double to its
// 15 significant digits, so that tiny binary errors don't decide the result. RoundDecimal then
// works on those digits as an integer and reads the answer back from text, while NumberToText
// shows the same 15 digits.
std::string ToChars(double v, std::chars_format format, int precision) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, format, precision);
    return std::string(buf, r.ptr);
}

// nullopt when the number is out of a double's range.
std::optional<double> FromChars(const char* first, const char* last) {
    double v = 0;
    // Does not check that the whole range was consumed, so callers must pass text whose form they
    // have already verified or built themselves.
    if (std::from_chars(first, last, v).ec != std::errc()) return std::nullopt;
    return v;
}

}  // namespace

QString ErrorText(TErrorCode code) {
    switch (code) {
        case TErrorCode::Null:
            return QStringLiteral("#NULL!");
        case TErrorCode::Div0:
            return QStringLiteral("#DIV/0!");
        case TErrorCode::Value:
            return QStringLiteral("#VALUE!");
        case TErrorCode::Ref:
            return QStringLiteral("#REF!");
        case TErrorCode::Name:
            return QStringLiteral("#NAME?");
        case TErrorCode::Num:
            return QStringLiteral("#NUM!");
        case TErrorCode::NA:
            return QStringLiteral("#N/A");
    }
    return QStringLiteral("#VALUE!");
}

TValue TValue::Number(double v) {
    TValue r;
    r.kind_ = TKind::Number;
    // -0.0 == 0 holds, so this test also catches negative zero and stores the positive one.
    r.number_ = v == 0 ? 0.0 : v;  // no negative zero in a cell
    return r;
}

TValue TValue::Text(const QString& v) {
    TValue r;
    r.kind_ = TKind::Text;
    r.text_ = v;
    return r;
}

TValue TValue::Boolean(bool v) {
    TValue r;
    r.kind_ = TKind::Boolean;
    r.boolean_ = v;
    return r;
}

TValue TValue::Error(TErrorCode code, const QString& detail) {
    TValue r;
    r.kind_ = TKind::Error;
    r.error_ = code;
    // The detail shares text_ with text values; ToString shows only the error's code, never this
    // detail.
    r.text_ = detail;
    return r;
}

QString TValue::ToString() const {
    switch (kind_) {
        case TKind::Blank:
            return {};
        case TKind::Number:
            return NumberToText(number_);
        case TKind::Text:
            return text_;
        case TKind::Boolean:
            return boolean_ ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        case TKind::Error:
            return ErrorText(error_);
    }
    return {};
}

QString NumberToText(double v) {
    if (std::isnan(v)) return ErrorText(TErrorCode::Num);
    if (v == 0) return QStringLiteral("0");
    // At 15 digits the sum 0.1+0.2 shows as 0.3. The general format changes to an exponent below
    // 1e-4 and from 1e15 up.
    QString s = QString::fromStdString(ToChars(v, std::chars_format::general, 15));
    const int e = s.indexOf(QLatin1Char('e'));
    if (e < 0) return s;
    // "1.5e+20" -> "1.5E+20", "1e-07" -> "1E-07": the spreadsheet's scientific form.
    QString mantissa = s.left(e);
    QString exponent = s.mid(e + 1);
    // Read before the sign is removed, as the zeros after it can only be stripped once it is gone.
    const QChar sign = exponent.at(0) == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('+');
    if (exponent.at(0) == QLatin1Char('-') || exponent.at(0) == QLatin1Char('+'))
        exponent.remove(0, 1);
    while (exponent.size() > 2 && exponent.startsWith(QLatin1Char('0'))) exponent.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

namespace {

// The 15 significant digits of |x| as an integer d1..d15 and the decimal exponent of d1.
struct TDecimal15 {
    std::int64_t digits = 0;
    int exponent = 0;
};

// The sign is dropped, so callers handle it themselves. 2.675 gives digits 267500000000000 and
// exponent 0. The exponent is the one after rounding: 9.9999999999999999 becomes 1 with exponent
// 1.
TDecimal15 Decimal15(double x) {
    const std::string s = ToChars(std::fabs(x), std::chars_format::scientific, 14);
    TDecimal15 r;
    std::size_t i = 0;
    for (; i < s.size() && s[i] != 'e'; ++i)
        if (s[i] >= '0' && s[i] <= '9') r.digits = r.digits * 10 + (s[i] - '0');
    if (i < s.size()) {
        ++i;
        if (s[i] == '+') ++i;  // from_chars takes a '-' but not a '+'
        std::from_chars(s.data() + i, s.data() + s.size(), r.exponent);
    }
    return r;
}

// Fits in 64 bits up to n = 18; RoundDecimal asks for 14 at most.
std::int64_t Pow10(int n) {
    std::int64_t r = 1;
    while (n-- > 0) r *= 10;
    return r;
}

}  // namespace

// Rounds the magnitude and puts the sign back at the end. Negative digits round to the left of the
// point. With 2.675 and 2 digits, kept is 3, whole is 267 and the rest is exactly half, so half
// away from zero gives 268e-2 = 2.68, although the double itself lies just below 2.675.
double RoundDecimal(double x, int digits, TRounding mode) {
    if (!std::isfinite(x) || x == 0) return x;
    digits = std::clamp(digits, -400, 400);  // beyond these every double gives the same answer
    const bool negative = x < 0;
    const TDecimal15 d = Decimal15(x);
    // Number of the 15 digits that stay.
    const long kept = long(d.exponent) + 1 + digits;
    if (kept >= 15) return x;
    std::int64_t whole = 0;
    bool droppedNonZero = false;
    bool roundHalfUp = false;
    if (kept > 0) {
        // kept is 1 to 14 here, so the divisor is at least 10 and its half is exact.
        const std::int64_t divisor = Pow10(int(15 - kept));
        whole = d.digits / divisor;
        const std::int64_t rest = d.digits % divisor;
        droppedNonZero = rest != 0;
        roundHalfUp = rest >= divisor / 2;
    } else {
        droppedNonZero = d.digits != 0;
        // No digit stays. With kept 0 the first digit is right after the rounding place, so 0.5 to
        // 0 digits goes up to 1; with a negative kept, as for 0.04, the value is below a tenth and
        // can't reach half.
        roundHalfUp = kept == 0 && d.digits >= 500000000000000LL;
    }
    bool up = false;
    switch (mode) {
        case TRounding::HalfAwayFromZero:
            up = roundHalfUp;
            break;
        case TRounding::AwayFromZero:
            up = droppedNonZero;
            break;
        case TRounding::TowardZero:
            up = false;
            break;
        case TRounding::Down:
            // Towards minus infinity, so only a negative number grows in magnitude: -2.5 to 0
            // digits gives -3, and 2.5 gives 2.
            up = negative && droppedNonZero;
            break;
    }
    if (up) ++whole;
    // Returns a plain zero, so that -0.4 rounded to 0 digits doesn't become negative zero.
    if (whole == 0) return 0.0;
    // whole x 10^-digits, read back from its decimal text so that it is the nearest double.
    const std::string text =
        (negative ? "-" : "") + std::to_string(whole) + "e" + std::to_string(-digits);
    if (const auto v = FromChars(text.data(), text.data() + text.size())) return *v;
    // The text was out of a double's range. With positive digits the result is too small and
    // becomes 0; otherwise it is too large, as when 1 is rounded away from zero at -400 digits.
    if (digits > 0) return 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
}

int CompareNumbers(double a, double b) {
    if (a == b) return 0;
    const double scale = std::fmax(std::fabs(a), std::fabs(b));
    // A cheap filter before the conversion to text: numbers that agree to 15 digits differ by
    // about 1e-14 of their size at most. 0.1+0.2 and 0.3 pass it, have the same digits and
    // exponent, and compare as equal.
    if (std::isfinite(scale) && std::fabs(a - b) <= scale * 1e-13) {
        const TDecimal15 da = Decimal15(a), db = Decimal15(b);
        if ((a < 0) == (b < 0) && da.digits == db.digits && da.exponent == db.exponent) return 0;
    }
    return a < b ? -1 : 1;
}

std::optional<double> TextToNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    QByteArray s = t.toLatin1();
    bool percent = false;
    // Only one '%' is removed, so "50%%" fails further down. The trim after it allows "50 %".
    if (s.endsWith('%')) {
        percent = true;
        s.chop(1);
        s = s.trimmed();
    }
    // sign, digits with at most one point, an optional exponent; nothing else.
    int i = 0;
    // Measured after the '%' is gone, so it also marks the end of what FromChars reads.
    const int n = s.size();
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            ++mantissaDigits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Refuses "", ".", "+" and "%", where a sign or point stands without a digit.
    if (mantissaDigits == 0) return std::nullopt;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        int expDigits = 0;
        for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    // Anything left over makes the whole text no number: "1,5" stops at the comma and "12abc" at
    // the a.
    if (i != n) return std::nullopt;
    // from_chars takes no leading '+'.
    const char* first = s.constData();
    if (*first == '+') ++first;
    const auto v = FromChars(first, s.constData() + n);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return percent ? *v / 100 : *v;
}

}  // namespace orvex::formula
