// The entries of the bordereau's "Títulos" tab driven as a user would, on the demo data:
// titles added by a typed remittance and through each lookup, entries that are not numbers,
// and the titles grid's popup menu (Insert adds, Ctrl+Delete removes the marked titles).

#include <QTableView>

#include "bordero_fixture.h"
#include "platform/ui/menus.h"
#include "receivables/U_Bordero_Acoes.h"
#include "receivables/U_Bordero_Titulos.h"

namespace orvex::receivables::test {
namespace {

class Entradas : public BorderoTest {
protected:
    // Opens the bordereau with "&Altera" on its "Títulos" tab, runs the step and leaves.
    void Altera(int bordero, std::function<void(TF_Bordero_Detalhe&)> passo) {
        Abre();
        ASSERT_TRUE(lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"),
                                             QVariant(double(bordero))));
        bool rodou = false;
        passos.push_back([&, passo](TForm&) {
            rodou = true;
            TF_Bordero_Detalhe& d = *Detalhe();
            d.PageControl1->setCurrentWidget(d.tbsTitulos);
            passo(d);
            d.B_Sair->click();
        });
        lista->B_Altera->click();
        EXPECT_TRUE(rodou);
        EXPECT_TRUE(passos.empty());
        EXPECT_EQ(abertasSemPasso, QStringList());
    }


    // A lookup step that notes the rows of one column, then picks the row holding the value.
    std::function<void(TForm&)> Lista(const QString& campo, QStringList& linhas,
                                      const QVariant& valor) {
        return [this, campo, &linhas, valor](TForm& f) {
            auto* p = dynamic_cast<orvex::framework::TF_PesquisaBase*>(&f);
            ASSERT_NE(p, nullptr) << f.objectName().toStdString();
            const int i = p->Query->FieldByName(campo).Index();
            for (int n = 1; n <= p->Query->RecordCount(); ++n)
                linhas << orvex::db::VarToStr(p->Query->FieldValueAt(n, i));
            Escolhe(campo, valor)(f);
        };
    }

    static void Opcao(TF_Bordero_Detalhe& d, int i) { d.rgpOpcaoItens->button(i)->click(); }
    static QWidget* Grade(TF_Bordero_Detalhe& d) { return d.grdTitulosDBBandedTableView1->Site(); }
    // Ticks the title's check box.
    void Marca(double chave) {
        orvex::db::TQuery* t = lista->Q_Titulo_Receber;
        ASSERT_TRUE(t->Locate(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), QVariant(chave)));
        t->Edit();
        t->FieldByName(QStringLiteral("SELECAO")).SetAsInteger(1);
        t->Post();
    }
};

// Factoring bordereau 2 of company 1 holds titles 3 and 4; remittance 2 carries titles 5, 6
// and 7 (PIX), remittance 3 title 10.
TEST_F(Entradas, ATypedRemittanceAndOnePickedInItsLookupTieTheirTitles) {
    Altera(2, [&](TF_Bordero_Detalhe& d) {
        Opcao(d, 1);
        EXPECT_TRUE(d.edtRemessa->isVisible());
        EXPECT_FALSE(d.edtTitulo->isVisible());
        Digita(d.edtRemessa, "2");
        ASSERT_TRUE(d.b_adiciona->isEnabled());
        d.b_adiciona->click();
        // The PIX title is left out with the information.
        EXPECT_EQ(Mensagens(), T({kRemessaPix}));
        EXPECT_EQ(Titulos(2), "3,4,5,6");
        EXPECT_TRUE(d.edtRemessa->text().isEmpty());
        EXPECT_FALSE(d.b_adiciona->isEnabled());
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 4);

        // The lookup lists the company's remittances with titles still to take, newest first.
        QStringList remessas;
        passos.push_back(Lista(QStringLiteral("Sequencial Remessa"), remessas, 3.0));
        Tecla(d.edtRemessa, Qt::Key_F3);
        EXPECT_EQ(remessas, (QStringList{"2", "3"}));
        EXPECT_EQ(d.edtRemessa->text(), "3");
        ASSERT_TRUE(d.b_adiciona->isEnabled());
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,5,6,10");
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 5);
    });
    // The bordereau was saved with its new gross value.
    EXPECT_EQ(Um("SELECT valor_bruto FROM orvex_fin.bordero WHERE sequencial_bordero = 2"),
              "9301.00");
}

