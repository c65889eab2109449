// What the suite database stand-in promises: private session rows and company, rights by
// user and program, the custody tables the remittance and return use, the demo data.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "support/pg_test_db.h"

namespace {

using orvex::test::ScopedTestDatabase;

// Checks through live libpq sessions what the schema behind the suite shows, hides and calculates
// for different logins. Conn owns one connection, and the fixture's As opens one for a chosen
// user, so a test can change state in one session and look for it in another. Rows runs the SQL
// and throws on failure; One and Error reduce that to a single string, so that values and refusals
// are compared alike. Tests that need binary data, parameters or columns by name call libpq
// directly on the same connection and clear the result themselves.
struct Conn {
    PGconn* c = nullptr;
    explicit Conn(const std::string& conninfo) {
        // libpq hands back an object even when the connection fails, which is why its message can
        // be read and why the destructor must still finish it. ADD_FAILURE is used because the
        // fatal assertions cannot return from a constructor; the test goes on and its first query
        // throws.
        c = PQconnectdb(conninfo.c_str());
        if (PQstatus(c) != CONNECTION_OK) ADD_FAILURE() << PQerrorMessage(c);
    }
    // Closing the connection ends the server session, which the tests use on purpose through
    // reset().
    ~Conn() { PQfinish(c); }
    // A copy would finish the same connection twice.
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    // Runs SQL; returns the first column of every row, or throws with the server's message.
    std::vector<std::string> Rows(const std::string& sql) {
        PGresult* r = PQexec(c, sql.c_str());
        const auto st = PQresultStatus(r);
        // Statements such as insert or call finish with COMMAND_OK and no tuples; they give an
        // empty vector, not an error.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            // The primary field is the bare text, without the "ERROR:" prefix or the line break,
            // so tests can compare it whole with what a procedure raised. The connection's message
            // covers failures that carry no such field, such as a lost connection.
            std::string e = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)
                                ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)
                                : PQerrorMessage(c);
            // The text was copied into e first, because the field pointers belong to the result
            // and die with it.
            PQclear(r);
            throw std::runtime_error(e);
        }
        std::vector<std::string> out;
        for (int i = 0; i < PQntuples(r); ++i)
            out.push_back(PQgetisnull(r, i, 0) ? "<null>" : PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }
    std::string One(const std::string& sql) {
        auto rows = Rows(sql);
        return rows.empty() ? "<none>" : rows[0];
    }
    // A statement that succeeds gives "<no error>" and has taken effect, so a failed expectation
    // here can also leave changed data behind.
    std::string Error(const std::string& sql) {
        try {
            Rows(sql);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }
};

class StandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        db_ = std::make_unique<ScopedTestDatabase>();
    }
    // Without a user the connection string is used as it stands, which the tests treat as the
    // administrator. Otherwise the user is appended, and libpq lets the last value of a repeated
    // keyword win; this needs the keyword=value form, not a URI.
    std::unique_ptr<Conn> As(const std::string& user = {}) {
        return std::make_unique<Conn>(db_->conninfo() + (user.empty() ? "" : " user=" + user));
    }
    // The connections are locals of the test bodies, so they are closed before the fixture lets go
    // of the database.
    std::unique_ptr<ScopedTestDatabase> db_;
};

