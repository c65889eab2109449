// The bordereau list and edit windows driven as a user would, on the demo data of a test
// database of its own: the list, new, alter and delete, the typed account, the product in
// force, every check of a save, the modes, the state of the controls and the users' rights.

#include <QDate>
#include <QHeaderView>
#include <QSignalSpy>
#include <algorithm>

#include "bordero_fixture.h"
#include "framework/C_FiltroGlobal.h"
#include "receivables/U_Bordero_Acoes.h"
#include "receivables/U_Bordero_Dados.h"

namespace orvex::receivables::test {
namespace {

using orvex::ui::TMsgDlgType;

QStringList Linhas(const orvex::db::TQuery* q, const char* campo) {
    QStringList r;
    const int i = q->FieldByName(QString::fromLatin1(campo)).Index();
    for (int n = 1; n <= q->RecordCount(); ++n) r << orvex::db::VarToStr(q->FieldValueAt(n, i));
    return r;
}

void EscolheEmpresa(TF_Bordero* l, double codigo) {
    const int i = l->DBLookupComboBox1->findData(QVariant(codigo));
    ASSERT_GE(i, 0);
    l->DBLookupComboBox1->setCurrentIndex(i);
    emit l->DBLookupComboBox1->activated(i);
}

bool Localiza(TF_Bordero* l, int bordero) {
    return l->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), QVariant(double(bordero)));
}

// A clerk of companies 1 and 2, and one of the three companies of the demo.
class DuasEmpresas : public BorderoTest {
protected:
    std::vector<int> EmpresasDoEscriturario() const override { return {1, 2}; }
};
class TresEmpresas : public BorderoTest {
protected:
    std::vector<int> EmpresasDoEscriturario() const override { return {1, 2, 3}; }
};

// A clerk who only looks.
class SoConsulta : public BorderoTest {
protected:
    std::string NegacoesDoEscriturario() const override { return "1, 1, 1"; }
};

TEST_F(TresEmpresas, TheListShowsThePermittedCompaniesAndTheirBordereauxNewestFirst) {
    Abre();
    EXPECT_EQ(lista->windowTitle(), "Borderô");
    EXPECT_EQ(lista->B_Altera->text(), "&Altera");
    EXPECT_EQ(lista->Altera1->text(), "&Altera");
    EXPECT_EQ(Empresas(),
              (QStringList{"( 01) Orvex Demonstração Ltda", "( 02) Comercial Exemplo S.A.",
                           "( 03) Indústria Sem Logotipo Ltda", "<Todas>"}));
    // The session's company is selected and its bordereaux listed, newest first.
    EXPECT_EQ(lista->DBLookupComboBox1->currentText(), "( 01) Orvex Demonstração Ltda");
    EXPECT_EQ(Linhas(lista->Q_Bordero, "SEQUENCIAL_BORDERO"), (QStringList{"6", "3", "2", "1"}));
    QStringList titulos;
    for (int i = 0; i < lista->grdBorderoDBTableView1->ColumnCount(); ++i)
        titulos << lista->grdBorderoDBTableView1->Columns(i)->Caption();
    EXPECT_EQ(titulos,
              (QStringList{"Empresa", "Borderô", "Data", "Tipo Entidade", "Entidade Financeira",
                           "Produto Financeiro", "Número Borderô Banco"}));
    EXPECT_EQ(
        lista->grdBorderoDBTableView1->DisplayText(3, lista->grdBorderoDBTableView1->Columns(5)),
        "1 - Desconto de duplicatas Bradesco");
    EXPECT_TRUE(lista->grdBorderoDBTableView1->ReadOnly());

    EscolheEmpresa(lista, 0);
    EXPECT_EQ(Linhas(lista->Q_Bordero, "SEQUENCIAL_BORDERO"),
              (QStringList{"6", "5", "3", "2", "4", "1"}));
    EscolheEmpresa(lista, 2);
    EXPECT_EQ(Linhas(lista->Q_Bordero, "SEQUENCIAL_BORDERO"), (QStringList{"5", "4"}));
    EXPECT_EQ(Linhas(lista->Q_Bordero, "TIPO_ENTIDADE"), (QStringList{"FACTORING", "BANCO"}));
}

// Every column of the list sorts by a click on its title, up then down.
TEST_F(TresEmpresas, EachColumnOfTheListSortsByItsTitle) {
    Abre();
    EscolheEmpresa(lista, 0);
    auto* v = lista->grdBorderoDBTableView1;
    QHeaderView* h = v->Site()->horizontalHeader();
    for (int c = 0; c < v->ColumnCount(); ++c) {
        SCOPED_TRACE(v->Columns(c)->Caption().toStdString());
        auto textos = [&] {
            QStringList t;
            for (int r = 0; r < v->RowCount(); ++r) t << v->DisplayText(r, v->Columns(c));
            return t;
        };
        QStringList crescente = textos();
        std::sort(crescente.begin(), crescente.end(), [](const QString& a, const QString& b) {
            return QString::localeAwareCompare(a, b) < 0;
        });
        QStringList decrescente = crescente;
        std::reverse(decrescente.begin(), decrescente.end());
        ASSERT_EQ(crescente.size(), 6);
        for (const QStringList& esperado : {crescente, decrescente}) {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              {h->sectionViewportPosition(c) + 5, h->height() / 2});
            EXPECT_EQ(textos(), esperado);
        }
    }
}

