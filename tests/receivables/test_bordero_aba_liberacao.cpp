// The release tab and a released bordereau as the clerk meets them, by keys on the demo data:
// what a release used stays as it was and the window's save writes it back unchanged, Tab
// goes only where typing does something, what cannot be changed looks so, and the tab's
// amounts follow the row.

#include <QDate>
#include <QLocale>

#include "bordero_fixture.h"
#include "framework/tinta.h"

namespace orvex::receivables::test {
namespace {

class AbaLiberacao : public BorderoTest {
protected:
    // The bordereau opened from company 1's list by Alt+Enter; the step runs in the edit
    // window and leaves it.
    void Altera(int bordero, const std::function<void(TF_Bordero_Detalhe&)>& passo) {
        if (!lista) Abre();
        ASSERT_TRUE(lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"),
                                             QVariant(double(bordero))));
        bool rodou = false;
        passos.push_back([&](TForm&) {
            rodou = true;
            TF_Bordero_Detalhe& d = *Detalhe();
            Ativa(&d);
            passo(d);
        });
        Ativa(lista);
        Aperta(Qt::Key_Return, Qt::AltModifier);
        EXPECT_TRUE(rodou);
        EXPECT_FALSE(Detalhe()->isVisible());
    }

    // To the release tab by the keyboard: the tab bar, then right to the last tab.
    static void VaiParaLiberacao(TF_Bordero_Detalhe& d) {
        TabAte(d.PageControl1->tabBar());
        while (d.PageControl1->currentWidget() != d.tbsLiberacaoCredito &&
               d.PageControl1->currentIndex() < d.PageControl1->count() - 1)
            Aperta(Qt::Key_Right);
        ASSERT_EQ(d.PageControl1->currentWidget(), d.tbsLiberacaoCredito);
    }

