// The bordereau as its user meets it, driven by keys and clicks on the demo data: closing
// without a question when nothing changed, the formula and index warnings once per
// recomputation, the titles grid that keeps its interest, the entries that bring no title, the
// account text, and columns that show their headers and values at the window's size.

#include <QHeaderView>
#include <QTableView>

#include "bordero_fixture.h"
#include "platform/ui/grid.h"
#include "receivables/U_Bordero_Titulos.h"

namespace orvex::receivables::test {
namespace {

const char* const kPergunta = "Dados alterados. Deseja gravar o registro?";
const char* const kFormulaComErros =
    "Fórmula 1 - Desconto CDI mais spread está com erros. Por favor, acessar o cadastro de "
    "fórmulas e corrigir o problema";

// A clerk of companies 1 and 2, who meets the bordereaux of both.
class Uso : public BorderoTest {
protected:
    std::vector<int> EmpresasDoEscriturario() const override { return {1, 2}; }

    // Opens the bordereau with "&Altera" (every company listed), runs the step, then leaves
    // with Esc as a user would.
    void Altera(int bordero, const std::function<void(TF_Bordero_Detalhe&)>& passo) {
        if (!lista) Abre();
        const int todas = lista->DBLookupComboBox1->findData(QVariant(0.0));
        if (lista->DBLookupComboBox1->currentIndex() != todas) {
            lista->DBLookupComboBox1->setCurrentIndex(todas);
            emit lista->DBLookupComboBox1->activated(todas);
        }
        ASSERT_TRUE(lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"),
                                             QVariant(double(bordero))));
        bool rodou = false;
        passos.push_back([&](TForm&) {
            rodou = true;
            TF_Bordero_Detalhe& d = *Detalhe();
            passo(d);
            Tecla(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape);
        });
        lista->B_Altera->click();
        EXPECT_TRUE(rodou);
        EXPECT_FALSE(Detalhe()->isVisible());
    }

    // What the titles grid shows in one column, row by row.
    static QStringList Coluna(TF_Bordero_Detalhe& d, const char* campo) {
        auto* g = d.grdTitulosDBBandedTableView1;
        const orvex::ui::TColumn* c = g->ColumnByFieldName(QLatin1String(campo));
        QStringList r;
        for (int row = 0; row < g->RowCount(); ++row) r << g->DisplayText(row, c);
        return r;
    }

    // Presses Tab n times from the focused control.
    static void Tabs(QWidget* janela, int n) {
        for (int i = 0; i < n; ++i) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : janela, Qt::Key_Tab);
        QApplication::processEvents();
    }
};

TEST_F(Uso, ClosingABordereauNobodyTouchedAsksNothingAndWritesNothing) {
    // Bank and factoring bordereaux, with and without titles, released or not.
    for (int bordero : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(bordero);
        const std::string antes = Linha(bordero);
        Altera(bordero, [&](TF_Bordero_Detalhe& d) {
            // Looking at every tab changes nothing either.
            for (int i = 0; i < d.PageControl1->count(); ++i)
                if (d.PageControl1->isTabVisible(i)) d.PageControl1->setCurrentIndex(i);
        });
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Linha(bordero), antes);
    }
}

TEST_F(Uso, AValueTypedAndTypedBackCountsAsUnchanged) {
    const std::string antes = Linha(3);
    Altera(3, [&](TF_Bordero_Detalhe& d) {
        Digita(d.edtRecompra, "12,50");
        Tabs(&d, 1);
        EXPECT_EQ(Campo("RECOMPRA").AsFloat(), 12.5);
        Digita(d.edtRecompra, "0");
        Tabs(&d, 1);
    });
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Linha(3), antes);
}