// The filter builder on the list, by keys: Ctrl+F opens it, each field is listed once (not the
// product's copies TAC_1 and TAXA_1), TAC picked by typing its name, "&OK" by Alt+O; TAC is the
// bordereau's own, and the server filters.
TEST_F(BorderoTest, TheFilterBuilderListsEachFieldOnceAndTacIsTheBordereaus) {
    Dono("UPDATE orvex_fin.bordero SET tac = 12 WHERE sequencial_bordero = 1");  // product 1: 10
    Abre();
    EscolheEmpresa(lista, 0);
    QStringList campos;
    for (int i = 0; i < lista->Q_Bordero->FieldCount(); ++i)
        campos << lista->Q_Bordero->Fields(i).FieldName();
    EXPECT_TRUE(campos.contains("TAC_1") && campos.contains("TAXA_1")) << T(campos);
    QStringList listados;
    dlg_.QueueInput("10");
    passos.push_back([&](TForm& f) {
        auto* filtro = dynamic_cast<orvex::framework::TF_FiltroGlobal*>(&f);
        ASSERT_NE(filtro, nullptr);
        for (int i = 0; i < filtro->ListFieldWhere->count(); ++i)
            listados << filtro->ListFieldWhere->item(i)->text();
        Foca(filtro->ListFieldWhere);
        QTest::keyClicks(filtro->ListFieldWhere, "TAC");
        ASSERT_NE(filtro->ListFieldWhere->currentItem(), nullptr);
        EXPECT_EQ(filtro->ListFieldWhere->currentItem()->text(), "TAC");
        QTest::mouseClick(filtro->SpeedButton16, Qt::LeftButton);  // ">"
        EXPECT_EQ(filtro->MemoWhere->toPlainText(), " \"TAC\" > 10");
        // Alt+O presses "&OK" as a mnemonic does, the click landing a moment later.
        QSignalSpy ok(filtro->B_OK, &QAbstractButton::clicked);
        Foca(filtro->MemoWhere);
        QTest::keyClick(filtro->MemoWhere, Qt::Key_O, Qt::AltModifier);
        ASSERT_TRUE(ok.wait(60000));
        EXPECT_FALSE(f.isVisible());
    });
    QWidget* grade = lista->grdBorderoDBTableView1->Site();
    Foca(grade);
    QTest::keyClick(grade, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(passos.empty());
    EXPECT_EQ(Mensagens(), "");

    // Listed: every field of the row once, the copies left out.
    QStringList esperados = campos;
    esperados.removeAll("TAC_1");
    esperados.removeAll("TAXA_1");
    esperados.sort();
    EXPECT_EQ(T(listados), T(esperados));
    EXPECT_EQ(listados.count("TAC"), 1);
    EXPECT_EQ(listados.count("TAXA"), 1);
    ASSERT_EQ(dlg_.asked.size(), 1u);
    EXPECT_EQ(dlg_.asked[0].caption, "Maior que");

    // Bordereau 1 by its own 12 (its product's is 10), 3 by 15; the value bound, not written.
    const QString sql = lista->Q_Bordero->SQLText();
    EXPECT_TRUE(sql.startsWith("SELECT * FROM ( ")) << sql.toStdString();
    EXPECT_FALSE(sql.contains("> 10")) << sql.toStdString();
    EXPECT_EQ(Linhas(lista->Q_Bordero, "SEQUENCIAL_BORDERO"), (QStringList{"3", "1"}));
    ASSERT_TRUE(Localiza(lista, 1));
    EXPECT_EQ(Campo("TAC").AsFloat(), 12);
    EXPECT_EQ(Campo("TAC_1").AsFloat(), 10);
    EXPECT_EQ(lista->grdBorderoDBTableView1->RowCount(), 2);
}

TEST_F(BorderoTest, ACompanyCodeOfAHundredOrMoreShowsAsANumber) {
    Dono(
        "INSERT INTO orvex_fis.empresa (codigo_empresa, razao_social) VALUES (120, 'Filial Cento e "
        "Vinte')");
    Dono("INSERT INTO orvex.usuario_empresa VALUES ('" + escriturario->name() + "', 120)");
    Abre();
    EXPECT_GE(lista->DBLookupComboBox1->findText("( 120) Filial Cento e Vinte"), 0);
    EXPECT_EQ(lista->DBLookupComboBox1->findText("(###) Filial Cento e Vinte"), -1);
}

// The walk of a new bank bordereau: date, portfolio, bank, the account typed (no match, one,
// two), the product loaded by itself and by its lookup, saved, opened again and deleted.
TEST_F(BorderoTest, ANewBankBordereauIsTypedSavedReopenedAndDeleted) {
    // A second account numbered 12345 of company 1 at Bradesco.
    Dono(
        "INSERT INTO orvex_fin.conta_corrente (sequencial_conta_corrente, sequencial_agencia, "
        "codigo_empresa, numero_conta, nome) VALUES (50, 3, 1, '12345', 'Bradesco Curitiba')");
    Abre();
    const int antes = std::stoi(Um("SELECT count(*) FROM orvex_fin.bordero"));
    double chave = 0;
    passos.push_back([&](TForm& f) {
        TF_Bordero_Detalhe* d = Detalhe();
        ASSERT_EQ(&f, d);
        EXPECT_EQ(d->windowTitle(), "Detalhes Borderô");
        EXPECT_EQ(d->PageControl1->currentWidget(), d->tbsNegociacoes);
        EXPECT_EQ(d->PageControl1->tabText(0), "Negociações");
        EXPECT_EQ(d->PageControl1->tabText(1), "Títulos");
        EXPECT_EQ(d->PageControl1->tabText(2), "Liberação Crédito");
        EXPECT_TRUE(d->RadioButton2->isChecked());
        chave = Campo("SEQUENCIAL_BORDERO").AsFloat();
        EXPECT_GT(chave, 6);
        EXPECT_EQ(Campo("CODIGO_EMPRESA").AsInteger(), 1);
        for (const char* c :
             {"TAXA", "CUSTO_REGISTRO", "VALOR_JUROS", "VALOR_TARIFA", "RECOMPRA", "OUTRAS_TAXAS"})
            EXPECT_EQ(Campo(c).Value(), QVariant(0.0)) << c;
        EXPECT_EQ(d->Label42->text(), "Orvex Demonstração Ltda");

        Data(d->DBDateEdit1, QDate(2024, 6, 20));
        Sai(d->DBDateEdit1);
        EXPECT_EQ(Campo("DATA").AsDate(), QDate(2024, 6, 20));

        passos.push_back(Escolhe("Código", 2.0));
        Tecla(d->edtCarteiraFac, Qt::Key_F3);
        EXPECT_EQ(Campo("CODIGO_CARTEIRA").AsInteger(), 2);
        EXPECT_EQ(d->Label6->text(), "Desconto de Duplicatas");

        ASSERT_TRUE(d->edtBanco->isEnabled());
        Digita(d->edtBanco, "237");
        Sai(d->edtBanco);
        EXPECT_EQ(d->Label8->text(), "Banco Bradesco S.A.");

        // No account of that number: the message and everything cleared.
        Digita(d->edtContaCorrente, "99999");
        Sai(d->edtContaCorrente);
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text,
                  "Conta não encontrada ou não pertence a esta empresa! Por favor, verifique!");
        EXPECT_TRUE(Campo("NUMERO_CONTA").IsNull());
        EXPECT_TRUE(Campo("SEQUENCIAL_CONTA_CORRENTE").IsNull());
        EXPECT_TRUE(d->edtContaCorrente->text().isEmpty());

        // One account: its key and text, and the product in force loaded by itself.
        Digita(d->edtContaCorrente, "98765");  // Itaú's account: not at this bank
        Sai(d->edtContaCorrente);
        ASSERT_EQ(dlg_.messages.size(), 2u);
        Digita(d->edtBanco, "341");
        Sai(d->edtBanco);
        Digita(d->edtContaCorrente, "98765");
        Sai(d->edtContaCorrente);
        EXPECT_EQ(dlg_.messages.size(), 2u);
        EXPECT_EQ(Campo("SEQUENCIAL_CONTA_CORRENTE").AsInteger(), 2);
        EXPECT_EQ(Campo("NOME_CONTA").AsString(), "Agênca:123 Itaú Cobrança");
        EXPECT_EQ(Campo("ID_PRODUTO_FINANCEIRO").AsInteger(), 3);
        EXPECT_EQ(Campo("TAC").AsFloat(), 15.0);
        EXPECT_EQ(Campo("TARIFA_TITULO").AsFloat(), 3.0);
        EXPECT_EQ(Campo("OUTRAS_TAXAS_PRODUTO").AsFloat(), 5.0);
        EXPECT_EQ(d->LabelProdutoFinanceiro->text(), "Antecipação Itaú");

        // Two accounts of the number at Bradesco: the lookup opens on them only.
        Digita(d->edtBanco, "237");
        Sai(d->edtBanco);
        passos.push_back(Escolhe("ID", 50.0));
        Digita(d->edtContaCorrente, "12345");
        Sai(d->edtContaCorrente);
        ASSERT_FALSE(pesquisas.isEmpty());
        EXPECT_TRUE(pesquisas.last().contains("c.NUMERO_CONTA = '12345'"))
            << pesquisas.last().toStdString();
        EXPECT_TRUE(pesquisas.last().contains("a.codigo_banco = 237"));
        EXPECT_EQ(Campo("SEQUENCIAL_CONTA_CORRENTE").AsInteger(), 50);
        EXPECT_EQ(Campo("NOME_CONTA").AsString(), "Agência: 3100 Bradesco Curitiba");
        // The bank changed after a product was set: the product stays until it is cleared.
        EXPECT_EQ(Campo("ID_PRODUTO_FINANCEIRO").AsInteger(), 3);

        // Account 1 of Bradesco, then the product cleared and loaded by itself.
        passos.push_back(Escolhe("ID", 1.0));
        d->btnCC->click();
        EXPECT_EQ(Campo("SEQUENCIAL_CONTA_CORRENTE").AsInteger(), 1);
        Digita(d->NumEditProdutoFinanceiro, "");
        Sai(d->NumEditProdutoFinanceiro);
        EXPECT_TRUE(Campo("ID_PRODUTO_FINANCEIRO").IsNull());
        EXPECT_TRUE(Campo("TAC").IsNull());
        Sai(d->DBDateEdit1);
        EXPECT_EQ(Campo("ID_PRODUTO_FINANCEIRO").AsInteger(), 1);
        EXPECT_EQ(Campo("TAC").AsFloat(), 10.0);

        // And by its lookup, which lists the products of the bank and account in force.
        passos.push_back(Escolhe("Código", 1.0));
        Tecla(d->NumEditProdutoFinanceiro, Qt::Key_F3);
        EXPECT_TRUE(pesquisas.last().contains("codigo_banco = 237"));
        EXPECT_TRUE(pesquisas.last().contains("sequencial_conta_corrente = 1"));
        EXPECT_TRUE(pesquisas.last().contains("inicio_vigencia <= DATE '2024-06-20'"));
        EXPECT_EQ(d->LabelProdutoFinanceiro->text(), "Desconto de duplicatas Bradesco");
        EXPECT_EQ(Campo("FORMULA").AsString().left(6), "VALOR*");

        Digita(d->edtNumBorderoBanco, "BRD-77");
        d->B_Grava->click();
    });
    lista->B_Novo->click();
    ASSERT_TRUE(passos.empty());
    EXPECT_EQ(dlg_.messages.size(), 2u);
    ASSERT_EQ(std::stoi(Um("SELECT count(*) FROM orvex_fin.bordero")), antes + 1);
    const std::string k = std::to_string(qint64(chave));
    EXPECT_EQ(Um("SELECT concat_ws('|', codigo_empresa, codigo_banco, sequencial_conta_corrente, "
                 "id_produto_financeiro, codigo_carteira, data, numero_bordero_banco, tac, "
                 "tarifa_titulo, codigo_banco_movimento, conta_corrente_movimento) "
                 "FROM orvex_fin.bordero WHERE sequencial_bordero = " +
                 k),
              "1|237|1|1|2|2024-06-20|BRD-77|10.00|2.50|237|1");

    // Opened again: bank mode, labels and account as saved.
    ASSERT_TRUE(Localiza(lista, int(chave)));
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        EXPECT_TRUE(d->RadioButton2->isChecked());
        EXPECT_EQ(d->Label8->text(), "Banco Bradesco S.A.");
        EXPECT_EQ(d->Label6->text(), "Desconto de Duplicatas");
        EXPECT_EQ(d->edtContaCorrente->text(), "12345");
        EXPECT_EQ(d->LabelProdutoFinanceiro->text(), "Desconto de duplicatas Bradesco");
        EXPECT_FALSE(d->PageControl1->isTabVisible(2) == false);  // company 1 releases credit
        d->B_Sair->click();
    });
    lista->B_Altera->click();
    ASSERT_TRUE(passos.empty());

    // Deleted: free of remittances, it goes after the confirmation.
    ASSERT_TRUE(Localiza(lista, int(chave)));
    dlg_.messages.clear();
    lista->B_Exclui->click();
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Deseja excluir registro?");
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero WHERE sequencial_bordero = " + k), "0");
}

