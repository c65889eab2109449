/*
 * Pins down Currency as a 64-bit count of ten-thousandths: parsing, formatting, rounding and
 * arithmetic are compared on exact raw values, and input or results that do not fit must throw
 * ECurrencyError.
 */
#include <gtest/gtest.h>

#include "platform/core/currency.h"

using orvex::Currency;
using orvex::ECurrencyError;

TEST(Currency, ReadsAndWritesFourDecimalsWithoutFloatingPoint) {
    struct Caso {
        const char* texto;
        std::int64_t raw;
    } casos[] = {
        {"1234.56", 12345600},        {"0.0001", 1}, {"-0.0001", -1}, {"1,5", 15000}, {"+7", 70000},
        {"100000000", 1000000000000}, {"0.1", 1000},
    };
    for (const auto& c : casos) EXPECT_EQ(Currency::Parse(c.texto).Raw(), c.raw) << c.texto;

    // 0.1 + 0.2 is exactly 0.3, which binary floating point cannot give.
    EXPECT_EQ(Currency::Parse("0.1") + Currency::Parse("0.2"), Currency::Parse("0.3"));

    // Five decimals are refused rather than rounded, and the last text is a valid number whose
    // value times 10000 exceeds 64 bits.
    for (const char* ruim :
         {"", "-", "1.23456", "1.2.3", "1 234", "1e5", "abc", "99999999999999999"})
        EXPECT_THROW(Currency::Parse(ruim), ECurrencyError) << ruim;

    EXPECT_EQ(Currency::Parse("1234567.891").ToString(2, ',', '.'), "1.234.567,89");
    EXPECT_EQ(Currency::Parse("-0.5").ToString(0), "-1");
    EXPECT_EQ(Currency::Parse("10").ToString(), "10.0000");
    // The lowest value has no positive 64-bit counterpart, so formatting cannot simply negate it.
    EXPECT_EQ(Currency::FromRaw(INT64_MIN).ToString(4), "-922337203685477.5808");
}

TEST(Currency, RoundsHalfAwayFromZeroAndRefusesOverflow) {
    EXPECT_EQ(Currency::Parse("100.005").RoundToCents(), 10001);
    EXPECT_EQ(Currency::Parse("100.0049").RoundToCents(), 10000);
    EXPECT_EQ(Currency::Parse("-100.005").RoundToCents(), -10001);
    EXPECT_EQ(Currency::Parse("1234.56").RoundToCents(), 123456);

    // Raw 25000 * 1 / 10000 is 2.5, rounded to 3.
    EXPECT_EQ(Currency::Parse("2.5") * Currency::Parse("0.0001"),
              Currency::FromRaw(3));  // 2.5 units
    EXPECT_EQ(Currency::Parse("10") * 3, Currency::Parse("30"));
    EXPECT_EQ(-Currency::Parse("1.5"), Currency::Parse("-1.5"));

    EXPECT_THROW(Currency::FromRaw(INT64_MAX) + Currency::FromRaw(1), ECurrencyError);
    EXPECT_THROW(Currency::FromRaw(INT64_MIN) - Currency::FromRaw(1), ECurrencyError);
    EXPECT_THROW(Currency::FromRaw(INT64_MAX / 2) * 3, ECurrencyError);
    // The argument itself fits; scaling it by 10000 is what overflows.
    EXPECT_THROW(Currency::FromUnits(INT64_MAX / 1000), ECurrencyError);
}
