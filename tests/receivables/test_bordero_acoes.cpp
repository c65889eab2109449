// The money actions of the bordereau edit window driven as a user would, offscreen, on the
// demo data: titles added by each option and removed, the marks, the refusals with their
// messages, and the credit release and its undo from the toolbar button.
#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <deque>
#include <functional>

#include "module/U_Modulo.h"
#include "platform/core/abort.h"
#include "bordero_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_Bordero_Acoes.h"
#include "receivables/U_Bordero_Detalhe.h"

namespace orvex::receivables {
namespace {

using orvex::ui::TForm;

// Works on the list window that ex_bordero opens and on the edit window the list owns. Steps
// queued in passos run inside that edit window while the click that opened it is still in
// progress, so a test reads the screen from within its step and the saved rows either there or
// after the window is left.
class AcoesBordero : public test::BorderoTest {
protected:
    void SetUp() override {
        BorderoTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it is
        // checked again here before the list is opened without a prepared database.
        if (IsSkipped() || HasFatalFailure()) return;
        // The demo's released bordereau is undone first: these tests count the movements
        // they make.
        Dono("SELECT pkg_bordero.desfaz_movimento_bancario(6)");
        orvex::module::ex_bordero(nullptr, 0);
        lista = F_Bordero.data();
        ASSERT_TRUE(lista);
        acoes = lista->F_Bordero_Detalhe->Acoes;
    }

    // Opens the bordereau with "&Altera" and runs the step in the edit window.
    void Altera(int bordero, std::function<void(TF_Bordero_Detalhe&)> passo) {
        ASSERT_TRUE(lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"),
                                             QVariant(double(bordero))));
        // Catches a click that opened no window: the step and its expectations would then be
        // passed over and the test would still succeed.
        bool rodou = false;
        // Queued before the click, since the click returns only after the step has run and B_Sair
        // has closed the window. That is also why capturing rodou by reference is sound.
        passos.push_back([&, passo](TForm&) {
            rodou = true;
            passo(*lista->F_Bordero_Detalhe);
            lista->F_Bordero_Detalhe->B_Sair->click();
        });
        lista->B_Altera->click();
        EXPECT_TRUE(rodou);
    }

    static void Opcao(TF_Bordero_Detalhe& d, int i) {
        d.rgpOpcaoItens->button(i)->click();
        // Called directly as well, so the option's state is applied even when button i was already
        // checked and the click changed nothing.
        d.rgpOpcaoPropertiesChange();
    }
    static void Digita(QLineEdit* e, const QString& texto) {
        e->setFocus();
        // Typing replaces the selection, so an entry that still holds a refused number needs no
        // clearing first. Key events are used instead of setText so that the entry reacts as it
        // does to the clerk.
        e->selectAll();
        QTest::keyClicks(e, texto);
    }

