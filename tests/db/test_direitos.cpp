// Company and money rights held by the database, tried from plain logins of their own as a
// user of the suite would try them from psql: the credit release and its undo decide from
// the stored bordereau and the caller's rights, every table with a company shows and takes
// only the caller's companies, and no login can switch these checks off.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cctype>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/pg_sessao.h"
#include "support/pg_test_db.h"

namespace {

using orvex::test::ScopedTestDatabase;
using orvex::test::ScopedTestLogin;

// A connection of one login, after the module's start-up (role, company).
using Sessao = orvex::test::TSessao;

const char* const kSemValor = "O Valor Liquído tem que ser maior que zero!";
const char* const kContaNaoPertence =
    "Atenção! Esta conta não pertence a este banco, ou não esta cadastrada no Sistema!";

std::string Libera(int bordero, int empresa, int conta, const std::string& data,
                   const std::string& valor) {
    return "SELECT pkg_bordero.gera_movimento_bancario(" + std::to_string(bordero) + ", " +
           std::to_string(empresa) + ", " + std::to_string(conta) + ", 100, 0, 0, NULL, DATE '" +
           data + "', " + valor + ")";
}
std::string Desfaz(int bordero) {
    return "SELECT pkg_bordero.desfaz_movimento_bancario(" + std::to_string(bordero) + ")";
}

// Three logins besides the cluster's owner: one of company 1 with every right, one of company
// 1 that only looks, one of company 2 with every right. Bordereau 1 (company 1, Bradesco,
// net 8396.49) and bordereau 4 (company 2, Bradesco, net 5926.06) carry their release data;
// the demo's released bordereau 6 is undone first, so that the movements are the tests' own.
class Direitos : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        db_ = std::make_unique<ScopedTestDatabase>();
        um_ = std::make_unique<ScopedTestLogin>(*db_, "um", std::vector<int>{1});
        leitura_ = std::make_unique<ScopedTestLogin>(*db_, "leitura", std::vector<int>{1});
        dois_ = std::make_unique<ScopedTestLogin>(*db_, "dois", std::vector<int>{2});
        Admin("INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
              "no_delete) VALUES ('" + um_->name() + "', '*', 0, 0, 0), ('" +
              leitura_->name() + "', '*', 1, 1, 1), ('" + dois_->name() + "', '*', 0, 0, 0)");
        Admin("UPDATE orvex_fin.bordero SET codigo_banco_movimento = 237, "
              "conta_corrente_movimento = 1, codigo_historico = 100, "
              "data_liberacao_movimento = '2024-06-04' WHERE sequencial_bordero = 1");
        Admin("UPDATE orvex_fin.bordero SET codigo_banco_movimento = 237, "
              "conta_corrente_movimento = 4, codigo_historico = 100, "
              "data_liberacao_movimento = '2024-06-05' WHERE sequencial_bordero = 4");
        Admin("UPDATE orvex_fin.bordero SET sequencial_movimento_bancario = NULL, "
              "usuario_liberacao = NULL, data_liberacao_usuario = NULL "
              "WHERE sequencial_bordero = 6");
        Admin("DELETE FROM orvex_fin.movimento_bancario");
        admin_ = std::make_unique<Sessao>(db_->connect());
    }
    void TearDown() override {
        admin_.reset();
        um_.reset();
        leitura_.reset();
        dois_.reset();
        db_.reset();
    }

    void Admin(const std::string& sql) { db_->execute(sql); }

    // A session of the login as the module starts it.
    std::unique_ptr<Sessao> Entra(const ScopedTestLogin& l, int empresa) {
        auto s = std::make_unique<Sessao>(l.connect());
        s->Valor("SET ROLE orvex_user");
        s->Valor("CALL pkg_orvex.set_empresa(" + std::to_string(empresa) + ")");
        return s;
    }

    // What a release or an undo may change, as the owner sees it.
    std::string Estado() {
        return admin_->Valor(
            "SELECT string_agg(concat_ws('|', sequencial_bordero, valor_liquido, "
            "codigo_empresa, conta_corrente_movimento, sequencial_movimento_bancario, "
            "usuario_liberacao, data_liberacao_usuario), ';' ORDER BY sequencial_bordero) || "
            "' / ' || (SELECT coalesce(string_agg(concat_ws('|', codigo_empresa, "
            "sequencial_conta_corrente, data, valor), ';'), '-') "
            "FROM orvex_fin.movimento_bancario) FROM orvex_fin.bordero");
    }

    std::unique_ptr<ScopedTestDatabase> db_;
    std::unique_ptr<ScopedTestLogin> um_, leitura_, dois_;
    std::unique_ptr<Sessao> admin_;
};

