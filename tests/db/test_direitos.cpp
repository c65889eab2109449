// Company and money rights held by the database, tried from plain logins of their own as a
// user of the suite would try them from psql: the credit release and its undo decide from
// the stored bordereau and its titles and the caller's rights, only they write the bank
// ledger and a bordereau's release, every table with a company shows and takes only the
// caller's companies, and no login can switch these checks off.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "db/direitos_fixture.h"

namespace {

using orvex::test::Desfaz;
using orvex::test::Direitos;
using orvex::test::Libera;
using orvex::test::Maiusculas;
using orvex::test::ScopedTestLogin;
using orvex::test::Sessao;

// Shared by the four cases that store NaN, 0, -0.01 and NULL as the net value. NaN needs a check
// of its own because PostgreSQL sorts it above every other number, so a plain "<= 0" test lets it
// through.
const char* const kSemValor = "O Valor Liquído tem que ser maior que zero!";
const char* const kContaNaoPertence =
    "Atenção! Esta conta não pertence a este banco, ou não esta cadastrada no Sistema!";
// A prefix ending in a space: the caller appends the bare table name, without schema or quotes, to
// get the server's full message.
const char* const kPermissao = "permission denied for table ";

// Estado() is taken once before anything is tried and compared after each refusal, so a refusal
// that still wrote something fails under the name of its own case. The second half repeats the
// undo against a bordereau that really is released, because refusing to undo something not yet
// released would prove little.
TEST_F(Direitos, ReleaseAndUndoOfAnotherCompanysBordereauAreRefusedAndWriteNothing) {
    auto um = Entra(*um_, 1);
    auto leitura = Entra(*leitura_, 1);
    auto dois = Entra(*dois_, 2);
    const std::string antes = Estado();
    // One attempt: who runs it, what it runs and the exact text it must be refused with.
    struct Caso {
        const char* nome;
        // Borrowed from the session objects declared above, which must outlive the table of cases.
        Sessao* sessao;
        std::string sql;
        // Compared whole, not as a fragment, so a refusal for another reason fails the case.
        std::string mensagem;
    };
    // Another company's bordereau is reported as not found, whether the caller passes its real
    // company (2) or claims it for company 1. The read-only login, also in company 1, gets the
    // permission message for the same bordereau 4, so the caller's right is answered for before
    // the row is.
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
    // This second snapshot has to differ from the first. It shows that Estado() does notice a
    // release, without which the equalities above would hold even if it looked at nothing
    // relevant. From here on it is the state that the refused undos must leave alone.
    const std::string liberado = Estado();
    EXPECT_NE(liberado, antes);
    EXPECT_EQ(um->Erro(Desfaz(4)), "Borderô 4 não encontrado!");
    EXPECT_EQ(leitura->Erro(Desfaz(4)), "Usuário " + leitura_->name() +
                                            " sem permissão para desfazer a liberação do "
                                            "crédito do borderô.");
    EXPECT_EQ(Estado(), liberado);
    // Company 2 undoes its own release, and the state must come back exactly to the one taken at
    // the start, not merely to something without a movement.
    dois->Valor(Desfaz(4));
    EXPECT_EQ(Estado(), antes);
}

// Each pass releases bordereau 1 with a different absurd amount and expects the same movement,
// then undoes it so that the next pass starts level. The arguments that do count, the bordereau
// and its company, are tried at the end.
TEST_F(Direitos, TheReleaseTakesItsValuesFromTheStoredBordereauNotFromItsArguments) {
    auto um = Entra(*um_, 1);
    // An amount, an account of company 2, another history and a date of long ago: the
    // movement is the stored row's.
    for (const char* valor : {"99999999.99", "'NaN'", "-1", "NULL"}) {
        // The amounts are spliced in as SQL text, which is why NaN carries its own quotes while
        // NULL must not.
        SCOPED_TRACE(valor);
        // The function returns the key of the movement it wrote. It is kept to check below that
        // the bordereau was stamped with that same key.
        const std::string chave = um->Valor(
            "SELECT pkg_bordero.gera_movimento_bancario(1, 1, 3, "
            "101, 2, 2, NULL, DATE '1900-01-01', " +
            std::string(valor) + ")");
        // Eight columns are asked for and six come back, because concat_ws skips NULLs: the
        // accounting account and the cost object are NULL in the movement although the call passed
        // 2 for both. The 8396.49 is the stored net value, whatever amount the pass sent.
        EXPECT_EQ(admin_->Valor("SELECT concat_ws('|', codigo_empresa, "
                                "sequencial_conta_corrente, codigo_historico, data, valor, "
                                "documento, codigo_conta_contabil, codigo_objeto_custo) "
                                "FROM orvex_fin.movimento_bancario"),
                  "1|1|100|2024-06-04|8396.49|BORDERO 1");
        // The other half of the release, on the bordereau's side: it must hold the returned key
        // and the name of the login that ran it, in upper case.
        EXPECT_EQ(admin_->Valor("SELECT sequencial_movimento_bancario || '|' || "
                                "usuario_liberacao FROM orvex_fin.bordero "
                                "WHERE sequencial_bordero = 1"),
                  chave + "|" + Maiusculas(um_->name()));
        // Needed between passes: a bordereau already released refuses a second release, so without
        // the undo the second amount would fail for a reason that has nothing to do with the
        // amount.
        um->Valor(Desfaz(1));
        EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
    }
    // A company other than the bordereau's is refused, as before, and so is none.
    const std::string antes = Estado();
    // The company argument is not taken as the movement's company, but it is still checked against
    // the stored row. Passing 2 for a bordereau of company 1 is refused rather than silently
    // corrected.
    EXPECT_EQ(um->Erro(Libera(1, 2, 1, "2024-06-04", "8587.69")),
              "O borderô 1 não pertence à empresa 2!");
    EXPECT_EQ(um->Erro("SELECT pkg_bordero.gera_movimento_bancario(1, NULL, 1, 100, 0, 0, NULL, "
                       "DATE '2024-06-04', 8396.49)"),
              "A empresa do borderô 1 precisa ser informada!");
    EXPECT_EQ(Estado(), antes);
}

// The stored row is the thing at fault here and the release call stays the same throughout. Every
// case runs in a transaction that is rolled back at its end, so each one starts from the fixture's
// row and the cases can be reordered freely.
TEST_F(Direitos, AStoredRowThatCannotBeReleasedIsRefusedAndNothingIsWritten) {
    auto um = Entra(*um_, 1);
    // Starts with a space because it is glued straight onto the end of each UPDATE.
    const std::string b1 = " WHERE sequencial_bordero = 1";
    struct Caso {
        const char* nome;
        // May hold more than one statement separated by semicolons, as the case that first unties
        // the titles and then changes the values does.
        std::string sql;  // the stored row, changed by its own company's user
        std::string mensagem;
    };
    // Each case must pass the checks that come before the one it aims at. The gross value its
    // titles do not give, for instance, sets net and gross both to 1234567.89, so that the net
    // does not exceed the gross and the sum of the titles is what fails. Tying title 5 brings that
    // sum from 8,700.00 to 10,590.50, while 8700.01 exceeds the gross by a single cent. The
    // messages print money with a dot for thousands and a comma for decimals.
    const Caso casos[] = {
        {"net value NaN", "UPDATE orvex_fin.bordero SET valor_liquido = 'NaN'" + b1, kSemValor},
        {"net value 0", "UPDATE orvex_fin.bordero SET valor_liquido = 0" + b1, kSemValor},
        {"net value negative", "UPDATE orvex_fin.bordero SET valor_liquido = -0.01" + b1,
         kSemValor},
        {"net value null", "UPDATE orvex_fin.bordero SET valor_liquido = NULL" + b1, kSemValor},
        {"a net value above the gross", "UPDATE orvex_fin.bordero SET valor_liquido = 8700.01" + b1,
         "O Valor Líquido (8.700,01) não pode ser maior que o Valor Bruto (8.700,00) do borderô! "
         "Por Favor Verifique."},
        {"a net value of 99,999,999.99 dated 2099",
         "UPDATE orvex_fin.bordero SET valor_liquido = 99999999.99, data = '2099-01-01', "
         "data_liberacao_movimento = '2099-01-02'" +
             b1,
         "O Valor Líquido (99.999.999,99) não pode ser maior que o Valor Bruto (8.700,00) do "
         "borderô! Por Favor Verifique."},
        {"a gross value its titles do not give",
         "UPDATE orvex_fin.bordero SET valor_bruto = 1234567.89, valor_liquido = 1234567.89" + b1,
         "O Valor Bruto do borderô 1 (1.234.567,89) não confere com a soma dos seus títulos "
         "(8.700,00)! Por Favor Verifique."},
        {"a gross value without its titles",
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
         "WHERE sequencial_bordero = 1; UPDATE orvex_fin.bordero SET valor_bruto = 1234567.89, "
         "valor_liquido = 1234567.89" +
             b1,
         "O borderô 1 não tem títulos! Por Favor Verifique."},
        {"a title more than the gross value counts",
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 1 "
         "WHERE sequencial_titulo_receber = 5",
         "O Valor Bruto do borderô 1 (8.700,00) não confere com a soma dos seus títulos "
         "(10.590,50)! Por Favor Verifique."},
        {"no release bank", "UPDATE orvex_fin.bordero SET codigo_banco_movimento = NULL" + b1,
         "O Banco (Liberação de Crédito) precisa ser informada! Por Favor Verifique."},
        {"no release account", "UPDATE orvex_fin.bordero SET conta_corrente_movimento = NULL" + b1,
         "A conta corrente (Liberação de Crédito) precisa ser informada! Por Favor Verifique."},
        {"an account of another bank",
         "UPDATE orvex_fin.bordero SET conta_corrente_movimento = 2" + b1, kContaNaoPertence},
        {"no history", "UPDATE orvex_fin.bordero SET codigo_historico = NULL" + b1,
         "O Histórico precisa ser informado! Por Favor Verifique."},
        {"a history that makes a movement of its own",
         "UPDATE orvex_fin.bordero SET codigo_historico = 101" + b1,
         "O Histórico Bancário não pode estar marcado que gera movimento bancário! Por Favor "
         "Verifique."},
        {"no release date", "UPDATE orvex_fin.bordero SET data_liberacao_movimento = NULL" + b1,
         "A Data da Liberação precisa ser informada! Por Favor Verifique."},
        {"a release date before the bordereau's",
         "UPDATE orvex_fin.bordero SET data_liberacao_movimento = '1900-01-01'" + b1,
         "A Data da Liberação precisa maior ou igual a data do borderô! Por Favor Verifique."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Holds the change to the stored row, so that the closing ROLLBACK puts the fixture's
        // values back for the next case.
        um->Valor("BEGIN");
        um->Valor(c.sql);
        // Set after the change and before the release. An error aborts the whole transaction in
        // PostgreSQL and every further statement is refused until a rollback; going back to this
        // point clears that state while keeping the case's change to the row, so the row can still
        // be read.
        um->Valor("SAVEPOINT antes");
        // The release marks are NULL on an unreleased bordereau and concat_ws leaves them out, so
        // a case that does not touch the net value reads "8396.49|0": the net value and an empty
        // ledger. With a NULL net value, the text is just "0".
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
    // Counted by the owner's connection after all the transactions have ended, so it is not
    // limited to the rows the clerk may see.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
    // No movement holds anything but a number, not even one the owner writes.
    EXPECT_EQ(admin_->Erro("INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, "
                           "sequencial_conta_corrente, data, valor) VALUES (1, 1, current_date, "
                           "'NaN')"),
              "new row for relation \"movimento_bancario\" violates check constraint "
              "\"movimento_bancario_valor_check\"");
}

// Two programs with opposite rights are set against each other. The login may not update in
// TF_BORDERO, yet names TF_OUTRO as its session's program, where it may. If the release asked for
// the right of the session's program, it would go through.
TEST_F(Direitos, TheReleaseAsksForTheBordereauProgramsRightWhateverProgramTheSessionSet) {
    // Every right in other programs, none to change bordereaux.
    Admin(
        "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
        "no_delete) VALUES ('" +
        um_->name() + "', 'TF_BORDERO', 0, 1, 0)");
    auto um = Entra(*um_, 1);
    um->Valor("CALL pkg_orvex.set_programa('TF_OUTRO')");
    // Guards the test itself: "0" shows that the session's own program does grant the update, so
    // the refusals that follow can only come from the TF_BORDERO row.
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
    // Opened directly from the login's connection and not through Entra, which the other sessions
    // use to enter a company. The database login still exists here; what is gone is its row in
    // orvex.usuario.
    Sessao estranho(dois_->connect());
    // Reading gives an empty result and not an error, because row security filters rows out
    // silently. The release, by contrast, has to fail, and just the fact that it fails is checked,
    // not its text.
    EXPECT_EQ(estranho.Valor("SELECT count(*) FROM orvex_fin.bordero"), "0");
    EXPECT_NE(estranho.Erro(Libera(4, 2, 4, "2024-06-05", "6058.00")), "<no error>");
    EXPECT_EQ(Estado(), antes);
}

// The bank ledger is the release's and its undo's: no login writes a movement, whatever its
// rights, nor takes a key of the ledger's sequence, nor locks the ledger against its readers.
TEST_F(Direitos, NoLoginWritesTheBankLedger) {
    auto um = Entra(*um_, 1);
    auto dois = Entra(*dois_, 2);
    // Both companies release first so that the ledger holds a row of each; the updates and deletes
    // below would otherwise have nothing to hit. The amount "0" is harmless, since the release
    // pays the stored net value. These are ASSERTs because the rest means nothing on an empty
    // ledger.
    ASSERT_NE(um->Valor(Libera(1, 1, 1, "2024-06-04", "0")), "");
    ASSERT_NE(dois->Valor(Libera(4, 2, 4, "2024-06-05", "0")), "");
    const std::string antes = Tudo();
    // Owns the four sessions along with the label used in the trace. The order matters: the checks
    // after the loop take index 0 as a login of company 1 and index 3 as the one of company 2.
    std::vector<std::pair<std::string, std::unique_ptr<Sessao>>> logins;
    logins.emplace_back("read-only", Entra(*leitura_, 1));
    logins.emplace_back("without the bordereau's update right", Entra(*semAlterar_, 1));
    logins.emplace_back("every right, company 1", Entra(*um_, 1));
    logins.emplace_back("every right, company 2", Entra(*dois_, 2));
    struct Caso {
        const char* sql;
        const char* erro;
    };
    // The privilege is refused for the table or sequence as a whole, before any row is looked at,
    // so the message is the same for each login whatever rows it can see. Both lock modes are
    // tried because they hurt differently: ACCESS EXCLUSIVE shuts out readers too, while SHARE
    // lets them read but would hold up the release and the undo, which write.
    const Caso casos[] = {
        {"INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, sequencial_conta_corrente, "
         "data, valor) VALUES (1, 1, current_date, 1000)",
         "permission denied for table movimento_bancario"},
        {"UPDATE orvex_fin.movimento_bancario SET situacao = 'C'",
         "permission denied for table movimento_bancario"},
        {"UPDATE orvex_fin.movimento_bancario SET situacao = 'A', valor = 1",
         "permission denied for table movimento_bancario"},
        {"DELETE FROM orvex_fin.movimento_bancario",
         "permission denied for table movimento_bancario"},
        {"SELECT nextval('orvex_fin.sq_movimento_bancario')",
         "permission denied for sequence sq_movimento_bancario"},
        {"SELECT setval('orvex_fin.sq_movimento_bancario', 9999999999)",
         "permission denied for sequence sq_movimento_bancario"},
        {"LOCK TABLE orvex_fin.movimento_bancario IN ACCESS EXCLUSIVE MODE",
         "permission denied for table movimento_bancario"},
        {"LOCK TABLE orvex_fin.movimento_bancario IN SHARE MODE",
         "permission denied for table movimento_bancario"},
    };
    for (auto& [nome, sessao] : logins)
        for (const Caso& c : casos) {
            SCOPED_TRACE(nome + ": " + c.sql);
            // LOCK TABLE is accepted only inside a transaction block. Without the BEGIN those two
            // cases would fail with an error about that and not with the missing privilege being
            // tested.
            sessao->Valor("BEGIN");
            EXPECT_EQ(sessao->Erro(c.sql), c.erro);
            // Ends the transaction that the refusal aborted; the session is used again for the
            // next case.
            sessao->Valor("ROLLBACK");
            EXPECT_EQ(Tudo(), antes);
        }
    // They read their company's movements.
    EXPECT_EQ(logins[0].second->Valor("SELECT string_agg(documento, ',') "
                                      "FROM orvex_fin.movimento_bancario"),
              "BORDERO 1");
    EXPECT_EQ(logins[3].second->Valor("SELECT string_agg(documento, ',') "
                                      "FROM orvex_fin.movimento_bancario"),
              "BORDERO 4");
    // Not even the owner deletes the movement of a release: only the undo does.
    EXPECT_NE(admin_->Erro("DELETE FROM orvex_fin.movimento_bancario"), "<no error>");
    // Compared once more after the owner's attempt, since the delete was expected to fail and must
    // not have removed either company's movement.
    EXPECT_EQ(Tudo(), antes);
}

// A bordereau's release changes only through the release and its undo; while released, no
// title enters or leaves it and it is not deleted, and the window's save writes the release back
// unchanged.
TEST_F(Direitos, OnlyTheReleaseAndItsUndoChangeABordereausRelease) {
    auto um = Entra(*um_, 1);
    auto semAlterar = Entra(*semAlterar_, 1);
    ASSERT_NE(um->Valor(Libera(6, 1, 1, "2024-06-21", "0")), "");
    // A key that really exists in the ledger, so that pointing bordereau 1 at it cannot be refused
    // merely for naming a movement that is not there.
    const std::string mov6 = admin_->Valor(
        "SELECT sequencial_movimento_bancario FROM orvex_fin.bordero WHERE sequencial_bordero = 6");
    // Builds the refusal for a given bordereau; the number is the one part that varies between
    // cases.
    auto soLiberacao = [](int b) {
        return "A liberação do crédito do borderô " + std::to_string(b) +
               " só muda por \"Liberação Crédito\" e \"Desfazer Liberação\".";
    };
    const std::string liberado6 =
        "O crédito do borderô 6 foi liberado: nenhum título entra ou sai dele até que a "
        "liberação seja desfeita.";
    // The same UPDATE on bordereau 1 is sent by two logins: the one with full rights is told that
    // the release changes only through its own commands, the one without the update right gets
    // this message. The missing right is therefore reported ahead of the rule on releases.
    const std::string semDireito = "Usuário " + semAlterar_->name() +
                                   " sem permissão para alterar registros do programa "
                                   "TF_BORDERO.";
    // The marks are tried from each side: cleared, altered, borrowed from another bordereau, set
    // by hand and given at insertion. The insertion takes its key from the sequence and its
    // message expects number 7. PostgreSQL does not give back a key drawn by a statement that
    // fails, so another nextval on sq_bordero placed before that case would shift the number.
    EsperaRecusas({
        {"the marks of a released bordereau cleared by hand", um.get(),
         "UPDATE orvex_fin.bordero SET sequencial_movimento_bancario = NULL, "
         "usuario_liberacao = NULL, data_liberacao_usuario = NULL WHERE sequencial_bordero = 6",
         soLiberacao(6)},
        {"another user named as the releasing one", um.get(),
         "UPDATE orvex_fin.bordero SET usuario_liberacao = 'ORVEX_DEMO' "
         "WHERE sequencial_bordero = 6",
         soLiberacao(6)},
        {"a bordereau pointed at another bordereau's movement", um.get(),
         "UPDATE orvex_fin.bordero SET sequencial_movimento_bancario = " + mov6 +
             ", usuario_liberacao = 'X', data_liberacao_usuario = localtimestamp(0) "
             "WHERE sequencial_bordero = 1",
         soLiberacao(1)},
        {"a bordereau released by hand", um.get(),
         "UPDATE orvex_fin.bordero SET usuario_liberacao = 'ORVEX_DEMO', "
         "data_liberacao_usuario = localtimestamp(0) WHERE sequencial_bordero = 1",
         soLiberacao(1)},
        {"a bordereau released by hand without the update right", semAlterar.get(),
         "UPDATE orvex_fin.bordero SET usuario_liberacao = 'ORVEX_DEMO', "
         "data_liberacao_usuario = localtimestamp(0) WHERE sequencial_bordero = 1",
         semDireito},
        {"a bordereau made released", um.get(),
         "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
         "codigo_factoring, codigo_carteira, usuario_liberacao, data_liberacao_usuario) "
         "VALUES (nextval('orvex_fin.sq_bordero'), 1, '2024-06-20', 10, 1, 'X', "
         "localtimestamp(0))",
         "A liberação do crédito do borderô 7 só muda por \"Liberação Crédito\" e \"Desfazer "
         "Liberação\"."},
        {"a title untied from a released bordereau", um.get(),
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
         "WHERE sequencial_titulo_receber = 15",
         liberado6},
        {"a title tied to a released bordereau", um.get(),
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 6 "
         "WHERE sequencial_titulo_receber = 5",
         liberado6},
        {"a released bordereau deleted", um.get(),
         "DELETE FROM orvex_fin.bordero WHERE sequencial_bordero = 6",
         "O crédito do borderô 6 foi liberado: desfaça a liberação antes de excluí-lo."},
    });

    // The window's save writes the release back as it read it.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET numero_bordero_banco = 'BRD-2024-0348', "
                        "sequencial_movimento_bancario = sequencial_movimento_bancario, "
                        "usuario_liberacao = usuario_liberacao, "
                        "data_liberacao_usuario = data_liberacao_usuario "
                        "WHERE sequencial_bordero = 6"),
              "1");
    // Undone, the titles come and go again and the bordereau may go.
    um->Valor(Desfaz(6));
    // The very tie that was refused while bordereau 6 was released. For a write, Valor gives the
    // number of rows affected as text, so "1" means that the title really went in.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 6 "
                        "WHERE sequencial_titulo_receber = 5"),
              "1");
    // Four rows: the three titles the bordereau had and title 5, tied just above.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
                        "WHERE sequencial_bordero = 6"),
              "4");
    EXPECT_EQ(um->Valor("DELETE FROM orvex_fin.bordero WHERE sequencial_bordero = 6"), "1");
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
}

