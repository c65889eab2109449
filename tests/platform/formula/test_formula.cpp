// The formula language: precedence, coercions, error values, functions, and formulas refused.

#include <gtest/gtest.h>

#include <random>
#include <variant>

#include "platform/formula/formula.h"

using namespace orvex::formula;

namespace {

// Feeds formulas to a workbook cell, recalculates, and checks the resulting value, the stored text
// or the error raised. FormulaLanguage holds a small sheet and two names; its Eval writes,
// recalculates and reads one cell, and ExpectValue compares the result with a tagged expectation.
// Formulas that cannot be read fail at SetCellFormula, while those that read but cannot be
// computed leave an error value in the cell. TErr wraps an error code so that it can stand beside
// numbers, texts and booleans in one variant. The closing tests check that formulas written back
// from the parsed form read the same again.
struct TErr {
    TErrorCode code;
};
using TExpected = std::variant<double, const char*, bool, TErr>;

// The literal's type picks the kind of result expected: 7.0 a number, "33" a text, true a boolean.
// Write numbers with a decimal point, since a plain 7 does not select the double alternative.
struct TCase {
    const char* formula;
    TExpected expected;
};

// A sheet with a few values to refer to: C1 = 10, C2 = "abc", C3 = TRUE, C4 = "5" (a text),
// C5 empty; the name X is C1, the name Texto is C2.
class FormulaLanguage : public ::testing::Test {
protected:
    // The arguments are sheet, row and column counted from zero, so (0, 1, 2) is C2. C5 is left
    // unset on purpose of being empty: giving it a value would break the cases that read it as 0
    // or as an empty text.
    FormulaLanguage() {
        wb.SetCellNumber(0, 0, 2, 10);
        wb.SetCellText(0, 1, 2, QStringLiteral("abc"));
        wb.SetCellBoolean(0, 2, 2, true);
        wb.SetCellText(0, 3, 2, QStringLiteral("5"));
        wb.AddName(QStringLiteral("X"), QStringLiteral("Sheet1!$C$1"));
        wb.AddName(QStringLiteral("Texto"), QStringLiteral("Sheet1!$C$2"));
    }

    // The formula goes into D1, replacing the previous one, so one workbook serves a whole table
    // of cases. The value is read after Recalculate. A formula that is refused throws from here
    // and ends the test.
    TValue Eval(const QString& formula) {
        wb.SetCellFormula(0, 0, 3, formula);
        wb.Recalculate();
        return wb.CellValue(0, 0, 3);
    }