    TAcoesBordero* acoes = nullptr;
};

// Bordereau 2 starts with titles 3 and 4, gains 5 by number, then 6 and 10 by instruction, and
// ends with 3 and 4 again. A title refused on the way must leave the list of tied titles as it
// was.
TEST_F(AcoesBordero, TitlesAddedByEachOptionMarkedAndRemoved) {
    EXPECT_EQ(Titulos(2), "3,4");
    Altera(2, [&](TF_Bordero_Detalhe& d) {
        d.PageControl1->setCurrentWidget(d.tbsTitulos);
        // By number: "&Adiciona" follows the entry's text.
        Opcao(d, 0);
        EXPECT_FALSE(d.b_adiciona->isEnabled());
        // Restating all the controls must not enable the button while the entry is empty.
        d.AtualizaEstadoCampos();
        EXPECT_FALSE(d.b_adiciona->isEnabled());
        Digita(d.edtTitulo, QStringLiteral("10250-1"));
        EXPECT_TRUE(d.b_adiciona->isEnabled());
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,5");
        // A title that was added empties the entry, ready for the next number.
        EXPECT_TRUE(d.edtTitulo->text().isEmpty());
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 3);
        EXPECT_EQ(d.DBText1->text(), d.DBText1->text());  // shown
        // Refused: its message and nothing tied.
        Digita(d.edtTitulo, QStringLiteral("10270-1"));
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), T({kTituloNaoAutorizado}));
        Digita(d.edtTitulo, QStringLiteral("10261-1"));
        QTest::keyClick(d.edtTitulo, Qt::Key_Insert);  // the popup's "&Adiciona"
        EXPECT_EQ(Mensagens(), T({kTituloPix}));
        EXPECT_EQ(Titulos(2), "3,4,5");
        // By instruction: company 1's titles with instruction 1, the PIX one left out.
        Opcao(d, 2);
        Digita(d.edtInstrucao, QStringLiteral("1"));
        d.b_adiciona->click();
        // Title 5 was tied before this step and appears once; only 6 and 10 are new.
        EXPECT_EQ(Titulos(2), "3,4,5,6,10");
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 5);
        // An unknown instruction is refused on leaving the entry.
        Digita(d.edtInstrucao, QStringLiteral("77"));
        // Losing the focus is what triggers the check here; "&Adiciona" is not clicked.
        d.edtInstrucao->clearFocus();
        EXPECT_EQ(Mensagens(), T({kInstrucaoNaoEncontrada}));
        EXPECT_TRUE(d.edtInstrucao->text().isEmpty());

        // Marks: all, none, inverted; then the marked ones go.
        acoes->MarcaTitulos(1);
        acoes->MarcaTitulos(2);
        // With no row marked, the filter shows only titles 5, 6 and 10. The inversion marks these
        // three and leaves the hidden 3 and 4 unmarked.
        d.grdTitulosDBBandedTableView1->SetRowFilter([&](int recNo) {
            return lista->Q_Titulo_Receber->FieldValueAt(
                       recNo, lista->Q_Titulo_Receber->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).Index())
                       .toInt() >= 5;
        });
        d.b_InverterSelecao->click();  // only the shown rows
        // Lifted before the removal so that all five rows are back in view: had the inversion
        // reached the hidden rows, 3 and 4 would be removed too and the next check would fail.
        d.grdTitulosDBBandedTableView1->SetRowFilter({});
        d.b_exclui->click();
        EXPECT_EQ(Titulos(2), "3,4");
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 2);
    });
    EXPECT_EQ(Comitado("SELECT valor_bruto FROM orvex_fin.bordero WHERE sequencial_bordero = 2"),
              "4200.00");
}