TEST_F(StandIn, SessionRowsArePrivateToTheirSession) {
    // Both sessions use the same login, so the separation tested is by session and not by user.
    auto host = As("orvex_demo");
    auto other = As("orvex_demo");
    host->Rows(
        "insert into orvex.orvex_session (name, n_value, c_value) values "
        "('*BDE*dbname', 1, 'orvex'), ('*BDE*LANGUAGE', 2, '3'), ('OUTRO', 3, 'x')");
    EXPECT_EQ(host->One("select count(*) from orvex.orvex_session"), "3");
    EXPECT_EQ(other->One("select count(*) from orvex.orvex_session"), "0");
    other->Rows(
        "insert into orvex.orvex_session (name, n_value, c_value) values ('*BDE*x', 1, 'y')");
    // The pattern also fits two of the first session's rows, which must survive it. In LIKE the
    // asterisks are plain characters; only the percent sign is a wildcard.
    other->Rows("delete from orvex.orvex_session where name like '*BDE*%'");
    EXPECT_EQ(other->One("select count(*) from orvex.orvex_session"), "0");
    EXPECT_EQ(host->One("select string_agg(name || '=' || c_value, ';' order by n_value) "
                        "from orvex.orvex_session where name like '*BDE*%'"),
              "*BDE*dbname=orvex;*BDE*LANGUAGE=3");
    host->Rows("delete from orvex.orvex_session where name like '*BDE*%'");
    EXPECT_EQ(host->One("select name from orvex.orvex_session"), "OUTRO");
    // An update without a WHERE, from a session that has no rows left, must not touch anyone
    // else's.
    other->Rows("update orvex.orvex_session set c_value = 'z'");
    EXPECT_EQ(host->One("select c_value from orvex.orvex_session"), "x");

    // The table underneath is not the users' to read.
    EXPECT_NE(host->Error("select * from orvex.orvex_session_dados").find("permission denied"),
              std::string::npos);

    // A later session never sees the rows of one that ended, and they are cleared away.
    host.reset();
    auto next = As("orvex_demo");
    EXPECT_EQ(next->One("select count(*) from orvex.orvex_session"), "0");
    // The leftovers are looked for only after a later session has written, so the test does not
    // demand that they vanish at the moment of disconnecting.
    next->Rows("insert into orvex.orvex_session (name, n_value, c_value) values ('A', 1, 'b')");
    auto admin = As();
    // Filtered by name because the new session's own row 'A' is still in the table.
    EXPECT_EQ(admin->One("select count(*) from orvex.orvex_session_dados where name = 'OUTRO'"),
              "0");
}

// SET ROLE changes the current user but not the session, so rows and company must not be tied to
// the current user.
TEST_F(StandIn, SessionKeepsItsRowsAndCompanyAfterSetRole) {
    auto s = As("orvex_demo");
    s->Rows("insert into orvex.orvex_session (name, n_value, c_value) values ('*BDE*x', 1, 'y')");
    s->Rows("call pkg_orvex.set_empresa(2)");
    s->Rows("set role orvex_user");
    EXPECT_EQ(s->One("select count(*) from orvex.orvex_session"), "1");
    EXPECT_EQ(s->One("select pkg_orvex.get_empresa()"), "2");
    // The other direction: a company set under the role must still be the current one after the
    // reset.
    s->Rows("call pkg_orvex.set_empresa(1)");
    s->Rows("reset role");
    EXPECT_EQ(s->One("select pkg_orvex.get_empresa()"), "1");
    s->Rows("delete from orvex.orvex_session where name like '*BDE*%'");
    EXPECT_EQ(s->One("select count(*) from orvex.orvex_session"), "0");
}

TEST_F(StandIn, CurrentCompanyPerSession) {
    auto a = As("orvex_demo");
    auto b = As("orvex_demo");
    // Before the first set_empresa there is no company, and the answer is null, not an error or a
    // default.
    EXPECT_EQ(a->One("select pkg_orvex.get_empresa()"), "<null>");
    a->Rows("call pkg_orvex.set_empresa(1)");
    // A decimal argument is accepted and reads back as 2, not 2.0.
    b->Rows("call pkg_orvex.set_empresa(2.0)");
    EXPECT_EQ(a->One("select pkg_orvex.get_empresa()"), "1");
    EXPECT_EQ(b->One("select pkg_orvex.get_empresa()"), "2");
    a->Rows("call pkg_orvex.set_empresa(2)");
    EXPECT_EQ(a->One("select pkg_orvex.get_empresa()"), "2");
    // The two refusals differ: company 99 does not exist, while company 3 does but is closed to
    // this login. Neither may disturb the company already set, which is why 2 is read again
    // afterwards.
    EXPECT_EQ(a->Error("call pkg_orvex.set_empresa(99)"), "Empresa 99 não cadastrada.");
    EXPECT_EQ(a->Error("call pkg_orvex.set_empresa(3)"),
              "Usuário orvex_demo sem permissão para a empresa 3.");
    EXPECT_EQ(a->One("select pkg_orvex.get_empresa()"), "2");
    // The state is the package's: a user cannot write it by hand.
    EXPECT_NE(a->Error("call pkg_orvex.grava_estado('EMPRESA', '3')").find("permission denied"),
              std::string::npos);
    EXPECT_NE(a->Error("select * from orvex.sessao_estado").find("permission denied"),
              std::string::npos);
    // As the module's helpers read it, and with the logo of the current company.
    a->Rows("call pkg_orvex.set_empresa(1)");
    EXPECT_EQ(a->One("select pkg_orvex.get_empresa() empresa"), "1");
    EXPECT_EQ(a->One("select count(*) from orvex_fis.empresa where codigo_empresa = "
                     "pkg_orvex.get_empresa() and logotipo is not null"),
              "1");
}

