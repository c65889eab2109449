// Two bordereau windows on one bordereau, driven by keys and clicks on the demo data: a window
// that read the row before the other saved it cannot write it back (its save, its delete), the
// other's save stays, and the clerk reloads by leaving and opening the bordereau again; a
// window's own saves, one after another and around its titles, still go.

#include <QScrollBar>
#include <QTableView>

#include "bordero_fixture.h"
#include "module/U_Erro.h"
#include "platform/ui/grid.h"

namespace orvex::receivables::test {
namespace {

const char* const kAlterado =
    "Outro usuário alterou este registro depois que ele foi lido. Nada foi gravado; feche e abra "
    "o registro de novo para ver os dados atuais.";
const char* const kPergunta = "Dados alterados. Deseja gravar o registro?";

class DuasJanelas : public BorderoTest {
protected:
    // A second list window, as the host opens another one.
    TF_Bordero* AbreOutra() {
        orvex::module::ex_bordero(nullptr, 0);
        TF_Bordero* outra = F_Bordero.data();
        EXPECT_NE(outra, lista);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(outra));
        return outra;
    }

    // Opens the bordereau from a list by Alt+Enter; the step runs in its edit window.
    void Altera(TF_Bordero* l, int bordero, const std::function<void(TF_Bordero_Detalhe&)>& passo) {
        QWidget* grade = l->grdBorderoDBTableView1->Site();
        Ativa(l);
        Foca(grade);
        Tecla(grade, Qt::Key_Home);
        while (l->Q_Bordero->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsInteger() !=
                   bordero &&
               !l->Q_Bordero->Eof())
            Tecla(grade, Qt::Key_Down);
        ASSERT_EQ(l->Q_Bordero->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsInteger(),
                  bordero);
        bool rodou = false;
        passos.push_back([&](TForm&) {
            rodou = true;
            TF_Bordero_Detalhe& d = *l->F_Bordero_Detalhe;
            Ativa(&d);
            passo(d);
        });
        QTest::keyClick(grade, Qt::Key_Return, Qt::AltModifier);
        EXPECT_TRUE(rodou);
        EXPECT_FALSE(l->F_Bordero_Detalhe->isVisible());
    }

    // The error dialog's step: its text and its picture, kept under ORVEX_TESTE_PNG when set.
    std::function<void(TForm&)> LeErro(QString& texto, const QString& foto) {
        return [&texto, foto](TForm& f) {
            auto* e = dynamic_cast<orvex::module::TF_Erro*>(&f);
            ASSERT_NE(e, nullptr) << f.objectName().toStdString();
            texto = e->Memo1->toPlainText();
            // The whole message shows without scrolling.
            EXPECT_EQ(e->Memo1->verticalScrollBar()->maximum(), 0);
            if (!qEnvironmentVariableIsEmpty("ORVEX_TESTE_PNG"))
                f.grab().save(qEnvironmentVariable("ORVEX_TESTE_PNG") + "/" + foto + ".png");
            e->SpeedButton1->click();
        };
    }

    // Ticks a title's check box in the titles grid: its cell clicked (beside the box), then
    // Space.
    static void Marca(TF_Bordero_Detalhe& d, int chave) {
        auto* g = d.grdTitulosDBBandedTableView1;
        const orvex::ui::TColumn* coluna =
            g->ColumnByFieldName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
        const orvex::ui::TColumn* selecao = g->ColumnByFieldName(QStringLiteral("SELECAO"));
        int linha = -1;
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->Value(r, coluna).toInt() == chave) linha = r;
        ASSERT_GE(linha, 0);
        QTableView* v = g->Site();
        const QModelIndex i = v->model()->index(linha, selecao->Index());
        const QRect celula = v->visualRect(i);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                          QPoint(celula.right() - 1, celula.center().y()));
        QTest::keyClick(v, Qt::Key_Space);
        ASSERT_EQ(g->Value(linha, selecao).toInt(), 1);
    }

    static void AbaTitulos(TF_Bordero_Detalhe& d) {
        TabAte(d.PageControl1->tabBar());
        while (d.PageControl1->currentWidget() != d.tbsTitulos &&
               d.PageControl1->currentIndex() < d.PageControl1->count() - 1)
            Aperta(Qt::Key_Right);
        ASSERT_EQ(d.PageControl1->currentWidget(), d.tbsTitulos);
    }
};

