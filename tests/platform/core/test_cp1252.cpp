// The bank files' code page both ways.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "platform/core/cp1252.h"

namespace {

using orvex::AlargarCp1252;
using orvex::DeCp1252;
using orvex::ParaCp1252;

// Its letters and signs, and the five bytes it leaves unused, which are read but never written.
TEST(Cp1252, ReadsAndWritesTheCodePage) {
    const QByteArray bytes("A\xC7\x80\x8A\x9F\xFF", 6);
    const QString texto = QString::fromUtf8("AÇ€ŠŸÿ");
    EXPECT_EQ(DeCp1252(bytes), texto);
    EXPECT_EQ(ParaCp1252(texto), std::optional<QByteArray>(bytes));
    for (char livre : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'}) {
        const QString lido = DeCp1252(QByteArray(1, livre));
        EXPECT_EQ(lido, QString(QChar(static_cast<unsigned char>(livre))));
        qsizetype pos = -1;
        EXPECT_FALSE(ParaCp1252("x" + lido, &pos).has_value());
        EXPECT_EQ(pos, 1);
    }
    EXPECT_TRUE(DeCp1252(QByteArray()).isEmpty());
}

// A long text is read sixteen bytes at a time: every byte, at every place of such a block,
// reads as it does alone, and every character read is written back as its byte (the five
// unused ones aside).
TEST(Cp1252, ALongTextReadsAsItsBytesOneByOne) {
    QByteArray todos;
    for (int i = 0; i < 256; ++i) todos.append(char(i));
    for (int desvio = 0; desvio < 17; ++desvio) {
        const QByteArray bytes = QByteArray(desvio, 'x') + todos + todos;
        QString umAUm;
        for (char b : bytes) umAUm += DeCp1252(QByteArray(1, b));
        EXPECT_EQ(DeCp1252(bytes), umAUm) << desvio;
        QString destino(bytes.size(), QChar(u'#'));
        AlargarCp1252(bytes.constData(), bytes.size(), reinterpret_cast<char16_t*>(destino.data()));
        EXPECT_EQ(destino, umAUm) << desvio;
    }
    for (int i = 0; i < 256; ++i) {
        if (i == 0x81 || i == 0x8D || i == 0x8F || i == 0x90 || i == 0x9D) continue;
        EXPECT_EQ(ParaCp1252(DeCp1252(QByteArray(1, char(i)))), QByteArray(1, char(i))) << i;
    }
}

}  // namespace
