// The suite's objects used as the module uses them: through the dataset layer, with the
// module's statements in their PostgreSQL form.

#include <gtest/gtest.h>

#include <memory>

#include "platform/db/db.h"
#include "support/pg_fixture.h"

namespace {

using namespace orvex::db;

// Connects as orvex_demo, so the rights flags and the refusal of company 3 are answered for that
// user and not for the fixture's usual one.
class ThroughLayer : public orvex::test::DataBaseTest {
protected:
    // The host's connection, as the demo user, with its session rows written.
    PGconn* Conecta() override {
        return PQconnectdb((tdb_->conninfo() + " user=orvex_demo").c_str());
    }
    // Hands back a query that is neither bound nor opened: the caller sets the parameters, then
    // calls Open for rows or ExecSQL for none. The stored procedure below writes the same database
    // name as Data_Base, and both spellings have to reach one session for the company checks to
    // agree.
    std::unique_ptr<TQuery> Q(const QString& sql) {
        auto q = std::make_unique<TQuery>();
        q->SetDatabaseName("data_base");
        q->SetSQLText(sql);
        return q;
    }
};

TEST_F(ThroughLayer, CompanyAndRightsStatements) {
    auto set = Q("CALL pkg_orvex.set_empresa(:empresa)");
    set->ParamByName("empresa").SetAsFloat(2);
    set->ExecSQL();
    auto cur = Q("select pkg_orvex.get_empresa() EMPRESA");
    cur->Open();
    EXPECT_EQ(cur->FieldByName("EMPRESA").AsInteger(), 2);

    // The stored-procedure form with the package's Oracle name.
    TStoredProc sp;
    sp.SetDatabaseName("Data_Base");
    sp.SetStoredProcName("ORVEX.PKG_ORVEX.SET_EMPRESA");
    sp.ParamByName("P_CODIGO_EMPRESA").SetAsFloat(1);
    sp.ExecProc();
    // The row of the open query was read before the procedure ran, so EMPRESA would still be 2.
    // Closing and opening runs the select again and brings 1.
    cur->Close();
    cur->Open();
    EXPECT_EQ(cur->FieldByName("EMPRESA").AsInteger(), 1);

    auto name = Q("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa");
    name->ParamByName("empresa").SetAsFloat(1);
    name->Open();
    EXPECT_EQ(name->FieldByName("NOME").AsString().toUpper(), "ORVEX DEMONSTRAÇÃO LTDA");

    // No company is bound here: the row comes from the session's company, which the procedure call
    // above left at 1.
    auto logo = Q(
        "SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA\n WHERE CODIGO_EMPRESA = pkg_orvex.get_empresa()");
    logo->Open();
    EXPECT_TRUE(logo->FieldByName("LOGOTIPO").AsBlob().startsWith("BM"));

    auto rights =
        Q("SELECT COALESCE(pkg_orvex.get_NO_INSERT(),0) NO_INSERT, "
          "COALESCE(pkg_orvex.get_NO_UPDATE(),0) NO_UPDATE, "
          "COALESCE(pkg_orvex.get_NO_DELETE(),0) NO_DELETE");
    rights->Open();
    // COALESCE makes an unset flag read as 0, so this passes for null and for 0, while NO_DELETE
    // has to hold a real 1.
    EXPECT_EQ(rights->FieldByName("NO_INSERT").AsInteger(), 0);
    EXPECT_EQ(rights->FieldByName("NO_DELETE").AsInteger(), 1);

    try {
        set->ParamByName("empresa").SetAsFloat(3);
        set->ExecSQL();
        FAIL();
    } catch (const EDBEngineError& e) {
        EXPECT_EQ(e.Message(), "Usuário orvex_demo sem permissão para a empresa 3.");
    }
}

TEST_F(ThroughLayer, SessionParametersAndSequences) {
    auto ins = Q("insert into orvex.orvex_session (name, n_value, c_value) values (:n, :v, :c)");
    const char* rows[][2] = {{"*BDE*dbname", "orvex"}, {"*BDE*LANGUAGE", "3"}, {"OUTRO", "x"}};
    int i = 0;
    for (auto& r : rows) {
        ins->ParamByName("n").SetAsString(r[0]);
        ins->ParamByName("v").SetAsInteger(++i);
        ins->ParamByName("c").SetAsString(r[1]);
        ins->ExecSQL();
    }
    // An asterisk is an ordinary character to LIKE, so the pattern takes the two *BDE* names and
    // leaves OUTRO. Ordering by n_value puts dbname (1) before LANGUAGE (2), which the reads from
    // the first row rely on.
    auto read = Q("select * from orvex.orvex_session where name like '*BDE*%' order by n_value");
    read->Open();
    ASSERT_EQ(read->RecordCount(), 2);
    EXPECT_EQ(read->FieldByName("name").AsString(), "*BDE*dbname");
    EXPECT_EQ(read->FieldByName("C_VALUE").AsString(), "orvex");
    auto del = Q("delete from orvex.orvex_session where name like '*BDE*%'");
    del->ExecSQL();
    EXPECT_EQ(del->RowsAffected(), 2);

    auto seq = Q("SELECT nextval('ORVEX_FIN.SQ_CUSTODIA_RETORNO_ITEM') SEQUENCIAL");
    seq->Open();
    // The first value of a fresh sequence, so nothing earlier in this database may have drawn from
    // it.
    EXPECT_DOUBLE_EQ(seq->FieldByName("SEQUENCIAL").AsFloat(), 1);

    auto nls = Q("CALL orvex.set_nls_parameters()");
    nls->ExecSQL();
    auto now = Q("SELECT CURRENT_TIMESTAMP \"Data\"");
    now->Open();
    // The absolute value accepts a server clock on either side of the host's. A timestamp read one
    // hour off by time zone gives 3600 and fails.
    EXPECT_LT(std::abs(now->FieldByName("Data").AsDateTime().secsTo(QDateTime::currentDateTime())),
              60);
}

// The return reader's cached items, applied through an update object inside the host's
// transaction.
TEST_F(ThroughLayer, ReturnItemsWithCachedUpdates) {
    auto items =
        Q("select * from orvex_fin.custodia_cheque_retorno_item "
          "where id_custodia_cheque_retorno = :ID_CUSTODIA_CHEQUE_RETORNO");
    items->ParamByName("ID_CUSTODIA_CHEQUE_RETORNO").SetAsFloat(1);
    TUpdateSQL upd;
    upd.SetInsertSQL(
        "insert into orvex_fin.custodia_cheque_retorno_item "
        "(id_custodia_retorno_item, id_custodia_cheque_retorno, id_custodia_cheque_item) "
        "values (:ID_CUSTODIA_RETORNO_ITEM, :ID_CUSTODIA_CHEQUE_RETORNO, "
        ":ID_CUSTODIA_CHEQUE_ITEM)");
    items->SetCachedUpdates(true);
    items->SetUpdateObject(&upd);
    items->Open();
    for (const char* item : {"1", "3"}) {
        auto seq = Q("SELECT nextval('ORVEX_FIN.SQ_CUSTODIA_RETORNO_ITEM') SEQUENCIAL");
        seq->Open();
        items->Append();
        items->FieldByName("ID_CUSTODIA_RETORNO_ITEM")
            .SetAsFloat(seq->FieldByName("SEQUENCIAL").AsFloat());
        items->FieldByName("ID_CUSTODIA_CHEQUE_RETORNO").SetAsFloat(1);
        items->FieldByName("ID_CUSTODIA_CHEQUE_ITEM").SetAsString(item);
        items->Post();
    }
    // ApplyUpdates sends the two cached inserts inside the transaction, and CommitUpdates drops
    // them from the cache after the database has committed. Clearing the cache first would lose
    // the pending rows if the commit failed.
    db_->StartTransaction();
    items->ApplyUpdates();
    db_->Commit();
    items->CommitUpdates();
    auto check =
        Q("SELECT COUNT(1) QUANTIDADE FROM ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM "
          "WHERE ID_CUSTODIA_CHEQUE_ITEM = :ID");
    check->ParamByName("ID").SetAsString("3");
    check->Open();
    EXPECT_EQ(check->FieldByName("QUANTIDADE").AsInteger(), 1);
}

}  // namespace