TEST_F(Entradas, TheTitleAndInstructionLookupsPickTheRowTied) {
    Altera(2, [&](TF_Bordero_Detalhe& d) {
        // The company's free titles only: not title 14 of company 2 with the same number.
        QStringList chaves;
        passos.push_back(Lista(QStringLiteral("Chave"), chaves, 6.0));
        d.b_titulo->click();
        EXPECT_EQ(chaves, (QStringList{"5", "6", "7", "10"}));
        EXPECT_EQ(d.edtTitulo->text(), "10250-2");
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,6");

        // A pick followed by typing: the typed number wins.
        chaves.clear();
        passos.push_back(Lista(QStringLiteral("Chave"), chaves, 10.0));
        Tecla(d.edtTitulo, Qt::Key_F3);
        EXPECT_EQ(d.edtTitulo->text(), "10280-1");
        Digita(d.edtTitulo, "10250-1");
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,5,6");

        // Instruction 1 from its lookup: title 10 goes, PIX title 7 stays out silently.
        Opcao(d, 2);
        QStringList codigos;
        passos.push_back(Lista(QStringLiteral("Cod. Instrução"), codigos, 1.0));
        Tecla(d.edtInstrucao, Qt::Key_F3);
        EXPECT_EQ(codigos, (QStringList{"1", "2", "6"}));
        EXPECT_EQ(d.edtInstrucao->text(), "1");
        d.b_adiciona->click();
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,5,6,10");
        EXPECT_TRUE(d.edtInstrucao->text().isEmpty());

        // A cancelled lookup leaves the entry as it was.
        Digita(d.edtInstrucao, "2");
        passos.push_back(Escolhe(QStringLiteral("Cod. Instrução"), QVariant()));
        d.b_instrucao->click();
        EXPECT_EQ(d.edtInstrucao->text(), "2");
    });
    EXPECT_EQ(Titulos(7), "-");
}

TEST_F(Entradas, AnEntryThatIsNotANumberTiesNothing) {
    const std::string bordero =
        "SELECT valor_bruto || '|' || valor_liquido FROM orvex_fin.bordero "
        "WHERE sequencial_bordero = 2";
    const std::string antes = Um(bordero);
    Altera(2, [&](TF_Bordero_Detalhe& d) {
        Opcao(d, 1);
        for (const char* texto : {"2a", "x", "2.0", "99999999999999999999"}) {
            Digita(d.edtRemessa, texto);
            d.b_adiciona->click();
            EXPECT_EQ(Mensagens(),
                      QStringLiteral("'%1' não é um valor inteiro válido").arg(texto).toStdString());
        }
        // A number naming no remittance.
        Digita(d.edtRemessa, "999");
        QTest::keyClick(d.edtRemessa, Qt::Key_Insert);
        EXPECT_EQ(Mensagens(), T({kRemessaInexistente}));
        EXPECT_EQ(Titulos(2), "3,4");

        // The instruction: leaving the entry empties it with its message...
        Opcao(d, 2);
        Digita(d.edtInstrucao, "1x");
        Sai(d.edtInstrucao);
        EXPECT_EQ(Mensagens(), T({kInstrucaoNaoEncontrada}));
        EXPECT_TRUE(d.edtInstrucao->text().isEmpty());
        // ...and adding before leaving it is refused.
        Digita(d.edtInstrucao, "1x");
        QTest::keyClick(d.edtInstrucao, Qt::Key_Insert);
        EXPECT_EQ(Mensagens(), "'1x' não é um valor inteiro válido");
        EXPECT_EQ(Titulos(2), "3,4");
        d.edtInstrucao->clear();
    });
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Um(bordero), antes);
    EXPECT_EQ(Titulos(2), "3,4");
}