TEST_F(Uso, ARecomputationThatChangesAStoredValueAsksBeforeClosing) {
    // A new index value for bordereau 1's date: its titles' interest is not the stored one.
    Dono("UPDATE orvex_fin.movimento_indice SET valor = 11.20 WHERE data = '2024-06-03'");
    const std::string antes = Linha(1);
    dlg_.QueueAnswer(orvex::ui::mrNo);
    Altera(1, [&](TF_Bordero_Detalhe&) {
        EXPECT_NE(Campo("VALOR_JUROS").AsString(), "287.51");
    });
    EXPECT_EQ(Mensagens(), kPergunta);
    // "Não": nothing written.
    EXPECT_EQ(Linha(1), antes);

    // "Sim": the new totals are saved.
    dlg_.QueueAnswer(orvex::ui::mrYes);
    Altera(1, [&](TF_Bordero_Detalhe&) {});
    EXPECT_EQ(Mensagens(), kPergunta);
    EXPECT_NE(Um("SELECT valor_juros FROM orvex_fin.bordero WHERE sequencial_bordero = 1"),
              "287.51");
    // And the next opening finds nothing to save.
    Altera(1, [&](TF_Bordero_Detalhe&) {});
    EXPECT_EQ(Mensagens(), "");
}

TEST_F(Uso, TheFormulaWarningComesOncePerRecomputationAndNotAfterItWasFixed) {
    Dono("UPDATE orvex_fin.rotina_calculo SET formula_valida = 'N' WHERE id_rotina_calculo = 1");
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(Mensagens(), kFormulaComErros);
        // Moving through the release tab's fields recomputes nothing new: no warning.
        d.PageControl1->setCurrentWidget(d.tbsLiberacaoCredito);
        Foca(d.edtContaMovimento);
        Tabs(&d, 12);
        Foca(d.edtDataLiberacao);
        Tabs(&d, 3);
        EXPECT_EQ(Mensagens(), "");

        // Another window taking the focus is no exit: the date's new value is taken when the
        // user leaves the field, and then warned about once.
        d.PageControl1->setCurrentWidget(d.tbsNegociacoes);
        Digita(d.DBDateEdit1, "04/06/2024");
        QWidget outra;
        outra.show();
        outra.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Campo("DATA").AsDate(), QDate(2024, 6, 3));
        outra.close();
        Foca(d.DBDateEdit1);
        Tabs(&d, 1);
        EXPECT_EQ(Campo("DATA").AsDate(), QDate(2024, 6, 4));
        EXPECT_EQ(Mensagens(), kFormulaComErros);
        Foca(d.DBDateEdit1);
        Tabs(&d, 1);
        EXPECT_EQ(Mensagens(), "");
        dlg_.QueueAnswer(orvex::ui::mrNo);
    });
    EXPECT_EQ(Mensagens(), kPergunta);

    // The routine fixed: the next opening reads it afresh and warns no more.
    Dono("UPDATE orvex_fin.rotina_calculo SET formula_valida = 'S' WHERE id_rotina_calculo = 1");
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Coluna(d, "VALOR_JUROS"), (QStringList{"141,08", "146,43"}));
    });
    EXPECT_EQ(Mensagens(), "");
}

TEST_F(Uso, TheFormulaWarningComesBackWithTheTitlesThatNeedIt) {
    Dono("UPDATE orvex_fin.rotina_calculo SET formula_valida = 'N' WHERE id_rotina_calculo = 1");
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(Mensagens(), kFormulaComErros);
        // Without titles there is no interest to compute, and nothing to warn of.
        d.PageControl1->setCurrentWidget(d.tbsTitulos);
        QTest::mouseClick(d.b_SelecionarTodos, Qt::LeftButton);
        QTest::mouseClick(d.b_exclui, Qt::LeftButton);
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(1), "-");
        // The same titles back: their interest cannot be computed again, and the user is told.
        Digita(d.edtRemessa, "1");
        QTest::keyClick(d.edtRemessa, Qt::Key_Insert);
        EXPECT_EQ(Mensagens(), kFormulaComErros);
        EXPECT_EQ(Titulos(1), "1,2");
        dlg_.QueueAnswer(orvex::ui::mrNo);
    });
    Mensagens();
}