// Ctrl+Delete on the second row of company 2's list (bordereau 4, whose title 11 went in a
// remittance): asked, then refused in a box of its own caption.
TEST_F(DuasEmpresas, ABordereauWithARemittanceGeneratedFromItIsNotDeleted) {
    Abre();
    EscolheEmpresa(lista, 2);
    QWidget* grade = lista->grdBorderoDBTableView1->Site();
    Tecla(grade, Qt::Key_Home);
    Tecla(grade, Qt::Key_Down);
    ASSERT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 4);
    dlg_.messages.clear();
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dlg_.messages.size(), 2u);
    EXPECT_EQ(dlg_.messages[0].text, "Deseja excluir registro?");
    EXPECT_EQ(dlg_.messages[1].text,
              "Atenção!\n\nFoi gerada uma Remessa a partir desse Borderô!\nRemessa: 4\n"
              "Data: 01/06/2024 11:00:00\nBanco: 237-Banco Bradesco S.A.\n\n"
              "Para prosseguir exclua a remessa.");
    EXPECT_EQ(dlg_.messages[1].caption, "Atenção");
    EXPECT_EQ(dlg_.messages[1].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(dlg_.messages[1].buttons, orvex::ui::TMsgDlgButtons{orvex::ui::TMsgDlgBtn::mbOK});
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero WHERE sequencial_bordero = 4"), "1");
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.titulo_receber WHERE sequencial_bordero = 4"),
              "2");
    EXPECT_EQ(lista->Q_Bordero->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 4);  // still the one chosen
    EXPECT_EQ(lista->F_Bordero_Detalhe->Owner(), lista);
    // For one title: only the title that went in that remittance.
    EXPECT_FALSE(lista->verificaRemessa(4, 11));
    EXPECT_TRUE(lista->verificaRemessa(4, 12));
}

