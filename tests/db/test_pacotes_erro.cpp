// The error package's texts for the server's messages, and the accounting-inconsistency
// package with its table private to each session, straight on the stand-in.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/pg_test_db.h"

namespace {

class Sessao {
public:
    explicit Sessao(const orvex::test::ScopedTestDatabase& db) : c_(db.connect()) {}
    ~Sessao() { PQfinish(c_); }
    Sessao(const Sessao&) = delete;
    Sessao& operator=(const Sessao&) = delete;

    // The first column of the first row (empty without rows); the server's error raises.
    std::string Valor(const std::string& sql) {
        PGresult* r = PQexec(c_, sql.c_str());
        const auto st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            std::string e = m ? m : PQerrorMessage(c_);
            PQclear(r);
            throw std::runtime_error(e);
        }
        std::string v = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        return v;
    }

    // The message and detail of a statement that fails.
    std::pair<std::string, std::string> Falha(const std::string& sql) {
        PGresult* r = PQexec(c_, sql.c_str());
        const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
        const char* d = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        std::pair<std::string, std::string> out{m ? m : "", d ? d : ""};
        PQclear(r);
        return out;
    }

private:
    PGconn* c_;
};

std::string Literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

class Pacotes : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        db_ = std::make_unique<orvex::test::ScopedTestDatabase>();
    }
    std::unique_ptr<orvex::test::ScopedTestDatabase> db_;
};

TEST_F(Pacotes, TheErrorPackageGivesTheUserATextForWhatTheServerSaid) {
    Sessao s(*db_);
    s.Valor("SET ROLE orvex_user");
    const struct {
        const char* sql;  // a statement that fails, or empty for a plain message
        const char* mensagem;
        const char* esperado;
    } casos[] = {
        {"INSERT INTO orvex_fin.banco VALUES (237, 'x')", nullptr,
         "Já existe um registro com estes dados (restrição banco_pkey). Verifique os dados "
         "informados."},
        {"DELETE FROM orvex_fin.banco WHERE codigo_banco = 237", nullptr,
         "O registro não pode ser excluído ou alterado: existem registros em agencia que "
         "dependem dele."},
        {"INSERT INTO orvex_fin.agencia (codigo_banco, codigo_agencia, nome) VALUES (999, 1, 'x')",
         nullptr,
         "O valor informado não existe no cadastro relacionado (restrição "
         "agencia_codigo_banco_fkey)."},
        {"INSERT INTO orvex_fin.banco VALUES (1, NULL)", nullptr,
         "O campo nome é de preenchimento obrigatório."},
        {"UPDATE orvex_fin.conta_corrente SET ativa = 'X'", nullptr,
         "Valor não permitido em conta_corrente (regra conta_corrente_ativa_check)."},
        {"INSERT INTO orvex_fin.banco VALUES (1, repeat('x', 61))", nullptr,
         "O valor informado é maior do que o campo permite."},
        {"SELECT 1/0", nullptr, "Divisão por zero."},
        {nullptr, "Update failed",
         "O registro foi alterado ou excluído por outro usuário. "
         "Consulte-o novamente."},
        {nullptr, "Empresa 9 não cadastrada.", "Empresa 9 não cadastrada."},
    };
    for (const auto& c : casos) {
        const std::string mensagem = c.sql ? s.Falha(c.sql).first : c.mensagem;
        SCOPED_TRACE(mensagem);
        EXPECT_EQ(s.Valor("select pkg_erro.mensagem_erro(" + Literal(mensagem) + ") mensagem"),
                  c.esperado);
    }
    EXPECT_EQ(s.Valor("select coalesce(pkg_erro.mensagem_erro('  '), '<nula>')"), "<nula>");
    // The table of texts is the package's own.
    EXPECT_THROW(s.Valor("SELECT count(*) FROM orvex.erro_mensagem"), std::runtime_error);
}

TEST_F(Pacotes, TheAccountingErrorCarriesItsInconsistenciesAndEachSessionSeesOnlyItsOwn) {
    Sessao a(*db_), b(*db_);
    a.Valor("SET ROLE orvex_user");
    b.Valor("SET ROLE orvex_user");
    const auto [mensagem, detalhe] = a.Falha(
        "CALL pkg_inconsistencia_contabil.erro_contabilizacao('[{\"chave\": \"K1\", \"data\": "
        "\"2024-05-10\", \"codigo_empresa\": 1}, {\"chave\": \"K2\"}]')");
    EXPECT_EQ(mensagem, "CTB_ONLINE - Existem inconsistências na contabilização on-line.");
    a.Valor("CALL pkg_inconsistencia_contabil.grava_inconsistencia(" + Literal(detalhe) + ")");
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
    EXPECT_EQ(b.Valor("SELECT string_agg(chave, ',') FROM orvex_fis.inconsistencia_contabilizacao"),
              "B1");
    // Nobody reaches the rows of every session, nor writes the list himself.
    EXPECT_THROW(a.Valor("SELECT count(*) FROM orvex.inconsistencia_contabilizacao_dados"),
                 std::runtime_error);
    EXPECT_THROW(a.Valor("INSERT INTO orvex_fis.inconsistencia_contabilizacao (chave) VALUES "
                         "('X')"),
                 std::runtime_error);
    EXPECT_THROW(a.Valor("CALL pkg_inconsistencia_contabil.grava_inconsistencia('{\"a\": 1}')"),
                 std::runtime_error);
}

}  // namespace
