// Parameter parsing, conversions and display formats of the dataset layer.

#include <gtest/gtest.h>

#include <QTimeZone>

#include "platform/db/db_internal.h"

using namespace orvex::db;
using namespace orvex::db::detail;

namespace {

// Checks the functions that the dataset layer uses to handle SQL text and field values, with plain
// calls that open no connection. One path takes a statement's text: it is parsed for named
// parameters, or split into the parts from which the row check's locking query and the RETURNING
// clause are built. The other takes values: converted to a field's type, compared, matched against
// a search key, or written as plain or formatted text. The tests share no state, so their order
// does not matter. Most are tables of input and expected result, where a new rule becomes a new
// row.
struct ParseCase {
    const char* sql;
    const char* text;
    // Position gives the number: the first name stands for $1, the next for $2. For ":Id or :ID"
    // the list holds just "Id", the spelling met first.
    QStringList names;
};

// A marker replaced inside a literal or comment would change the text sent and shift the
// numbering. In E'\' :no' the backslash keeps the quote from closing the literal, so :no stays
// text and the :yes after it becomes $1. Comments nest, so the first closing mark in the nested
// case does not end the outer comment. The colons of :: and := introduce no parameter.
TEST(SqlText, ParametersAreFoundOnlyOutsideQuotesCommentsAndCasts) {
    const ParseCase cases[] = {
        {"select * from t where a = :A and b = :b",
         "select * from t where a = $1 and b = $2",
         {"A", "b"}},
        // The same name twice is one parameter, whatever its case.
        {"where x = :Id or y = :ID", "where x = $1 or y = $1", {"Id"}},
        {"select ':x', \"a:b\" from t where c = :c",
         "select ':x', \"a:b\" from t where c = $1",
         {"c"}},
        {"select 'it''s :no' where a=:yes", "select 'it''s :no' where a=$1", {"yes"}},
        {"select E'\\' :no' , :yes", "select E'\\' :no' , $1", {"yes"}},
        {"select 1 -- :no\n where a = :a", "select 1 -- :no\n where a = $1", {"a"}},
        {"select /* :no /* nested :no */ :no */ :a",
         "select /* :no /* nested :no */ :no */ $1",
         {"a"}},
        {"select now()::date, :d::timestamp", "select now()::date, $1::timestamp", {"d"}},
        {"do $$ begin v := :no; end $$", "do $$ begin v := :no; end $$", {}},
        {"select $tag$ :no $tag$, :x", "select $tag$ :no $tag$, $1", {"x"}},
        {"WHERE Codigo_Empresa=:empresa", "WHERE Codigo_Empresa=$1", {"empresa"}},
        {"WHERE k = :1", "WHERE k = $1", {"1"}},
        {"WHERE k = :\"Nome com espaço\"", "WHERE k = $1", {"Nome com espaço"}},
        {"x := 1", "x := 1", {}},
        {"WHERE CODIGO = :pChaveUnica", "WHERE CODIGO = $1", {"pChaveUnica"}},
    };
    for (const auto& c : cases) {
        // The names may hold letters outside ASCII, as in "Nome com espaço", so the literals are
        // read as UTF-8 on both sides of the comparison.
        const ParsedSql p = ParseSql(QString::fromUtf8(c.sql));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
}

// Leading blanks and comments are passed over and case is ignored. The first word is not enough to
// decide: SET TRANSACTION counts, while SET ROLE does not.
TEST(SqlText, TransactionControlStatements) {
    EXPECT_TRUE(IsTransactionControl("BEGIN"));
    EXPECT_TRUE(IsTransactionControl("  /* x */ commit"));
    EXPECT_TRUE(IsTransactionControl("-- c\nROLLBACK TO SAVEPOINT a"));
    EXPECT_TRUE(IsTransactionControl("set transaction isolation level serializable"));
    EXPECT_FALSE(IsTransactionControl("SET ROLE orvex_user"));
    EXPECT_FALSE(IsTransactionControl("select 1"));
    EXPECT_FALSE(IsTransactionControl("CALL pkg_orvex.set_empresa($1)"));
}

// What the row check and the RETURNING are built from: the main statement's table, alias,
// FROM list and condition, wherever the statement puts comments, literals and subqueries.
TEST(SqlText, TheMainStatementsTableAndConditionAreFound) {
    using Kind = StatementTarget::Kind;
    // The expected parts are the statement's own text, with case and quotes kept and without the
    // keywords FROM, USING or WHERE. A statement of Kind::Other leaves them all empty.
    struct Caso {
        const char* sql;
        Kind kind;
        const char* table;
        const char* alias;
        const char* from;
        const char* where;
        // True for a RETURNING that belongs to the main statement; the same word in a comment, a
        // literal or a CTE does not count.
        bool returning;
    };
    // Keywords count at the top level of the main statement. In the "UPDATE t x" case the FROM of
    // IS DISTINCT FROM and the one inside extract() belong to expressions, so the third opens the
    // list and gives "u, v". A comment after the condition stays part of it, and the WHERE of ON
    // CONFLICT is not reported as the insert's condition.
    const Caso casos[] = {
        {"UPDATE ORVEX_FIN.BORDERO SET\n  TAXA = COALESCE(:TAXA, 0),\n  DATA = :DATA\n"
         " WHERE SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO",
         Kind::Update, "ORVEX_FIN.BORDERO", "", "", "SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO",
         false},
        // The CTEs of the bordereau's delete write other tables; the main statement is the delete.
        {"WITH TITULOS AS (\n  UPDATE ORVEX_FIN.TITULO_RECEBER SET SEQUENCIAL_BORDERO = NULL\n"
         "   WHERE SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO),\nINSTRUCOES (X) AS (\n"
         "  UPDATE ORVEX_FIN.INSTRUCAO_TITULO SET SEQUENCIAL_BORDERO = NULL WHERE 1 = 1 "
         "RETURNING 1)\nDELETE FROM ORVEX_FIN.BORDERO\n WHERE SEQUENCIAL_BORDERO = "
         ":OLD_SEQUENCIAL_BORDERO",
         Kind::Delete, "ORVEX_FIN.BORDERO", "", "", "SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO",
         false},
        {"update \"Item X\" as i set nome = 'a WHERE b', valor = (select v from w where w.k = "
         "i.k) where i.id = :OLD_ID -- where not\n",
         Kind::Update, "\"Item X\"", "i", "", "i.id = :OLD_ID -- where not", false},
        {"UPDATE t x SET a = b IS DISTINCT FROM c, d = extract(year FROM e) FROM u, v "
         "WHERE x.k = u.k /* RETURNING */ RETURNING x.a;",
         Kind::Update, "t", "x", "u, v", "x.k = u.k /* RETURNING */", true},
        {"delete from only public.item * where id = :OLD_ID", Kind::Delete, "public.item", "", "",
         "id = :OLD_ID", false},
        {"DELETE FROM item i USING other o WHERE o.id = i.id", Kind::Delete, "item", "i", "other o",
         "o.id = i.id", false},
        {"insert into item (id, nome) values (:ID, E'it''s \\' RETURNING')", Kind::Insert, "item",
         "", "", "", false},
        {"INSERT INTO item AS i VALUES (1) ON CONFLICT (id) DO UPDATE SET n = 2 WHERE i.n = 1 "
         "RETURNING i.id",
         Kind::Insert, "item", "i", "", "", true},
        // Nothing the layer can find a row of again.
        {"SELECT 1", Kind::Other, "", "", "", "", false},
        {"update t set a = 1 where current of c", Kind::Other, "", "", "", "", false},
        {"update t set a = 1; delete from t", Kind::Other, "", "", "", "", false},
        {"CALL pkg.grava(:ID)", Kind::Other, "", "", "", "", false},
        {"", Kind::Other, "", "", "", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        const StatementTarget t = AnalyzeStatement(QString::fromUtf8(c.sql));
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.table, QString::fromUtf8(c.table));
        EXPECT_EQ(t.alias, QString::fromUtf8(c.alias));
        EXPECT_EQ(t.from, QString::fromUtf8(c.from));
        EXPECT_EQ(t.where, QString::fromUtf8(c.where));
        EXPECT_EQ(t.returning, c.returning);
    }
}

// The locking query repeats the statement's table, FROM list and condition, parameters included,
// so the same values select the same rows.
TEST(SqlText, TheRowCheckLocksWhatTheStatementWouldChangeAndTheStatementReturnsItsRows) {
    const QString modifica =
        "UPDATE ORVEX_FIN.BORDERO SET TAXA = :TAXA WHERE SEQUENCIAL_BORDERO = :OLD_SEQ -- fim";
    const StatementTarget m = AnalyzeStatement(modifica);
    // The condition ends in a line comment, so the closing parenthesis needs a line of its own; on
    // the same line "-- fim" would swallow it.
    EXPECT_EQ(m.LockSql(),
              "SELECT ORVEX_FIN.BORDERO.*\n  FROM ORVEX_FIN.BORDERO\n"
              " WHERE (SEQUENCIAL_BORDERO = :OLD_SEQ -- fim\n)\n   FOR UPDATE");
    // RETURNING starts a new line for the same reason.
    EXPECT_EQ(m.ReturningSql(modifica), modifica + "\nRETURNING ORVEX_FIN.BORDERO.*");

    const QString junta = "update only s.t x set a = :A from u where u.k = x.k;";
    const StatementTarget j = AnalyzeStatement(junta);
    // FOR UPDATE OF x keeps the rows of the joined table u from being locked too. ONLY is carried
    // over so that both statements leave out inheriting tables, and the columns are taken through
    // the alias, which hides the table's name.
    EXPECT_EQ(j.LockSql(),
              "SELECT x.*\n  FROM ONLY s.t x,\nu\n WHERE (u.k = x.k\n)\n   FOR UPDATE OF x");
    // The final semicolon has to go, or RETURNING would stand after the end of the statement.
    EXPECT_EQ(j.ReturningSql(junta),
              "update only s.t x set a = :A from u where u.k = x.k"
              "\nRETURNING x.*");
    // PostgreSQL accepts just an unqualified name after OF, so s.t is locked as t although its
    // columns are selected as s.t.*. With no condition there is no WHERE line.
    EXPECT_EQ(AnalyzeStatement("update s.t set a = 1 from u").LockSql(),
              "SELECT s.t.*\n  FROM s.t,\nu\n   FOR UPDATE OF t");

    const QString insere = "insert into item values (:ID)";
    EXPECT_EQ(AnalyzeStatement(insere).ReturningSql(insere), insere + "\nRETURNING *");
    const QString proprio = "delete from item where id = 1 returning id";
    // A statement with its own RETURNING comes back unchanged, as a second clause would be a
    // syntax error.
    EXPECT_EQ(AnalyzeStatement(proprio).ReturningSql(proprio), proprio);
}

// The field's type decides how two values compare, so 3500.0 equals the text "3500.00" in a float
// field. Null equals null alone: 0.0 against null is a difference. Text must match exactly,
// accents and trailing blanks included, and floats get no tolerance, so 0.1 + 0.2 differs from
// 0.3.
TEST(Values, StoredValuesAreComparedByValue) {
    struct Caso {
        TFieldType type;
        QVariant a, b;
        bool same;
    };
    // 13:32 UTC is 10:32 at three hours behind; the two must compare equal because they are the
    // same instant.
    const QDateTime utc(QDate(2024, 6, 21), QTime(13, 32), QTimeZone::utc());
    const Caso casos[] = {
        {TFieldType::ftFloat, QVariant(), QVariant(), true},
        {TFieldType::ftFloat, QVariant(0.0), QVariant(), false},
        {TFieldType::ftString, QVariant(QString()), QVariant(), false},
        {TFieldType::ftString, QVariant(QString("")), QVariant(QString("")), true},
        {TFieldType::ftFloat, QVariant(3500.0), QVariant(qint64(3500)), true},
        {TFieldType::ftFloat, QVariant(3500.0), QVariant(QString("3500.00")), true},
        {TFieldType::ftFloat, QVariant(0.1 + 0.2), QVariant(0.3), false},
        {TFieldType::ftInteger, QVariant(qint64(7)), QVariant(7.0), true},
        {TFieldType::ftDate, QVariant(QDate(2024, 6, 3)), QVariant(QString("03/06/2024")), true},
        {TFieldType::ftDateTime, QVariant(utc), QVariant(utc.toOffsetFromUtc(-3 * 3600)), true},
        {TFieldType::ftDateTime, QVariant(utc), QVariant(utc.addSecs(1)), false},
        {TFieldType::ftString, QVariant(QString("Itaú")), QVariant(QString("Itau")), false},
        {TFieldType::ftString, QVariant(QString("a ")), QVariant(QString("a")), false},
        {TFieldType::ftBoolean, QVariant(true), QVariant(QString("S")), true},
        {TFieldType::ftBlob, QVariant(QByteArray("\x00\x01", 2)), QVariant(QByteArray("\x00", 1)),
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(ValueToString(c.a).toStdString() + " / " + ValueToString(c.b).toStdString());
        EXPECT_EQ(SameStoredValue(c.type, c.a, c.b), c.same);
        // Swapping the sides must not change the answer, whichever of them needs converting.
        EXPECT_EQ(SameStoredValue(c.type, c.b, c.a), c.same);
    }
}

// A name wholly in lower case is raised to capitals; one that already has a capital, such as
// "Data", is left as it is.
TEST(SqlText, NamesArePresentedAsOraclePresentsThem) {
    EXPECT_EQ(PresentName("codigo_empresa"), "CODIGO_EMPRESA");
    EXPECT_EQ(PresentName("Data"), "Data");
    EXPECT_EQ(PresentName("?column?"), "?COLUMN?");
    EXPECT_EQ(PresentName("USER"), "USER");
}

TEST(Values, ConversionsToFieldTypes) {
    EXPECT_EQ(ConvertValue(TFieldType::ftInteger, QVariant("42"), {}).toLongLong(), 42);
    // Rounded to the nearest integer, not cut to 2.
    EXPECT_EQ(ConvertValue(TFieldType::ftInteger, QVariant(2.6), {}).toLongLong(), 3);
    // With a comma present, the dots are thousands separators and the comma is the decimal mark.
    // Without one, as in the next check, the dot is the decimal mark, so "1234.56" does not become
    // 123456.
    EXPECT_DOUBLE_EQ(ConvertValue(TFieldType::ftFloat, QVariant("1.234,56"), {}).toDouble(),
                     1234.56);
    EXPECT_DOUBLE_EQ(ConvertValue(TFieldType::ftFloat, QVariant("1234.56"), {}).toDouble(),
                     1234.56);
    EXPECT_DOUBLE_EQ(ConvertValue(TFieldType::ftFloat, QVariant("2,5"), {}).toDouble(), 2.5);
    // Empty text becomes null, not zero.
    EXPECT_TRUE(ConvertValue(TFieldType::ftFloat, QVariant(""), {}).isNull());
    EXPECT_EQ(ConvertValue(TFieldType::ftDate, QVariant("31/01/2024"), {}).toDate(),
              QDate(2024, 1, 31));
    EXPECT_EQ(ConvertValue(TFieldType::ftDate, QVariant("2024-01-31"), {}).toDate(),
              QDate(2024, 1, 31));
    EXPECT_EQ(
        ConvertValue(TFieldType::ftDateTime, QVariant("31/01/2024 10:20:30"), {}).toDateTime(),
        QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)));
    EXPECT_EQ(ConvertValue(TFieldType::ftString, QVariant(3.5), {}).toString(), "3.5");
    EXPECT_EQ(ConvertValue(TFieldType::ftBoolean, QVariant("S"), {}).toBool(), true);
    try {
        ConvertValue(TFieldType::ftInteger, QVariant("abc"), "field 'X'");
        // Without this the test would pass if no exception came.
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value for field 'X'");
    }
}

TEST(Values, TextForms) {
    // Large values are written out in full, without an exponent.
    EXPECT_EQ(FloatToPlain(1e15), "1000000000000000");
    EXPECT_EQ(FloatToPlain(0.1), "0.1");
    EXPECT_EQ(FloatToPlain(-2.5), "-2.5");
    EXPECT_EQ(FloatToPlain(123.0), "123");
    EXPECT_EQ(ValueToString(QVariant(QDate(2024, 2, 3))), "03/02/2024");
    // A time of midnight is left out, so such a value reads like a plain date.
    EXPECT_EQ(ValueToString(QVariant(QDateTime(QDate(2024, 2, 3), QTime(0, 0)))), "03/02/2024");
    EXPECT_EQ(ValueToString(QVariant(QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6)))),
              "03/02/2024 04:05:06");
    EXPECT_EQ(ValueToString(QVariant(true)), "True");
    EXPECT_EQ(ValueToString(QVariant()), "");
}