// The clerk deletes bordereau 2 (the third row of company 1's list, with titles 3 and 4) by
// Ctrl+Delete and the "Sim" of the question: it goes, and its titles are free.
TEST_F(BorderoTest, DeletingABordereauFreesItsTitlesInTheSameStatement) {
    Abre();
    QWidget* grade = lista->grdBorderoDBTableView1->Site();
    Tecla(grade, Qt::Key_Home);
    Tecla(grade, Qt::Key_Down);
    Tecla(grade, Qt::Key_Down);
    ASSERT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 2);
    dlg_.messages.clear();
    dlg_.QueueAnswer(orvex::ui::mrYes);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Deseja excluir registro?");
    EXPECT_EQ(dlg_.messages[0].buttons, (orvex::ui::TMsgDlgButtons{orvex::ui::TMsgDlgBtn::mbYes,
                                                                   orvex::ui::TMsgDlgBtn::mbNo}));
    EXPECT_EQ(abertasSemPasso, QStringList());
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero WHERE sequencial_bordero = 2"), "0");
    EXPECT_EQ(Um("SELECT string_agg(sequencial_titulo_receber || ':' || "
                 "coalesce(sequencial_bordero::text, 'livre'), ',' ORDER BY 1) "
                 "FROM orvex_fin.titulo_receber WHERE sequencial_titulo_receber IN (3, 4)"),
              "3:livre,4:livre");
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.instrucao_titulo WHERE sequencial_bordero = 2"),
              "0");
    // And no title can point at a bordereau that is gone.
    EXPECT_NE(
        Um("SELECT 1 FROM pg_constraint WHERE conrelid = 'orvex_fin.titulo_receber'::regclass "
           "AND contype = 'f' AND confrelid = 'orvex_fin.bordero'::regclass"),
        "");
}

