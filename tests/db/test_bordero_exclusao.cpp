// The bordereau window's delete, run by plain logins as the window runs it: one statement frees
// the bordereau's titles and instructions and deletes it. A login with the delete right deletes
// a bordereau that has titles; a released bordereau, a login without the right and a title or
// instruction of a bordereau the login may not touch are refused, and nothing is written.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "db/direitos_fixture.h"
#include "receivables/U_Bordero_Dados.h"

namespace {

using orvex::test::Direitos;
using orvex::test::Libera;
using orvex::test::ScopedTestLogin;
using orvex::test::Sessao;

// The window's delete statement for one bordereau.
std::string ExcluiBordero(int bordero) {
    QString sql = orvex::receivables::sql::BorderoDelete().join(QLatin1Char('\n'));
    sql.replace(QStringLiteral(":OLD_SEQUENCIAL_BORDERO"), QString::number(bordero));
    return sql.toStdString();
}

TEST_F(Direitos, TheWindowsDeleteOfABordereauWithTitlesWorksForALoginWithTheRight) {
    ScopedTestLogin semExcluir(*db_, "sem_excluir", {1});
    Admin(
        "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
        "no_delete) VALUES ('" +
        semExcluir.name() + "', '*', 0, 0, 0), ('" + semExcluir.name() +
        "', 'TF_BORDERO', 0, 0, 1)");
    // Company 1's title held by company 2, tied with an instruction to company 2's bordereau 4:
    // a login of company 1 sees the instruction but not the bordereau.
    Admin(
        "INSERT INTO orvex_fin.titulo_receber (sequencial_titulo_receber, numero_titulo, valor, "
        "codigo_empresa, codigo_empresa_local, data_vencimento, sequencial_bordero) "
        "VALUES (90, '10999-1', 100.00, 1, 2, '2024-08-01', 4)");
    Admin(
        "INSERT INTO orvex_fin.instrucao_titulo (sequencial_titulo_receber, "
        "codigo_instrucao_cobranca, sequencial_bordero) VALUES (90, 2, 4)");
    auto um = Entra(*um_, 1);
    auto leitura = Entra(*leitura_, 1);
    auto semAlterar = Entra(*semAlterar_, 1);
    auto naoExclui = Entra(semExcluir, 1);
    ASSERT_NE(um->Valor(Libera(1, 1, 1, "2024-06-04", "0")), "");

    const auto semDireito = [](const std::string& login) {
        return "Usuário " + login + " sem permissão para excluir registros do programa TF_BORDERO.";
    };
    EsperaRecusas({
        {"a released bordereau", um.get(), ExcluiBordero(1),
         "O crédito do borderô 1 foi liberado: desfaça a liberação antes de excluí-lo."},
        {"a login whose bordereau rights deny deleting", naoExclui.get(), ExcluiBordero(2),
         semDireito(semExcluir.name())},
        {"a login that may do nothing", leitura.get(), ExcluiBordero(2),
         semDireito(leitura_->name())},
        {"another company's bordereau: its instruction stays tied", um.get(), ExcluiBordero(4),
         "Borderô 4 não encontrado!"},
        {"an untie from another company's bordereau beside a delete of its own", um.get(),
         "WITH I AS (UPDATE ORVEX_FIN.INSTRUCAO_TITULO SET SEQUENCIAL_BORDERO = NULL "
         "WHERE SEQUENCIAL_BORDERO = 4) DELETE FROM ORVEX_FIN.BORDERO "
         "WHERE SEQUENCIAL_BORDERO = 3",
         "Borderô 4 não encontrado!"},
        {"a login marking a bordereau as being deleted", um.get(),
         "INSERT INTO pkg_bordero.bordero_em_exclusao VALUES (pg_current_xact_id(), 4)",
         "permission denied for table bordero_em_exclusao"},
    });

    // The delete right alone frees the titles: untying is part of the delete.
    semAlterar->Valor("BEGIN");
    EXPECT_EQ(semAlterar->Valor(ExcluiBordero(2)), "1");
    semAlterar->Valor("ROLLBACK");

    EXPECT_EQ(um->Valor(ExcluiBordero(2)), "1");
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.bordero WHERE sequencial_bordero = 2"),
              "0");
    EXPECT_EQ(
        admin_->Valor("SELECT string_agg(sequencial_titulo_receber || ':' || "
                      "coalesce(sequencial_bordero::text, 'livre'), ',' ORDER BY 1) "
                      "FROM orvex_fin.titulo_receber WHERE sequencial_titulo_receber IN (3, 4)"),
        "3:livre,4:livre");
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.instrucao_titulo "
                            "WHERE sequencial_titulo_receber = 3 AND sequencial_bordero IS NULL"),
              "1");
    // What told the untie that the bordereau went by its own delete went with the statement.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM pkg_bordero.bordero_em_exclusao"), "0");
}

}  // namespace
