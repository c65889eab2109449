// Two sessions of one clerk at a time, at READ COMMITTED, REPEATABLE READ and SERIALIZABLE: the
// second transaction's snapshot is older than the first's change, and its statement comes either
// while the first is still open (it waits) or after the first committed. Whatever the order and
// the level, the second is refused and what both leave holds: a released bordereau has the titles
// its release paid for, one release per bordereau, and a custody batch, a custody return and a
// bordereau keep the rows of their own company only. The first's rows go in as the data layer
// runs them too, each in a savepoint, some rolled back and done again.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/direitos_fixture.h"

namespace {

using orvex::test::Desfaz;
using orvex::test::Direitos;
using orvex::test::Libera;
using orvex::test::ScopedTestLogin;
using orvex::test::Sessao;

const char* const kSerializacao = "serialization failure";
// The levels of the first and the second transaction: each level for both, and the first at the
// server's default (as the windows run) under a second of each level, so that what holds does not
// rest on both being SERIALIZABLE.
const char* const kNiveis[][2] = {{"READ COMMITTED", "READ COMMITTED"},
                                  {"REPEATABLE READ", "REPEATABLE READ"},
                                  {"SERIALIZABLE", "SERIALIZABLE"},
                                  {"READ COMMITTED", "REPEATABLE READ"},
                                  {"READ COMMITTED", "SERIALIZABLE"}};

// Two writes that must not both take effect: the first goes through, the second is refused
// with its READ COMMITTED message (under the other levels, as a serialization failure).
struct Corrida {
    const char* nome;
    std::string prepara;  // run by the owner before each try
    std::string primeiro, segundo;
    std::string recusa;  // "<no error>": at READ COMMITTED the second finds nothing left to do
    std::string segundoAntes = "";  // run by the second after its snapshot, before the first
};

// Statements as the data layer runs them in a transaction: each in a savepoint of its own,
// released when it succeeds, and rolled back when it fails after its writes (here on purpose).
std::string ComoCamada(const std::vector<std::string>& comandos) {
    std::string sql;
    for (const std::string& c : comandos)
        sql += "SAVEPOINT orvex_statement; " + c + "; RELEASE SAVEPOINT orvex_statement; ";
    return sql;
}
std::string Desfeito(const std::string& comando) {
    return "SAVEPOINT orvex_statement; " + comando +
           "; ROLLBACK TO SAVEPOINT orvex_statement; RELEASE SAVEPOINT orvex_statement; ";
}

class Concorrencia : public Direitos {
protected:
    void SetUp() override {
        Direitos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ambos_ = std::make_unique<ScopedTestLogin>(*db_, "ambos", std::vector<int>{1, 2});
        Admin(
            "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
            "no_delete) VALUES ('" +
            ambos_->name() + "', '*', 0, 0, 0)");
    }
    void TearDown() override {
        ambos_.reset();
        Direitos::TearDown();
    }

    // What no interleaving may leave behind, as the owner sees it ("" when all holds).
    std::string Incoerencias() {
        return admin_->Valor(
            "SELECT concat_ws(' ', "
            // A release pays the net value of the titles the bordereau has, once.
            "(SELECT 'liberado:' || string_agg(b.sequencial_bordero::text, ',') "
            "FROM orvex_fin.bordero b WHERE b.sequencial_movimento_bancario IS NOT NULL AND ("
            "b.valor_bruto IS DISTINCT FROM (SELECT sum(t.valor) FROM orvex_fin.titulo_receber t "
            "WHERE t.sequencial_bordero = b.sequencial_bordero) OR NOT EXISTS (SELECT 1 FROM "
            "orvex_fin.movimento_bancario m WHERE m.sequencial_movimento_bancario = "
            "b.sequencial_movimento_bancario AND m.valor = b.valor_liquido))), "
            "(SELECT 'movimentos:' || count(*) FROM orvex_fin.movimento_bancario m "
            "WHERE NOT EXISTS (SELECT 1 FROM orvex_fin.bordero b "
            "WHERE b.sequencial_movimento_bancario = m.sequencial_movimento_bancario) HAVING "
            "count(*) > 0), "
            // References within a company.
            "(SELECT 'cheque:' || count(*) FROM orvex_fin.custodia_cheque_item i "
            "JOIN orvex_fin.custodia_cheque c USING (id_custodia_cheque) "
            "JOIN orvex_fin.cheque_pre p USING (sequencial_cheque_pre) "
            "WHERE p.codigo_empresa <> c.codigo_empresa HAVING count(*) > 0), "
            "(SELECT 'retorno:' || count(*) FROM orvex_fin.custodia_cheque_retorno_item ri "
            "JOIN orvex_fin.custodia_cheque_retorno r USING (id_custodia_cheque_retorno) "
            "JOIN orvex_fin.custodia_cheque_item i USING (id_custodia_cheque_item) "
            "JOIN orvex_fin.custodia_cheque c USING (id_custodia_cheque) "
            "WHERE c.codigo_empresa <> r.codigo_empresa HAVING count(*) > 0), "
            "(SELECT 'instrucao:' || count(*) FROM orvex_fin.instrucao_titulo it "
            "JOIN orvex_fin.titulo_receber t USING (sequencial_titulo_receber) "
            "JOIN orvex_fin.bordero b ON b.sequencial_bordero = it.sequencial_bordero "
            "WHERE b.codigo_empresa <> t.codigo_empresa_local HAVING count(*) > 0), "
            "(SELECT 'titulo:' || count(*) FROM orvex_fin.titulo_receber t "
            "JOIN orvex_fin.bordero b USING (sequencial_bordero) "
            "WHERE b.codigo_empresa <> t.codigo_empresa_local HAVING count(*) > 0))");
    }