TEST_F(Uso, TheMissingIndexIsWarnedOnceForEachNewDate) {
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        Digita(d.DBDateEdit1, "05072024");
        Tabs(&d, 1);
        EXPECT_EQ(Mensagens(), "É Necessário informar a movimentação do indice na data (05/07/2024)");
        Foca(d.DBDateEdit1);
        Tabs(&d, 1);
        d.PageControl1->setCurrentWidget(d.tbsLiberacaoCredito);
        Foca(d.edtDataLiberacao);
        Tabs(&d, 1);
        EXPECT_EQ(Mensagens(), "");
        d.PageControl1->setCurrentWidget(d.tbsNegociacoes);
        Digita(d.DBDateEdit1, "08/07/2024");
        Tabs(&d, 1);
        EXPECT_EQ(Mensagens(), "É Necessário informar a movimentação do indice na data (08/07/2024)");

        // A date with an index, then the one without again: the interest it loses is warned
        // about again, not zeroed in silence.
        Foca(d.DBDateEdit1);
        Digita(d.DBDateEdit1, "04062024");
        Tabs(&d, 1);
        EXPECT_EQ(Mensagens(), "");
        const double junho = Campo("VALOR_JUROS").AsFloat();
        EXPECT_GT(junho, 0);
        EXPECT_FALSE(Coluna(d, "VALOR_JUROS").contains("0,00"));
        Foca(d.DBDateEdit1);
        Digita(d.DBDateEdit1, "08072024");
        Tabs(&d, 1);
        EXPECT_EQ(Mensagens(),
                  "É Necessário informar a movimentação do indice na data (08/07/2024)");
        EXPECT_EQ(Coluna(d, "VALOR_JUROS"), (QStringList{"0,00", "0,00"}));
        dlg_.QueueAnswer(orvex::ui::mrNo);
    });
    EXPECT_EQ(Mensagens(), kPergunta);
}

TEST_F(Uso, TheFirstTitlesOfADateWithoutIndexAreWarnedAbout) {
    // Bordereau 1 without its titles, on a date that has lost its index value: the opening
    // computes no interest and warns of nothing; tying titles that cannot earn interest does.
    Dono(
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
        "WHERE sequencial_bordero = 1");
    Dono("DELETE FROM orvex_fin.movimento_indice WHERE data = '2024-06-03'");
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(Mensagens(), "");
        d.PageControl1->setCurrentWidget(d.tbsTitulos);
        ASSERT_TRUE(d.edtRemessa->isVisible());
        Digita(d.edtRemessa, "1");
        QTest::keyClick(d.edtRemessa, Qt::Key_Insert);
        EXPECT_EQ(Mensagens(),
                  "É Necessário informar a movimentação do indice na data (03/06/2024)");
        EXPECT_EQ(Coluna(d, "VALOR_JUROS"), (QStringList{"0,00", "0,00"}));
    });
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Titulos(1), "1,2");
}

// Records what the titles grid showed when each dialog came up.
class Olheiro : public orvex::ui::IDialogService {
public:
    Olheiro(orvex::ui::IDialogService& proximo, std::function<QStringList()> grade)
        : proximo_(proximo), grade_(std::move(grade)) {}
    int MessageDlg(const QString& msg, orvex::ui::TMsgDlgType type,
                   const orvex::ui::TMsgDlgButtons& buttons) override {
        vistos << grade_().join(' ');
        return proximo_.MessageDlg(msg, type, buttons);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
        return proximo_.InputQuery(caption, prompt, value);
    }
    QStringList vistos;

private:
    orvex::ui::IDialogService& proximo_;
    std::function<QStringList()> grade_;
};

