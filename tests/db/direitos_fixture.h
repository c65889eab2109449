#pragma once
// Logins of their own on a test database of their own, made as the README's "Rights" says, for
// trying the rights the database holds as a user of the suite would try them from psql.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "support/pg_sessao.h"
#include "support/pg_test_db.h"

namespace orvex::test {

// A connection of one login, after the module's start-up (role, company).
using Sessao = TSessao;

inline std::string Libera(int bordero, int empresa, int conta, const std::string& data,
                          const std::string& valor) {
    return "SELECT pkg_bordero.gera_movimento_bancario(" + std::to_string(bordero) + ", " +
           std::to_string(empresa) + ", " + std::to_string(conta) + ", 100, 0, 0, NULL, DATE '" +
           data + "', " + valor + ")";
}
inline std::string Desfaz(int bordero) {
    return "SELECT pkg_bordero.desfaz_movimento_bancario(" + std::to_string(bordero) + ")";
}
inline std::string Maiusculas(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Four logins besides the cluster's owner: one of company 1 with every right, one of company
// 1 that only looks ('*' denies everything), one of company 1 that may not change bordereaux
// (TF_BORDERO denies updates, '*' allows all) and one of company 2 with every right.
// Bordereau 1 (company 1, Bradesco, titles 1 and 2, gross 8700.00, net 8396.49) and bordereau
// 4 (company 2, Bradesco, titles 11 and 12, gross 6150.00, net 5926.06) carry their release
// data; the demo's released bordereau 6 is undone first, so that the movements are the tests'
// own.
class Direitos : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        db_ = std::make_unique<ScopedTestDatabase>();
        um_ = std::make_unique<ScopedTestLogin>(*db_, "um", std::vector<int>{1});
        leitura_ = std::make_unique<ScopedTestLogin>(*db_, "leitura", std::vector<int>{1});
        semAlterar_ = std::make_unique<ScopedTestLogin>(*db_, "sem_alterar", std::vector<int>{1});
        dois_ = std::make_unique<ScopedTestLogin>(*db_, "dois", std::vector<int>{2});
        Admin(
            "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
            "no_delete) VALUES ('" +
            um_->name() + "', '*', 0, 0, 0), ('" + leitura_->name() + "', '*', 1, 1, 1), ('" +
            semAlterar_->name() + "', '*', 0, 0, 0), ('" + semAlterar_->name() +
            "', 'TF_BORDERO', 0, 1, 0), ('" + dois_->name() + "', '*', 0, 0, 0)");
        Admin(
            "UPDATE orvex_fin.bordero SET codigo_banco_movimento = 237, "
            "conta_corrente_movimento = 1, codigo_historico = 100, "
            "data_liberacao_movimento = '2024-06-04' WHERE sequencial_bordero = 1");
        Admin(
            "UPDATE orvex_fin.bordero SET codigo_banco_movimento = 237, "
            "conta_corrente_movimento = 4, codigo_historico = 100, "
            "data_liberacao_movimento = '2024-06-05' WHERE sequencial_bordero = 4");
        Admin(
            "UPDATE orvex_fin.bordero SET sequencial_movimento_bancario = NULL, "
            "usuario_liberacao = NULL, data_liberacao_usuario = NULL "
            "WHERE sequencial_bordero = 6");
        Admin("DELETE FROM orvex_fin.movimento_bancario");
        admin_ = std::make_unique<Sessao>(db_->connect());
    }
    void TearDown() override {
        admin_.reset();
        um_.reset();
        leitura_.reset();
        semAlterar_.reset();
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

    // True once the session's statement waits for a lock another session holds.
    bool EsperaLock(const Sessao& s) {
        const std::string pid = std::to_string(s.Pid());
        for (int i = 0; i < 10000; ++i) {
            if (admin_->Valor("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid +
                              " AND wait_event_type = 'Lock'") == "1")
                return true;
            admin_->Valor("SELECT pg_sleep(0.01)");
        }
        return false;
    }

    // What a release or an undo may change, as the owner sees it.
    std::string Estado() {
        return admin_->Valor(
            "SELECT string_agg(concat_ws('|', sequencial_bordero, valor_liquido, "
            "codigo_empresa, conta_corrente_movimento, sequencial_movimento_bancario, "
            "usuario_liberacao, data_liberacao_usuario), ';' ORDER BY sequencial_bordero) || "
            "' / ' || (SELECT coalesce(string_agg(concat_ws('|', codigo_empresa, "
            "sequencial_conta_corrente, data, valor, situacao), ';'), '-') "
            "FROM orvex_fin.movimento_bancario) FROM orvex_fin.bordero");
    }

    // Every row of the tables a login may write, and of the ledger, as the owner sees them: a
    // refusal must leave this as it was.
    std::string Tudo() {
        std::string t;
        for (const char* tabela :
             {"orvex_fin.bordero", "orvex_fin.titulo_receber", "orvex_fin.instrucao_titulo",
              "orvex_fin.movimento_bancario", "orvex_fin.custodia_cheque",
              "orvex_fin.custodia_cheque_item", "orvex_fin.custodia_cheque_retorno",
              "orvex_fin.custodia_cheque_retorno_item"})
            t += admin_->Valor(std::string("SELECT coalesce(string_agg(x::text, ';' ORDER BY "
                                           "x::text), '-') FROM ") +
                               tabela + " x") +
                 "\n";
        return t;
    }

    // A statement a login must be refused with the server's message, writing nothing.
    struct Recusa {
        const char* nome;
        Sessao* sessao;
        std::string sql;
        std::string erro;
    };
    void EsperaRecusas(const std::vector<Recusa>& casos) {
        const std::string antes = Tudo();
        for (const Recusa& c : casos) {
            SCOPED_TRACE(c.nome);
            EXPECT_EQ(c.sessao->Erro(c.sql), c.erro);
            EXPECT_EQ(Tudo(), antes);
        }
    }

    std::unique_ptr<ScopedTestDatabase> db_;
    std::unique_ptr<ScopedTestLogin> um_, leitura_, semAlterar_, dois_;
    std::unique_ptr<Sessao> admin_;
};

}  // namespace orvex::test