TEST_F(Direitos, ReleaseAndUndoOfAnotherCompanysBordereauAreRefusedAndWriteNothing) {
    auto um = Entra(*um_, 1);
    auto leitura = Entra(*leitura_, 1);
    auto dois = Entra(*dois_, 2);
    const std::string antes = Estado();
    struct Caso {
        const char* nome;
        Sessao* sessao;
        std::string sql;
        std::string mensagem;
    };
    const Caso recusas[] = {
        {"company 1 releases company 2's bordereau", um.get(),
         Libera(4, 2, 4, "2024-06-05", "1000000.00"), "Borderô 4 não encontrado!"},
        {"claiming it for its own company", um.get(), Libera(4, 1, 1, "2024-06-05", "6058.00"),
         "Borderô 4 não encontrado!"},
        {"undo without a company", um.get(), Desfaz(4), "Borderô 4 não encontrado!"},
        {"a read-only login", leitura.get(), Libera(4, 2, 4, "2024-06-05", "1000000.00"),
         "Usuário " + leitura_->name() + " sem permissão para liberar o crédito do borderô."},
        {"company 2 releases company 1's bordereau", dois.get(),
         Libera(1, 1, 1, "2024-06-04", "8587.69"), "Borderô 1 não encontrado!"},
    };
    for (const Caso& c : recusas) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(c.sessao->Erro(c.sql), c.mensagem);
        EXPECT_EQ(Estado(), antes);
    }

    // Released by its own company, the undo is refused to the others and the movement stays.
    ASSERT_NE(dois->Valor(Libera(4, 2, 4, "2024-06-05", "6058.00")), "");
    const std::string liberado = Estado();
    EXPECT_NE(liberado, antes);
    EXPECT_EQ(um->Erro(Desfaz(4)), "Borderô 4 não encontrado!");
    EXPECT_EQ(leitura->Erro(Desfaz(4)), "Usuário " + leitura_->name() +
                                            " sem permissão para desfazer a liberação do "
                                            "crédito do borderô.");
    EXPECT_EQ(Estado(), liberado);
    dois->Valor(Desfaz(4));
    EXPECT_EQ(Estado(), antes);
}

TEST_F(Direitos, TheReleaseTakesItsValuesFromTheStoredBordereauNotFromItsArguments) {
    auto um = Entra(*um_, 1);
    // An amount, an account of company 2, another history and a date of long ago: the
    // movement is the stored row's.
    for (const char* valor : {"99999999.99", "'NaN'", "-1", "NULL"}) {
        SCOPED_TRACE(valor);
        const std::string chave = um->Valor("SELECT pkg_bordero.gera_movimento_bancario(1, 1, 3, "
                                            "101, 2, 2, NULL, DATE '1900-01-01', " +
                                            std::string(valor) + ")");
        EXPECT_EQ(admin_->Valor("SELECT concat_ws('|', codigo_empresa, "
                                "sequencial_conta_corrente, codigo_historico, data, valor, "
                                "documento, codigo_conta_contabil, codigo_objeto_custo) "
                                "FROM orvex_fin.movimento_bancario"),
                  "1|1|100|2024-06-04|8396.49|BORDERO 1");
        EXPECT_EQ(admin_->Valor("SELECT sequencial_movimento_bancario || '|' || "
                                "usuario_liberacao FROM orvex_fin.bordero "
                                "WHERE sequencial_bordero = 1"),
                  chave + "|" + [&] {
                      std::string u = um_->name();
                      for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
                      return u;
                  }());
        um->Valor(Desfaz(1));
        EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
    }
    // A company other than the bordereau's is refused, as before.
    EXPECT_EQ(um->Erro(Libera(1, 2, 1, "2024-06-04", "8587.69")),
              "O borderô 1 não pertence à empresa 2!");
}