TEST(Values, DisplayFormats) {
    // In the format a comma asks for grouping and a dot marks the decimals, but the output uses
    // "." for thousands and "," for decimals. A second section after ";" serves negative values
    // and replaces the minus sign: -5 gives "(5,00)". A value that rounds to zero loses its sign,
    // so -0.001 gives "0,00".
    struct {
        const char* fmt;
        double v;
        const char* out;
    } floats[] = {
        {"#,##0.00", 1234.5, "1.234,50"},
        {"#,##0.00", -1234567.891, "-1.234.567,89"},
        {"#,##0.00", 0, "0,00"},
        {"0.##", 2.5, "2,5"},
        {"0.##", 2, "2"},
        {"000000", 42, "000042"},
        {"#,##0.00;(#,##0.00)", -5, "(5,00)"},
        {"R$ #,##0.00", 10, "R$ 10,00"},
        {"#,##0.00", -0.001, "0,00"},
        {"Total:,0", 1234, "Total:1.234"},
    };
    for (const auto& c : floats)
        EXPECT_EQ(FormatFloatDisplay(c.fmt, c.v), QString::fromUtf8(c.out)) << c.fmt;
    EXPECT_EQ(GeneralFloatDisplay(1.5), "1,5");
    const QDateTime dt(QDate(2024, 3, 9), QTime(7, 5, 4));
    EXPECT_EQ(FormatDateTimeDisplay("dd/mm/yyyy", dt), "09/03/2024");
    EXPECT_EQ(FormatDateTimeDisplay("dd/mm/yyyy hh:nn:ss", dt), "09/03/2024 07:05:04");
    // "mm" means minutes when it follows the hours, though it means the month in "dd/mm/yyyy";
    // "nn" above gives the minutes as well.
    EXPECT_EQ(FormatDateTimeDisplay("d/m/yy hh:mm", dt), "9/3/24 07:05");
}