    // Each race at each level, the second statement waiting for the first's commit and coming
    // after it.
    void Corre(const std::vector<Corrida>& corridas) {
        for (const Corrida& c : corridas)
            for (const auto& nivel : kNiveis)
                for (bool espera : {true, false}) {
                    SCOPED_TRACE(std::string(c.nome) + " / " + nivel[0] + ", " + nivel[1] +
                                 (espera ? " / waiting" : " / after the commit"));
                    Admin(c.prepara);
                    auto a = Entra(*ambos_, 1);
                    auto b = Entra(*ambos_, 1);
                    a->Valor(std::string("BEGIN ISOLATION LEVEL ") + nivel[0]);
                    b->Valor(std::string("BEGIN ISOLATION LEVEL ") + nivel[1]);
                    for (Sessao* s : {a.get(), b.get()})
                        s->Valor("SELECT count(*) FROM orvex_fin.titulo_receber");
                    if (!c.segundoAntes.empty()) {
                        EXPECT_EQ(b->Erro(c.segundoAntes), "<no error>");
                    }
                    EXPECT_EQ(a->Erro(c.primeiro), "<no error>");
                    std::string r;
                    if (espera) {
                        b->Envia(c.segundo);
                        EXPECT_TRUE(EsperaLock(*b));
                        a->Valor("COMMIT");
                        r = b->Recebe();
                    } else {
                        a->Valor("COMMIT");
                        r = b->Erro(c.segundo);
                    }
                    if (r == "<no error>")
                        r = b->Erro("COMMIT");
                    else
                        b->Valor("ROLLBACK");
                    // Either of the server's serialization failures.
                    if (r.rfind("could not serialize access", 0) == 0) r = kSerializacao;
                    EXPECT_EQ(r,
                              std::string(nivel[1]) == "READ COMMITTED" ? c.recusa : kSerializacao);
                    EXPECT_EQ(Incoerencias(), "");
                }
    }