TEST_F(Direitos, AStoredRowThatCannotBeReleasedIsRefusedAndNothingIsWritten) {
    auto um = Entra(*um_, 1);
    const std::string b1 = " WHERE sequencial_bordero = 1";
    struct Caso {
        const char* nome;
        std::string sql;  // the stored row, changed by its own company's user
        std::string mensagem;
    };
    const Caso casos[] = {
        {"net value NaN", "UPDATE orvex_fin.bordero SET valor_liquido = 'NaN'" + b1, kSemValor},
        {"net value 0", "UPDATE orvex_fin.bordero SET valor_liquido = 0" + b1, kSemValor},
        {"net value negative", "UPDATE orvex_fin.bordero SET valor_liquido = -0.01" + b1,
         kSemValor},
        {"net value null", "UPDATE orvex_fin.bordero SET valor_liquido = NULL" + b1, kSemValor},
        {"no release bank", "UPDATE orvex_fin.bordero SET codigo_banco_movimento = NULL" + b1,
         "O Banco (Liberação de Crédito) precisa ser informada! Por Favor Verifique."},
        {"no release account",
         "UPDATE orvex_fin.bordero SET conta_corrente_movimento = NULL" + b1,
         "A conta corrente (Liberação de Crédito) precisa ser informada! Por Favor Verifique."},
        {"an account of company 2",
         "UPDATE orvex_fin.bordero SET conta_corrente_movimento = 3" + b1, kContaNaoPertence},
        {"an account of another bank",
         "UPDATE orvex_fin.bordero SET conta_corrente_movimento = 2" + b1, kContaNaoPertence},
        {"no history", "UPDATE orvex_fin.bordero SET codigo_historico = NULL" + b1,
         "O Histórico precisa ser informado! Por Favor Verifique."},
        {"a history that makes a movement of its own",
         "UPDATE orvex_fin.bordero SET codigo_historico = 101" + b1,
         "O Histórico Bancário não pode estar marcado que gera movimento bancário! Por Favor "
         "Verifique."},
        {"no release date",
         "UPDATE orvex_fin.bordero SET data_liberacao_movimento = NULL" + b1,
         "A Data da Liberação precisa ser informada! Por Favor Verifique."},
        {"a release date before the bordereau's",
         "UPDATE orvex_fin.bordero SET data_liberacao_movimento = '1900-01-01'" + b1,
         "A Data da Liberação precisa maior ou igual a data do borderô! Por Favor Verifique."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        um->Valor("BEGIN");
        um->Valor(c.sql);
        um->Valor("SAVEPOINT antes");
        const std::string antes = um->Valor(
            "SELECT concat_ws('|', valor_liquido, sequencial_movimento_bancario, "
            "usuario_liberacao, data_liberacao_usuario, (SELECT count(*) FROM "
            "orvex_fin.movimento_bancario)) FROM orvex_fin.bordero WHERE sequencial_bordero = 1");
        // Whatever the arguments say.
        EXPECT_EQ(um->Erro(Libera(1, 1, 1, "2024-06-04", "8587.69")), c.mensagem);
        um->Valor("ROLLBACK TO SAVEPOINT antes");
        EXPECT_EQ(um->Valor("SELECT concat_ws('|', valor_liquido, "
                            "sequencial_movimento_bancario, usuario_liberacao, "
                            "data_liberacao_usuario, (SELECT count(*) FROM "
                            "orvex_fin.movimento_bancario)) FROM orvex_fin.bordero "
                            "WHERE sequencial_bordero = 1"),
                  antes);
        um->Valor("ROLLBACK");
    }
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
    // No movement holds anything but a number, whoever writes it.
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, "
                       "sequencial_conta_corrente, data, valor) VALUES (1, 1, current_date, "
                       "'NaN')"),
              "new row for relation \"movimento_bancario\" violates check constraint "
              "\"movimento_bancario_valor_check\"");
}

