// What one login can do to the others through the server: how long it can make them wait,
// which tables it can lock against their readers, what the owner takes of a database shared
// with another application, and what the planner's estimates tell of another company's rows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "db/direitos_fixture.h"

namespace {

using orvex::test::Direitos;
using orvex::test::ScopedTestDatabase;
using orvex::test::ScopedTestLogin;
using orvex::test::Sessao;

// Every login made as the README says, the demo's included, carries the time-outs, and no login
// locks a table against its readers unless the windows delete its rows.
TEST_F(Direitos, LoginsWaitBoundedAndLockOnlyWhatTheyWrite) {
    for (const std::string& login : {um_->name(), leitura_->name(), std::string("orvex_demo"),
                                     std::string("orvex_consulta")}) {
        SCOPED_TRACE(login);
        Sessao s(PQconnectdb((db_->conninfo() + " user=" + login).c_str()));
        s.Valor("SET ROLE orvex_user");
        EXPECT_EQ(s.Valor("SHOW lock_timeout"), "10s");
        EXPECT_EQ(s.Valor("SHOW idle_in_transaction_session_timeout"), "15min");
    }

    // The tables (and views) a login may lock in a mode that stops readers: those whose rows
    // the windows delete. Everything else it writes, it writes column by column.
    EXPECT_EQ(
        admin_->Valor("SELECT string_agg(n.nspname || '.' || c.relname, ',' "
                      "ORDER BY n.nspname, c.relname) "
                      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname IN ('orvex', 'orvex_fin', 'orvex_fis', 'orvex_ger') "
                      "AND c.relkind IN ('r', 'v', 'p') "
                      "AND has_table_privilege('orvex_user', c.oid, 'UPDATE, DELETE, TRUNCATE')"),
        "orvex.orvex_session,orvex_fin.bordero,orvex_fin.custodia_cheque,"
        "orvex_fin.custodia_cheque_item,orvex_fin.custodia_cheque_retorno,"
        "orvex_fin.custodia_cheque_retorno_item,orvex_fis.inconsistencia_contabilizacao");
    // And those it writes at all.
    EXPECT_EQ(
        admin_->Valor("SELECT string_agg(n.nspname || '.' || c.relname, ',' "
                      "ORDER BY n.nspname, c.relname) "
                      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname IN ('orvex', 'orvex_fin', 'orvex_fis', 'orvex_ger') "
                      "AND c.relkind IN ('r', 'v', 'p') "
                      "AND (has_table_privilege('orvex_user', c.oid, 'INSERT, UPDATE, DELETE, "
                      "TRUNCATE') OR has_any_column_privilege('orvex_user', c.oid, 'INSERT, "
                      "UPDATE'))"),
        "orvex.orvex_session,orvex_fin.bordero,orvex_fin.custodia_cheque,"
        "orvex_fin.custodia_cheque_item,orvex_fin.custodia_cheque_retorno,"
        "orvex_fin.custodia_cheque_retorno_item,orvex_fin.instrucao_titulo,"
        "orvex_fin.titulo_receber,orvex_fis.inconsistencia_contabilizacao");
    // The sequences it takes keys of.
    EXPECT_EQ(admin_->Valor("SELECT string_agg(c.relname, ',' ORDER BY c.relname) "
                            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "WHERE n.nspname = 'orvex_fin' AND CASE WHEN c.relkind = 'S' THEN "
                            "has_sequence_privilege('orvex_user', c.oid, 'USAGE, UPDATE') END"),
              "sq_bordero,sq_custodia_cheque,sq_custodia_cheque_item,sq_custodia_cheque_retorno,"
              "sq_custodia_retorno_item");

    auto um = Entra(*um_, 1);
    for (const char* tabela :
         {"orvex_fin.titulo_receber", "orvex_fin.instrucao_titulo", "orvex_fin.movimento_bancario",
          "orvex_fin.conta_corrente", "orvex_fin.agencia", "orvex_fis.empresa", "orvex.usuario"}) {
        SCOPED_TRACE(tabela);
        um->Valor("BEGIN");
        EXPECT_NE(um->Erro(std::string("LOCK TABLE ") + tabela + " IN SHARE MODE"), "<no error>");
        um->Valor("ROLLBACK");
    }
    // What the custody return's import takes, it still may.
    um->Valor("BEGIN");
    EXPECT_EQ(um->Erro("LOCK TABLE ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM IN SHARE ROW "
                       "EXCLUSIVE MODE NOWAIT"),
              "<no error>");
    um->Valor("ROLLBACK");
}

// The suite's owner takes the suite's schemas and what is in them, and nothing of another
// application that shares the database.
TEST(Posse, LoadingTheSuiteIntoASharedDatabaseTakesOnlyItsOwnObjects) {
    ORVEX_REQUIRE_TEST_SERVER();
    ScopedTestDatabase base;
    const std::string nome = base.name() + "_compartilhado";
    const std::string dono = base.name() + "_outra_app";
    orvex::test::ExecuteAsOwner("CREATE DATABASE " + nome + " TEMPLATE template0");
    orvex::test::ExecuteAsOwner("CREATE ROLE " + dono + " NOLOGIN");
    struct Limpa {
        std::string nome, dono;
        ~Limpa() {
            try {
                orvex::test::ExecuteAsOwner("DROP DATABASE IF EXISTS " + nome + " WITH (FORCE)");
                orvex::test::ExecuteAsOwner("DROP ROLE IF EXISTS " + dono);
            } catch (...) {
            }
        }
    } limpa{nome, dono};
    orvex::test::ExecuteAsOwner(
        "CREATE SCHEMA outra_app AUTHORIZATION " + dono +
            "; "
            "CREATE TABLE outra_app.pedido (id int PRIMARY KEY); "
            "CREATE SEQUENCE outra_app.sq_avulsa; "
            "CREATE FUNCTION outra_app.dobro(int) RETURNS int LANGUAGE sql AS 'SELECT $1 * 2'; "
            "ALTER TABLE outra_app.pedido OWNER TO " +
            dono +
            "; "
            "ALTER SEQUENCE outra_app.sq_avulsa OWNER TO " +
            dono +
            "; "
            "ALTER FUNCTION outra_app.dobro(int) OWNER TO " +
            dono,
        "dbname=" + nome);

    const std::string carga = std::string("cd '") + ORVEX_DB_DIR +
                              "' && psql -X -q -v ON_ERROR_STOP=1 -d " + nome +
                              " -f setup.sql > /dev/null";
    ASSERT_EQ(std::system(carga.c_str()), 0);

    Sessao s(PQconnectdb(("dbname=" + nome).c_str()));
    EXPECT_EQ(s.Valor("SELECT string_agg(x, ',' ORDER BY x) FROM ("
                      "SELECT 'schema:' || pg_get_userbyid(nspowner) x FROM pg_namespace "
                      "WHERE nspname = 'outra_app' "
                      "UNION ALL SELECT c.relkind::text || ':' || pg_get_userbyid(c.relowner) "
                      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname = 'outra_app' AND c.relkind IN ('r', 'S') "
                      "UNION ALL SELECT 'f:' || pg_get_userbyid(p.proowner) FROM pg_proc p "
                      "JOIN pg_namespace n ON n.oid = p.pronamespace "
                      "WHERE n.nspname = 'outra_app') t"),
              "S:" + dono + ",f:" + dono + ",r:" + dono + ",schema:" + dono);
    // The suite's own, all of it.
    EXPECT_EQ(s.Valor("SELECT string_agg(DISTINCT pg_get_userbyid(c.relowner), ',') "
                      "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                      "WHERE n.nspname IN ('orvex', 'orvex_fin', 'orvex_fis', 'orvex_ger') "
                      "AND c.relkind IN ('r', 'v', 'S')"),
              "orvex_dono");
    EXPECT_EQ(s.Valor("SELECT count(*) FROM orvex_fin.bordero"), "6");
}

// The planner's estimates tell a login nothing of another company's amounts: a value 5,000
// titles of company 2 hold is estimated for company 1 as a value nobody holds.
TEST_F(Direitos, EstimatesTellNothingOfAnotherCompanysAmounts) {
    Admin(
        "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
        "codigo_empresa_local, data_vencimento) SELECT 'E' || g, 777.77, 2, 2, "
        "date '2024-08-01' FROM generate_series(1, 5000) g");
    Admin(
        "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
        "codigo_empresa_local, data_vencimento) SELECT 'F' || g, 100 + g, 1, 1, "
        "date '2024-08-01' FROM generate_series(1, 500) g");
    Admin("ANALYZE orvex_fin.titulo_receber");
    auto um = Entra(*um_, 1);
    auto estimativa = [&](const std::string& valor) {
        const std::string plano =
            um->Linhas("EXPLAIN SELECT * FROM orvex_fin.titulo_receber WHERE valor = " + valor);
        const auto i = plano.find("rows=");
        return i == std::string::npos ? plano : plano.substr(i, plano.find(' ', i) - i);
    };
    EXPECT_EQ(um->Valor("SELECT count(*) FROM orvex_fin.titulo_receber WHERE valor = 777.77"), "0");
    EXPECT_EQ(estimativa("777.77"), estimativa("123456.78"));
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM pg_stats WHERE schemaname = 'orvex_fin' "
                            "AND tablename = 'titulo_receber' AND attname = 'valor'"),
              "0");
    // Keys keep their statistics: lookups by key keep their plans.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM pg_stats WHERE schemaname = 'orvex_fin' "
                            "AND tablename = 'titulo_receber' AND attname = 'sequencial_bordero'"),
              "1");
}

}  // namespace