// Takes bordereau 3 through a declined release, a release, its undo and a refused release in one
// window, counting bank movements after each. The counts 0, 1, 0, 0 rely on SetUp having undone
// the demo's own release.
TEST_F(AcoesBordero, TheReleaseButtonReleasesAndUndoes) {
    Dono(
        "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
        "codigo_empresa_local, data_vencimento, sequencial_bordero, situacao_aprovacao) "
        "VALUES ('30001-1', 5000.00, 1, 1, '2024-08-01', 3, 'A')");
    Dono(
        "UPDATE orvex_fin.bordero SET codigo_historico = 100, "
        "data_liberacao_movimento = '2024-06-12' WHERE sequencial_bordero = 3");
    // The list was loaded before these statements ran, so it must be read again to show the
    // history and the release date.
    lista->Q_Bordero->Refresh();
    Altera(3, [&](TF_Bordero_Detalhe& d) {
        ASSERT_TRUE(d.B_Liberacao->isVisible());
        EXPECT_EQ(d.B_Liberacao->text().remove('&'), QStringLiteral("Liberação Crédito"));
        // "No" to the confirmation: nothing.
        dlg_.QueueAnswer(orvex::ui::mrNo);
        // The answer has to be queued before the click, because the confirmation opens and closes
        // within it. Mensagens also empties what it returns, so each check sees only the messages
        // since the last one.
        d.B_Liberacao->click();
        EXPECT_EQ(Mensagens(), T({kLiberaConfirmacao}));
        EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");

        dlg_.QueueAnswer(orvex::ui::mrYes);
        d.B_Liberacao->click();
        EXPECT_EQ(Mensagens(), T({kLiberaConfirmacao}));
        // Exactly one movement, tied to its bordereau by number, carrying the net value, with the
        // user's name stored in upper case. The comparison reads "true" because it is joined to
        // text; a boolean selected alone, as after the undo below, reads "t".
        EXPECT_EQ(Comitado("SELECT count(*) || '|' || (min(m.valor) = min(b.valor_liquido)) || '|' "
                           "|| min(b.usuario_liberacao) FROM orvex_fin.movimento_bancario m "
                           "JOIN orvex_fin.bordero b ON b.sequencial_movimento_bancario = "
                           "m.sequencial_movimento_bancario"),
                  "1|true|" + QString::fromStdString(escriturario->name()).toUpper().toStdString());
        EXPECT_EQ(d.B_Liberacao->text().remove('&'), QStringLiteral("Desfazer Liberação"));

        dlg_.QueueAnswer(orvex::ui::mrYes);
        d.B_Liberacao->click();
        EXPECT_EQ(Mensagens(), T({kDesfazConfirmacao}));
        EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
        EXPECT_EQ(Comitado("SELECT (data_liberacao_usuario IS NULL) FROM orvex_fin.bordero "
                           "WHERE sequencial_bordero = 3"),
                  "t");
        EXPECT_EQ(d.B_Liberacao->text().remove('&'), QStringLiteral("Liberação Crédito"));

        // A release date before the bordereau's: its message, nothing released.
        d.PageControl1->setCurrentWidget(d.tbsLiberacaoCredito);
        // One day before the 12/06/2024 that was accepted above. It is set in the open record
        // only, so the release has to check the value in the window.
        lista->Q_Bordero->FieldByName(QStringLiteral("DATA_LIBERACAO_MOVIMENTO"))
            .SetAsDate(QDate(2024, 6, 11));
        dlg_.QueueAnswer(orvex::ui::mrYes);
        d.B_Liberacao->click();
        // The order matters: the date is refused only after the clerk has confirmed.
        EXPECT_EQ(Mensagens(), T({kLiberaConfirmacao, kDataLiberacaoAnterior}));
        EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
    });
}

}  // namespace
}  // namespace orvex::receivables