    static QString Moeda(double v) {
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
    }
};

// Bordereau 6 was released on its date, 20/06/2024. A new opening would compute otherwise
// (another index on that date, other fees in its product), and the clerk tries its date.
TEST_F(AbaLiberacao, AReleasedBordereauKeepsItsDateAndWhatItsReleaseUsed) {
    Dono("UPDATE orvex_fin.movimento_indice SET valor = 12.00 WHERE data = '2024-06-20'");
    Dono(
        "UPDATE orvex_fin.produto_financeiro SET tac = 12.00, tarifa = 3.00, taxa = 1.00 "
        "WHERE id_produto_financeiro = 1");
    const std::string antes = Linha(6);
    Altera(6, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(d.B_Liberacao->text(), "Desfazer Liberação");
        ASSERT_EQ(QApplication::focusWidget(), d.edtEmpresa);
        // Tab passes the date by; clicked and typed into, it keeps its date.
        Aperta(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), d.DBDateEdit1);
        EXPECT_TRUE(d.DBDateEdit1->isReadOnly());
        Foca(d.DBDateEdit1);
        Teclas("02082024");
        Aperta(Qt::Key_Tab);
        EXPECT_EQ(d.DBDateEdit1->text(), "20/06/2024");
        EXPECT_EQ(Campo("DATA").AsDate(), QDate(2024, 6, 20));
        // The amounts and fees are the released ones; the titles still show their interest.
        EXPECT_EQ(Campo("VALOR_LIQUIDO").AsFloat(), 9709.30);
        EXPECT_EQ(Campo("VALOR_JUROS").AsFloat(), 297.60);
        EXPECT_EQ(Campo("TAC").AsFloat(), 10.00);
        EXPECT_EQ(Campo("TARIFA_TITULO").AsFloat(), 2.50);
        EXPECT_EQ(Campo("TAXA").AsFloat(), 0.0);
        auto* g = d.grdTitulosDBBandedTableView1;
        ASSERT_EQ(g->RowCount(), 3);
        EXPECT_NE(g->DisplayText(0, g->ColumnByFieldName(QStringLiteral("VALOR_JUROS"))), "0,00");
        // Saved by Ctrl+S: what goes back is what was there.
        Aperta(Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(abertasSemPasso, QStringList());
    EXPECT_EQ(Linha(6), antes);
}

// Histórico typed and Tab: the release date is next, not the description beside the history,
// which the form makes read-only and which stays so however the tab is unlocked.
TEST_F(AbaLiberacao, TabFromTheHistoryGoesToTheReleaseDate) {
    Altera(3, [&](TF_Bordero_Detalhe& d) {
        VaiParaLiberacao(d);
        TabAte(d.edtHistorico);
        Teclas("100");
        Aperta(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), d.edtDataLiberacao);
        EXPECT_EQ(d.edtDescHistorico->text(), "Crédito de borderô de desconto");
        Teclas("15/06/2024");
        Aperta(Qt::Key_Tab);
        EXPECT_EQ(Campo("DATA_LIBERACAO_MOVIMENTO").AsDate(), QDate(2024, 6, 15));
        EXPECT_EQ(d.edtDescHistorico->text(), "Crédito de borderô de desconto");
        EXPECT_TRUE(d.edtDescHistorico->isReadOnly());
        EXPECT_TRUE(d.edtDescContaCorrenteMovimento->isReadOnly());
        Aperta(Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Um("SELECT codigo_historico || '|' || data_liberacao_movimento FROM "
                 "orvex_fin.bordero WHERE sequencial_bordero = 3"),
              "100|2024-06-15");
}

// Each edit of the release tab, and the header's date, looks editable (white) exactly when
// typing into it changes something: in "Banco" mode the release account is the bordereau's
// own, in "Factoring" mode it is typed, and a released bordereau takes nothing.
TEST_F(AbaLiberacao, WhatCannotBeChangedLooksSo) {
    const struct {
        int bordero;
        const char* estado;
        std::vector<const char*> editaveis;
    } casos[] = {
        {3, "Banco, not released", {"DBDateEdit1", "edtHistorico", "edtDataLiberacao"}},
        {2,
         "Factoring, not released",
         {"DBDateEdit1", "edtBancoMovimento", "edtContaMovimento", "edtHistorico",
          "edtDataLiberacao"}},
        {6, "Banco, released", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.estado);
        Altera(c.bordero, [&](TF_Bordero_Detalhe& d) {
            VaiParaLiberacao(d);
            // Seen after the controls were restated by a change elsewhere, too.
            d.AtualizaEstadoCampos();
            QApplication::processEvents();
            const QImage janela = d.grab().toImage();
            for (QLineEdit* e : std::initializer_list<QLineEdit*>{
                     d.DBDateEdit1, d.edtBancoMovimento, d.edtContaMovimento,
                     d.edtDescContaCorrenteMovimento, d.edtHistorico, d.edtDescHistorico,
                     d.edtDataLiberacao}) {
                SCOPED_TRACE(e->objectName().toStdString());
                const bool esperado =
                    std::find_if(c.editaveis.begin(), c.editaveis.end(), [e](const char* n) {
                        return e->objectName() == QLatin1String(n);
                    }) != c.editaveis.end();
                EXPECT_EQ(e->isEnabled() && !e->isReadOnly(), esperado);
                // Inside the frame, away from the text.
                const QRect r(e->mapTo(&d, QPoint(0, 0)), e->size());
                const QColor fundo = orvex::test::CorDoFundo(janela, r.adjusted(3, 3, -3, -3));
                EXPECT_EQ(fundo == QColor(Qt::white), esperado) << fundo.name().toStdString();
            }
            Aperta(Qt::Key_Escape);
        });
    }
    EXPECT_EQ(Mensagens(), "");
}

// On the release tab, the bordereau's date changed to one with another index: the interest and
// the net value beside it are both the new ones.
TEST_F(AbaLiberacao, TheTabsAmountsFollowTheValuesWhenTheyChange) {
    Dono("UPDATE orvex_fin.movimento_indice SET valor = 12.00 WHERE data = '2024-06-10'");
    dlg_.QueueAnswer(orvex::ui::mrNo);  // not saved
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        VaiParaLiberacao(d);
        EXPECT_EQ(d.Lbl_Juros->text(), "287,51");
        EXPECT_EQ(d.Lbl_Tarifa->text(), "16,00");
        TabAte(d.DBDateEdit1);
        Teclas("10/06/2024");
        Aperta(Qt::Key_Tab);
        ASSERT_EQ(Campo("DATA").AsDate(), QDate(2024, 6, 10));
        EXPECT_GT(Campo("VALOR_JUROS").AsFloat(), 287.51);
        EXPECT_EQ(d.Lbl_Juros->text(), Moeda(Campo("VALOR_JUROS").AsFloat()));
        auto* liquido = d.tbsLiberacaoCredito->findChild<QLabel*>("txtValorLiquidoMovimento");
        ASSERT_NE(liquido, nullptr);
        EXPECT_EQ(liquido->text(), Moeda(Campo("VALOR_LIQUIDO").AsFloat()));
        Aperta(Qt::Key_Escape);
    });
    EXPECT_EQ(Mensagens(), "Dados alterados. Deseja gravar o registro?");
}

}  // namespace
}  // namespace orvex::receivables::test
