// What one login can do to the others through the server: how long it can make them wait, how
// many connections it may take, which tables it can lock against their readers and how an
// administrator ends that, what the owner takes of a database shared with another application,
// and what the planner's estimates tell of another company's rows.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "db/direitos_fixture.h"

namespace {

using orvex::test::Direitos;
using orvex::test::Libera;
using orvex::test::ScopedTestDatabase;
using orvex::test::ScopedTestLogin;
using orvex::test::Sessao;

// Every login made as the README says, the demo's included, carries the time-outs and the
// connection limit, and no login locks a table against its readers unless the windows delete its
// rows.
TEST_F(Direitos, LoginsWaitBoundedAndLockOnlyWhatTheyWrite) {
    for (const std::string& login : {um_->name(), leitura_->name(), std::string("orvex_demo"),
                                     std::string("orvex_consulta")}) {
        SCOPED_TRACE(login);
        Sessao s(PQconnectdb((db_->conninfo() + " user=" + login).c_str()));
        s.Valor("SET ROLE orvex_user");
        EXPECT_EQ(s.Valor("SHOW lock_timeout"), "10s");
        EXPECT_EQ(s.Valor("SHOW idle_in_transaction_session_timeout"), "15min");
        EXPECT_EQ(
            admin_->Valor("SELECT rolconnlimit FROM pg_roles WHERE rolname = '" + login + "'"),
            std::to_string(ScopedTestLogin::kLimiteConexoes));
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

// One login holds at most its limit of connections; the others still log in, and the login
// cannot lift its limit.
TEST_F(Direitos, OneLoginCannotTakeEveryConnection) {
    std::vector<std::unique_ptr<Sessao>> conexoes;
    for (int i = 0; i < ScopedTestLogin::kLimiteConexoes; ++i)
        conexoes.push_back(std::make_unique<Sessao>(um_->connect()));
    PGconn* mais = PQconnectdb(um_->conninfo().c_str());
    EXPECT_EQ(PQstatus(mais), CONNECTION_BAD);
    EXPECT_NE(std::string(PQerrorMessage(mais))
                  .find("too many connections for role \"" + um_->name() + "\""),
              std::string::npos)
        << PQerrorMessage(mais);
    PQfinish(mais);
    EXPECT_EQ(Entra(*leitura_, 1)->Valor("SELECT count(*) FROM orvex_fin.bordero"), "4");
    EXPECT_EQ(conexoes[0]->Erro("ALTER ROLE " + um_->name() + " CONNECTION LIMIT -1"),
              "permission denied");
}

// What the README says a login can still do to the others, and what an administrator does about
// it. Any member of orvex_user, a read-only login or one the suite does not know among them,
// locks a table the windows delete from against everyone; the others' statements there fail when
// their wait ends; the administrator finds the session that holds the lock and ends it. Any login
// draws numbers from the bordereau's sequence. A login changes its own time-outs for its later
// sessions, in every database or in this one, not another's, and the administrator sees that
// and puts them back.
TEST_F(Direitos, WhatALoginCanStillDoToTheOthersAndHowAnAdministratorEndsIt) {
    const std::string estranho = db_->name() + "_estranho";
    orvex::test::ExecuteAsOwner("CREATE ROLE " + estranho +
                                " LOGIN CONNECTION LIMIT 10 IN ROLE orvex_user");
    struct Remove {
        std::string nome;
        ~Remove() {
            try {
                orvex::test::ExecuteAsOwner("DROP ROLE IF EXISTS " + nome);
            } catch (...) {
            }
        }
    } remove{estranho};
    auto um = Entra(*um_, 1);
    for (const std::string& login : {leitura_->name(), estranho}) {
        SCOPED_TRACE(login);
        auto s =
            std::make_unique<Sessao>(PQconnectdb((db_->conninfo() + " user=" + login).c_str()));
        s->Valor("SET ROLE orvex_user");
        EXPECT_EQ(s->Erro("SELECT nextval('orvex_fin.sq_bordero')"), "<no error>");
        EXPECT_EQ(s->Erro("SELECT setval('orvex_fin.sq_bordero', 1)"),
                  "permission denied for sequence sq_bordero");
        s->Valor("BEGIN");
        EXPECT_EQ(s->Erro("LOCK TABLE orvex_fin.bordero IN ACCESS EXCLUSIVE MODE"), "<no error>");
        // The others' wait, shortened here from its ten seconds.
        um->Valor("SET lock_timeout = '100ms'");
        EXPECT_EQ(um->Erro("SELECT count(*) FROM orvex_fin.bordero"),
                  "canceling statement due to lock timeout");
        um->Valor("RESET lock_timeout");
        um->Envia("SELECT count(*) FROM orvex_fin.bordero");
        ASSERT_TRUE(EsperaLock(*um));
        EXPECT_EQ(
            admin_->Valor("SELECT string_agg(a.usename || ':' || pg_terminate_backend(a.pid), "
                          "',') FROM pg_stat_activity a WHERE a.pid = ANY "
                          "(pg_blocking_pids(" +
                          std::to_string(um->Pid()) + "))"),
            login + ":true");
        EXPECT_EQ(um->Recebe(), "<no error>");
    }

    // A login the suite does not know sees no company and writes nothing; withdrawn from
    // orvex_user, it reaches nothing of the suite.
    {
        Sessao s(PQconnectdb((db_->conninfo() + " user=" + estranho).c_str()));
        s.Valor("SET ROLE orvex_user");
        EXPECT_EQ(s.Valor("SELECT count(*) FROM orvex_fin.bordero"), "0");
        EXPECT_EQ(
            s.Erro("INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, "
                   "sequencial_conta_corrente) VALUES (1, 1)"),
            "Usuário " + estranho +
                " sem permissão para incluir registros do programa TF_REMESSACUSTODIACHEQUE.");
    }
    Admin("REVOKE orvex_user FROM " + estranho);
    {
        Sessao s(PQconnectdb((db_->conninfo() + " user=" + estranho).c_str()));
        EXPECT_EQ(s.Erro("SET ROLE orvex_user"), "permission denied to set role \"orvex_user\"");
        EXPECT_EQ(s.Erro("SELECT count(*) FROM orvex_fin.bordero"),
                  "permission denied for schema orvex_fin");
    }

    // Its own settings, for its later sessions; nobody else's.
    Sessao propria(um_->connect());
    EXPECT_EQ(propria.Erro("ALTER ROLE " + um_->name() + " SET lock_timeout = 0"), "<no error>");
    EXPECT_EQ(propria.Erro("ALTER ROLE " + leitura_->name() + " SET lock_timeout = 0"),
              "permission denied");
    EXPECT_EQ(propria.Erro("ALTER ROLE orvex_user SET lock_timeout = 0"), "permission denied");
    EXPECT_EQ(Sessao(um_->connect()).Valor("SHOW lock_timeout"), "0");
    EXPECT_EQ(admin_->Valor("SELECT 'lock_timeout=0' = ANY (s.setconfig) "
                            "FROM pg_db_role_setting s JOIN pg_roles r ON r.oid = s.setrole "
                            "WHERE r.rolname = '" +
                            um_->name() + "'"),
              "t");
    Admin("ALTER ROLE " + um_->name() + " SET lock_timeout = '10s'");
    EXPECT_EQ(Sessao(um_->connect()).Valor("SHOW lock_timeout"), "10s");

    // Its own settings in this database win over those for all databases and stay when the
    // administrator sets those again; the README's query shows both, its commands put both back.
    const std::string base = db_->name();
    EXPECT_EQ(propria.Erro("ALTER ROLE " + um_->name() + " IN DATABASE " + base +
                           " SET lock_timeout = 0"),
              "<no error>");
    EXPECT_EQ(propria.Erro("ALTER ROLE " + leitura_->name() + " IN DATABASE " + base +
                           " SET lock_timeout = 0"),
              "permission denied");
    EXPECT_EQ(
        propria.Erro("ALTER ROLE " + um_->name() + " SET idle_in_transaction_session_timeout = 0"),
        "<no error>");
    Admin("ALTER ROLE " + um_->name() + " SET lock_timeout = '10s'");
    EXPECT_EQ(Sessao(um_->connect()).Valor("SHOW lock_timeout"), "0");
    const std::string configuracoes =
        "SELECT string_agg(x.database || ':' || x.setconfig::text, ' ' ORDER BY x.database) "
        "FROM (SELECT r.rolname, coalesce(d.datname, '(all databases)') AS database, "
        "s.setconfig "
        "FROM pg_db_role_setting s "
        "JOIN pg_roles r ON r.oid = s.setrole "
        "LEFT JOIN pg_database d ON d.oid = s.setdatabase "
        "WHERE r.rolname = '" +
        um_->name() + "') x";
    EXPECT_EQ(admin_->Valor(configuracoes),
              "(all databases):{lock_timeout=10s,idle_in_transaction_session_timeout=0} " + base +
                  ":{lock_timeout=0}");
    for (const std::string& sql :
         {"ALTER ROLE " + um_->name() + " IN DATABASE " + base + " RESET ALL",
          "ALTER ROLE " + um_->name() + " RESET ALL",
          "ALTER ROLE " + um_->name() + " SET lock_timeout = '10s'",
          "ALTER ROLE " + um_->name() + " SET idle_in_transaction_session_timeout = '15min'"})
        Admin(sql);
    EXPECT_EQ(admin_->Valor(configuracoes),
              "(all databases):{lock_timeout=10s,idle_in_transaction_session_timeout=15min}");
    Sessao nova(um_->connect());
    EXPECT_EQ(nova.Valor("SHOW lock_timeout"), "10s");
    EXPECT_EQ(nova.Valor("SHOW idle_in_transaction_session_timeout"), "15min");
}

// A user the suite knows with no rights row may do everything: rights are allowed unless a row
// denies them.
TEST_F(Direitos, AKnownUserWithoutARightsRowMayDoEverything) {
    ScopedTestLogin semLinha(*db_, "sem_linha", {1});
    auto s = Entra(semLinha, 1);
    s->Valor("CALL pkg_orvex.set_programa('TF_BORDERO')");
    EXPECT_EQ(s->Valor("SELECT concat_ws(',', pkg_orvex.get_no_insert(), "
                       "pkg_orvex.get_no_update(), pkg_orvex.get_no_delete())"),
              "");
    const std::string novo = s->Valor(
        "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
        "codigo_factoring, codigo_carteira) VALUES (nextval('orvex_fin.sq_bordero'), 1, "
        "'2024-06-20', 10, 1) RETURNING sequencial_bordero");
    EXPECT_EQ(s->Valor("UPDATE orvex_fin.bordero SET numero_bordero_banco = 'X' "
                       "WHERE sequencial_bordero = " +
                       novo),
              "1");
    EXPECT_EQ(s->Valor("DELETE FROM orvex_fin.bordero WHERE sequencial_bordero = " + novo), "1");
    EXPECT_NE(s->Valor(Libera(1, 1, 1, "2024-06-04", "0")), "");
    EXPECT_EQ(s->Valor("INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, "
                       "sequencial_conta_corrente) VALUES (1, 1)"),
              "1");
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