// A delete the database refuses (bordereau 6 is released) leaves the list on the bordereau the
// clerk chose: pressing "&Exclui" again asks about it, and "&Altera" opens it.
TEST_F(BorderoTest, AfterARefusedDeleteTheListStaysOnTheChosenBordereau) {
    Abre();
    QWidget* grade = lista->grdBorderoDBTableView1->Site();
    Tecla(grade, Qt::Key_Home);
    ASSERT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 6);
    dlg_.QueueAnswer(orvex::ui::mrYes);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Mensagens(), "Deseja excluir registro?");
    EXPECT_EQ(abertasSemPasso, QStringList{"F_Erro"});  // the database's refusal
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero WHERE sequencial_bordero = 6"), "1");
    EXPECT_EQ(Titulos(6), "15,16,17");
    EXPECT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 6);
    EXPECT_EQ(lista->Q_Bordero->RecordCount(), 4);
    EXPECT_EQ(lista->grdBorderoDBTableView1->Site()->currentIndex().row(), 0);

    // "&Exclui" again: the question is about bordereau 6 ("Não" this time).
    dlg_.QueueAnswer(orvex::ui::mrNo);
    Foca(grade);
    QTest::keyClick(grade, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Mensagens(), "Deseja excluir registro?");
    EXPECT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 6);
    // "&Altera" (Alt+Enter) opens bordereau 6.
    QString aberto;
    passos.push_back([&](TForm&) {
        aberto = Detalhe()->txtBordero->text();
        Detalhe()->B_Sair->click();
    });
    Foca(grade);
    QTest::keyClick(grade, Qt::Key_Return, Qt::AltModifier);
    EXPECT_TRUE(passos.empty());
    EXPECT_EQ(aberto, "6");
}