// While released, a bordereau keeps what its release read or paid: a change of any of it is
// refused, whichever login tries, and nothing is written; the window's save, which writes every
// column back as it read it, goes through, as does a change of what the release did not use.
// Undone, the bordereau is what the movement paid, and changes again.
TEST_F(Direitos, AReleasedBordereauKeepsWhatItsReleaseReadOrPaid) {
    auto um = Entra(*um_, 1);
    // The whole row as one text, so that a difference in any column shows, including columns added
    // later.
    const std::string linha6 =
        "SELECT b::text FROM orvex_fin.bordero b WHERE sequencial_bordero = 6";
    // Taken before the release and compared near the end, after the undo, to show that releasing
    // and undoing leave no trace on the bordereau.
    const std::string antes = admin_->Valor(linha6);
    ASSERT_NE(um->Valor(Libera(6, 1, 1, "2024-06-21", "0")), "");
    const std::string mantem =
        "O crédito do borderô 6 foi liberado: a data, os valores e os dados da liberação não "
        "mudam até que a liberação seja desfeita.";
    // Each pair is a label and the SET list to try. The value has to differ from the stored one,
    // because writing back an equal value is accepted, as the save below shows. The company case
    // moves both accounts to company 2's account 4 as well, so that the row stays consistent and
    // only the release stands in the way. The last case sets a NULL: a plain "<>" against NULL
    // gives NULL and not true, so a comparison made that way would miss it.
    const char* const mudancas[][2] = {
        {"the date, as the edit window typed it", "data = '2024-08-02'"},
        {"the date and the net value the window recomputed",
         "data = '2024-08-02', "
         "valor_liquido = 4872.50"},
        {"the company",
         "codigo_empresa = 2, sequencial_conta_corrente = 4, "
         "conta_corrente_movimento = 4"},
        {"the bank", "codigo_banco = 341"},
        {"the account", "sequencial_conta_corrente = 2"},
        {"the financial product", "id_produto_financeiro = 5"},
        {"the gross value", "valor_bruto = 10025.41"},
        {"the net value", "valor_liquido = 9709.29"},
        {"the rate charge", "taxa = 1"},
        {"the registration cost", "custo_registro = 1"},
        {"the interest", "valor_juros = 0"},
        {"the fees", "valor_tarifa = 0"},
        {"the repurchase", "recompra = 1"},
        {"the other charges", "outras_taxas = 1, justificativa = 'Uma justificativa longa'"},
        {"the fee per title", "tarifa_titulo = 0"},
        {"the fixed fee", "tac = 0"},
        {"the product's other charges", "outras_taxas_produto = 1"},
        {"the release bank", "codigo_banco_movimento = 341"},
        {"the release account", "conta_corrente_movimento = 2"},
        {"the history", "codigo_historico = 102"},
        {"the accounting account", "codigo_conta_contabil = 2"},
        {"the cost object", "codigo_objeto_custo = 2"},
        {"the release date", "data_liberacao_movimento = '2024-06-22'"},
        {"a value cleared", "valor_juros = NULL"},
    };
    std::vector<Recusa> recusas;
    // Turns each pair into a full UPDATE of bordereau 6 by the same login, all expecting the one
    // message about values that do not change while released.
    for (const auto& m : mudancas)
        recusas.push_back(
            {m[0], um.get(),
             std::string("UPDATE orvex_fin.bordero SET ") + m[1] + " WHERE sequencial_bordero = 6",
             mantem});
    EsperaRecusas(recusas);

    // The window's save: every column it writes, written back as read (all but the key and
    // the mark that a row naming the bordereau wrote it, which no login writes).
    const std::string deNovo = admin_->Valor(
        "SELECT string_agg(format('%I = %I', attname, attname), ', ') FROM pg_attribute "
        "WHERE attrelid = 'orvex_fin.bordero'::regclass AND attnum > 0 AND NOT attisdropped "
        "AND attname NOT IN ('sequencial_bordero', 'transacao_vinculo')");
    // The SET list built from the catalogue reads "data = data, valor_bruto = valor_bruto" and so
    // on. A column added to the table joins it by itself, so the test keeps covering a save that
    // writes the full row.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET " + deNovo + " WHERE sequencial_bordero = 6"),
              "1");
    // Columns the release neither read nor paid stay editable. Both are put back after the undo,
    // before the row is compared with its first state.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET numero_bordero_banco = 'BRD-2024-0348', "
                        "codigo_carteira = 1 WHERE sequencial_bordero = 6"),
              "1");
    // Joins the movement to its bordereau on the stored key and counts it only if value, date,
    // account and history all still agree. One match means that none of the accepted writes pulled
    // the two apart.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario m "
                            "JOIN orvex_fin.bordero b USING (sequencial_movimento_bancario) "
                            "WHERE m.valor = b.valor_liquido AND m.data = "
                            "b.data_liberacao_movimento AND m.sequencial_conta_corrente = "
                            "b.conta_corrente_movimento AND m.codigo_historico = "
                            "b.codigo_historico"),
              "1");

    um->Valor(Desfaz(6));
    // Restores the two columns changed while released to what the fixture had. Without this the
    // comparison with the first state would fail on them and not on anything the undo did.
    um->Valor(
        "UPDATE orvex_fin.bordero SET numero_bordero_banco = 'BRD-2024-0347', "
        "codigo_carteira = 2 WHERE sequencial_bordero = 6");
    EXPECT_EQ(admin_->Valor(linha6), antes);
    // The date was refused at the top of the list of changes; the same column is accepted now that
    // the release is undone.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET data = '2024-06-19' "
                        "WHERE sequencial_bordero = 6"),
              "1");
}

