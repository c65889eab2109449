// Typed parameters, field types and names, server errors, against the real server.

#include <QTimeZone>

#include "db_fixture.h"

namespace orvex::db::test {
namespace {

// Sends typed values to the server and reads them back through queries, checking conversions,
// column metadata, error details and the handling of the SQL text. SetUp creates table t with two
// rows that differ in every column, and the expected counts in the tests follow from those rows.
// Most tests build a query, set its parameters by name, then call Open to read rows or ExecSQL to
// change them. Raw and RawValue prepare and check the server's state apart from the query under
// test.
class Values : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        // The declared sizes matter to later tests: varchar(20) gives Size 20, the two decimals of
        // n bring the money format, and timestamp(0) keeps whole seconds.
        Raw("create table t (n numeric(12,2), i integer, txt varchar(20), d date, ts timestamp(0),"
            " b bytea, ok boolean)");
        // The text '3' in the second row looks like a number, and its timestamp is exactly
        // midnight; the comparison cases use both.
        Raw("insert into t values (10.50, 7, 'sete', '2024-01-31', '2024-01-31 10:20:30', "
            "'\\x00ff', true), (3, 3, '3', '2024-02-01', '2024-02-01 00:00:00', null, false)");
    }
};

TEST_F(Values, EveryParameterTypeRoundTrips) {
    // The placeholders stand alone in the select list, with no column beside them to suggest a
    // type, so the type has to come from the setter that was called.
    auto q = Query("select :s s, :i i, :big big, :f f, :d d, :ts ts, :b b, :ok ok, :m m");
    q->ParamByName("s").SetAsString("Ação 'x'");
    q->ParamByName("i").SetAsInteger(42);
    // Nine billion does not fit in 32 bits, so a value cut to int would show here.
    q->ParamByName("big").SetAsInteger(9000000000LL);
    q->ParamByName("f").SetAsFloat(0.1);
    q->ParamByName("d").SetAsDate(QDate(2024, 2, 29));
    // The 120 milliseconds survive because the value does not pass through column ts, which would
    // round them away.
    q->ParamByName("ts").SetAsDateTime(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 120)));
    QByteArray blob;
    // The blob holds each byte value from 0 to 255, so text handling that stops at a zero byte or
    // alters quotes, backslashes or high bytes breaks the comparison.
    for (int i = 0; i < 256; ++i) blob.append(char(i));
    q->ParamByName("b").SetAsBlob(blob);
    q->ParamByName("ok").SetAsBoolean(true);
    q->ParamByName("m").SetAsMemo(QString(5000, u'x'));
    q->Open();
    EXPECT_EQ(q->FieldByName("S").AsString(), "Ação 'x'");
    EXPECT_EQ(q->FieldByName("I").DataType(), TFieldType::ftInteger);
    EXPECT_EQ(q->FieldByName("I").AsInteger(), 42);
    EXPECT_EQ(q->FieldByName("BIG").AsInteger(), 9000000000LL);
    EXPECT_EQ(q->FieldByName("F").DataType(), TFieldType::ftFloat);
    EXPECT_DOUBLE_EQ(q->FieldByName("F").AsFloat(), 0.1);
    EXPECT_EQ(q->FieldByName("D").DataType(), TFieldType::ftDate);
    EXPECT_EQ(q->FieldByName("D").AsDate(), QDate(2024, 2, 29));
    EXPECT_EQ(q->FieldByName("TS").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q->FieldByName("TS").AsDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 120)));
    EXPECT_EQ(q->FieldByName("B").DataType(), TFieldType::ftBlob);
    EXPECT_EQ(q->FieldByName("B").AsBlob(), blob);
    EXPECT_EQ(q->FieldByName("OK").DataType(), TFieldType::ftBoolean);
    EXPECT_TRUE(q->FieldByName("OK").AsBoolean());
    EXPECT_EQ(q->FieldByName("M").AsString().size(), 5000);
}

TEST_F(Values, NullParametersOfEveryType) {
    auto q = Query(
        "select count(*) c from t where :s::text is null and :i::int is null and "
        ":f::numeric is null and :d::date is null and :x is null");
    // Declaring a type without giving a value leaves the parameter null; Open has to send a typed
    // null.
    q->ParamByName("s").SetDataType(TFieldType::ftString);
    q->ParamByName("i").SetDataType(TFieldType::ftInteger);
    q->ParamByName("f").SetDataType(TFieldType::ftFloat);
    q->ParamByName("d").SetDataType(TFieldType::ftDate);
    q->Open();  // :x has no type at all: sent as text when the server cannot tell
    // Each condition is true for both rows when the parameters are null. A single one arriving as
    // an empty text or a zero would bring the count down to 0.
    EXPECT_EQ(q->FieldByName("C").AsInteger(), 2);
}