TEST(Values, LocateMatching) {
    EXPECT_TRUE(ValuesMatch(QVariant(12.0), TFieldType::ftFloat, QVariant("12"), false, false));
    EXPECT_TRUE(ValuesMatch(QVariant("Banco"), TFieldType::ftString, QVariant("ban"), true, true));
    // The first flag ignores case and the second accepts part of the text, so "ban" fails here on
    // its small b alone.
    EXPECT_FALSE(
        ValuesMatch(QVariant("Banco"), TFieldType::ftString, QVariant("ban"), false, true));
    EXPECT_FALSE(
        ValuesMatch(QVariant("Banco"), TFieldType::ftString, QVariant("banco"), false, false));
    EXPECT_TRUE(ValuesMatch(QVariant(), TFieldType::ftString, QVariant(), false, false));
    EXPECT_TRUE(ValuesMatch(QVariant(QDate(2024, 1, 2)), TFieldType::ftDate, QVariant("02/01/2024"),
                            false, false));
    // A key that cannot be read as a number is a plain mismatch, whereas ConvertValue throws for
    // such text.
    EXPECT_FALSE(ValuesMatch(QVariant(5.0), TFieldType::ftFloat, QVariant("abc"), false, false));
}

TEST(Params, SettersTypeAndSetValueKeepsType) {
    TParam p("x");
    p.SetAsFloat(2);
    EXPECT_EQ(p.DataType(), TFieldType::ftFloat);
    // The type set earlier governs: the text "3,5" is converted to the float 3.5 and does not turn
    // the parameter into a string.
    p.SetValue(QVariant("3,5"));
    EXPECT_EQ(p.DataType(), TFieldType::ftFloat);
    EXPECT_DOUBLE_EQ(p.Value().toDouble(), 3.5);
    // Clearing drops the value and keeps the type; a null parameter then reads as 0 or as empty
    // text.
    p.Clear();
    EXPECT_TRUE(p.IsNull());
    EXPECT_EQ(p.DataType(), TFieldType::ftFloat);
    EXPECT_EQ(p.AsInteger(), 0);
    EXPECT_EQ(p.AsString(), "");
    TParam q("y");
    // With no type set before, the parameter takes it from the value.
    q.SetValue(QVariant(QDate(2024, 5, 6)));
    EXPECT_EQ(q.DataType(), TFieldType::ftDate);

    TParams ps;
    ps.CreateParam("Empresa");
    // Comparing addresses shows that the lookup ignores case and returns the stored parameter
    // itself, not a copy.
    EXPECT_EQ(&ps.ParamByName("EMPRESA"), &ps[0]);
    try {
        ps.ParamByName("nada");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Parameter 'nada' not found");
    }
}

}  // namespace