// The same query is asked by three logins. Of the three companies one sees two, one sees one and
// the administrator sees all, so a filter that ignored the login would fail.
TEST_F(StandIn, CompanyPermissions) {
    auto demo = As("orvex_demo");
    EXPECT_EQ(
        demo->One(
            "select string_agg(codigo_empresa::text, ',' order by codigo_empresa) "
            "from orvex_fis.empresa where orvex.permissao_empresa(empresa.codigo_empresa) = 1"),
        "1,2");
    auto consulta = As("orvex_consulta");
    EXPECT_EQ(consulta->One("select string_agg(codigo_empresa::text, ',') from orvex_fis.empresa "
                            "where orvex.permissao_empresa(codigo_empresa) = 1"),
              "1");
    auto admin = As();
    EXPECT_EQ(admin->One("select count(*) from orvex_fis.empresa where "
                         "orvex.permissao_empresa(codigo_empresa) = 1"),
              "3");
}

TEST_F(StandIn, RightsOfTheUserInTheCurrentProgram) {
    // The flags are prohibitions: 1 forbids and 0 or null allows. In the order insert, update,
    // delete, "0,0,1" therefore means that only deleting is refused.
    const std::string rights =
        "select coalesce(pkg_orvex.get_no_insert(),0) || ',' || "
        "coalesce(pkg_orvex.get_no_update(),0)"
        " || ',' || coalesce(pkg_orvex.get_no_delete(),0) rights";
    auto demo = As("orvex_demo");
    EXPECT_EQ(demo->One(rights), "0,0,1");  // the user's '*' row
    // Given in lower case and read back in upper case, so the row for the program is found
    // whatever case the caller uses.
    demo->Rows("call pkg_orvex.set_programa('tf_bordero')");
    EXPECT_EQ(demo->One("select pkg_orvex.get_programa()"), "TF_BORDERO");
    EXPECT_EQ(demo->One(rights), "0,0,0");  // the program's own row
    // This program has no row of its own, so the answer falls back to the '*' row and deleting is
    // refused again.
    demo->Rows("call pkg_orvex.set_programa('TF_OUTRA')");
    EXPECT_EQ(demo->One(rights), "0,0,1");
    auto consulta = As("orvex_consulta");
    consulta->Rows("call pkg_orvex.set_programa('TF_BORDERO')");
    EXPECT_EQ(consulta->One(rights), "1,1,1");
    EXPECT_EQ(As()->One(rights), "0,0,0");  // administrator

    // A user with no row for the program and no '*' row: allowed (null read as 0).
    auto admin = As();
    // The other session stays open and must see the change at once, so rights cannot be remembered
    // from its earlier calls.
    admin->Rows("delete from orvex.permissao_programa where usuario = 'orvex_demo'");
    EXPECT_EQ(demo->One("select coalesce(pkg_orvex.get_no_insert()::text, 'null')"), "null");
    EXPECT_EQ(demo->One(rights), "0,0,0");
    // A login the suite does not know may do nothing.
    admin->Rows("create role orvex_estranho login in role orvex_user");
    // The new login is a member of orvex_user, so what it lacks is an entry in the suite's own
    // tables. It gets prohibitions here, unlike the known user without rows above, who got nulls.
    auto stranger = As("orvex_estranho");
    EXPECT_EQ(stranger->One(rights), "1,1,1");
    EXPECT_EQ(stranger->One("select orvex.permissao_empresa(1)"), "0");
    stranger.reset();
    // Roles belong to the whole server and not to one database, so this one would outlive the
    // scratch database and make the next create role fail.
    admin->Rows("drop role orvex_estranho");
}