// Each kind of value against each kind of column, as the module compares them.
TEST_F(Values, ComparisonsWithNumericTextAndDateColumns) {
    // One comparison: the condition with its :p, the value, the type declared for it, and how many
    // of the two rows match.
    struct Case {
        const char* where;
        QVariant value;
        TFieldType type;
        int rows;
    } cases[] = {
        {"n = :p", QVariant(qint64(3)), TFieldType::ftInteger, 1},
        {"n = :p", QVariant(10.5), TFieldType::ftFloat, 1},
        {"n = :p", QVariant("10.50"), TFieldType::ftString, 1},  // text form, server converts
        {"i = :p", QVariant(7.0), TFieldType::ftFloat, 1},
        {"i = :p", QVariant("7"), TFieldType::ftString, 1},
        {"i = :p", QVariant(qint64(7)), TFieldType::ftInteger, 1},
        {"i > :p", QVariant(2.5), TFieldType::ftFloat, 2},
        {"txt = :p", QVariant("sete"), TFieldType::ftString, 1},
        {"txt = :p", QVariant("3"), TFieldType::ftString, 1},
        {"d = :p", QVariant(QDate(2024, 1, 31)), TFieldType::ftDate, 1},
        {"d = :p", QVariant(QDateTime(QDate(2024, 1, 31), QTime(0, 0))), TFieldType::ftDateTime, 1},
        {"d = :p", QVariant("2024-01-31"), TFieldType::ftString, 1},
        {"ts >= :p", QVariant(QDate(2024, 2, 1)), TFieldType::ftDate, 1},
        {"ts = :p", QVariant(QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30))),
         TFieldType::ftDateTime, 1},
        {"ok = :p", QVariant(false), TFieldType::ftBoolean, 1},
        {"coalesce(n, 0) + :p > 10", QVariant(qint64(1)), TFieldType::ftInteger, 1},
    };
    // Two cases show what the counts guard. For i > 2.5 both 7 and 3 match; a value rounded to 3
    // on its way to the integer column would match one row. For coalesce(n, 0) + 1 > 10 the sums
    // are 11.5 and 4, so one row matches.
    for (const Case& c : cases) {
        auto q = Query(QString("select * from t where %1").arg(c.where));
        q->ParamByName("p").SetDataType(c.type);
        q->ParamByName("p").SetValue(c.value);
        q->Open();
        EXPECT_EQ(q->RecordCount(), c.rows) << c.where << " " << c.value.toString().toStdString();
    }
}

TEST_F(Values, ValuesNeverBecomeSql) {
    auto q = Query("select count(*) c from t where txt = :p");
    // The quote and the statement after it must arrive as plain characters of the compared text.
    // No row holds that text, so the count is 0 and the table still has its two rows.
    q->ParamByName("p").SetAsString("x'; drop table t; --");
    q->Open();
    EXPECT_EQ(q->FieldByName("c").AsInteger(), 0);
    EXPECT_EQ(RawValue("select count(*) from t"), "2");

    // A text built with a literal in it runs as one statement: nothing glued on runs too.
    for (const char* sql : {"select count(*) c from t where txt = 'x'; delete from t",
                            "delete from t where txt = 'x'; delete from t"}) {
        // No row has txt 'x', so the first half of either text changes nothing. A row count other
        // than 2 afterwards would mean that the delete after the semicolon ran.
        auto q2 = Query(sql);
        EXPECT_THROW(q2->ExecSQL(), EDBEngineError) << sql;
    }
    EXPECT_EQ(RawValue("select count(*) from t"), "2");
}

TEST_F(Values, FieldNamesAsOracleShowsThem) {
    // PostgreSQL folds unquoted names to lower case, and the fields show them in upper case; the
    // quoted "Data" keeps its mixed case.
    auto q = Query("select n, i as codigo_empresa, txt \"Data\", 1 as n from t");
    q->Open();
    ASSERT_EQ(q->FieldCount(), 4);
    EXPECT_EQ(q->Fields(0).FieldName(), "N");
    EXPECT_EQ(q->Fields(1).FieldName(), "CODIGO_EMPRESA");
    EXPECT_EQ(q->Fields(2).FieldName(), "Data");
    EXPECT_EQ(q->Fields(3).FieldName(), "N_1");  // duplicates stay reachable
    // Comparing addresses shows that the search returns the query's own field object, not a copy,
    // and that case does not matter even for a quoted name.
    EXPECT_EQ(q->FindField("codigo_Empresa"), &q->Fields(1));
    EXPECT_EQ(q->FindField("data"), &q->Fields(2));
    // An unknown name gives null from FindField but an exception from FieldByName, with the name
    // spelled as the caller wrote it.
    EXPECT_EQ(q->FindField("nothing"), nullptr);
    try {
        q->FieldByName("txt2");
        FAIL() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Field 'txt2' not found");
    }
}

