#pragma once
// Money as the suite holds it: a signed 64-bit count of ten-thousandths (four decimals).
// No floating point anywhere: amounts are read from and written to text, and rounding to
// fewer decimals is half away from zero.

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex {

class ECurrencyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;

    // From a count of ten-thousandths.
    static constexpr Currency FromRaw(std::int64_t units) {
        Currency c;
        c.units_ = units;
        return c;
    }
    static constexpr Currency FromUnits(std::int64_t whole) {
        return FromRaw(Checked(whole, kScale));
    }
    static constexpr Currency FromCents(std::int64_t cents) { return FromRaw(Checked(cents, 100)); }

    // Reads "1234.56", "-0.0001", "+7", "1,5" (a comma stands for the point). At most four
    // decimals; anything else (blanks, thousands separators, exponents) is refused.
    static Currency Parse(std::string_view text) {
        auto fail = [&]() -> ECurrencyError {
            return ECurrencyError("'" + std::string(text) + "' is not a valid currency value");
        };
        std::size_t i = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        std::int64_t units = 0;
        int digits = 0, decimals = -1;
        for (; i < text.size(); ++i) {
            const char ch = text[i];
            if (ch == '.' || ch == ',') {
                if (decimals >= 0) throw fail();
                decimals = 0;
                continue;
            }
            if (ch < '0' || ch > '9') throw fail();
            if (decimals >= 0 && ++decimals > 4) throw fail();
            if (__builtin_mul_overflow(units, 10, &units) ||
                __builtin_add_overflow(units, ch - '0', &units))
                throw fail();
            ++digits;
        }
        if (digits == 0) throw fail();
        for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d)
            if (__builtin_mul_overflow(units, 10, &units)) throw fail();
        return FromRaw(negative ? -units : units);
    }

    constexpr std::int64_t Raw() const { return units_; }

    // The amount in whole cents, half a cent rounded away from zero.
    constexpr std::int64_t RoundToCents() const { return RoundedTo(2); }

    // Decimal text with the given number of decimals (0 to 4), rounded half away from zero;
    // a thousands separator is written when one is given.
    std::string ToString(int decimals = 4, char decimalSeparator = '.',
                         char thousandsSeparator = '\0') const {
        if (decimals < 0 || decimals > 4) throw ECurrencyError("Invalid number of decimals");
        const std::int64_t value = RoundedTo(decimals);
        std::int64_t scale = 1;
        for (int d = 0; d < decimals; ++d) scale *= 10;
        // Magnitude as unsigned so that the most negative amount still prints.
        const std::uint64_t magnitude =
            value < 0 ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
        std::string whole = std::to_string(magnitude / std::uint64_t(scale));
        if (thousandsSeparator != '\0')
            for (int pos = int(whole.size()) - 3; pos > 0; pos -= 3)
                whole.insert(std::size_t(pos), 1, thousandsSeparator);
        std::string out = value < 0 ? "-" + whole : whole;
        if (decimals > 0) {
            std::string frac = std::to_string(magnitude % std::uint64_t(scale));
            out += decimalSeparator;
            out += std::string(std::size_t(decimals) - frac.size(), '0') + frac;
        }
        return out;
    }

    constexpr bool IsZero() const { return units_ == 0; }

    friend constexpr auto operator<=>(Currency, Currency) = default;
    friend constexpr bool operator==(Currency, Currency) = default;

    friend constexpr Currency operator+(Currency a, Currency b) {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a.units_, b.units_, &r)) Overflow();
        return FromRaw(r);
    }
    friend constexpr Currency operator-(Currency a, Currency b) {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a.units_, b.units_, &r)) Overflow();
        return FromRaw(r);
    }
    constexpr Currency operator-() const { return Currency() - *this; }
    Currency& operator+=(Currency b) { return *this = *this + b; }
    Currency& operator-=(Currency b) { return *this = *this - b; }

    friend constexpr Currency operator*(Currency a, std::int64_t n) {
        return FromRaw(Checked(a.units_, n));
    }
    friend constexpr Currency operator*(std::int64_t n, Currency a) { return a * n; }

    // Product of two amounts (a rate times a value), kept at four decimals, rounded half away
    // from zero.
    friend constexpr Currency operator*(Currency a, Currency b) {
        const __int128 p = __int128(a.units_) * b.units_;
        const __int128 half = kScale / 2;
        const __int128 q = p >= 0 ? (p + half) / kScale : -((-p + half) / kScale);
        if (q > INT64_MAX || q < INT64_MIN) Overflow();
        return FromRaw(std::int64_t(q));
    }

private:
    [[noreturn]] static void Overflow() { throw ECurrencyError("Currency overflow"); }

    static constexpr std::int64_t Checked(std::int64_t a, std::int64_t b) {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(a, b, &r)) Overflow();
        return r;
    }

    // The amount in units of 10^-decimals, half away from zero.
    constexpr std::int64_t RoundedTo(int decimals) const {
        std::int64_t divisor = 1;
        for (int d = decimals; d < 4; ++d) divisor *= 10;
        if (divisor == 1) return units_;
        const std::int64_t q = units_ / divisor, r = units_ % divisor;
        if (r >= divisor - divisor / 2) return q + 1;
        if (-r >= divisor - divisor / 2) return q - 1;
        return q;
    }

    std::int64_t units_ = 0;
};

}  // namespace orvex