TEST_F(StandIn, OrvexUserHoldsThePrivileges) {
    auto demo = As("orvex_demo");
    demo->Rows("set role orvex_user");
    demo->Rows("call orvex.set_nls_parameters()");
    // Output is year first, while ambiguous input is read day first: 10/05/2024 means 10 May.
    EXPECT_EQ(demo->One("show datestyle"), "ISO, DMY");
    demo->Rows("call pkg_orvex.set_empresa(1)");  // the session user's permissions still count
    EXPECT_EQ(demo->One("select pkg_orvex.get_empresa()"), "1");
    EXPECT_EQ(demo->One("select nome_sistema from orvex.config_orvex"), "ORVEX");
    // The name is folded to lower case like any unquoted identifier. The answer 1 holds for the
    // first call only, since each nextval advances the sequence; the insert below uses that
    // number.
    EXPECT_EQ(demo->One("select nextval('ORVEX_FIN.SQ_CUSTODIA_RETORNO_ITEM') sequencial"), "1");
    demo->Rows(
        "insert into orvex_fin.custodia_cheque_retorno_item "
        "(id_custodia_retorno_item, id_custodia_cheque_retorno, id_custodia_cheque_item) "
        "values (1, 1, '1')");
    EXPECT_EQ(demo->One("select count(*) from orvex_fin.custodia_cheque_retorno_item"), "1");
    EXPECT_NE(demo->Error("update orvex.config_orvex set versao = 'x'").find("permission denied"),
              std::string::npos);
    // Nobody has a password here.
    EXPECT_EQ(As()->One("select count(*) from pg_authid where rolname like 'orvex%' and "
                        "rolpassword is not null"),
              "0");
    // The role cannot log in, so its privileges are reached through membership and SET ROLE.
    EXPECT_EQ(As()->One("select rolcanlogin from pg_roles where rolname = 'orvex_user'"), "f");
}

TEST_F(StandIn, ConfigurationHasOneRow) {
    auto admin = As();
    EXPECT_EQ(admin->One("select count(*) from orvex.config_orvex"), "1");
    EXPECT_EQ(admin->One("select plano_contas_unificado from orvex.config_orvex"), "0");
    // A second row is refused both with another id and, below, with the id left out, so the
    // default offers no way round the rule. The wording of the refusal is left open.
    EXPECT_NE(admin->Error("insert into orvex.config_orvex (id, nome_sistema) values (2, 'x')"),
              "<no error>");
    EXPECT_NE(admin->Error("insert into orvex.config_orvex (nome_sistema) values ('x')"),
              "<no error>");
}

TEST_F(StandIn, CompanyLogosAreBitmaps) {
    auto admin = As();
    // The final 1 asks for binary results, so the logo arrives as raw bytes and not as escaped
    // text. The company code is binary too, and is used only for the order.
    PGresult* r =
        PQexecParams(admin->c, "select codigo_empresa, logotipo from orvex_fis.empresa order by 1",
                     0, nullptr, nullptr, nullptr, nullptr, 1);
    ASSERT_EQ(PQntuples(r), 3);
    for (int i = 0; i < 2; ++i) {
        QImage img;
        // The length must come from libpq: a bitmap contains zero bytes, at which a C string would
        // end.
        ASSERT_TRUE(img.loadFromData(reinterpret_cast<const uchar*>(PQgetvalue(r, i, 1)),
                                     PQgetlength(r, i, 1), "BMP"));
        EXPECT_EQ(img.size(), QSize(48, 24));
        EXPECT_EQ(QString::fromLatin1(PQgetvalue(r, i, 1), 2), "BM");
    }
    EXPECT_TRUE(PQgetisnull(r, 2, 1));  // a company without a logo
    PQclear(r);
}