TEST_F(Direitos, TheReleaseAsksForTheBordereauProgramsRightWhateverProgramTheSessionSet) {
    // Every right in other programs, none to change bordereaux.
    Admin("INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
          "no_delete) VALUES ('" + um_->name() + "', 'TF_BORDERO', 0, 1, 0)");
    auto um = Entra(*um_, 1);
    um->Valor("CALL pkg_orvex.set_programa('TF_OUTRO')");
    EXPECT_EQ(um->Valor("SELECT pkg_orvex.get_no_update()"), "0");
    const std::string antes = Estado();
    EXPECT_EQ(um->Erro(Libera(1, 1, 1, "2024-06-04", "8587.69")),
              "Usuário " + um_->name() + " sem permissão para liberar o crédito do borderô.");
    EXPECT_EQ(um->Erro(Desfaz(1)), "Usuário " + um_->name() +
                                       " sem permissão para desfazer a liberação do crédito do "
                                       "borderô.");
    EXPECT_EQ(Estado(), antes);

    // A member of orvex_user the suite does not know may do and see nothing.
    Admin("DELETE FROM orvex.usuario WHERE usuario = '" + dois_->name() + "'");
    Sessao estranho(dois_->connect());
    EXPECT_EQ(estranho.Valor("SELECT count(*) FROM orvex_fin.bordero"), "0");
    EXPECT_NE(estranho.Erro(Libera(4, 2, 4, "2024-06-05", "6058.00")), "<no error>");
    EXPECT_EQ(Estado(), antes);
}

// Each table with a company and how its rows name it.
struct Tabela {
    const char* nome;
    const char* empresa;  // the company of a row of alias t
};
const Tabela kTabelas[] = {
    {"orvex_fin.bordero", "t.codigo_empresa"},
    {"orvex_fin.v_bordero", "t.codigo_empresa"},
    {"orvex_fin.titulo_receber", "t.codigo_empresa_local"},
    {"orvex_fin.v_titulo_receber", "t.codigo_empresa_local"},
    {"orvex_fin.instrucao_titulo",
     "(SELECT x.codigo_empresa_local FROM orvex_fin.titulo_receber x "
     "WHERE x.sequencial_titulo_receber = t.sequencial_titulo_receber)"},
    {"orvex_fin.remessa", "t.codigo_empresa"},
    {"orvex_fin.movimento_bancario", "t.codigo_empresa"},
    {"orvex_fin.conta_corrente", "t.codigo_empresa"},
    {"orvex_fin.parametros", "t.codigo_empresa"},
    {"orvex_fin.cheque_pre", "t.codigo_empresa"},
    {"orvex_fin.custodia_cheque", "t.codigo_empresa"},
    {"orvex_fin.custodia_cheque_item",
     "(SELECT x.codigo_empresa FROM orvex_fin.custodia_cheque x "
     "WHERE x.id_custodia_cheque = t.id_custodia_cheque)"},
    {"orvex_fin.custodia_cheque_retorno", "t.codigo_empresa"},
    {"orvex_fin.custodia_cheque_retorno_item",
     "(SELECT x.codigo_empresa FROM orvex_fin.custodia_cheque_retorno x "
     "WHERE x.id_custodia_cheque_retorno = t.id_custodia_cheque_retorno)"},
    {"orvex_fis.conta_contabil", "t.codigo_empresa"},
};

