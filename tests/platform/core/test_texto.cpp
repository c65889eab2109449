// Trimming as the platform trims: blanks and every control character at both ends, nothing
// inside, and a text that needs no cut comes back as it was.
#include <gtest/gtest.h>

#include <QString>

#include "platform/core/texto.h"

namespace {

TEST(Trim, CutsBlanksAndControlCharactersAtBothEndsOnly) {
    const struct {
        QString Texto, Esperado;
    } casos[] = {
        {"", ""},
        {"   ", ""},
        {"\t\r\n\x01 ", ""},
        {"  a b  ", "a b"},
        {"\x1F" "abc" "\x7F", "abc\x7F"},  // DEL is not a control character here
        {QString::fromUtf8("\u00A0x\u00A0"), QString::fromUtf8("\u00A0x\u00A0")},  // nor NBSP
        {"x", "x"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(orvex::Trim(c.Texto), c.Esperado) << c.Texto.toStdString();
        EXPECT_EQ(orvex::Trim(QStringView(c.Texto)), c.Esperado) << c.Texto.toStdString();
    }
    EXPECT_TRUE(orvex::Trim(QString()).isEmpty());
}

}  // namespace