    TWorkbook wb;
};

// The kind is asserted before the value, so the text "33" cannot pass for the number 33. A failed
// ASSERT leaves this function alone, and the caller's loop goes on with the next case.
void ExpectValue(const TCase& c, const TValue& v) {
    SCOPED_TRACE(c.formula);
    if (const double* n = std::get_if<double>(&c.expected)) {
        ASSERT_TRUE(v.IsNumber()) << v.ToString().toStdString();
        // Equal to within a few units in the last place, which allows for binary noise in results
        // such as 2*3%.
        EXPECT_DOUBLE_EQ(v.AsNumber(), *n);
    } else if (const char* const* t = std::get_if<const char*>(&c.expected)) {
        ASSERT_TRUE(v.IsText()) << v.ToString().toStdString();
        EXPECT_EQ(v.AsText().toStdString(), *t);
    } else if (const bool* b = std::get_if<bool>(&c.expected)) {
        ASSERT_TRUE(v.IsBoolean()) << v.ToString().toStdString();
        EXPECT_EQ(v.AsBoolean(), *b);
    } else {
        ASSERT_TRUE(v.IsError()) << v.ToString().toStdString();
        EXPECT_EQ(v.ToString(), ErrorText(std::get<TErr>(c.expected).code));
    }
}

// Grouping shows in the numbers: 2^3^2 is 8^2 = 64, where grouping from the right would give 512.
// 2>1=TRUE is (2>1)=TRUE; grouped the other way it would be 2>FALSE, which is false because
// numbers rank below booleans. A unary plus leaves a text as it is.
TEST_F(FormulaLanguage, OperatorsBindAndGroupAsInTheSpreadsheet) {
    // clang-format off
    const TCase cases[] = {
        {"1+2*3", 7.0},
        {"(1+2)*3", 9.0},
        {"2^3^2", 64.0},   // '^' groups from the left
        {"-2^2", 4.0},     // negation binds tighter than '^'
        {"=-2^2", 4.0},
        {"0-2^2", -4.0},   // a binary minus does not
        {"2^-1", 0.5},
        {"-X^2", 100.0},
        {"10-4-3", 3.0},
        {"2/4/2", 0.25},
        {"2*-3", -6.0},
        {"--3", 3.0},
        {"50%*4", 2.0},
        {"2*3%", 0.06},
        {"-2%", -0.02},
        {"2%^2", 0.0004},  // '%' before '^'
        {"1+2&3", "33"},   // '&' below '+'
        {"1&2+3", "15"},
        {"1+1=2", true},   // comparisons last
        {"2>1=TRUE", true},
        {"1<>1", false},
        {"3>=3", true},
        {"2<=1", false},
        {" 1 +\t2 ", 3.0},
        {"+\"a\"", "a"},
    };
    // clang-format on
    for (const auto& c : cases) ExpectValue(c, Eval(QString::fromUtf8(c.formula)));
}

// Arithmetic reads a text as a number but comparison does not: "3"+1 is 4, yet "1"=1 is false. An
// error in an operand becomes the result, even under & or =. An unknown name or sheet is accepted
// when the formula is set and turns into an error value at calculation.
TEST_F(FormulaLanguage, ValuesAreCoercedAsTheSpreadsheetDoes) {
    // clang-format off
    const TCase cases[] = {
        {"\"3\"+1", 4.0},
        {"\" 2.5 \"*2", 5.0},
        {"\"50%\"*2", 1.0},
        {"TRUE+1", 2.0},
        {"C5+1", 1.0},          // an empty cell is 0
        {"C4*2", 10.0},         // a text holding a number
        {"\"abc\"+1", TErr{TErrorCode::Value}},
        {"Texto*1", TErr{TErrorCode::Value}},
        {"1&TRUE", "1TRUE"},
        {"C2&\"x\"&C5", "abcx"},
        {"0.1+0.2&\"\"", "0.3"},
        {"1/3&\"\"", "0.333333333333333"},
        {"1E+20&\"\"", "1E+20"},
        {"1.5e-7&\"\"", "1.5E-07"},
        {"\"a\"<\"B\"", true},  // texts compare without case
        {"\"abc\"=\"ABC\"", true},
        {"1<\"a\"", true},      // numbers before texts before booleans
        {"\"z\"<FALSE", true},
        {"\"1\"=1", false},
        {"C5=0", true},
        {"C5=\"\"", true},
        {"0.1+0.2=0.3", true},  // numbers compare at 15 digits
        {"1/0", TErr{TErrorCode::Div0}},
        {"1/C5", TErr{TErrorCode::Div0}},
        {"0^0", TErr{TErrorCode::Num}},
        {"(-8)^(1/3)", TErr{TErrorCode::Num}},
        {"10^400", TErr{TErrorCode::Num}},
        {"1/0&\"x\"", TErr{TErrorCode::Div0}},
        {"(1/0)=1", TErr{TErrorCode::Div0}},
        {"#N/A+1", TErr{TErrorCode::NA}},
        {"NAO_EXISTE+1", TErr{TErrorCode::Name}},
        {"C1:C2+1", TErr{TErrorCode::Value}},
        {"Outra!A1", TErr{TErrorCode::Ref}},
    };
    // clang-format on
    for (const auto& c : cases) ExpectValue(c, Eval(QString::fromUtf8(c.formula)));
}

// Where an argument comes from decides how it is read: SUM(C1,"5",TRUE) is 10 + 5 + 1 = 16, while
// SUM(C4) is 0 although C4 holds the text "5". An argument left blank counts as 0, so IF(TRUE,,1)
// gives 0, but a missing third argument of IF gives FALSE. INT goes down and TRUNC goes towards
// zero: INT(-0.5) is -1 and TRUNC(-1.5) is -1.
TEST_F(FormulaLanguage, FunctionsWithTheirArgumentRules) {
    // clang-format off
    const TCase cases[] = {
        {"ROUND(2.675,2)", 2.68},  // the decimal form, not the binary 2.67499999...
        {"ROUND(1.005,2)", 1.01},
        {"ROUND(-2.675,2)", -2.68},
        {"ROUND(2.5,0)", 3.0},
        {"ROUND(-2.5,0)", -3.0},
        {"ROUND(0.5,0)", 1.0},
        {"ROUND(0.049,1)", 0.0},
        {"ROUND(1234.5678,-2)", 1200.0},
        {"ROUND(1234.5678,2.9)", 1234.57},  // digits are truncated
        {"ROUND(2.5,)", 3.0},
        {"ROUND(\"2.675\",\"2\")", 2.68},
        {"ROUNDUP(1.001,2)", 1.01},
        {"ROUNDUP(-1.001,2)", -1.01},
        {"ROUNDUP(0.1*3,1)", 0.3},          // 0.30000000000000004 is 0.3
        {"ROUNDUP(0.001,1)", 0.1},
        {"ROUNDDOWN(1.999,2)", 1.99},
        {"ROUNDDOWN(-1.999,2)", -1.99},
        {"TRUNC(19.99*100)", 1999.0},       // 1998.9999999999998 in binary
        {"TRUNC(-1.5)", -1.0},
        {"TRUNC(1.2345,2)", 1.23},
        {"INT(2.7)", 2.0},
        {"INT(-0.5)", -1.0},
        {"INT(-2)", -2.0},
        {"ABS(-3)", 3.0},
        {"POWER(2,10)", 1024.0},
        {"POWER(0,-1)", TErr{TErrorCode::Div0}},
        {"MIN(3,1,2)", 1.0},
        {"MAX(-3,-1,-2)", -1.0},
        {"MAX(C1:C5)", 10.0},               // texts and booleans in a range are skipped
        {"MIN(C2:C3)", 0.0},
        {"SUM(C1:C5)", 10.0},
        {"SUM(C1,\"5\",TRUE)", 16.0},       // written arguments are read as numbers
        {"SUM(C4)", 0.0},                   // a referenced text is not
        {"SUM(Texto)", 0.0},
        {"SUM(\"abc\")", TErr{TErrorCode::Value}},
        {"SUM(1/0,2)", TErr{TErrorCode::Div0}},
        {"SUM(1,NAO_EXISTE)", TErr{TErrorCode::Name}},
        {"SUM(C1,1,)", 11.0},
        {"IF(1>2,\"a\",\"b\")", "b"},
        {"IF(FALSE,1)", false},
        {"IF(TRUE,,1)", 0.0},
        {"IF(TRUE,1,1/0)", 1.0},            // only the branch taken is evaluated
        {"IF(C5,1,2)", 2.0},
        {"IF(\"true\",1,2)", 1.0},
        {"IF(\"x\",1,2)", TErr{TErrorCode::Value}},
        {"AND(TRUE,1)", true},
        {"AND(TRUE,0)", false},
        {"AND(C1:C3)", true},
        {"OR(FALSE,X)", true},
        {"OR(0,0)", false},
        {"AND(Texto)", TErr{TErrorCode::Value}},  // no logical value at all
        {"NOT(0)", true},
        {"NOT(C3)", false},
        {"round(2.675, 2)", 2.68},          // function and name case does not matter
        {"x*2", 20.0},
        {"Sheet1!C1*2", 20.0},
        {"'Sheet1'!$C$1", 10.0},
        {"sheet1!c$1+$C1", 20.0},
        {"SUM(Sheet1!C1:C4)", 10.0},
    };
    // clang-format on
    for (const auto& c : cases) ExpectValue(c, Eval(QString::fromUtf8(c.formula)));
}

// The comparisons are exact, without tolerance: the result must be the very double that the
// decimal literal gives, not one a last bit away.
TEST(RoundDecimal, WorksOnFifteenDigitsAndReturnsTheNearestDouble) {
    EXPECT_EQ(RoundDecimal(2.675, 2), 2.68);
    EXPECT_EQ(RoundDecimal(1000.0 * (1.0 * 100 / 100 + 2.0) / 100 / 30 * 30, 2), 30.0);
    EXPECT_EQ(RoundDecimal(0.285, 2), 0.29);
    EXPECT_EQ(RoundDecimal(1.4999999999999999, 0), 2.0);  // the same double as 1.5
    EXPECT_EQ(RoundDecimal(1.49999999999999, 0), 1.0);
    // Down means towards minus infinity, not towards zero; otherwise this would be 0.
    EXPECT_EQ(RoundDecimal(-0.5, 0, TRounding::Down), -1.0);
    // An exact tie, as .125 has a finite binary form; the default mode takes it away from zero.
    EXPECT_EQ(RoundDecimal(123456789.125, 2), 123456789.13);
    // The smallest positive double; scaling by powers of ten must not upset it.
    EXPECT_EQ(RoundDecimal(5e-324, 2), 0.0);
    // Asking for more places than a double can hold returns the value unchanged.
    EXPECT_EQ(RoundDecimal(1.5, 1000), 1.5);
    // Rounding 1 up to a multiple of 10^1000 goes past the largest double, hence infinity.
    EXPECT_TRUE(std::isinf(RoundDecimal(1.0, -1000, TRounding::AwayFromZero)));
}

// A formula with the text it must produce. In the test of error values the message is the part
// that follows "O valor de RESULTADO é ".
struct TBad {
    QString formula;
    QString message;  // the whole of the error's text, as the clerk reads it
};

// Refused when set, in Portuguese: what could not be read, where, and the formula.
TEST(FormulaRefused, ErrorsNameWhatCouldNotBeReadInPortuguese) {
    const QString deep =
        QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')'));
    // Each step of the loop adds two characters to the first one, so it stops at 8193, one past
    // the limit.
    QString longSum = QStringLiteral("1");
    while (longSum.size() <= 8192) longSum += QStringLiteral("+1");
    // clang-format off
    const TBad cases[] = {
        {"FOO(1)", "Função desconhecida 'FOO' na fórmula: FOO(1)"},
        {"1+VLOOKUP(1,C1:C2,1)", "Função desconhecida 'VLOOKUP' na fórmula: 1+VLOOKUP(1,C1:C2,1)"},
        {"LOG10(100)", "Função desconhecida 'LOG10' na fórmula: LOG10(100)"},
        {"1+", "A fórmula termina antes do esperado: 1+"},
        {"(1+2", "A fórmula termina antes do esperado: (1+2"},
        {"1+*2", "'*' inesperado na posição 3 da fórmula: 1+*2"},
        {"1+2)", "')' inesperado na posição 4 da fórmula: 1+2)"},
        {"1 2", "'2' inesperado na posição 3 da fórmula: 1 2"},
        {"1,2", "',' inesperado na posição 2 da fórmula: 1,2"},
        {"1 @ 2", "'@' inesperado na posição 3 da fórmula: 1 @ 2"},
        {"#FOO!+1", "'#FOO!' inesperado na posição 1 da fórmula: #FOO!+1"},
        {"1+$", "'$' inesperado na posição 3 da fórmula: 1+$"},
        {"1 \"a%2b\"", "'\"a%2b\"' inesperado na posição 3 da fórmula: 1 \"a%2b\""},
        {"ROUND(1)", "A função ROUND recebe 2 argumento(s), não 1, na fórmula: ROUND(1)"},
        {"IF(1,2,3,4)", "A função IF recebe de 2 a 3 argumento(s), não 4, na fórmula: IF(1,2,3,4)"},
        {"SUM()", "A função SUM recebe pelo menos 1 argumento(s), não 0, na fórmula: SUM()"},
        {"\"abc", "Faltam as aspas que fecham o texto aberto na posição 1 da fórmula: \"abc"},
        {"", "A fórmula está vazia"},
        {"=", "A fórmula está vazia"},
        {"Sheet1!FOO", "Referência inválida 'Sheet1!FOO' na fórmula: Sheet1!FOO"},
        {"Sheet1!A1:Outra!B2",
         "Um intervalo que passa por várias planilhas não é aceito: Sheet1!A1:Outra!B2"},
        {deep, "A fórmula tem níveis demais de parênteses ou funções: " + deep},
        {longSum, "A fórmula tem mais de 8192 caracteres"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A new workbook for each case keeps one formula from affecting another. Positions in the
        // messages count from 1, so the '*' of 1+*2 is at 3. The case with a%2b requires a percent
        // sign inside the formula to reach the message unchanged.
        TWorkbook wb;
        try {
            wb.SetCellFormula(0, 0, 0, c.formula);
            ADD_FAILURE() << "accepted: " << c.formula.left(80).toStdString();
        } catch (const EFormulaError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// A formula that reads but gives an error value: its result, read as the interest is read,
// says the value and its cause in Portuguese.
TEST_F(FormulaLanguage, ErrorValuesSayTheirCauseInPortuguese) {
    // The name points to D1, the cell the loop writes, so reading RESULTADO reads the formula just
    // set.
    wb.AddName(QStringLiteral("RESULTADO"), QStringLiteral("Sheet1!$D$1"));
    const TBad cases[] = {
        {"1/0", "#DIV/0! (divisão por zero)"},
        {"0^-1", "#DIV/0! (divisão por zero)"},
        {"X*TAXA", "#NAME? (nome desconhecido 'TAXA')"},
        {"Texto+1", "#VALUE! ('abc' não é um número)"},
        {"IF(Texto,1,2)", "#VALUE! ('abc' não é TRUE nem FALSE)"},
        {"Outra!A1", "#REF! (não há planilha chamada 'Outra')"},
        {"C1:C2+1", "#VALUE! (o intervalo C1:C2 não é um valor só)"},
        {"AND(C2)", "#VALUE! (AND não encontrou valor lógico)"},
        {"0^0", "#NUM! (0^0)"},
        {"10^400", "#NUM! (o resultado não é um número válido)"},
        {"#N/A", "#N/A (escrito na fórmula)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formula.toStdString());
        // Setting must succeed for these formulas: even the unknown name TAXA is found out at
        // calculation, unlike an unknown function, which is refused here.
        wb.SetCellFormula(0, 0, 3, c.formula);
        wb.Recalculate();
        try {
            wb.NameAsFloat(QStringLiteral("RESULTADO"));
            ADD_FAILURE() << "read as a number";
        } catch (const EFormulaError& e) {
            EXPECT_EQ(e.Message(), "O valor de RESULTADO é " + c.message);
        }
    }
    // A text is a valid result, not an error value, but NameAsFloat still refuses it, with wording
    // that quotes the text.
    wb.SetCellFormula(0, 0, 3, QStringLiteral("Texto"));
    wb.Recalculate();
    try {
        wb.NameAsFloat(QStringLiteral("RESULTADO"));
        ADD_FAILURE() << "read as a number";
    } catch (const EFormulaError& e) {
        EXPECT_EQ(e.Message(), "O valor de RESULTADO é o texto 'abc', não um número");
    }
}

TEST(FormulaRefused, NestingAndLengthHaveLimits) {
    TWorkbook wb;
    const QString deep =
        QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')'));
    EXPECT_THROW(wb.SetCellFormula(0, 0, 0, deep), EFormulaError);
    // Each minus sign opens a level of its own, so the nesting limit has to count them as well as
    // parentheses.
    QString minus = QString(300, QLatin1Char('-')) + QStringLiteral("1");
    EXPECT_THROW(wb.SetCellFormula(0, 0, 0, minus), EFormulaError);
    QString longSum = QStringLiteral("1");
    while (longSum.size() <= 8192) longSum += QStringLiteral("+1");
    EXPECT_THROW(wb.SetCellFormula(0, 0, 0, longSum), EFormulaError);
    // A long flat sum within the limit is fine.
    QString sum = QStringLiteral("1");
    // The text has 1 + 2 * 3000 = 6001 characters, below 8192. Terms added side by side must not
    // count as nesting, or this sum would be refused.
    for (int i = 0; i < 3000; ++i) sum += QStringLiteral("+1");
    wb.SetCellFormula(0, 0, 0, sum);
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 3001.0);
}

// The new text has to be read completely before the cell changes: after the refusal both the old
// text and its value 2 are still there.
TEST(FormulaRefused, ARefusedFormulaLeavesTheCellAsItWas) {
    TWorkbook wb;
    wb.SetCellFormula(0, 0, 0, QStringLiteral("1+1"));
    EXPECT_THROW(wb.SetCellFormula(0, 0, 0, QStringLiteral("1+NOPE(2)")), EFormulaError);
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 2.0);
    EXPECT_EQ(wb.CellFormula(0, 0, 0), QStringLiteral("1+1"));
}