// Tying and the release meet on the bordereau's row: whichever comes second waits for the
// first and then sees what it did.
TEST_F(Direitos, AReleaseAndATieRunningTogetherNeverReleaseOtherTitlesThanTheBordereausOwn) {
    auto um = Entra(*um_, 1);
    // A second session of the same login: the waiting is between transactions, so a single session
    // could not show it.
    auto outra = Entra(*um_, 1);

    // The release first: the untie waits for it, then refuses.
    um->Valor("BEGIN");
    // The transaction is left open on purpose. The release is done but not committed, and the lock
    // it holds is what the untie must run into.
    um->Valor(Libera(1, 1, 1, "2024-06-04", "0"));
    // Sent without waiting for the answer, since the answer cannot come before the COMMIT below; a
    // blocking call here would hang the test.
    outra->Envia(
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
        "WHERE sequencial_titulo_receber = 2");
    // Shows that the statement is really waiting before the other side commits. Otherwise the
    // untie might simply run afterwards, and the test would pass without the two ever having met.
    ASSERT_TRUE(EsperaLock(*outra));
    um->Valor("COMMIT");
    EXPECT_EQ(outra->Recebe(),
              "O crédito do borderô 1 foi liberado: nenhum título entra ou sai dele até que a "
              "liberação seja desfeita.");
    // The refused untie of title 2 must have left both titles in place, which are the ones the
    // release paid for.
    EXPECT_EQ(admin_->Valor("SELECT string_agg(sequencial_titulo_receber::text, ',' "
                            "ORDER BY sequencial_titulo_receber) "
                            "FROM orvex_fin.titulo_receber WHERE sequencial_bordero = 1"),
              "1,2");
    // Brings bordereau 1 back to unreleased so that the same race can be run in the opposite
    // order.
    um->Valor(Desfaz(1));

    // The untie first: the release waits for it, then finds a gross its titles no longer give.
    outra->Valor("BEGIN");
    outra->Valor(
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
        "WHERE sequencial_titulo_receber = 2");
    // Now the release is the one that waits, on the bordereau's row that the open untie has
    // already taken.
    um->Envia(Libera(1, 1, 1, "2024-06-04", "0"));
    ASSERT_TRUE(EsperaLock(*um));
    outra->Valor("COMMIT");
    // Title 2 is worth 3,500.00, so 8,700.00 less that title gives 5,200.00. Seeing this figure
    // shows that the release summed the titles after its wait; a sum taken before it would still
    // have matched the gross value, and the release would have paid for a title already gone.
    EXPECT_EQ(um->Recebe(),
              "O Valor Bruto do borderô 1 (8.700,00) não confere com a soma dos seus títulos "
              "(5.200,00)! Por Favor Verifique.");
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
}