TEST_F(Direitos, PlainSqlSeesAndChangesOnlyThePermittedCompanysRows) {
    // Company 2 gets a movement, a cheque in custody and its return, so that every table
    // has rows of both companies.
    Admin("INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, sequencial_conta_corrente, "
          "data, valor) VALUES (1, 1, '2024-06-01', 10), (2, 4, '2024-06-01', 20)");
    Admin("INSERT INTO orvex_fin.cheque_pre (codigo_empresa, nome_emitente, "
          "tipo_pessoa_emitente, cgc_emitente, codigo_barra, valor, data, vencimento) VALUES "
          "(2, 'Ana', 'F', '12345678909', '237123410180001015700001234568', 75, '2024-05-01', "
          "'2024-07-01')");
    Admin("INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, sequencial_conta_corrente) "
          "VALUES (2, 3)");
    Admin("INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
          "sequencial_cheque_pre) SELECT max(id_custodia_cheque), max(sequencial_cheque_pre) "
          "FROM orvex_fin.custodia_cheque, orvex_fin.cheque_pre");
    Admin("INSERT INTO orvex_fin.custodia_cheque_retorno (codigo_empresa, "
          "sequencial_conta_corrente, codigo_agencia, numero_conta) VALUES (2, 3, 1234, 55555)");
    Admin("INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
          "id_custodia_cheque_item) SELECT max(id_custodia_cheque_retorno), "
          "max(id_custodia_cheque_item) FROM orvex_fin.custodia_cheque_retorno, "
          "orvex_fin.custodia_cheque_item");
    Admin("INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
          "id_custodia_cheque_item) VALUES (1, 1)");
    Admin("INSERT INTO orvex_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, "
          "descricao) VALUES (20, 2, '1.1.01', 'Disponível')");

    auto um = Entra(*um_, 1);
    auto dois = Entra(*dois_, 2);
    for (const Tabela& t : kTabelas) {
        SCOPED_TRACE(t.nome);
        const std::string de = std::string(" FROM ") + t.nome + " t WHERE ";
        for (auto [sessao, empresa] : {std::pair{um.get(), 1}, std::pair{dois.get(), 2}}) {
            const std::string e = std::to_string(empresa);
            ASSERT_NE(admin_->Valor("SELECT count(*)" + de + t.empresa + " = " + e), "0");
            EXPECT_EQ(sessao->Valor("SELECT count(*)" + de + t.empresa + " <> " + e), "0");
            EXPECT_EQ(sessao->Valor("SELECT count(*) FROM " + std::string(t.nome)),
                      admin_->Valor("SELECT count(*)" + de + t.empresa + " = " + e));
        }
    }

    // Changes to the other company's rows change nothing.
    const std::string antes = admin_->Valor(
        "SELECT string_agg(concat_ws('|', sequencial_bordero, valor_liquido), ',' ORDER BY 1) "
        "FROM orvex_fin.bordero");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET valor_liquido = 1 WHERE codigo_empresa = 2"),
              "0");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET valor_liquido = 1 "
                        "WHERE sequencial_bordero = 4"),
              "0");
    EXPECT_EQ(um->Valor("DELETE FROM orvex_fin.instrucao_titulo WHERE sequencial_bordero = 4"),
              "0");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
                        "WHERE sequencial_bordero = 4"),
              "0");
    EXPECT_EQ(um->Valor("DELETE FROM orvex_fin.movimento_bancario WHERE codigo_empresa = 2"),
              "0");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.custodia_cheque_retorno_item SET "
                        "id_custodia_cheque_item = 1"),
              "1");  // its own company's item only
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item "
                            "WHERE id_custodia_cheque_item = 1"),
              "1");
    EXPECT_EQ(admin_->Valor("SELECT string_agg(concat_ws('|', sequencial_bordero, "
                            "valor_liquido), ',' ORDER BY 1) FROM orvex_fin.bordero"),
              antes);
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.titulo_receber "
                            "WHERE sequencial_bordero = 4"),
              "2");
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "2");

    // Rows of the other company cannot be written, nor own rows moved to it.
    const std::string kPolitica = "new row violates row-level security policy for table ";
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa) "
                       "VALUES (nextval('orvex_fin.sq_bordero'), 2)"),
              kPolitica + "\"bordero\"");
    EXPECT_EQ(um->Erro("UPDATE orvex_fin.bordero SET codigo_empresa = 2 "
                       "WHERE sequencial_bordero = 1"),
              kPolitica + "\"bordero\"");
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, "
                       "sequencial_conta_corrente, data, valor) VALUES (2, 4, current_date, 1)"),
              kPolitica + "\"movimento_bancario\"");
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.instrucao_titulo (sequencial_titulo_receber, "
                       "codigo_instrucao_cobranca) VALUES (13, 2)"),
              kPolitica + "\"instrucao_titulo\"");
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
                       "sequencial_cheque_pre) VALUES (2, 1)"),
              kPolitica + "\"custodia_cheque_item\"");

    // The master tables without a company read in full.
    for (const char* mestre : {"orvex_fin.banco", "orvex_fin.agencia",
                               "orvex_fin.historico_bancario", "orvex_fin.indice",
                               "orvex_fin.movimento_indice", "orvex_fin.produto_financeiro",
                               "orvex_fis.empresa"}) {
        SCOPED_TRACE(mestre);
        EXPECT_EQ(um->Valor(std::string("SELECT count(*) FROM ") + mestre),
                  admin_->Valor(std::string("SELECT count(*) FROM ") + mestre));
    }
}