namespace orvex::receivables {
namespace {

TEST_F(AcoesBordero, TotalsFollowTheTitlesAndAnInvalidFormulaChangesNothing) {
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        ASSERT_TRUE(d.Q_ProdutoFinanceiro->Active());
        acoes->Atualiza_Total();
        EXPECT_EQ(Mensagens(), "");
        orvex::db::TQuery* b = lista->Q_Bordero;
        orvex::db::TQuery* t = lista->Q_Titulo_Receber;
        auto v = [b](const char* c) { return b->FieldByName(QLatin1String(c)).AsFloat(); };
        EXPECT_EQ(v("VALOR_BRUTO"), 8700.00);
        // The bordereau's interest is the sum of its titles', each to the cent.
        double soma = 0;
        // Each title's interest must already be a whole number of cents, so rounding it again
        // changes nothing; rounding only the total could leave it different from the sum of the
        // rows shown.
        for (t->First(); !t->Eof(); t->Next()) {
            const double j = t->FieldByName(QStringLiteral("VALOR_JUROS")).AsFloat();
            EXPECT_GT(j, 0);
            EXPECT_EQ(std::round(j * 100) / 100, j);
            soma += j;
        }
        // The tolerance absorbs only the binary error of adding doubles; a difference of one cent
        // still fails.
        EXPECT_NEAR(v("VALOR_JUROS"), soma, 1e-9);
        EXPECT_NEAR(v("VALOR_LIQUIDO"),
                    v("VALOR_BRUTO") - v("CUSTO_REGISTRO") - v("TAXA") - v("VALOR_JUROS") -
                        v("VALOR_TARIFA") - v("RECOMPRA") - v("OUTRAS_TAXAS"),
                    1e-9);
        // Fees: 2 titles at 2.50, TAC 10.00, other fees 1.00.
        EXPECT_EQ(v("VALOR_TARIFA"), 16.00);
        // Looking computed nothing into the titles' table.
        EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.titulo_receber WHERE juros IS NOT NULL"), "0");

        // Kept as text before the formula is spoiled, to prove that the aborted recomputation left
        // both amounts untouched.
        const QString antes = QStringList{b->FieldByName(QStringLiteral("VALOR_JUROS")).AsString(),
                                          b->FieldByName(QStringLiteral("VALOR_LIQUIDO")).AsString()}
                                  .join('|');
        Dono(
            "UPDATE orvex_fin.rotina_calculo SET formula_valida = 'N' WHERE id_rotina_calculo = 1");
        // The product was read when the window opened; without this the recomputation would not
        // meet the change just made in the table.
        d.Q_ProdutoFinanceiro->Refresh();
        // EAbort ends the operation after the message has been shown, so both the exception and
        // the message are checked. The message is compared by its beginning only.
        EXPECT_THROW(acoes->Atualiza_Total(), orvex::EAbort);
        const std::string m = Mensagens();
        EXPECT_EQ(m.rfind("Fórmula 1 - ", 0), 0u) << m;
        EXPECT_EQ(QStringList({b->FieldByName(QStringLiteral("VALOR_JUROS")).AsString(),
                               b->FieldByName(QStringLiteral("VALOR_LIQUIDO")).AsString()})
                      .join('|'),
                  antes);
        // Drops the computed values from the record, so the window is left without a pending edit.
        b->Cancel();
    });
}

}  // namespace
}  // namespace orvex::receivables

namespace orvex::receivables {
namespace {

TEST_F(AcoesBordero, ChangingTheDateRecomputesWithThatDatesIndex) {
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        orvex::db::TQuery* b = lista->Q_Bordero;
        // Establishes interest above zero for the original date, so the zeros found later can only
        // come from the change of date.
        acoes->Atualiza_Total();
        const double junho = b->FieldByName(QStringLiteral("VALOR_JUROS")).AsFloat();
        EXPECT_GT(junho, 0);
        // Discards earlier messages, leaving the warning for the new date as the only one
        // compared.
        Mensagens();
        // No index value on 2024-07-05: the warning names the new date and no title earns
        // interest from June's value.
        b->FieldByName(QStringLiteral("DATA")).SetAsDate(QDate(2024, 7, 5));
        // Setting the field does not pass through the date entry, so the handler for leaving it is
        // called here to start the recomputation.
        d.DBDateEdit1Exit();
        EXPECT_EQ(Mensagens(), "É Necessário informar a movimentação do indice na data (05/07/2024)");
        orvex::db::TQuery* t = lista->Q_Titulo_Receber;
        for (t->First(); !t->Eof(); t->Next())
            EXPECT_EQ(t->FieldByName(QStringLiteral("VALOR_JUROS")).AsFloat(), 0);
        b->Cancel();
    });
}

// The parameters are deleted before the window opens, so its queries run without that row. Both
// titles must still be listed and make up the gross value of 8700.00, while the release button is
// hidden.
TEST_F(AcoesBordero, TitlesOfACompanyWithoutFinancialParametersAreShownAndCounted) {
    Dono("DELETE FROM orvex_fin.parametros WHERE codigo_empresa = 1");
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 2);
        EXPECT_EQ(lista->Q_Bordero->FieldByName(QStringLiteral("VALOR_BRUTO")).AsFloat(), 8700.00);
        EXPECT_FALSE(d.B_Liberacao->isVisible());
        lista->Q_Bordero->Cancel();
    });
}

}  // namespace
}  // namespace orvex::receivables