// The tester's case, at each isolation level of the clerk's session. Bordereau 1 holds titles 1
// (5.200,00) and 2 (3.500,00). Window B opens it; window A, opened after, removes title 1 and
// saves; B then saves with nothing typed.
class Niveis : public DuasJanelas, public ::testing::WithParamInterface<const char*> {};

TEST_P(Niveis, TheStaleWindowsSaveIsRefusedTheOtherWindowsStaysAndAReloadSaves) {
    Raw(std::string("SET default_transaction_isolation = '") + GetParam() + "'");
    Abre();
    TF_Bordero* b = lista;
    TF_Bordero* a = AbreOutra();
    std::string deA;
    QString erro;
    Altera(b, 1, [&](TF_Bordero_Detalhe& jb) {
        EXPECT_EQ(b->Q_Bordero->FieldByName("VALOR_BRUTO").AsFloat(), 8700.0);
        Altera(a, 1, [&](TF_Bordero_Detalhe& ja) {
            AbaTitulos(ja);
            Marca(ja, 1);
            QTest::mouseClick(ja.b_exclui, Qt::LeftButton);
            EXPECT_EQ(Titulos(1), "2");
            Aperta(Qt::Key_S, Qt::ControlModifier);  // saves and closes
        });
        EXPECT_EQ(abertasSemPasso, QStringList());
        deA = Linha(1);
        EXPECT_EQ(Um("SELECT valor_bruto || ' ' || valor_tarifa FROM orvex_fin.bordero "
                     "WHERE sequencial_bordero = 1"),
                  "3500.00 13.50");

        // B saves what it read: refused, its window stays open with what it shows.
        Ativa(&jb);
        passos.push_back(LeErro(erro, QStringLiteral("janela_desatualizada")));
        Aperta(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(erro, kAlterado);
        EXPECT_TRUE(jb.isVisible());
        EXPECT_EQ(Linha(1), deA);
        EXPECT_EQ(Titulos(1), "2");
        EXPECT_EQ(b->Q_Bordero->FieldByName("VALOR_BRUTO").AsFloat(), 8700.0);
        // Leaving asks; "Não" throws its changes away.
        dlg_.QueueAnswer(orvex::ui::mrNo);
        Ativa(&jb);
        Aperta(Qt::Key_Escape);
    });
    EXPECT_EQ(Mensagens(), kPergunta);
    EXPECT_EQ(Linha(1), deA);
    // Nothing of B's save waits in an open transaction.
    EXPECT_EQ(Um("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                 "AND state LIKE 'idle in transaction%'"),
              "0");

    // Opened again, B shows A's bordereau and saves it.
    Altera(b, 1, [&](TF_Bordero_Detalhe& jb) {
        EXPECT_EQ(b->Q_Bordero->FieldByName("VALOR_BRUTO").AsFloat(), 3500.0);
        EXPECT_EQ(b->Q_Bordero->FieldByName("VALOR_TARIFA").AsFloat(), 13.5);
        EXPECT_EQ(jb.grdTitulosDBBandedTableView1->RowCount(), 1);
        Aperta(Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_EQ(abertasSemPasso, QStringList());
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Linha(1), deA);
    EXPECT_EQ(Titulos(1), "2");
}

INSTANTIATE_TEST_SUITE_P(Isolamento, Niveis,
                         ::testing::Values("read committed", "repeatable read", "serializable"));

// After a release made in window A, window B (opened before) is told the bordereau changed,
// not that the release's columns cannot be written.
TEST_F(DuasJanelas, AStaleWindowAfterTheOthersReleaseIsToldTheRowChanged) {
    Dono(
        "UPDATE orvex_fin.bordero SET codigo_historico = 100, "
        "data_liberacao_movimento = '2024-06-04' WHERE sequencial_bordero = 1");
    Abre();
    TF_Bordero* b = lista;
    TF_Bordero* a = AbreOutra();
    QString erro;
    Altera(b, 1, [&](TF_Bordero_Detalhe& jb) {
        Altera(a, 1, [&](TF_Bordero_Detalhe& ja) {
            ASSERT_TRUE(ja.B_Liberacao->isVisible());
            dlg_.QueueAnswer(orvex::ui::mrYes);
            QTest::mouseClick(ja.B_Liberacao, Qt::LeftButton);
            EXPECT_EQ(Mensagens(), "Deseja efetuar a Liberação do Crédito do Borderô?");
            EXPECT_EQ(ja.B_Liberacao->text().remove('&'), "Desfazer Liberação");
            Aperta(Qt::Key_Escape);
        });
        const std::string liberado = Linha(1);
        EXPECT_NE(Um("SELECT sequencial_movimento_bancario FROM orvex_fin.bordero "
                     "WHERE sequencial_bordero = 1"),
                  "");
        Ativa(&jb);
        passos.push_back(LeErro(erro, QStringLiteral("janela_desatualizada_liberacao")));
        Aperta(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(erro, kAlterado);
        EXPECT_EQ(Linha(1), liberado);
        dlg_.QueueAnswer(orvex::ui::mrNo);
        Ativa(&jb);
        Aperta(Qt::Key_Escape);
    });
    Mensagens();
    // Opened again, B shows the release.
    Altera(b, 1, [&](TF_Bordero_Detalhe& jb) {
        EXPECT_EQ(jb.B_Liberacao->text().remove('&'), "Desfazer Liberação");
        Aperta(Qt::Key_Escape);
    });
    EXPECT_EQ(abertasSemPasso, QStringList());
}

// Window A changes bordereau 3 while window B's list still shows it as it was: B's delete is
// refused, the list reads it again on the same bordereau, and B's next delete goes.
TEST_F(DuasJanelas, AStaleListsDeleteIsRefusedAndTheListReadsTheBordereauAgain) {
    Abre();
    TF_Bordero* b = lista;
    TF_Bordero* a = AbreOutra();
    Altera(a, 3, [&](TF_Bordero_Detalhe& ja) {
        Digita(ja.edtRecompra, "12,50");
        Aperta(Qt::Key_Tab);
        Aperta(Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_EQ(abertasSemPasso, QStringList());
    EXPECT_EQ(Um("SELECT recompra FROM orvex_fin.bordero WHERE sequencial_bordero = 3"), "12.50");

    QWidget* grade = b->grdBorderoDBTableView1->Site();
    Ativa(b);
    Foca(grade);
    Tecla(grade, Qt::Key_Home);
    Tecla(grade, Qt::Key_Down);
    ASSERT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 3);
    EXPECT_EQ(Campo("RECOMPRA").AsFloat(), 0.0);
    QString erro;
    passos.push_back(LeErro(erro, QStringLiteral("lista_desatualizada")));
    dlg_.QueueAnswer(orvex::ui::mrYes);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Mensagens(), "Deseja excluir registro?");
    EXPECT_EQ(erro, kAlterado);
    EXPECT_EQ(Um("SELECT recompra FROM orvex_fin.bordero WHERE sequencial_bordero = 3"), "12.50");
    EXPECT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 3);
    EXPECT_EQ(Campo("RECOMPRA").AsFloat(), 12.5);

    dlg_.QueueAnswer(orvex::ui::mrYes);
    Foca(grade);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Mensagens(), "Deseja excluir registro?");
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero WHERE sequencial_bordero = 3"), "0");
    EXPECT_EQ(abertasSemPasso, QStringList());
}

// One window's saves one after another: a rate of three decimals (stored with two), a title
// tied by its remittance and untied again, each saving the row, then "&Grava".
TEST_F(DuasJanelas, AWindowsOwnSavesAroundItsTitlesGoOneAfterAnother) {
    Abre();
    Altera(lista, 3, [&](TF_Bordero_Detalhe& d) {
        Digita(d.edtTaxaFac, "1,005");
        Aperta(Qt::Key_Tab);
        AbaTitulos(d);
        d.rgpOpcaoItens->button(1)->click();
        Digita(d.edtRemessa, "3");
        QTest::keyClick(d.edtRemessa, Qt::Key_Insert);
        EXPECT_EQ(Titulos(3), "10");
        EXPECT_EQ(Um("SELECT taxa FROM orvex_fin.bordero WHERE sequencial_bordero = 3"), "1.01");
        EXPECT_EQ(Campo("TAXA").AsFloat(), 1.01);
        Marca(d, 10);
        QTest::mouseClick(d.b_exclui, Qt::LeftButton);
        EXPECT_EQ(Titulos(3), "-");
        Aperta(Qt::Key_S, Qt::ControlModifier);
    });
    EXPECT_EQ(abertasSemPasso, QStringList());
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Um("SELECT taxa || ' ' || valor_bruto FROM orvex_fin.bordero "
                 "WHERE sequencial_bordero = 3"),
              "1.01 0.00");
}

}  // namespace
}  // namespace orvex::receivables::test