// Each table with a company and how its rows name it.
struct Tabela {
    // Name with its schema, placed directly after FROM and followed by the alias t.
    const char* nome;
    // An SQL expression, not just a column name: a table without a company of its own gives a
    // subselect that looks the company up in its parent row.
    const char* empresa;  // the company of a row of alias t
};
// Adding an entry here also requires rows of both company 1 and company 2 in that table, from the
// fixture or from the inserts at the start of the test that walks this list; that test stops if
// either is missing.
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

// First every table and view in the list is read by a login of each company, then company 1 tries
// to change or create rows of company 2. Rows that cannot be seen are skipped with a count of 0,
// whereas writing a row that names the other company raises an error.
TEST_F(Direitos, PlainSqlSeesAndChangesOnlyThePermittedCompanysRows) {
    // Company 2 gets a movement, a cheque in custody and its return, so that every table
    // has rows of both companies.
    Admin(
        "INSERT INTO orvex_fin.movimento_bancario (codigo_empresa, sequencial_conta_corrente, "
        "data, valor) VALUES (1, 1, '2024-06-01', 10), (2, 4, '2024-06-01', 20)");
    Admin(
        "INSERT INTO orvex_fin.cheque_pre (codigo_empresa, nome_emitente, "
        "tipo_pessoa_emitente, cgc_emitente, codigo_barra, valor, data, vencimento) VALUES "
        "(2, 'Ana', 'F', '12345678909', '237123410180001015700001234568', 75, '2024-05-01', "
        "'2024-07-01')");
    Admin(
        "INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, sequencial_conta_corrente) "
        "VALUES (2, 3)");
    // Both keys are picked with max(), which finds the batch and the cheque inserted just above as
    // long as they have the highest keys. That makes the order of these statements matter: another
    // batch or cheque inserted in between would be picked instead.
    Admin(
        "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
        "sequencial_cheque_pre) SELECT max(id_custodia_cheque), max(sequencial_cheque_pre) "
        "FROM orvex_fin.custodia_cheque, orvex_fin.cheque_pre");
    Admin(
        "INSERT INTO orvex_fin.custodia_cheque_retorno (codigo_empresa, "
        "sequencial_conta_corrente, codigo_agencia, numero_conta) VALUES (2, 3, 1234, 55555)");
    // Links the newest return to the newest custody item, by the same max() rule, so it has to
    // follow both inserts.
    Admin(
        "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
        "id_custodia_cheque_item) SELECT max(id_custodia_cheque_retorno), "
        "max(id_custodia_cheque_item) FROM orvex_fin.custodia_cheque_retorno, "
        "orvex_fin.custodia_cheque_item");
    // The matching row for company 1, which its own reads and the update of return items further
    // down rely on.
    Admin(
        "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
        "id_custodia_cheque_item) VALUES (1, 1)");
    Admin(
        "INSERT INTO orvex_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, "
        "descricao) VALUES (20, 2, '1.1.01', 'Disponível')");

    auto um = Entra(*um_, 1);
    auto dois = Entra(*dois_, 2);
    for (const Tabela& t : kTabelas) {
        SCOPED_TRACE(t.nome);
        const std::string de = std::string(" FROM ") + t.nome + " t WHERE ";
        for (auto [sessao, empresa] : {std::pair{um.get(), 1}, std::pair{dois.get(), 2}}) {
            const std::string e = std::to_string(empresa);
            // Makes sure there is something to see: with no rows of this company, the comparisons
            // that follow would hold with 0 on both sides and prove nothing.
            ASSERT_NE(admin_->Valor("SELECT count(*)" + de + t.empresa + " = " + e), "0");
            EXPECT_EQ(sessao->Valor("SELECT count(*)" + de + t.empresa + " <> " + e), "0");
            // Catches what the check above cannot. If a child row leaked while its parent stayed
            // hidden, the subselect would give NULL for its company and "<>" would not count it.
            // The bare count includes such a row and would exceed the owner's figure.
            EXPECT_EQ(sessao->Valor("SELECT count(*) FROM " + std::string(t.nome)),
                      admin_->Valor("SELECT count(*)" + de + t.empresa + " = " + e));
        }
    }

    // Changes to the other company's rows change nothing.
    const std::string antes = admin_->Valor(
        "SELECT string_agg(concat_ws('|', sequencial_bordero, valor_liquido), ',' ORDER BY "
        "sequencial_bordero) "
        "FROM orvex_fin.bordero");
    // A count of 0 and no error: the other company's rows are not visible to the statement, so
    // nothing matches. The same goes for the following attempts that name the row by key instead
    // of by company.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET valor_liquido = 1 WHERE codigo_empresa = 2"),
              "0");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET valor_liquido = 1 "
                        "WHERE sequencial_bordero = 4"),
              "0");
    EXPECT_EQ(um->Valor("DELETE FROM orvex_fin.bordero WHERE sequencial_bordero = 4"), "0");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = NULL "
                        "WHERE sequencial_bordero = 4"),
              "0");
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
                        "WHERE sequencial_bordero = 4"),
              "0");
    EXPECT_EQ(um->Valor("DELETE FROM orvex_fin.custodia_cheque_item "
                        "WHERE id_custodia_cheque <> 1"),
              "0");
    // Has no WHERE on purpose: it asks for every return item and must reach one. If it reached
    // company 2's item too, the count would be 2 and both items would then point at custody item
    // 1, which the owner's query next rules out.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.custodia_cheque_retorno_item SET "
                        "id_custodia_cheque_item = 1"),
              "1");  // its own company's item only
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item "
                            "WHERE id_custodia_cheque_item = 1"),
              "1");
    EXPECT_EQ(
        admin_->Valor("SELECT string_agg(concat_ws('|', sequencial_bordero, "
                      "valor_liquido), ',' ORDER BY sequencial_bordero) FROM orvex_fin.bordero"),
        antes);
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.titulo_receber "
                            "WHERE sequencial_bordero = 4"),
              "2");
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.instrucao_titulo "
                            "WHERE sequencial_bordero = 4"),
              "1");
    // Three items from the fixture and the one added for company 2, so the refused delete took
    // none of them.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.custodia_cheque_item"), "4");

    // Rows of the other company cannot be written, nor own rows moved to it.
    const std::string kPolitica = "new row violates row-level security policy for table ";
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa) "
                       "VALUES (nextval('orvex_fin.sq_bordero'), 2)"),
              kPolitica + "\"bordero\"");
    // Bordereau 3 belongs to the caller, so the statement finds it; what is refused is the row as
    // it would be afterwards. Without that check on new values, a user could hand a bordereau over
    // to a company they cannot see.
    EXPECT_EQ(um->Erro("UPDATE orvex_fin.bordero SET codigo_empresa = 2 "
                       "WHERE sequencial_bordero = 3"),
              kPolitica + "\"bordero\"");
    // Account 3 belongs to company 2, so the row would be consistent in itself and its company is
    // the reason it is refused.
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, "
                       "sequencial_conta_corrente) VALUES (2, 3)"),
              kPolitica + "\"custodia_cheque\"");
    EXPECT_EQ(um->Erro("INSERT INTO orvex_fin.custodia_cheque_retorno (codigo_empresa, "
                       "sequencial_conta_corrente, codigo_agencia, numero_conta) "
                       "VALUES (2, 3, 1234, 55555)"),
              kPolitica + "\"custodia_cheque_retorno\"");

    // The master tables without a company read in full.
    for (const char* mestre :
         {"orvex_fin.banco", "orvex_fin.agencia", "orvex_fin.historico_bancario",
          "orvex_fin.indice", "orvex_fin.movimento_indice", "orvex_fin.produto_financeiro",
          "orvex_fis.empresa"}) {
        SCOPED_TRACE(mestre);
        // Compared with the owner's count instead of a fixed number, so that more master data in
        // the fixture does not break the test.
        EXPECT_EQ(um->Valor(std::string("SELECT count(*) FROM ") + mestre),
                  admin_->Valor(std::string("SELECT count(*) FROM ") + mestre));
    }
}