// Every check of a save, in its order, each with its message; nothing is written until the
// last one passes.
TEST_F(BorderoTest, EachCheckOfASaveRefusesWithItsMessageInOrder) {
    Abre();
    const std::string antes = Um("SELECT count(*) FROM orvex_fin.bordero");
    struct Caso {
        const char* mensagem;
        TMsgDlgType tipo;
        std::function<void()> corrige;
    };
    std::vector<Caso> casos;
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        Campo("DATA").SetAsDate(QDate(2024, 6, 20));
        Campo("CODIGO_BANCO").SetAsFloat(237);
        Campo("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(2);  // Itaú's
        Campo("OUTRAS_TAXAS").SetAsFloat(0.01);
        Campo("JUSTIFICATIVA").SetAsString("Catorze letras");  // 14
        casos = {
            {"Atenção! É Necessário informar uma Justificativa com pelo menos 15 caracteres!",
             TMsgDlgType::mtWarning,
             [&] { Campo("JUSTIFICATIVA").SetAsString("Quinze  letras."); }},
            {"Atenção! Esta conta não pertence a este banco, ou não esta cadastrada no Sistema!",
             TMsgDlgType::mtWarning, [&] { Campo("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(1); }},
            {"Atenção! Produto financeiro não informado. Por favor verifique!",
             TMsgDlgType::mtWarning, [&] { Campo("ID_PRODUTO_FINANCEIRO").SetAsFloat(2); }},
            {"Atenção! Produto financeiro informado não esta com data vigência dentro da data "
             "informada. Por favor verifique!",
             TMsgDlgType::mtWarning, [&] { Campo("ID_PRODUTO_FINANCEIRO").SetAsFloat(5); }},
            {"Atenção! Produto financeiro informado não esta com data vigência dentro da data "
             "informada. Por favor verifique!",  // product 5 is inactive
             TMsgDlgType::mtWarning, [&] { Campo("ID_PRODUTO_FINANCEIRO").SetAsFloat(1); }},
            {"Atenção! É Necessário Informar a Carteira!", TMsgDlgType::mtWarning,
             [&] { Campo("CODIGO_CARTEIRA").SetAsFloat(1); }},
        };
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.mensagem);
            dlg_.messages.clear();
            d->B_Grava->click();
            ASSERT_EQ(dlg_.messages.size(), 1u);
            EXPECT_EQ(dlg_.messages[0].text, QString::fromUtf8(c.mensagem));
            EXPECT_EQ(dlg_.messages[0].type, c.tipo);
            EXPECT_EQ(dlg_.messages[0].buttons,
                      orvex::ui::TMsgDlgButtons{orvex::ui::TMsgDlgBtn::mbOK});
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(lista->Q_Bordero->State(), TDataSetState::dsInsert);
            EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero"), antes);
            c.corrige();
        }
        dlg_.messages.clear();
        d->B_Grava->click();
        EXPECT_TRUE(dlg_.messages.empty());
    });
    lista->B_Novo->click();
    ASSERT_TRUE(passos.empty());
    EXPECT_EQ(std::stoi(Um("SELECT count(*) FROM orvex_fin.bordero")), std::stoi(antes) + 1);
}

TEST_F(BorderoTest, AFactoringBordereauNeedsAPortfolioAndAHistoryThatMakesNoMovement) {
    Abre();
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        d->RadioButton3->click();
        EXPECT_TRUE(d->RadioButton3->isChecked());
        EXPECT_FALSE(d->edtBanco->isEnabled());
        EXPECT_TRUE(d->DBEdit7->isEnabled());
        Campo("DATA").SetAsDate(QDate(2024, 6, 20));
        Campo("CODIGO_FACTORING").SetAsFloat(10);
        Campo("CODIGO_CARTEIRA").SetAsFloat(1);
        Campo("CODIGO_HISTORICO").SetAsFloat(101);
        d->B_Grava->click();
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text,
                  "O Histórico Bancário não pode estar marcado que gera "
                  "movimento bancário! Por Favor Verifique.");
        EXPECT_EQ(dlg_.messages[0].type, TMsgDlgType::mtError);
        EXPECT_EQ(d->PageControl1->currentWidget(), d->tbsLiberacaoCredito);
        Campo("CODIGO_HISTORICO").SetAsFloat(102);
        d->B_Grava->click();
    });
    lista->B_Novo->click();
    ASSERT_TRUE(passos.empty());
    EXPECT_EQ(Um("SELECT concat_ws('|', codigo_factoring, codigo_banco, codigo_historico) "
                 "FROM orvex_fin.bordero ORDER BY sequencial_bordero DESC LIMIT 1"),
              "10|102");
}

TEST_F(BorderoTest, AProductInForceFromTheBordereausOwnDateIsLoadedAndSaved) {
    Abre();
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        Campo("CODIGO_CARTEIRA").SetAsFloat(2);
        Campo("CODIGO_BANCO").SetAsFloat(237);
        Data(d->DBDateEdit1, QDate(2024, 7, 1));
        Sai(d->DBDateEdit1);
        passos.push_back(Escolhe("ID", 1.0));
        d->btnCC->click();
        Sai(d->edtContaCorrente);
        // Products 1 and 2 are in force on 01/07/2024: the one that started last is loaded.
        EXPECT_EQ(Campo("ID_PRODUTO_FINANCEIRO").AsInteger(), 2);
        d->B_Grava->click();
        EXPECT_TRUE(dlg_.messages.empty());
    });
    lista->B_Novo->click();
    EXPECT_EQ(Um("SELECT id_produto_financeiro || '|' || data FROM orvex_fin.bordero "
                 "ORDER BY sequencial_bordero DESC LIMIT 1"),
              "2|2024-07-01");
}