TEST_F(Direitos, ABranchReadsItsHeadCompanysAccountsButWritesOnlyItsOwn) {
    // Company 3 is a branch of company 1.
    ScopedTestLogin tres(*db_, "tres", {3});
    auto s = Entra(tres, 3);
    EXPECT_EQ(s->Valor("SELECT string_agg(conta, ',' ORDER BY conta) FROM orvex_fis.conta_contabil"),
              "1.1.01,1.1.01.02,3.2.01.05");
    EXPECT_EQ(s->Valor("UPDATE orvex_fis.conta_contabil SET descricao = 'x'"), "0");
    EXPECT_EQ(s->Valor("SELECT count(*) FROM orvex_fin.bordero"), "0");
    s.reset();
}

// Row security must not turn every lookup by key into a read of the whole table.
TEST_F(Direitos, ALookupByKeyStillUsesItsIndexUnderRowSecurity) {
    auto um = Entra(*um_, 1);
    um->Valor("SET enable_seqscan = off");
    struct Caso {
        const char* sql;
        const char* indice;
    };
    const Caso casos[] = {
        {"SELECT * FROM orvex_fin.titulo_receber WHERE sequencial_titulo_receber = 5",
         "Index Cond: (sequencial_titulo_receber = '5'::numeric)"},
        {"SELECT * FROM orvex_fin.v_titulo_receber WHERE sequencial_bordero = 1",
         "Index Cond: (sequencial_bordero = '1'::numeric)"},
        {"SELECT * FROM orvex_fin.instrucao_titulo WHERE sequencial_titulo_receber = 5",
         "Index Cond: (sequencial_titulo_receber = '5'::numeric)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.sql);
        const std::string plano = um->Linhas(std::string("EXPLAIN (COSTS OFF) ") + c.sql);
        EXPECT_NE(plano.find(c.indice), std::string::npos) << plano;
    }
}

TEST_F(Direitos, NoLoginCanSwitchTheChecksOff) {
    auto um = Entra(*um_, 1);
    for (const char* sql : {
             "ALTER TABLE orvex_fin.bordero DISABLE ROW LEVEL SECURITY",
             "ALTER TABLE orvex_fin.bordero NO FORCE ROW LEVEL SECURITY",
             "DROP POLICY empresa ON orvex_fin.bordero",
             "CREATE POLICY todas ON orvex_fin.bordero USING (true)",
             "SET ROLE orvex_dono",
             "ALTER ROLE orvex_user BYPASSRLS",
             "SELECT setval('orvex_fin.sq_movimento_bancario', 1)",
             "CREATE FUNCTION orvex.empresas_permitidas(x int) RETURNS numeric[] LANGUAGE sql "
             "AS 'SELECT ARRAY[1, 2, 3]::numeric[]'",
             "CREATE OR REPLACE FUNCTION orvex.empresas_permitidas() RETURNS numeric[] "
             "LANGUAGE sql AS 'SELECT ARRAY[1, 2, 3]::numeric[]'",
             "ALTER VIEW orvex_fin.v_bordero SET (security_invoker = false)",
             "GRANT orvex_dono TO CURRENT_USER",
         }) {
        SCOPED_TRACE(sql);
        EXPECT_NE(um->Erro(sql), "<no error>");
    }
    // Turning row security off makes a query fail rather than see more.
    um->Valor("SET row_security = off");
    EXPECT_EQ(um->Erro("SELECT count(*) FROM orvex_fin.bordero"),
              "query would be affected by row-level security policy for table \"bordero\"");
    um->Valor("RESET row_security");
    EXPECT_EQ(um->Valor("SELECT count(*) FROM orvex_fin.bordero WHERE codigo_empresa = 2"), "0");

    // How the rights are held, as the catalogue shows them.
    EXPECT_EQ(admin_->Valor("SELECT string_agg(rolname || ':' || rolcanlogin || rolsuper || "
                            "rolbypassrls, ',' ORDER BY rolname) FROM pg_roles "
                            "WHERE rolname IN ('orvex_user', 'orvex_dono')"),
              "orvex_dono:falsefalsefalse,orvex_user:falsefalsefalse");
    // Nobody is the owner's member; logins reach the suite through orvex_user only.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r "
                            "ON r.oid = m.roleid WHERE r.rolname = 'orvex_dono'"),
              "0");
    const std::string esquemas =
        "n.nspname NOT LIKE 'pg\\_%' AND n.nspname NOT IN ('public', 'information_schema')";
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(c.relname, ','), '') FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE " + esquemas +
                            " AND c.relkind IN ('r', 'v', 'S') "
                            "AND pg_get_userbyid(c.relowner) <> 'orvex_dono'"),
              "");
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(p.proname, ','), '') FROM pg_proc p "
                            "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE " + esquemas +
                            " AND pg_get_userbyid(p.proowner) <> 'orvex_dono'"),
              "");
    // Every table with a company is under row security, the owner included; the companies
    // themselves, the users' companies (read only) and the session's own rows are not.
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(c.relname, ','), '') FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "JOIN pg_attribute a ON a.attrelid = c.oid "
                            "WHERE " + esquemas + " AND c.relkind = 'r' "
                            "AND a.attname LIKE 'codigo_empresa%' AND NOT a.attisdropped "
                            "AND c.relname NOT IN ('empresa', 'filial', 'usuario_empresa', "
                            "'inconsistencia_contabilizacao_dados') "
                            "AND NOT (c.relrowsecurity AND c.relforcerowsecurity)"),
              "");
    // Routines that run as the owner keep their own search path.
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(p.proname, ','), '') FROM pg_proc p "
                            "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE " + esquemas +
                            " AND p.prosecdef AND NOT EXISTS (SELECT 1 FROM "
                            "unnest(p.proconfig) o WHERE o LIKE 'search\\_path=%')"),
              "");
    // Views over those tables read with the caller's rights.
    EXPECT_EQ(admin_->Valor("SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_class c "
                            "WHERE c.relkind = 'v' AND 'security_invoker=true' = ANY (c.reloptions)"),
              "v_bordero,v_titulo_receber,v_variaveis_calculo_custo");
}

}  // namespace