// The branch has no accounts of its own here, and whatever it reads comes from its head company.
// The three account numbers expected are company 1's; nothing of company 2 may appear among them.
TEST_F(Direitos, ABranchReadsItsHeadCompanysAccountsButWritesOnlyItsOwn) {
    // Company 3 is a branch of company 1.
    ScopedTestLogin tres(*db_, "tres", {3});
    auto s = Entra(tres, 3);
    EXPECT_EQ(
        s->Valor("SELECT string_agg(conta, ',' ORDER BY conta) FROM orvex_fis.conta_contabil"),
        "1.1.01,1.1.01.02,3.2.01.05");
    // Refused by the privilege on the table, before row security comes into it, and so with a
    // different message from the policy refusals of the previous test. The constant is wrapped in
    // std::string because two C strings cannot be joined with "+".
    EXPECT_EQ(s->Erro("UPDATE orvex_fis.conta_contabil SET descricao = 'x'"),
              std::string(kPermissao) + "conta_contabil");
    // The reach up to the head company is for its accounts and does not extend to its bordereaux.
    EXPECT_EQ(s->Valor("SELECT count(*) FROM orvex_fin.bordero"), "0");
    s.reset();
}

// Row security must not turn every lookup by key into a read of the whole table.
TEST_F(Direitos, ALookupByKeyStillUsesItsIndexUnderRowSecurity) {
    auto um = Entra(*um_, 1);
    // On tables this small the planner would rather read everything even with a usable index. With
    // sequential scans discouraged, an index shows up in the plan whenever it can be used at all,
    // which is the question here.
    um->Valor("SET enable_seqscan = off");
    struct Caso {
        const char* sql;
        const char* indice;
    };
    // The text looked for is "Index Cond" and not merely the column. PostgreSQL holds back
    // conditions whose operators are not marked leakproof until the row policy has been applied,
    // and such a condition appears as a filter. The number shows as '5'::numeric because the key
    // columns are numeric. The second case goes through a view, so the condition has to reach the
    // table beneath it.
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
        // The whole plan is printed on failure, since the missing text alone would not say which
        // plan was chosen instead.
        EXPECT_NE(plano.find(c.indice), std::string::npos) << plano;
    }
}

