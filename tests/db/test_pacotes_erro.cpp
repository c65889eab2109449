// The error package's texts for the server's messages, and the accounting-inconsistency
// package with its table private to each session, straight on the stand-in.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/pg_sessao.h"
#include "support/pg_test_db.h"

namespace {

using orvex::test::TSessao;

// Provokes server errors in a scratch database and compares the Portuguese text that
// pkg_erro.mensagem_erro chooses for them. Sessions come from the fixture's database: Falha runs a
// statement expected to fail and gives back the error's fields, and Valor runs the rest and
// returns a value. Literal and Nulo turn those fields into SQL arguments for the next call. The
// accounting test works in the same way: the detail of one raised error becomes the input of the
// procedure that stores it, with a second session open to show that rows do not mix.
std::string Literal(const std::string& s) {
    std::string out = "'";
    // Doubles each quote, so d'Oeste becomes 'd''Oeste'. Server messages and JSON details can hold
    // quotes, and a single one would end the literal early.
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

class Pacotes : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        db_ = std::make_unique<orvex::test::ScopedTestDatabase>();
    }
    // Held by pointer so that creation waits for SetUp, after the server check; a plain member
    // would be built with the fixture.
    std::unique_ptr<orvex::test::ScopedTestDatabase> db_;
};

// A field the error did not carry goes as an unquoted NULL, not as ''. For SELECT 1/0 the
// constraint, table and column all go this way.
std::string Nulo(const std::string& s) { return s.empty() ? "NULL" : Literal(s); }

TEST_F(Pacotes, TheErrorPackageChoosesTheTextByConstraintAndSqlstate) {
    // The owner's session: the shared tables are read only to the suite's role.
    TSessao s(db_->connect());
    // Every statement here is meant to fail, and PostgreSQL undoes a failed statement whole, so
    // even the DELETE and UPDATE without a WHERE leave the rows as they were for the next case.
    // Two cases break the link between bank and agency from opposite sides, deleting a bank in use
    // and adding an agency to an unknown one, and need different texts, so the constraint's name
    // alone cannot decide.
    const struct {
        const char* sql;
        const char* esperado;
    } casos[] = {
        {"INSERT INTO orvex_fin.banco VALUES (237, 'x')", "Já existe um banco com este código."},
        {"DELETE FROM orvex_fin.banco WHERE codigo_banco = 237",
         "O banco não pode ser excluído: há agências cadastradas nele."},
        {"INSERT INTO orvex_fin.agencia (codigo_banco, codigo_agencia, nome) VALUES (999, 1, 'x')",
         "Banco não cadastrado."},
        {"UPDATE orvex_fin.conta_corrente SET ativa = 'X'",
         "A situação da conta corrente deve ser S (ativa) ou N (inativa)."},
        {"INSERT INTO orvex_fin.banco VALUES (1, NULL)",
         "O campo NOME é de preenchimento obrigatório."},
        {"INSERT INTO orvex_fin.banco VALUES (1, repeat('x', 61))",
         "O valor informado é maior do que o campo permite."},
        {"SELECT 1/0", "Divisão por zero."},
        {"SELECT 'abc'::integer", "Valor em formato inválido."},
        {"DO $$BEGIN RAISE EXCEPTION 'Empresa 9 não cadastrada.'; END$$",
         "Empresa 9 não cadastrada."},
        // References that carry the company.
        {"UPDATE orvex_fin.bordero SET conta_corrente_movimento = 4 WHERE sequencial_bordero = 1",
         "A conta corrente da liberação de crédito não está cadastrada nesta empresa."},
        {"UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 4 "
         "WHERE sequencial_titulo_receber = 5",
         "O borderô não existe ou não é da empresa que detém o título."},
        {"DELETE FROM orvex_fin.movimento_bancario",
         "O movimento bancário não pode ser excluído: ele é a liberação de crédito de um "
         "borderô. Desfaça a liberação."},
        {"UPDATE orvex_fin.bordero SET codigo_empresa = 2 WHERE sequencial_bordero = 1",
         "O borderô não pode ser excluído nem mudar de empresa enquanto tiver títulos."},
        // A code of no known class: Portuguese, never the server's words.
        {"DO $$BEGIN RAISE EXCEPTION USING ERRCODE = 'XX001', MESSAGE = 'disk page broken'; "
         "END$$",
         "O banco de dados não concluiu a operação. Use \"Copiar informações técnicas\" para ver "
         "o motivo."},
    };
    for (const auto& c : casos) {
        const auto e = s.Falha(c.sql);
        // All cases share the assertions below, so the trace is what tells which statement failed.
        SCOPED_TRACE(c.sql);
        ASSERT_FALSE(e.sqlstate.empty());
        // The order is message, SQLSTATE, constraint, table, column. Swapping two of them would
        // still be valid SQL, since all are text literals or NULL.
        EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro(" + Literal(e.mensagem) + ", " +
                          Nulo(e.sqlstate) + ", " + Nulo(e.restricao) + ", " + Nulo(e.tabela) +
                          ", " + Nulo(e.coluna) + ")"),
                  c.esperado);
    }

    // What the suite's role may not write.
    TSessao usuario(db_->connect());
    // From here the session has only this role's rights, so the call to mensagem_erro below also
    // shows that the role may run it.
    usuario.Valor("SET ROLE orvex_user");
    const auto negado = usuario.Falha("INSERT INTO orvex_fin.banco VALUES (1, 'x')");
    EXPECT_EQ(usuario.Valor("select pkg_erro.mensagem_erro(" + Literal(negado.mensagem) + ", " +
                            Nulo(negado.sqlstate) + ", " + Nulo(negado.restricao) + ", " +
                            Nulo(negado.tabela) + ", " + Nulo(negado.coluna) + ")"),
              "Usuário sem permissão para esta operação.");

    // The server's language does not matter: the same error told in Portuguese.
    EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro('llave duplicada viola restricción de "
                      "unicidad «banco_pkey»', '23505', 'banco_pkey', 'banco', NULL)"),
              "Já existe um banco com este código.");
    // The other side of a foreign key: the bank is being removed, not the agency added. The
    // message has none of the server's English words, so a choice resting on them would fail here.
    EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro('la actualización o borrado en «banco» "
                      "viola la llave foránea «agencia_codigo_banco_fkey» en la tabla "
                      "«agencia»', '23503', 'agencia_codigo_banco_fkey', 'agencia', NULL)"),
              "O banco não pode ser excluído: há agências cadastradas nele.");
    // A constraint without a text of its own: the text of its SQLSTATE, no internal name.
    EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro('duplicate key value violates unique "
                      "constraint \"tabela_nova_key\"', '23505', 'tabela_nova_key', "
                      "'tabela_nova', NULL)"),
              "Já existe um registro com estes dados. Verifique os dados informados.");

    // Without a server error behind it: the module's own texts as they are.
    EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro('Falha ao gravar o borderô.')"),
              "Falha ao gravar o borderô.");
    // Not every text without an SQLSTATE passes through unchanged: this one is replaced by the
    // explanation of a concurrent change.
    EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro('Update failed')"),
              "O registro foi alterado ou excluído por outro usuário. Consulte-o novamente.");
    // A blank message must give null, not an empty string; coalesce makes the difference visible.
    EXPECT_EQ(s.Valor("select coalesce(pkg_erro.mensagem_erro('  '), '<nula>')"), "<nula>");
    // The tables of texts are the package's own.
    EXPECT_THROW(usuario.Valor("SELECT count(*) FROM orvex.erro_restricao"), std::runtime_error);
}