TEST_F(Uso, TheTitlesGridKeepsItsInterestAndTheInformationComesBeforeTheTotals) {
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        d.PageControl1->setCurrentWidget(d.tbsTitulos);
        const QStringList juros = Coluna(d, "VALOR_JUROS");
        ASSERT_EQ(juros, (QStringList{"141,08", "146,43"}));
        Olheiro olheiro(dlg_, [&] { return Coluna(d, "VALOR_JUROS"); });
        orvex::ui::TScopedDialogService escopo(olheiro);

        // A remittance that does not exist: refused, and the grid still shows the interest.
        ASSERT_TRUE(d.edtRemessa->isVisible());
        Digita(d.edtRemessa, "999");
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), kRemessaInexistente.toStdString());
        EXPECT_EQ(olheiro.vistos, QStringList{juros.join(' ')});
        EXPECT_EQ(Coluna(d, "VALOR_JUROS"), juros);

        // Remittance 2: titles 5 and 6 go in, the PIX one stays out. The information comes as
        // soon as they are in, before the totals: the titles there before keep their interest
        // meanwhile, and every title has its own once the totals are done.
        olheiro.vistos.clear();
        Digita(d.edtRemessa, "2");
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), kRemessaPix.toStdString());
        ASSERT_EQ(olheiro.vistos.size(), 1);
        EXPECT_EQ(olheiro.vistos[0], (QStringList{"141,08", "146,43", "0,00", "0,00"}).join(' '));
        const QStringList depois = Coluna(d, "VALOR_JUROS");
        EXPECT_EQ(depois.size(), 4);
        EXPECT_FALSE(depois.contains("0,00")) << depois.join(' ').toStdString();
    });
    EXPECT_EQ(Mensagens(), "");
}

TEST_F(Uso, TheInformationOnPixTitlesIsShownAlsoWhenTheTotalsFail) {
    Dono("UPDATE orvex_fin.rotina_calculo SET formula_valida = 'N' WHERE id_rotina_calculo = 1");
    Altera(1, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(Mensagens(), kFormulaComErros);
        d.PageControl1->setCurrentWidget(d.tbsTitulos);
        Digita(d.edtRemessa, "2");
        QTest::keyClick(d.edtRemessa, Qt::Key_Insert);
        // The titles are in; the user hears of the PIX one left out, then of the formula.
        EXPECT_EQ(Mensagens(), T({kRemessaPix, QString::fromUtf8(kFormulaComErros)}));
        dlg_.QueueAnswer(orvex::ui::mrNo);
    });
    Mensagens();
    EXPECT_EQ(Titulos(1), "1,2,5,6");
}

TEST_F(Uso, ATypedRemittanceOrInstructionThatBringsNoTitleSaysSo) {
    struct Caso {
        const char* nome;
        int bordero;
        int opcao;  // 1 remittance, 2 instruction
        const char* texto;
        QString mensagem;
    };
    const Caso casos[] = {
        {"a remittance of another company", 2, 1, "4", kRemessaInexistente},
        {"a remittance sent to another bank", 1, 1, "3", kRemessaInexistente},
        {"a remittance that does not exist", 2, 1, "999", kRemessaInexistente},
        {"an instruction without free titles", 2, 2, "2", kInstrucaoSemTitulos},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string titulos = Titulos(c.bordero);
        Altera(c.bordero, [&](TF_Bordero_Detalhe& d) {
            d.PageControl1->setCurrentWidget(d.tbsTitulos);
            d.rgpOpcaoItens->button(c.opcao)->click();
            QLineEdit* e = c.opcao == 1 ? d.edtRemessa : d.edtInstrucao;
            Digita(e, QString::fromLatin1(c.texto));
            d.b_adiciona->click();
            EXPECT_EQ(Mensagens(), c.mensagem.toStdString());
            // The text stays for the user to correct.
            EXPECT_EQ(e->text(), QString::fromLatin1(c.texto));
        });
        EXPECT_EQ(Titulos(c.bordero), titulos);
        Mensagens();
    }
}

TEST_F(Uso, TheAccountTextIsTheSameTypedAndReopened) {
    Altera(3, [&](TF_Bordero_Detalhe& d) {
        const QString aberto = d.txtCC->text();
        EXPECT_EQ(aberto, "Agênca:123 Itaú Cobrança");
        // Typed again: the same text.
        Digita(d.edtContaCorrente, "");
        Tabs(&d, 1);
        Digita(d.edtContaCorrente, "98765");
        Tabs(&d, 1);
        EXPECT_EQ(d.txtCC->text(), aberto);
        dlg_.QueueAnswer(orvex::ui::mrNo);
    });
    Mensagens();
}