// The mode follows the row it opens, and "&Novo" starts as a bank bordereau, so a bank
// bordereau never loses its bank, account or product because of the window's last mode.
TEST_F(BorderoTest, TheModeFollowsTheRowAndANewBordereauStartsAsABankOne) {
    Dono("UPDATE orvex_fin.bordero SET codigo_empresa_coligada = 2 WHERE sequencial_bordero = 3");
    Abre();
    ASSERT_TRUE(Localiza(lista, 2));
    passos.push_back([&](TForm&) {
        EXPECT_TRUE(Detalhe()->RadioButton3->isChecked());
        EXPECT_EQ(Detalhe()->Label10->text(), "Fomento Mercantil Paulista Ltda");
        Detalhe()->B_Sair->click();
    });
    lista->B_Altera->click();
    // An affiliated company's bank bordereau, after the factoring one.
    ASSERT_TRUE(Localiza(lista, 3));
    passos.push_back([&](TForm&) {
        EXPECT_TRUE(Detalhe()->RadioButton2->isChecked());
        Detalhe()->B_Grava->click();
    });
    lista->B_Altera->click();
    EXPECT_EQ(Um("SELECT concat_ws('|', codigo_banco, sequencial_conta_corrente, "
                 "id_produto_financeiro, codigo_empresa_coligada) FROM orvex_fin.bordero "
                 "WHERE sequencial_bordero = 3"),
              "341|2|3|2");
    // Left in factoring mode, "&Novo" starts in bank mode.
    ASSERT_TRUE(Localiza(lista, 2));
    passos.push_back([&](TForm&) { Detalhe()->B_Sair->click(); });
    lista->B_Altera->click();
    passos.push_back([&](TForm&) {
        EXPECT_TRUE(Detalhe()->RadioButton2->isChecked());
        EXPECT_TRUE(Detalhe()->edtBanco->isEnabled());
        Detalhe()->B_Sair->click();
    });
    lista->B_Novo->click();
    ASSERT_TRUE(passos.empty());
}

TEST_F(DuasEmpresas, ABordereauWithTitlesLocksItsNegotiationButNotItsDate) {
    Abre();
    ASSERT_TRUE(Localiza(lista, 1));
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        EXPECT_EQ(lista->Q_Titulo_Receber->RecordCount(), 2);
        EXPECT_EQ(d->edtTotalTitulos->text(), "2");
        for (QWidget* w : std::initializer_list<QWidget*>{
                 d->RadioButton2, d->RadioButton3, d->b_empresa2, d->b_carteira, d->edtCarteiraFac,
                 d->edtNumBorderoBanco, d->edtTaxaFac, d->edtJuros, d->edtBanco,
                 d->edtContaCorrente, d->NumEditProdutoFinanceiro, d->btnCC, d->b_banco,
                 d->BtnBuscaProdutoFinanceiro, d->DBEdit7, d->b_factoring, d->edtValorBruto,
                 d->edtJustificativa})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->edtEmpresa->isReadOnly());
        EXPECT_TRUE(d->DBDateEdit1->isEnabled());
        EXPECT_TRUE(d->B_Liberacao->isVisibleTo(d));
        EXPECT_EQ(d->B_Liberacao->text(), "Liberação Crédito");
        EXPECT_TRUE(d->PageControl1->isTabVisible(2));
        // The titles grid with its bands and the caption from the configuration.
        EXPECT_EQ(d->grdTitulosDBBandedTableView1->BandCaption(0), "Título");
        EXPECT_EQ(d->grdTitulosDBBandedTableView1->ColumnByFieldName("CODIGO_EMPENHO")->Caption(),
                  "Empenho");
        EXPECT_EQ(d->grdTitulosDBBandedTableView1->RowCount(), 2);
        d->B_Sair->click();
    });
    lista->B_Altera->click();
    ASSERT_TRUE(passos.empty());

    // Company 2 makes no movement on release: no release tab, no button; a unified chart
    // captions the column "Conta Contábil".
    Dono("UPDATE orvex.config_orvex SET plano_contas_unificado = 1");
    EscolheEmpresa(lista, 2);
    ASSERT_TRUE(Localiza(lista, 5));
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        EXPECT_FALSE(d->PageControl1->isTabVisible(2));
        EXPECT_FALSE(d->B_Liberacao->isVisibleTo(d));
        EXPECT_TRUE(d->RadioButton3->isChecked());
        EXPECT_TRUE(d->edtJustificativa->isEnabled());  // other charges of 25.00
        EXPECT_EQ(d->grdTitulosDBBandedTableView1->ColumnByFieldName("CODIGO_EMPENHO")->Caption(),
                  "Conta Contábil");
        // Other charges back to 0 clear the justification; bank mode clears the factoring.
        Digita(d->edtOutrasTaxas, "0");
        Sai(d->edtOutrasTaxas);
        EXPECT_TRUE(Campo("JUSTIFICATIVA").IsNull());
        EXPECT_FALSE(d->edtJustificativa->isEnabled());
        d->RadioButton2->click();
        EXPECT_TRUE(Campo("CODIGO_FACTORING").IsNull());
        EXPECT_TRUE(d->Label10->text().isEmpty());
        d->RadioButton3->click();
        EXPECT_TRUE(Campo("CODIGO_BANCO").IsNull());
        d->B_Sair->click();
    });
    dlg_.QueueAnswer(orvex::ui::mrNo);  // changes not saved
    lista->B_Altera->click();
    ASSERT_TRUE(passos.empty());
    EXPECT_EQ(Um("SELECT codigo_factoring FROM orvex_fin.bordero WHERE sequencial_bordero = 5"),
              "11");
}