    std::unique_ptr<ScopedTestLogin> ambos_;
};

// The release of bordereau 1 (titles 1 and 2, gross 8,700.00) against its titles leaving it:
// all of them, or title 2 moving to bordereau 3, whose own release then pays for it.
TEST_F(Concorrencia, TheReleaseAndItsUndoHoldAtEveryIsolationLevel) {
    const std::string prepara =
        "UPDATE orvex_fin.bordero SET sequencial_movimento_bancario = NULL, "
        "usuario_liberacao = NULL, data_liberacao_usuario = NULL; "
        "DELETE FROM orvex_fin.movimento_bancario; "
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 1 "
        "WHERE sequencial_titulo_receber IN (1, 2); "
        "UPDATE orvex_fin.bordero SET valor_bruto = 3500.00, valor_liquido = 3400.00, "
        "codigo_banco_movimento = 341, conta_corrente_movimento = 2, codigo_historico = 100, "
        "data_liberacao_movimento = '2024-06-12' WHERE sequencial_bordero = 3";
    const std::string libera1 = Libera(1, 1, 1, "2024-06-04", "0");
    const std::string desvincula =
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
        "WHERE sequencial_bordero = 1";
    const std::string move =
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 3 "
        "WHERE sequencial_titulo_receber = 2; " +
        Libera(3, 1, 2, "2024-06-12", "0");
    const std::string liberado =
        "O crédito do borderô 1 foi liberado: nenhum título entra ou sai dele até que a "
        "liberação seja desfeita.";
    const std::string semTitulos = "O borderô 1 não tem títulos! Por Favor Verifique.";
    Corre({
        {"untie, then release", prepara, desvincula, libera1, semTitulos},
        // The write of the bordereau goes with a savepoint rolled back: the untie done again
        // writes it again, and the next untie, after a savepoint released, need not.
        {"untie rolled back, untie title by title, then release", prepara,
         Desfeito(desvincula) +
             ComoCamada({"UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
                         "WHERE sequencial_titulo_receber = 1",
                         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
                         "WHERE sequencial_titulo_receber = 2"}),
         libera1, semTitulos},
        {"the releaser's own untie rolled back, then another's untie, then release", prepara,
         ComoCamada({desvincula}), libera1, semTitulos, Desfeito(desvincula)},
        {"release, then untie", prepara, libera1, desvincula, liberado},
        {"move, then release", prepara, move, libera1,
         "O Valor Bruto do borderô 1 (8.700,00) não confere com a soma dos seus títulos "
         "(5.200,00)! Por Favor Verifique."},
        {"release, then move", prepara, libera1, move, liberado},
        {"two releases", prepara, libera1, libera1, "O crédito do borderô 1 já foi liberado!"},
        {"two undos", prepara + "; " + libera1, Desfaz(1), Desfaz(1), "<no error>"},
    });
}

// A custody batch or return changing company while a row of the old company goes into it, and
// a bordereau doing so while a title or an instruction is tied to it.
TEST_F(Concorrencia, ReferencesWithinACompanyHoldAtEveryIsolationLevel) {
    const std::string lote =
        "DELETE FROM orvex_fin.custodia_cheque WHERE id_custodia_cheque = 90; "
        "INSERT INTO orvex_fin.custodia_cheque (id_custodia_cheque, codigo_empresa, "
        "sequencial_conta_corrente) VALUES (90, 1, 1)";
    const std::string cheque =
        "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
        "sequencial_cheque_pre) VALUES (90, 1)";
    const std::string loteMuda =
        "UPDATE orvex_fin.custodia_cheque SET codigo_empresa = 2, sequencial_conta_corrente = 3 "
        "WHERE id_custodia_cheque = 90";
    const std::string retorno =
        "DELETE FROM orvex_fin.custodia_cheque_retorno WHERE id_custodia_cheque_retorno = 90; "
        "INSERT INTO orvex_fin.custodia_cheque_retorno (id_custodia_cheque_retorno, "
        "codigo_empresa, sequencial_conta_corrente, codigo_agencia, numero_conta) "
        "VALUES (90, 1, 1, 1234, 12345)";
    const std::string linha =
        "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
        "id_custodia_cheque_item) VALUES (90, 1)";
    const std::string retornoMuda =
        "UPDATE orvex_fin.custodia_cheque_retorno SET codigo_empresa = 2, "
        "sequencial_conta_corrente = 3 WHERE id_custodia_cheque_retorno = 90";
    const std::string bordero =
        "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = NULL "
        "WHERE sequencial_bordero = 91; "
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
        "WHERE sequencial_bordero = 91; "
        "DELETE FROM orvex_fin.bordero WHERE sequencial_bordero = 91; "
        "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
        "codigo_factoring, codigo_carteira) VALUES (91, 1, '2024-06-20', 10, 1)";
    const std::string instrucao =
        "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = 91 "
        "WHERE sequencial_titulo_receber = 5";
    const std::string titulo =
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 91 "
        "WHERE sequencial_titulo_receber = 5";
    const std::string borderoMuda =
        "UPDATE orvex_fin.bordero SET codigo_empresa = 2 WHERE sequencial_bordero = 91";
    const std::string temCheques =
        "A remessa ou o retorno de custódia já tem cheques: a empresa não pode mudar.";
    const std::string temInstrucoes =
        "O borderô 91 tem instruções de títulos: a empresa não pode mudar.";
    Corre({
        {"a cheque into a batch, then the batch to company 2", lote, cheque, loteMuda, temCheques},
        // Each row written in a savepoint rolled back first, then again.
        {"a cheque into a batch rolled back and again, then the batch to company 2", lote,
         Desfeito(cheque) + ComoCamada({cheque}), loteMuda, temCheques},
        {"the batch's changer puts a cheque in and rolls it back, another puts it in, then the "
         "batch to company 2",
         lote, ComoCamada({cheque}), loteMuda, temCheques, Desfeito(cheque)},
        {"a row into a return rolled back and again, then the return to company 2", retorno,
         Desfeito(linha) + ComoCamada({linha}), retornoMuda, temCheques},
        {"an instruction tied rolled back and again, then the bordereau to company 2", bordero,
         Desfeito(instrucao) + ComoCamada({instrucao}), borderoMuda, temInstrucoes},
        {"the batch to company 2, then a cheque of company 1 into it", lote, loteMuda, cheque,
         "O cheque 1 não pertence à empresa da remessa de custódia 90."},
        {"a row into a return, then the return to company 2", retorno, linha, retornoMuda,
         temCheques},
        {"the return to company 2, then a row of company 1 into it", retorno, retornoMuda, linha,
         "O item de custódia 1 não pertence à empresa do retorno de custódia 90."},
        {"an instruction tied, then the bordereau to company 2", bordero, instrucao, borderoMuda,
         temInstrucoes},
        {"the bordereau to company 2, then an instruction of company 1 tied", bordero, borderoMuda,
         instrucao, "O borderô 91 não pertence à empresa do título 10250-1."},
        {"a title tied, then the bordereau to company 2", bordero, titulo, borderoMuda,
         "update or delete on table \"bordero\" violates foreign key constraint "
         "\"titulo_receber_sequencial_bordero_fkey\" on table \"titulo_receber\""},
        {"the bordereau to company 2, then a title of company 1 tied", bordero, borderoMuda, titulo,
         "insert or update on table \"titulo_receber\" violates foreign key constraint "
         "\"titulo_receber_sequencial_bordero_fkey\""},
    });
}

}  // namespace