// Every visible column shows its header (whole, or its words on two lines) and the values of
// its rows, and all of them fit the grid at the window's default size.
void ColunasLegiveis(orvex::ui::TGridBase* g, bool duasLinhas) {
    QTableView* v = g->View();
    const QFontMetrics fh(v->horizontalHeader()->font());
    const QFontMetrics fc(v->font());
    int soma = 0;
    for (int i = 0; i < g->ColumnCount(); ++i) {
        const orvex::ui::TColumn* c = g->Columns(i);
        if (!c->Visible()) continue;
        SCOPED_TRACE(c->Caption().toStdString());
        const int largura = v->columnWidth(i);
        soma += largura;
        const QStringList linhas =
            duasLinhas ? c->Caption().split(' ') : QStringList{c->Caption()};
        for (const QString& l : linhas) EXPECT_LE(fh.horizontalAdvance(l) + 6, largura);
        for (int row = 0; row < g->RowCount(); ++row)
            EXPECT_LE(fc.horizontalAdvance(g->DisplayText(row, c)) + 6, largura)
                << g->DisplayText(row, c).toStdString();
    }
    EXPECT_LE(soma, v->viewport()->width());
}

TEST_F(Uso, TheGridsShowTheirHeadersAndValuesAtTheDefaultSize) {
    Abre();
    const int todas = lista->DBLookupComboBox1->findData(QVariant(0.0));
    lista->DBLookupComboBox1->setCurrentIndex(todas);
    emit lista->DBLookupComboBox1->activated(todas);
    {
        SCOPED_TRACE("list");
        ColunasLegiveis(lista->grdBorderoDBTableView1, false);
    }
    Altera(6, [&](TF_Bordero_Detalhe& d) {
        SCOPED_TRACE("titles");
        d.PageControl1->setCurrentWidget(d.tbsTitulos);
        QApplication::processEvents();
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 3);
        ColunasLegiveis(d.grdTitulosDBBandedTableView1, true);
        // The column the configuration captions "Conta Contábil" fits that caption too.
        const QFontMetrics fh(d.grdTitulosDBBandedTableView1->Site()->horizontalHeader()->font());
        EXPECT_LE(fh.horizontalAdvance("Contábil") + 6,
                  d.grdTitulosDBBandedTableView1->ColumnByFieldName("CODIGO_EMPENHO")->Width());
    });
}