// A user may only take companies the user is permitted, in the lookup, typed, or saved.
TEST_F(DuasEmpresas, OnlyPermittedCompaniesAreTakenListedOrSaved) {
    Abre();
    EXPECT_EQ(Empresas(), (QStringList{"( 01) Orvex Demonstração Ltda",
                                     "( 02) Comercial Exemplo S.A.", "<Todas>"}));
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        Digita(d->edtEmpresa, "3");
        Sai(d->edtEmpresa);
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text, kEmpresaSemPermissao);
        EXPECT_TRUE(Campo("CODIGO_EMPRESA").IsNull());
        EXPECT_TRUE(d->Label42->text().isEmpty());
        passos.push_back([&](TForm& f) {
            auto* p = dynamic_cast<orvex::framework::TF_PesquisaBase*>(&f);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(Linhas(p->Query, "Código"), (QStringList{"1", "2"}));
            p->B_Cancela->click();
        });
        Tecla(d->edtEmpresa, Qt::Key_F3);
        // Whatever reaches the row, the save refuses a company not permitted.
        dlg_.messages.clear();
        Campo("CODIGO_EMPRESA").SetAsFloat(3);
        d->RadioButton3->click();
        Campo("CODIGO_CARTEIRA").SetAsFloat(1);
        d->B_Grava->click();
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text, kEmpresaSemPermissao);
        d->B_Sair->click();
    });
    dlg_.QueueAnswer(orvex::ui::mrNo);
    dlg_.QueueAnswer(orvex::ui::mrOk);
    dlg_.QueueAnswer(orvex::ui::mrOk);
    dlg_.QueueAnswer(orvex::ui::mrNo);
    lista->B_Novo->click();
    EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.bordero WHERE codigo_empresa = 3"), "0");
}

TEST_F(SoConsulta, AUserWithoutUpdateRightsOnlyViews) {
    Abre();
    EXPECT_FALSE(lista->B_Novo->isEnabled());
    EXPECT_FALSE(lista->B_Exclui->isEnabled());
    EXPECT_EQ(lista->B_Altera->text(), "&Visualiza");
    EXPECT_EQ(lista->Altera1->text(), "&Visualiza");  // the popup menu says the same
    ASSERT_TRUE(Localiza(lista, 1));
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        EXPECT_FALSE(d->B_Grava->isEnabled());
        EXPECT_FALSE(d->B_Novo->isEnabled());
        EXPECT_EQ(d->Label8->text(), "Banco Bradesco S.A.");
        d->B_Sair->click();
    });
    lista->B_Altera->click();
    ASSERT_TRUE(passos.empty());
    EXPECT_TRUE(abertasSemPasso.isEmpty());
}

TEST_F(BorderoTest, EachListHasItsOwnEditWindowAndNothingOutlivesLibExit) {
    orvex::module::ex_bordero(nullptr, 0);
    QPointer<TF_Bordero> a = F_Bordero;
    orvex::module::ex_bordero(nullptr, 0);
    QPointer<TF_Bordero> b = F_Bordero;
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(a->F_Bordero_Detalhe->Owner(), a.data());
    EXPECT_EQ(b->F_Bordero_Detalhe->Owner(), b.data());
    // The window's actions have one owner, the window: no QObject parent besides it.
    QPointer<TAcoesBordero> acoes = a->F_Bordero_Detalhe->Acoes;
    ASSERT_TRUE(acoes);
    EXPECT_EQ(acoes->parent(), nullptr);
    EXPECT_EQ(a->F_Bordero_Detalhe->edtEmpresa->DataSource(), a->DS_Bordero);
    EXPECT_EQ(b->F_Bordero_Detalhe->DBText1->DataSource()->DataSet(),
              b->F_Bordero_Detalhe->Q_Total);
    orvex::module::LibExit();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(acoes.isNull());
    EXPECT_TRUE(F_Bordero.isNull());
}

TEST_F(BorderoTest, AnInactiveProductIsNeitherLoadedNorSaved) {
    Abre();
    passos.push_back([&](TForm&) {
        TF_Bordero_Detalhe* d = Detalhe();
        Campo("CODIGO_CARTEIRA").SetAsFloat(2);
        Campo("CODIGO_BANCO").SetAsFloat(237);
        Data(d->DBDateEdit1, QDate(2023, 6, 1));  // only product 5, inactive, is that old
        Sai(d->DBDateEdit1);
        passos.push_back(Escolhe("ID", 1.0));
        d->btnCC->click();
        Sai(d->edtContaCorrente);
        EXPECT_TRUE(Campo("ID_PRODUTO_FINANCEIRO").IsNull());
        d->B_Grava->click();
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text,
                  "Atenção! Produto financeiro não informado. Por favor verifique!");
        d->B_Sair->click();
    });
    dlg_.QueueAnswer(orvex::ui::mrOk);
    dlg_.QueueAnswer(orvex::ui::mrNo);
    lista->B_Novo->click();
    ASSERT_TRUE(passos.empty());
}

TEST_F(BorderoTest, TypedTextReachesTheAccountLookupOnlyAsALiteral) {
    EXPECT_EQ(Literal("12'3"), "'12''3'");
    EXPECT_EQ(Literal("a\\' OR 1=1 --"), "E'a\\\\'' OR 1=1 --'");
    const QString n = "1' OR '1'='1";
    EXPECT_TRUE(sql::PesquisaConta(1, 237, &n).endsWith("c.NUMERO_CONTA = '1'' OR ''1''=''1'"));
}

}  // namespace
}  // namespace orvex::receivables::test
