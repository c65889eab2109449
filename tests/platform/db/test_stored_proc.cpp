// TStoredProc over PL/pgSQL functions and procedures.

#include "db_fixture.h"

namespace orvex::db::test {
namespace {

// Creates real schemas, tables and routines on the server, then calls them through TStoredProc and
// compares what comes back. SetUp prepares schema pkg_teste with its routines and a log table;
// Proc binds a fresh component to one routine name. A test fills the inputs in the parameter list,
// calls ExecProc, and reads results from that same list. Two of the procedures also write to the
// log table, which RawValue reads outside the component to show that the call had its effect.
class StoredProc : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the Raw calls below would still run.
        if (IsSkipped()) return;
        Raw("create schema pkg_teste");
        Raw("create table log (msg text)");
        Raw("create function pkg_teste.soma(p_a numeric, p_b numeric) returns numeric "
            "language sql as 'select p_a + p_b'");
        // Two out arguments and no returns clause, so the call yields one row of two columns. The
        // zero check comes before the division so that the error text is this one and not the
        // server's own.
        Raw("create function pkg_teste.divide(p_a integer, p_b integer, out p_q integer, "
            "out p_r integer) language plpgsql as $$ begin "
            "if p_b = 0 then raise exception 'Divisão por zero'; end if; "
            "p_q := p_a / p_b; p_r := p_a % p_b; end $$");
        // A null total counts as 0 through coalesce. Each call leaves one row in log, so the row
        // count tells how often the procedure ran.
        Raw("create procedure pkg_teste.ajusta(p_valor numeric, inout p_total numeric, "
            "out p_msg varchar) language plpgsql as $$ begin "
            "p_total := coalesce(p_total, 0) + p_valor; p_msg := 'ok ' || p_total; "
            "insert into log values (p_msg); end $$");
        Raw("create procedure pkg_teste.registra() language sql as "
            "$$ insert into log values ('registrado') $$");
        // Two routines with one name and one argument each: the name and the number of arguments
        // cannot tell them apart.
        Raw("create function pkg_teste.duas(a int) returns int language sql as 'select a'");
        Raw("create function pkg_teste.duas(a text) returns text language sql as 'select a'");
        Raw("create function pkg_teste.hoje(p_dia date) returns timestamp language sql "
            "as $$ select p_dia + time '10:00' $$");
    }
    // The caller owns the component and nothing is looked up by an explicit Prepare here.
    std::unique_ptr<TStoredProc> Proc(const QString& name) {
        auto p = std::make_unique<TStoredProc>();
        p->SetDatabaseName("Data_Base");
        p->SetStoredProcName(name);
        return p;
    }
};

TEST_F(StoredProc, FunctionResultThroughThePackageName) {
    auto p = Proc("ORVEX.PKG_TESTE.SOMA");  // owner.package.routine: the package is the schema
    // No Prepare comes first, so asking for Params has to be enough to get the argument list. The
    // result takes index 0 and moves p_a and p_b to 1 and 2.
    ASSERT_EQ(p->Params().Count(), 3);
    EXPECT_EQ(p->Params()[0].Name(), "Result");
    EXPECT_EQ(p->Params()[0].ParamType(), TParamType::ptResult);
    EXPECT_EQ(p->Params()[1].Name(), "P_A");
    EXPECT_EQ(p->Params()[1].DataType(), TFieldType::ftFloat);
    p->ParamByName("p_a").SetAsFloat(1.25);
    // An integer goes into a numeric argument, and the name is found in either case: 1.25 + 2
    // gives 3.25.
    p->ParamByName("P_B").SetAsInteger(2);
    p->ExecProc();
    EXPECT_DOUBLE_EQ(p->ParamByName("Result").AsFloat(), 3.25);
}

TEST_F(StoredProc, OutputParametersOfAFunction) {
    auto p = Proc("pkg_teste.divide");
    p->ParamByName("P_A").SetValue(17.0);  // a float into an integer argument
    p->ParamByName("P_B").SetValue("5");
    EXPECT_EQ(p->ParamByName("P_Q").ParamType(), TParamType::ptOutput);
    p->ExecProc();
    EXPECT_EQ(p->ParamByName("P_Q").AsInteger(), 3);
    EXPECT_EQ(p->ParamByName("P_R").AsInteger(), 2);
    // P_A keeps its 17 from the first call; this run changes the divisor alone.
    p->ParamByName("P_B").SetAsInteger(0);
    try {
        p->ExecProc();
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.Message(), "Divisão por zero");
    }
}

TEST_F(StoredProc, ProcedureWithInOutAndOutParameters) {
    auto p = Proc("pkg_teste.ajusta");
    // Prepare must not run the routine: the log is expected to hold two rows at the end, one for
    // each ExecProc.
    p->Prepare();
    ASSERT_EQ(p->Params().Count(), 3);
    EXPECT_EQ(p->ParamByName("P_TOTAL").ParamType(), TParamType::ptInputOutput);
    EXPECT_EQ(p->ParamByName("P_MSG").ParamType(), TParamType::ptOutput);
    EXPECT_EQ(p->ParamByName("P_MSG").DataType(), TFieldType::ftString);
    p->ParamByName("P_VALOR").SetAsFloat(2.5);
    p->ParamByName("P_TOTAL").SetAsFloat(10);
    p->ExecProc();
    EXPECT_DOUBLE_EQ(p->ParamByName("P_TOTAL").AsFloat(), 12.5);
    EXPECT_EQ(p->ParamByName("P_MSG").AsString(), "ok 12.5");
    p->ExecProc();  // the in-out value goes in again
    // The first call left 12.5 in P_TOTAL, and P_VALOR still holds 2.5, so 12.5 + 2.5 = 15.
    EXPECT_DOUBLE_EQ(p->ParamByName("P_TOTAL").AsFloat(), 15);
    EXPECT_EQ(RawValue("select count(*) from log"), "2");
}

TEST_F(StoredProc, ProcedureWithoutParametersAndDates) {
    auto p = Proc("pkg_teste.registra");
    p->ExecProc();
    // A procedure returns no value, so no Result entry appears in the list.
    EXPECT_EQ(p->Params().Count(), 0);
    EXPECT_EQ(RawValue("select msg from log"), "registrado");
    auto h = Proc("pkg_teste.hoje");
    h->ParamByName("P_DIA").SetAsDate(QDate(2024, 5, 6));
    h->ExecProc();
    EXPECT_EQ(h->ParamByName("Result").AsDateTime(), QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
}

TEST_F(StoredProc, UnknownAndAmbiguousRoutines) {
    try {
        Proc("pkg_teste.nada")->ExecProc();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Stored procedure 'pkg_teste.nada' not found");
    }
    EXPECT_THROW(Proc("pkg_teste.duas")->Prepare(), EDatabaseError);
    // soma exists in pkg_teste alone; a schema that is written out must not fall back to another
    // one.
    EXPECT_THROW(Proc("public.soma")->Prepare(), EDatabaseError);
}

}  // namespace
}  // namespace orvex::db::test