TEST_F(Values, FieldTypesAndSizesFromTheServer) {
    auto q = Query(
        "select n, i, txt, d, ts, b, ok, 1::smallint s2, 1.5::float8 f8, "
        "now() tz, 'x'::char(3) c3, 'y'::text tx, 1234567.891::numeric(12,3) n3, "
        "1234::numeric(6) cod from t");
    q->Open();
    EXPECT_EQ(q->FieldByName("N").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q->FieldByName("I").DataType(), TFieldType::ftInteger);
    EXPECT_EQ(q->FieldByName("TXT").DataType(), TFieldType::ftString);
    EXPECT_EQ(q->FieldByName("TXT").Size(), 20);
    EXPECT_EQ(q->FieldByName("C3").Size(), 3);
    // char(3) is padded with blanks by the server, and AsString keeps them.
    EXPECT_EQ(q->FieldByName("C3").AsString(), "x  ");
    EXPECT_EQ(q->FieldByName("S2").DataType(), TFieldType::ftInteger);
    EXPECT_EQ(q->FieldByName("F8").DataType(), TFieldType::ftFloat);
    EXPECT_EQ(q->FieldByName("TZ").DataType(), TFieldType::ftDateTime);
    EXPECT_EQ(q->FieldByName("TX").DataType(), TFieldType::ftString);
    // AsString drops the trailing zero of 10.50 and uses a point, while DisplayText below follows
    // the display format and uses a decimal comma.
    EXPECT_EQ(q->FieldByName("N").AsString(), "10.5");
    // A column of two decimals holds money: shown with two decimals and thousands, unless the
    // window gives a format of its own; other numbers as they are.
    EXPECT_EQ(q->FieldByName("N").DisplayFormat(), "#,##0.00");
    EXPECT_EQ(q->FieldByName("N").DisplayText(), "10,50");
    // The comma and point in the format mark roles, not the characters shown: thousands come out
    // with points and decimals with a comma. The value formatted is the argument, not the one in
    // the row.
    EXPECT_EQ(q->FieldByName("N").DisplayTextFor(1234567.89), "1.234.567,89");
    // Clearing the format removes the money form, so the same 10.50 is shown as 10,5.
    q->FieldByName("N").SetDisplayFormat("");
    EXPECT_EQ(q->FieldByName("N").DisplayText(), "10,5");
    // Three decimals do not count as money, so no thousands separators appear; nor do they for
    // numeric(6) below.
    EXPECT_EQ(q->FieldByName("N3").DisplayText(), "1234567,891");
    EXPECT_EQ(q->FieldByName("COD").DisplayText(), "1234");
    EXPECT_EQ(q->FieldByName("F8").DisplayText(), "1,5");
    EXPECT_EQ(q->FieldByName("D").AsString(), "31/01/2024");
    EXPECT_EQ(q->FieldByName("TS").AsString(), "31/01/2024 10:20:30");
    // The variant route must give the same text as AsString, for the current value and for the old
    // value of a row that nobody has edited.
    EXPECT_EQ(VarToStr(q->FieldByName("TS").Value()), "31/01/2024 10:20:30");
    EXPECT_EQ(VarToStr(q->FieldByName("D").OldValue()), "31/01/2024");
    EXPECT_EQ(q->FieldByName("B").DisplayText(), "(BLOB)");
}

TEST_F(Values, TimestampsWithZoneAndOtherDateStyles) {
    // The server writes a timestamptz in the session's zone: 10:00 UTC reads as 07:00-03 here.
    // Losing the offset would move the instant by three hours, which the toUTC check shows.
    Raw("set timezone = 'America/Sao_Paulo'");
    // The same day is written 2024-01-31, 31/01/2024, 01/31/2024 or 31.01.2024 depending on the
    // style, so a reader fixed to one order fails on the others.
    for (const char* style : {"ISO, MDY", "SQL, DMY", "SQL, MDY", "German"}) {
        Raw(std::string("set datestyle = '") + style + "'");
        // The order puts the January row first, and the expected values below belong to that row.
        auto q = Query("select d, ts, timestamptz '2024-01-31 10:00:00+00' z from t order by d");
        q->Open();
        EXPECT_EQ(q->FieldByName("D").AsDate(), QDate(2024, 1, 31)) << style;
        EXPECT_EQ(q->FieldByName("TS").AsDateTime(),
                  QDateTime(QDate(2024, 1, 31), QTime(10, 20, 30)))
            << style;
        EXPECT_EQ(q->FieldByName("Z").AsDateTime().toUTC(),
                  QDateTime(QDate(2024, 1, 31), QTime(10, 0), QTimeZone::utc()))
            << style;
        // Parameters are read the same whatever the style.
        auto p = Query("select count(*) c from t where d = :d");
        // Day and month are both below 13, so a swapped reading is still a valid date, 2 January,
        // and would show up as a count of 0.
        p->ParamByName("d").SetAsDate(QDate(2024, 2, 1));
        p->Open();
        EXPECT_EQ(p->FieldByName("C").AsInteger(), 1) << style;
    }
}