// Random pieces of formulas: each text is either refused with EFormulaError or read, and what
// is read writes back to a text that reads the same and gives the same value.
TEST(FormulaRefused, AnyTextIsReadOrRefusedAndWhatIsReadWritesBack) {
    // clang-format off
    const char* pieces[] = {"1",    "2.5",  "1e3",    "\"a\"",  "\"",     "(",         ")",
                            ",",    ":",    "+",      "-",      "*",      "/",         "^",
                            "&",    "%",    "=",      "<",      ">",      "<>",        "X",
                            "Texto", "C1",  "$C$2",   "C1:C3",  "Sheet1!C1", "'Sheet1'!", "!",
                            "SUM(", "ROUND(", "IF(",  "AND(",   "TRUE",   "#N/A",      " ",
                            "$",    "'",    "@",      "ÍNDICE", "\n",     "#DIV/0!",   "."};
    // The seed is fixed, and mt19937 gives the same sequence on every platform. Taking remainders
    // instead of using a standard distribution keeps the texts the same across libraries, so a
    // failure can be repeated.
    std::mt19937 rng(20241217);
    int lidas = 0;
    for (int i = 0; i < 20000; ++i) {
        QString f;
        const int n = 1 + int(rng() % 10);
        for (int k = 0; k < n; ++k) f += QString::fromUtf8(pieces[rng() % std::size(pieces)]);
        // Each text gets its own workbook with C1, C2 and X defined. The name Texto is left
        // undefined here, so formulas that use it are read and give an error value.
        TWorkbook wb;
        wb.SetCellNumber(0, 0, 2, 10);
        wb.SetCellText(0, 1, 2, QStringLiteral("abc"));
        wb.AddName(QStringLiteral("X"), QStringLiteral("Sheet1!$C$1"));
        try {
            wb.SetCellFormula(0, 0, 3, f);
        } catch (const EFormulaError&) {
            // A refusal is a valid outcome. An exception of another type is not caught and fails
            // the test.
            continue;
        }
        ++lidas;
        const QString escrita = wb.CellFormula(0, 0, 3);
        wb.SetCellFormula(0, 0, 4, escrita);
        // The written form must be stable: reading it and writing it again gives the same text,
        // even where it differs from the random input.
        EXPECT_EQ(wb.CellFormula(0, 0, 4), escrita) << f.toStdString();
        wb.Recalculate();
        // Comparing as text lets error values take part as well as numbers. D1 and E1 are
        // calculated in the same pass over the same cells.
        EXPECT_EQ(wb.CellValue(0, 0, 3).ToString(), wb.CellValue(0, 0, 4).ToString()) << f.toStdString();
    }
    // Guards the test itself: if nearly all the texts were refused, the checks above would hardly
    // run.
    EXPECT_GT(lidas, 1000);
}

// The text is rebuilt, not stored as typed: the leading '=' and the blanks go, function names,
// column letters and constants become upper case, and 1.5E+3 becomes 1500. Names and sheet names
// keep their spelling, the parentheses around 1+Spread stay, and the comma before a blank last
// argument is kept because it counts as an argument.
TEST(FormulaText, IsWrittenBackInTheFileForm) {
    TWorkbook wb;
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"=round( valor * (1+Spread) ,2)", "ROUND(valor*(1+Spread),2)"},
        {"-2^2&\"a\"\"b\"", "-2^2&\"a\"\"b\""},
        {"sum(sheet1!a1:$b$2,)", "SUM(sheet1!A1:$B$2,)"},
        {"1.5E+3%", "1500%"},
        {"true<>#n/a", "TRUE<>#N/A"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // No Recalculate is needed, as the text alone is read; valor and Spread need not exist for
        // the formula to be accepted.
        wb.SetCellFormula(0, 0, 0, QString::fromUtf8(c.in));
        EXPECT_EQ(wb.CellFormula(0, 0, 0).toStdString(), c.out);
    }
}

}  // namespace