TEST_F(Entradas, ARefusedEntryComesBackSelectedSoTheNextTypingReplacesIt) {
    struct Caso {
        const char* nome;
        int opcao;
        const char* texto;
        bool botao;  // "&Adiciona" clicked instead of Insert typed in the entry
        QString mensagem;
    };
    const Caso casos[] = {
        {"a title number that names no title", 0, "99999-9", false, kTituloInexistente},
        {"the same, by the button", 0, "99999-9", true, kTituloInexistente},
        {"a remittance that does not exist", 1, "999", false, kRemessaInexistente},
        {"a remittance that is not a number", 1, "2a", true,
         QStringLiteral("'2a' não é um valor inteiro válido")},
        {"an instruction without free titles", 2, "2", false, kInstrucaoSemTitulos},
    };
    Altera(2, [&](TF_Bordero_Detalhe& d) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.nome);
            Opcao(d, c.opcao);
            QLineEdit* e = c.opcao == 0   ? d.edtTitulo
                           : c.opcao == 1 ? d.edtRemessa
                                          : d.edtInstrucao;
            Digita(e, QString::fromLatin1(c.texto));
            if (c.botao)
                QTest::mouseClick(d.b_adiciona, Qt::LeftButton);
            else
                QTest::keyClick(e, Qt::Key_Insert);
            EXPECT_EQ(Mensagens(), c.mensagem.toStdString());
            EXPECT_TRUE(e->hasFocus());
            EXPECT_EQ(e->selectedText(), QString::fromLatin1(c.texto));
            QTest::keyClicks(e, "3");
            EXPECT_EQ(e->text(), "3");
            e->clear();
        }
    });
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Titulos(2), "3,4");
}

TEST_F(Entradas, TheGridsPopupMenuAddsWithInsertAndRemovesWithCtrlDelete) {
    const std::string borderos = "SELECT count(*) FROM orvex_fin.bordero";
    const std::string quantos = Um(borderos);
    Altera(2, [&](TF_Bordero_Detalhe& d) {
        EXPECT_EQ(orvex::ui::PopupMenuOf(d.grdTitulos), d.PopupMenu2);
        EXPECT_TRUE(d.Adiciona1->isEnabled());
        EXPECT_FALSE(d.Modifica1->isEnabled());
        EXPECT_TRUE(d.Exclui1->isEnabled());
        EXPECT_EQ(d.Adiciona1->shortcut(), QKeySequence(Qt::Key_Insert));
        EXPECT_EQ(d.Exclui1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));

        // Insert in the grid adds what the entry names.
        Digita(d.edtTitulo, "10250-1");
        Tecla(Grade(d), Qt::Key_Insert);
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,5");
        EXPECT_TRUE(d.edtTitulo->text().isEmpty());
        // With the entry empty, Insert does nothing: no title and no new bordereau.
        Tecla(Grade(d), Qt::Key_Insert);
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "3,4,5");
        EXPECT_NE(lista->Q_Bordero->State(), TDataSetState::dsInsert);
        EXPECT_EQ(Campo("SEQUENCIAL_BORDERO").AsInteger(), 2);

        // Ctrl+Delete in the grid removes the marked titles.
        Marca(5);
        Marca(3);
        Foca(Grade(d));
        QTest::keyClick(Grade(d), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(2), "4");
        EXPECT_EQ(d.grdTitulosDBBandedTableView1->RowCount(), 1);
        // Nothing marked: nothing removed.
        QTest::keyClick(Grade(d), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(Titulos(2), "4");
    });
    EXPECT_EQ(Um(borderos), quantos);
    EXPECT_EQ(Um("SELECT valor_bruto FROM orvex_fin.bordero WHERE sequencial_bordero = 2"),
              "2100.00");
}

}  // namespace
}  // namespace orvex::receivables::test