TEST_F(Values, ServerErrorsCarryMessageAndState) {
    // A raise exception without a code of its own carries state P0001. The % in its text is filled
    // with 9 by the server before the message arrives.
    Raw("create function falha() returns int language plpgsql as "
        "$$ begin raise exception 'Empresa % não cadastrada', 9; end $$");
    try {
        Query("select falha()")->Open();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.Message(), "Empresa 9 não cadastrada");
        EXPECT_EQ(e.SqlState(), "P0001");
    }
    Raw("create table u (k int primary key)");
    Raw("insert into u values (1)");
    try {
        auto q = Query("insert into u values (:k)");
        q->ParamByName("k").SetAsInteger(1);
        q->ExecSQL();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "23505");
        // The wording comes from the server and follows its lc_messages setting, so this check
        // needs English messages; the state does not depend on the language.
        EXPECT_NE(e.Message().indexOf("duplicate key"), -1);
        EXPECT_NE(e.Detail().indexOf("(k)=(1)"), -1);
    }
    try {
        Query("select * from nada_disso")->Open();
        FAIL() << "no error";
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.SqlState(), "42P01");
    }
}

TEST_F(Values, LargeResultsOpenInOneRoundTrip) {
    auto q = Query(
        "select g id, 'linha ' || g descricao, g * 1.5 valor, date '2024-01-01' + g dia "
        "from generate_series(1, 30000) g");
    q->Open();
    // The full count must be known right after Open, before Last moves the cursor.
    ASSERT_EQ(q->RecordCount(), 30000);
    q->Last();
    EXPECT_EQ(q->FieldByName("ID").AsInteger(), 30000);
    EXPECT_EQ(q->FieldByName("DESCRICAO").AsString(), "linha 30000");
    EXPECT_DOUBLE_EQ(q->FieldByName("VALOR").AsFloat(), 45000.0);
    // Rows count from 1 and columns from 0 here: row 2, column 0 holds id 2. One row past the end
    // gives a null value and not an error.
    EXPECT_EQ(q->FieldValueAt(2, 0).toLongLong(), 2);
    EXPECT_TRUE(q->FieldValueAt(30001, 0).isNull());
}

TEST_F(Values, OpenNeedsRowsAndExecSqlCountsThem) {
    try {
        // An update without a returning clause has no rows to open; the message has to point the
        // caller to ExecSQL.
        Query("update t set i = i")->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().indexOf("ExecSQL"), -1);
    }
    auto q = Query("update t set i = i + :k where n > :m");
    q->ParamByName("k").SetAsInteger(1);
    q->ParamByName("m").SetAsFloat(0);
    q->ExecSQL();
    // Both n values, 10.50 and 3, are above 0, so two rows are touched.
    EXPECT_EQ(q->RowsAffected(), 2);
    try {
        // Text made of blanks alone is treated as no statement, with an error of the component's
        // own.
        Query("   ")->ExecSQL();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "No SQL statement available");
    }
}

TEST_F(Values, ParametersFollowTheSqlText) {
    auto q = Query("select * from t where i = :a and txt = :b");
    q->ParamByName("a").SetAsInteger(7);
    q->ParamByName("b").SetAsString("sete");
    // Parameters are matched by name without regard to case: b becomes B and keeps 'sete', a
    // disappears, and c is new and null. The list takes the order of the new text, so B moves to
    // index 0.
    q->SetSQLText("select * from t where txt = :B and n > :c");
    ASSERT_EQ(q->Params().Count(), 2);
    EXPECT_EQ(q->Params()[0].Name(), "B");
    EXPECT_EQ(q->Params()[0].AsString(), "sete");  // kept
    EXPECT_TRUE(q->Params()[1].IsNull());
    q->ParamByName("c").SetAsFloat(1);
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);
    // SQL() edited in place: the query follows the text it runs.
    q->Close();
    // No setter is called on this path, so Open has to notice the changed text. The parameter c is
    // gone while b must still hold 'sete' for the row to match.
    q->SQL()[0] = "select * from t where txt = :b";
    q->Open();
    EXPECT_EQ(q->RecordCount(), 1);
}

}  // namespace
}  // namespace orvex::db::test