// A new bordereau from the list by keyboard alone: Novo, the date typed, the portfolio by F3,
// bank and account typed, Tab through, saved; then opened again, a remittance typed and added
// on the titles tab, the totals checked, and left without a question.
TEST_F(Uso, ANewBordereauWalkedByKeyboardAlone) {
    Abre();
    Ativa(lista);
    double chave = 0;
    passos.push_back([&](TForm& f) {
        TF_Bordero_Detalhe& d = *Detalhe();
        ASSERT_EQ(&f, &d);
        Ativa(&d);
        ASSERT_EQ(QApplication::focusWidget(), d.edtEmpresa);
        chave = Campo("SEQUENCIAL_BORDERO").AsFloat();
        Aperta(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.DBDateEdit1);
        Teclas("20/06/2024");
        EXPECT_EQ(d.DBDateEdit1->text(), "20/06/2024");
        Aperta(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.edtCarteiraFac);
        EXPECT_EQ(Campo("DATA").AsDate(), QDate(2024, 6, 20));
        passos.push_back(Escolhe("Código", 2.0));
        Aperta(Qt::Key_F3);
        // The lookup closed: the window is active again, as a window manager makes it.
        Ativa(&d);
        ASSERT_EQ(QApplication::focusWidget(), d.edtCarteiraFac);
        EXPECT_EQ(d.Label6->text(), "Desconto de Duplicatas");
        Aperta(Qt::Key_Tab);
        Teclas("BRD-TEC-01");
        TabAte(d.edtBanco);
        Teclas("237");
        Aperta(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), d.edtContaCorrente);
        EXPECT_EQ(d.Label8->text(), "Banco Bradesco S.A.");
        Teclas("12345");
        Aperta(Qt::Key_Tab);
        // The account's text and the product in force came by themselves.
        EXPECT_EQ(d.txtCC->text(), "Agênca:1234 Bradesco Movimento");
        EXPECT_EQ(d.NumEditProdutoFinanceiro->text(), "1");
        EXPECT_EQ(d.LabelProdutoFinanceiro->text(), "Desconto de duplicatas Bradesco");
        TabAte(d.edtOutrasTaxas);
        Aperta(Qt::Key_Tab);
        EXPECT_EQ(Mensagens(), "");
        Aperta(Qt::Key_S, Qt::ControlModifier);
    });
    // "&Novo" of the list's menu: Insert.
    Aperta(Qt::Key_Insert);
    ASSERT_TRUE(passos.empty());
    EXPECT_EQ(Mensagens(), "");
    ASSERT_GT(chave, 6);
    const std::string k = std::to_string(qint64(chave));
    EXPECT_EQ(Um("SELECT concat_ws('|', codigo_empresa, data, codigo_carteira, numero_bordero_banco, "
                 "codigo_banco, sequencial_conta_corrente, id_produto_financeiro, valor_bruto) "
                 "FROM orvex_fin.bordero WHERE sequencial_bordero = " + k),
              "1|2024-06-20|2|BRD-TEC-01|237|1|1|0.00");

    // The newest bordereau is the list's current row: "&Altera" opens it.
    ASSERT_EQ(Campo("SEQUENCIAL_BORDERO").AsFloat(), chave);
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe& d = *Detalhe();
        Ativa(&d);
        // To the tab bar, then right to "Títulos": a bank bordereau adds by remittance.
        TabAte(d.PageControl1->tabBar());
        Aperta(Qt::Key_Right);
        ASSERT_EQ(d.PageControl1->currentWidget(), d.tbsTitulos);
        TabAte(d.edtRemessa);
        Teclas("2");
        Aperta(Qt::Key_Insert);
        // Titles 5 and 6 went in; the PIX title was left out with the information.
        EXPECT_EQ(Mensagens(), kRemessaPix.toStdString());
        EXPECT_EQ(Titulos(int(chave)), "5,6");
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 2);
        EXPECT_EQ(d.DBText1->text(), "3.781,00");
        EXPECT_EQ(d.edtTotalTitulos->text(), "2");
        const QStringList juros = Coluna(d, "VALOR_JUROS");
        ASSERT_EQ(juros.size(), 2);
        double soma = 0;
        for (const QString& j : juros) {
            const double v = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(j);
            EXPECT_GT(v, 0) << j.toStdString();
            soma += v;
        }
        EXPECT_FALSE(Coluna(d, "ANTECIPACAO_DIAS_UTEIS").contains(""));
        // The totals: gross, fees of two titles, the titles' interest and the net value.
        EXPECT_EQ(Campo("VALOR_BRUTO").AsFloat(), 3781.00);
        EXPECT_EQ(Campo("VALOR_TARIFA").AsFloat(), 16.00);
        EXPECT_NEAR(Campo("VALOR_JUROS").AsFloat(), soma, 1e-9);
        EXPECT_NEAR(Campo("VALOR_LIQUIDO").AsFloat(), 3781.00 - 16.00 - soma, 1e-9);
        Aperta(Qt::Key_Escape);
    });
    // "&Altera": Alt+Enter.
    Ativa(lista);
    Aperta(Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(passos.empty());
    EXPECT_FALSE(Detalhe()->isVisible());
    // Esc left without a question: everything was saved by the add.
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(abertasSemPasso, QStringList());
    EXPECT_EQ(Um("SELECT concat_ws('|', valor_bruto, valor_tarifa, valor_juros + valor_liquido) "
                 "FROM orvex_fin.bordero WHERE sequencial_bordero = " + k),
              "3781.00|16.00|3765.00");
}

}  // namespace
}  // namespace orvex::receivables::test
