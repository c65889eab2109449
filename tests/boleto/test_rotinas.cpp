#include <gtest/gtest.h>

#include "boleto/erros.h"
#include "boleto/rotinas.h"
#include "titulos.h"

using namespace boleto;

namespace {
QDateTime Data(int d, int m, int a, int h = 0, int min = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min));
}
}  // namespace

TEST(FatorVencimento, CountsFromEachBaseAndIsNotWrapped) {
    struct Caso {
        QDateTime data;
        const char* fator;
    } casos[] = {
        {Data(7, 10, 1997), "0"},
        {Data(6, 10, 1997), "-1"},
        {Data(3, 7, 2000), "1000"},
        {Data(21, 2, 2025), "9999"},
        {Data(21, 2, 2025, 23, 59), "9999"},
        {Data(22, 2, 2025), "1000"},
        {Data(23, 2, 2025), "1001"},
        {Data(1, 3, 2025), "1007"},
        {Data(13, 10, 2049), "9999"},
        {Data(14, 10, 2049), "10000"},
        // The difference is truncated toward zero, so noon of the day before is still 0.
        {Data(6, 10, 1997, 12, 0), "0"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(CalcularFatorVencimento(c.data), c.fator) << c.data.toString().toStdString();
    // The zero date.
    EXPECT_EQ(CalcularFatorVencimento(QDateTime()), "-35710");
}

TEST(DigitosVerificadores, KnownAnswers) {
    EXPECT_EQ(Modulo10("123"), "0");  // products 6, 2, 2
    EXPECT_EQ(Modulo10("5"), "9");    // product 10, digit sum 1
    EXPECT_EQ(Modulo10(""), "0");

    EXPECT_EQ(Modulo11("123", 9, false), "6");  // 3x2 + 2x3 + 1x4 = 16, r = 5
    EXPECT_EQ(Modulo11("123", 9, true), "5");
    EXPECT_EQ(Modulo11("5", 9, false), "1");  // r = 10
    EXPECT_EQ(Modulo11("5", 9, true), "10");
    EXPECT_EQ(Modulo11("0", 9, false), "0");  // r = 0
    EXPECT_EQ(Modulo11("6", 9, false), "0");  // r = 1
    EXPECT_EQ(Modulo11("", 9, false), "0");
    // Base 7: weights 2 to 7, then 2 again; 29 mod 11.
    EXPECT_EQ(Modulo11("1111111", 7, true), "7");
    EXPECT_EQ(Modulo11Base9("123"), "6");

    EXPECT_EQ(Modulo11Safra("123", 9, false), "6");
    EXPECT_EQ(Modulo11Safra("0", 9, false), "1");  // r = 0: 1 where Modulo11 gives 0
    EXPECT_EQ(Modulo11Safra("6", 9, false), "0");  // r = 1
    EXPECT_EQ(Modulo11Safra("6", 9, true), "1");
    EXPECT_EQ(Modulo11Safra("", 9, false), "1");

    // Weights 0 1 9 7 3 ... from the left: 2x1 + 3x9 + 2x3 (21st) = 35.
    EXPECT_EQ(Modulo10Pesos1973("923000000000000000002"), "5");
    EXPECT_EQ(Modulo10Pesos1973("023000000000000000002"), "5");  // the first digit weighs 0
}

TEST(DigitosVerificadores, NonDigitRaisesTheConversionError) {
    for (auto rotina : {+[](const QString& s) { return Modulo10(s); },
                        +[](const QString& s) { return Modulo11(s, 9, false); },
                        +[](const QString& s) { return Modulo11Safra(s, 9, false); },
                        +[](const QString& s) { return Modulo10Pesos1973(s); }}) {
        try {
            rotina("12a4");
            FAIL();
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'a' is not a valid integer value");
        }
    }
    EXPECT_THROW(Modulo11("00-1"), EConvertError);
}

TEST(FormatarCampo, FixedWidthUpperCaseAndFoldedAccents) {
    struct Caso {
        QString texto;
        int largura;
        bool esquerda;
        QChar preenchimento;
        QString esperado;
    } casos[] = {
        {QString("Rua da Estação, Nº 5?"), 25, true, QLatin1Char('-'),
         QString("RUA DA ESTACAO, N  5     ")},
        {"1234567", 4, false, QLatin1Char('0'), "4567"},
        {"1234567", 4, true, QLatin1Char('0'), "1234"},
        {"", 3, false, QLatin1Char('0'), "000"},
        {"123", 8, false, QLatin1Char('0'), "00000123"},
        {"ab", 5, true, QLatin1Char('x'), "ABXXX"},  // a letter fill is upper-cased too
        {"ab", 4, false, QChar(), "  AB"},
        {"\t  x \r\n", 3, true, QLatin1Char(' '), "X  "},  // trimmed of blanks and controls
        {"a\tb", 3, true, QLatin1Char(' '), "A B"},        // an inner tab becomes a blank
        {QString("àÁâÃäçÈéêëìÍîïñòÓôõöùÚûü"), 24, true, QLatin1Char(' '),
         "AAAAACEEEEIIIINOOOOOUUUU"},
        {QString("x€y"), 3, true, QLatin1Char(' '), "X Y"},
        {"`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>", 31, true, QLatin1Char(' '),
         "`~'\"!@#$%^&*()_-+=|/\\{}[]:;,.<>"},
        // Upper case never changes the length: ß has no one-character capital and stays,
        // then is blanked like any other character outside the set.
        {QString("straße"), 6, true, QLatin1Char(' '), "STRA E"},
        {QString("ÿ"), 2, false, QLatin1Char('0'), "0 "},
        // A character outside the basic plane is two UTF-16 units, blanked each.
        {QString("A\U0001F600B"), 4, false, QLatin1Char('0'), "A  B"},
        {"abc", 0, false, QLatin1Char('0'), ""},
    };
    for (const auto& c : casos) {
        const QString r = FormatarCampo(c.texto, c.largura, c.esquerda, c.preenchimento);
        EXPECT_EQ(r, c.esperado) << c.texto.toStdString();
        EXPECT_EQ(r.size(), c.largura);
    }
}

TEST(FormatarMascara, CpfCnpjAndPostalCode) {
    const QString cnpj = "!00\\.000\\.000\\/0000\\-00;0; ";
    const QString cpf = "!000\\.000\\.000\\-00;0; ";
    const QString cep = "00000-000;0; ";
    EXPECT_EQ(FormatarMascara(cnpj, "12345678000195"), "12.345.678/0001-95");
    EXPECT_EQ(FormatarMascara(cpf, "12345678909"), "123.456.789-09");
    EXPECT_EQ(FormatarMascara(cep, "01310100"), "01310-100");
    // "!" aligns a short text right; a long text keeps every character, the surplus next to
    // the outer group on the aligned side.
    EXPECT_EQ(FormatarMascara(cpf, "123"), "   .   .  1-23");
    EXPECT_EQ(FormatarMascara(cnpj, "012345678000195"), "012.345.678/0001-95");
    EXPECT_EQ(FormatarMascara(cep, "0131"), "0131 -   ");
    // The report's postal-code mask has seven places for the eight digits of a CEP.
    EXPECT_EQ(FormatarMascara("#####\\-##;0; ", "01310100"), "01310-100");
    EXPECT_EQ(FormatarMascara("#####\\-##;0; ", "0131"), "0131 -  ");
    EXPECT_EQ(FormatarMascara("!###\\.###\\.###\\.###\\-##;0; ", "12345678909"),
              "   .123.456.789-09");
}

TEST(LimparZerosEsquerda, DropsLeadingInsignificantCharacters) {
    EXPECT_EQ(LimparZerosEsquerda("0001234"), "1234");
    EXPECT_EQ(LimparZerosEsquerda("00-5"), "-5");
    EXPECT_EQ(LimparZerosEsquerda("AB12"), "12");
    EXPECT_EQ(LimparZerosEsquerda("000123"), "123");
    EXPECT_EQ(LimparZerosEsquerda("000"), "");
    EXPECT_EQ(LimparZerosEsquerda("ABC"), "");
    EXPECT_EQ(LimparZerosEsquerda(""), "");
}