TEST_F(Direitos, NoLoginCanSwitchTheChecksOff) {
    auto um = Entra(*um_, 1);
    // The checks are approached from different sides: the policies and the flags on the table, the
    // roles, the functions, the view's option, the triggers and the ownership. Setting
    // session_replication_role to replica would stop ordinary triggers from firing without
    // altering any of them. No transaction is opened, so each refusal leaves the session ready for
    // the next statement.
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
             "ALTER TABLE orvex_fin.bordero DISABLE TRIGGER b_liberacao",
             "DROP TRIGGER a_direito ON orvex_fin.bordero",
             "CREATE OR REPLACE FUNCTION orvex.manutencao() RETURNS boolean LANGUAGE sql "
             "AS 'SELECT true'",
             "SET session_replication_role = replica",
             "ALTER TABLE orvex_fin.movimento_bancario OWNER TO CURRENT_USER",
         }) {
        SCOPED_TRACE(sql);
        // Any error will do, because the server words the refusal differently for each kind of
        // object.
        EXPECT_NE(um->Erro(sql), "<no error>");
    }
    // Turning row security off makes a query fail rather than see more.
    um->Valor("SET row_security = off");
    EXPECT_EQ(um->Erro("SELECT count(*) FROM orvex_fin.bordero"),
              "query would be affected by row-level security policy for table \"bordero\"");
    um->Valor("RESET row_security");
    // Run after the reset, with a filter that names company 2, to show that the usual filtering is
    // back and still hides its rows.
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
    // The doubled backslash reaches the server as "\_", which makes the underscore literal in
    // LIKE; bare, it would stand for any character. The condition expects the alias n for
    // pg_namespace, so each query that appends it must join under that name.
    const std::string esquemas =
        "n.nspname NOT LIKE 'pg\\_%' AND n.nspname NOT IN ('public', 'information_schema')";
    // Tables, views and sequences ('r', 'v', 'S') with an owner other than orvex_dono are listed
    // by name, so a failure says which one to look at. When there are none, string_agg gives NULL,
    // which coalesce turns into the empty string expected.
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(c.relname, ','), '') FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE " +
                            esquemas +
                            " AND c.relkind IN ('r', 'v', 'S') "
                            "AND pg_get_userbyid(c.relowner) <> 'orvex_dono'"),
              "");
    // The same question for functions and procedures. Ownership matters most for those that run
    // with their owner's rights, since a routine with another owner would run with that other
    // role's rights.
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(p.proname, ','), '') FROM pg_proc p "
                            "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE " +
                            esquemas + " AND pg_get_userbyid(p.proowner) <> 'orvex_dono'"),
              "");
    // Every table with a company is under row security, the owner included; the companies
    // themselves, the users' companies (read only) and the session's own rows are not.
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(c.relname, ','), '') FROM pg_class c "
                            "JOIN pg_namespace n ON n.oid = c.relnamespace "
                            "JOIN pg_attribute a ON a.attrelid = c.oid "
                            "WHERE " +
                            esquemas +
                            " AND c.relkind = 'r' "
                            "AND a.attname LIKE 'codigo_empresa%' AND NOT a.attisdropped "
                            "AND c.relname NOT IN ('empresa', 'filial', 'usuario_empresa', "
                            "'inconsistencia_contabilizacao_dados') "
                            "AND NOT (c.relrowsecurity AND c.relforcerowsecurity)"),
              "");
    // Routines that run as the owner keep their own search path.
    EXPECT_EQ(admin_->Valor("SELECT coalesce(string_agg(p.proname, ','), '') FROM pg_proc p "
                            "JOIN pg_namespace n ON n.oid = p.pronamespace WHERE " +
                            esquemas +
                            " AND p.prosecdef AND NOT EXISTS (SELECT 1 FROM "
                            "unnest(p.proconfig) o WHERE o LIKE 'search\\_path=%')"),
              "");
    // Views over those tables read with the caller's rights.
    EXPECT_EQ(
        admin_->Valor("SELECT string_agg(c.relname, ',' ORDER BY c.relname) FROM pg_class c "
                      "WHERE c.relkind = 'v' AND 'security_invoker=true' = ANY (c.reloptions)"),
        "v_bordero,v_titulo_receber,v_variaveis_calculo_custo");
}

}  // namespace