// The fields the remittance writer reads, computed from the custody tables for the demo batch.
TEST_F(StandIn, CustodyBatchGivesTheRemittanceFields) {
    auto demo = As("orvex_demo");
    // Amounts are turned into cents and padded to 13 digits, so 12345.67 becomes 0000001234567.
    // The window functions put the batch's count and total on every row without grouping the
    // cheques away, so any row can serve for the batch-wide fields.
    PGresult* r = PQexec(demo->c, R"(
        select cc.codigo_empresa_custodia, a.codigo_agencia, cc.numero_conta, cc.digito,
               cc.codigo_filial_custodia, ch.codigo_barra,
               to_char(ch.valor * 100, 'FM0000000000000') valor_cheque, ch.data, ch.vencimento,
               ch.codigo_cliente_emitente, ch.cgc_emitente cgc, ch.tipo_pessoa_emitente tipo_pessoa,
               i.id_custodia_cheque, i.id_custodia_cheque_item,
               row_number() over (order by i.id_custodia_cheque_item) + 1 sequencial_linha,
               count(*) over () qtde_registros,
               to_char(sum(ch.valor) over () * 100, 'FM0000000000000') valor_total,
               count(*) over () + 2 total_linhas, c.data_envio
          from orvex_fin.custodia_cheque_item i
          join orvex_fin.custodia_cheque c on c.id_custodia_cheque = i.id_custodia_cheque
          join orvex_fin.conta_corrente cc on cc.sequencial_conta_corrente = c.sequencial_conta_corrente
          join orvex_fin.agencia a on a.sequencial_agencia = cc.sequencial_agencia
          join orvex_fin.cheque_pre ch on ch.sequencial_cheque_pre = i.sequencial_cheque_pre
         where i.id_custodia_cheque = 1
         order by i.id_custodia_cheque_item)");
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    ASSERT_EQ(PQntuples(r), 3);
    auto v = [&](int row, const char* col) {
        // An unknown column name gives -1, which libpq then reports as null, so a misspelt name
        // shows up as "<null>" and not as a crash.
        int c = PQfnumber(r, col);
        return PQgetisnull(r, row, c) ? std::string("<null>") : std::string(PQgetvalue(r, row, c));
    };
    EXPECT_EQ(v(0, "codigo_empresa_custodia"), "4321");
    EXPECT_EQ(v(0, "codigo_agencia"), "1234");
    EXPECT_EQ(v(0, "numero_conta"), "12345");
    EXPECT_EQ(v(0, "digito"), "6");
    EXPECT_EQ(v(0, "codigo_filial_custodia"), "12");
    EXPECT_EQ(v(0, "data_envio"), "2024-05-10 14:30:15");
    // The 30 characters are the pieces that the return search in the next test joins:
    // 3+4+1+3+6+1+1+10+1.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v(i, "codigo_barra").size(), 30u);
    EXPECT_EQ(v(0, "codigo_barra"), "341012340180001015700001234568");
    EXPECT_EQ(v(0, "valor_cheque"), "0000000150000");
    EXPECT_EQ(v(1, "valor_cheque"), "0000001234567");
    EXPECT_EQ(v(0, "tipo_pessoa"), "F");
    EXPECT_EQ(v(0, "cgc"), "12345678909");
    EXPECT_EQ(v(1, "tipo_pessoa"), "J");
    EXPECT_EQ(v(1, "cgc"), "11444777000161");
    // The third cheque has no client code but must still appear in the batch.
    EXPECT_EQ(v(2, "codigo_cliente_emitente"), "<null>");
    EXPECT_EQ(v(2, "sequencial_linha"), "4");
    EXPECT_EQ(v(0, "qtde_registros"), "3");
    // In cents, 150000 + 1234567 + 25000 = 1409567, the last being what the third cheque must add.
    EXPECT_EQ(v(0, "valor_total"), "0000001409567");
    EXPECT_EQ(v(0, "total_linhas"), "5");
    EXPECT_EQ(v(0, "data"), "2024-05-02");
    EXPECT_EQ(v(0, "vencimento"), "2024-06-15");
    PQclear(r);
}