// Guards against a constraint renamed or dropped in the schema while its text stays behind under
// the old name. It works in one direction only: a constraint with no text is not reported.
TEST_F(Pacotes, EveryConstraintTextNamesAConstraintOfTheSchema) {
    TSessao s(db_->connect());
    // With no stray names string_agg yields null, expected here as empty text; otherwise the
    // failure lists the names.
    EXPECT_EQ(s.Valor("SELECT string_agg(r.restricao, ', ') FROM orvex.erro_restricao r "
                      "WHERE NOT EXISTS (SELECT 1 FROM pg_constraint c "
                      "WHERE c.conname = r.restricao)"),
              "");
}

TEST_F(Pacotes, TheAccountingErrorCarriesItsInconsistenciesAndEachSessionSeesOnlyItsOwn) {
    TSessao a(db_->connect()), b(db_->connect());
    a.Valor("SET ROLE orvex_user");
    b.Valor("SET ROLE orvex_user");
    // The call ends in an error, which undoes anything it wrote, so the list has to travel in the
    // error's detail and be stored by a separate call afterwards. K2 has only its key, so the
    // other fields may be left out.
    const auto falha = a.Falha(
        "CALL pkg_inconsistencia_contabil.erro_contabilizacao('[{\"chave\": \"K1\", \"data\": "
        "\"2024-05-10\", \"codigo_empresa\": 1}, {\"chave\": \"K2\"}]')");
    const std::string& mensagem = falha.mensagem;
    const std::string& detalhe = falha.detalhe;
    EXPECT_EQ(mensagem, "CTB_ONLINE - Existem inconsistências na contabilização on-line.");
    a.Valor("CALL pkg_inconsistencia_contabil.grava_inconsistencia(" + Literal(detalhe) + ")");
    // Stored after the other session's rows and before they are read, so a shared table would show
    // K1,K2 with B1 among them.
    b.Valor("CALL pkg_inconsistencia_contabil.grava_inconsistencia('[{\"chave\": \"B1\"}]')");
    EXPECT_EQ(a.Valor("SELECT string_agg(chave, ',' ORDER BY chave) FROM "
                      "orvex_fis.inconsistencia_contabilizacao"),
              "K1,K2");
    EXPECT_EQ(a.Valor("SELECT data FROM orvex_fis.inconsistencia_contabilizacao WHERE chave = "
                      "'K1'"),
              "2024-05-10");
    // Clearing is the session's own.
    a.Valor(
        "DO $$BEGIN  CALL pkg_inconsistencia_contabil.zera_inconsistencia();  DELETE FROM "
        "ORVEX_FIS.INCONSISTENCIA_CONTABILIZACAO;END$$");
    EXPECT_EQ(a.Valor("SELECT count(*) FROM orvex_fis.inconsistencia_contabilizacao"), "0");
    // The DELETE above had no WHERE, yet the other session's row must still be there.
    EXPECT_EQ(b.Valor("SELECT string_agg(chave, ',') FROM orvex_fis.inconsistencia_contabilizacao"),
              "B1");
    // Nobody reaches the rows of every session, nor writes the list himself.
    EXPECT_THROW(a.Valor("SELECT count(*) FROM orvex.inconsistencia_contabilizacao_dados"),
                 std::runtime_error);
    // The role could delete through this name in the block above, but inserting is refused: rows
    // come in through the procedure.
    EXPECT_THROW(a.Valor("INSERT INTO orvex_fis.inconsistencia_contabilizacao (chave) VALUES "
                         "('X')"),
                 std::runtime_error);
    // The list must be an array, as in the calls above; a lone object is an error, not a list of
    // one.
    EXPECT_THROW(a.Valor("CALL pkg_inconsistencia_contabil.grava_inconsistencia('{\"a\": 1}')"),
                 std::runtime_error);
}

}  // namespace