// The statements of the return reader find items by number and cheques by their line.
TEST_F(StandIn, ReturnLookupsOfTheCustodyItems) {
    auto demo = As("orvex_demo");
    EXPECT_EQ(demo->One("select id_custodia_cheque_item from orvex_fin.custodia_cheque_item i "
                        "where i.id_custodia_cheque_item = '2'"),
              "2");
    // The bank's magnetic-ink text rebuilt into the stored line, as the reader's search does.
    std::string cmc7(53, '0');
    // Positions count from 1, as in substr, so put(4, "341") fills indexes 3 to 5. Replacing
    // exactly as many characters as are written keeps the text at 53, and the later positions do
    // not shift.
    auto put = [&](int pos, const std::string& s) { cmc7.replace(pos - 1, s.size(), s); };
    put(1, "018");          // clearing office
    put(4, "341");          // bank
    put(7, "0123");         // agency
    put(11, "4");           // C2
    put(14, "0000123456");  // account
    put(24, "7");           // C1
    put(25, "000101");      // cheque number
    put(31, "8");           // C3
    put(51, "5");           // cheque type
    // The max() makes the query return one row even when nothing matches, so row 0 can be read
    // without a count and no match shows as "<null>". The inner query must find at most one
    // cheque: two with the same line would be a server error, returned as text so that the
    // comparison shows it.
    auto search = [&](const std::string& text) {
        const char* values[] = {text.c_str()};
        PGresult* r = PQexecParams(demo->c, R"(
            select max(i.id_custodia_cheque_item) id_custodia_cheque_item
              from orvex_fin.custodia_cheque_item i
             where i.sequencial_cheque_pre = (
                   select c.sequencial_cheque_pre from orvex_fin.cheque_pre c
                    where c.codigo_barra = substr($1, 4, 3) || substr($1, 7, 4) || substr($1, 11, 1)
                                        || substr($1, 1, 3) || substr($1, 25, 6) || substr($1, 51, 1)
                                        || substr($1, 24, 1) || substr($1, 14, 10) || substr($1, 31, 1)))",
                                   1, nullptr, values, nullptr, nullptr, 0);
        std::string out = PQresultStatus(r) != PGRES_TUPLES_OK ? PQresultErrorMessage(r)
                          : PQgetisnull(r, 0, 0)               ? "<null>"
                                                               : PQgetvalue(r, 0, 0);
        PQclear(r);
        return out;
    };
    // The pieces join as 341, 0123, 4, 018, 000101, 5, 7, 0000123456 and 8, which is the line
    // expected for the first cheque in the remittance test.
    EXPECT_EQ(search(cmc7), "1");
    // Only the cheque number changes, so the search must compare the whole line and not just bank
    // and account.
    put(25, "999999");
    EXPECT_EQ(search(cmc7), "<null>");
    // The demo data has a return but no returned items yet, so a reader starts with nothing
    // recorded for this item.
    EXPECT_EQ(demo->One("select count(1) quantidade from orvex_fin.custodia_cheque_retorno_item "
                        "where id_custodia_cheque_item = '1'"),
              "0");
    // Agency and account are the same as in the remittance batch, so the return belongs to the
    // account the cheques were sent from.
    EXPECT_EQ(demo->One("select codigo_agencia || '/' || numero_conta || '/' || "
                        "id_custodia_cheque_retorno from orvex_fin.custodia_cheque_retorno"),
              "1234/12345/1");
}

}  // namespace
