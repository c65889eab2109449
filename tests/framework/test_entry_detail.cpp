// The browse and edit base forms driven as a user would, against the real server: rights,
// new, alter, view, delete, save and cancel with their transactions, the read-only view, the
// question on close, the title-click sort, the filter, printing and the refresh of a row.

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "base_windows.h"
#include "framework/C_FiltroGlobal.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "tinta.h"

namespace orvex::framework::test {
namespace {

using orvex::db::TDataSetState;
using orvex::module::TF_Erro;
using orvex::ui::TForm;

// The rights of the session's user in the program "TESTE".
class Direitos : public JanelasTest {
protected:
    // The three flags are denials: 1 takes the right away, while 0 and 2 leave it, as the first
    // test below shows with (0, 1, 2). The change affects the whole session, so a window that
    // should open with these rights is created after this call.
    void Usuario(int noInsert, int noUpdate, int noDelete) {
        Raw("INSERT INTO orvex.permissao_programa VALUES ('orvex_demo', 'TESTE', " +
            std::to_string(noInsert) + ", " + std::to_string(noUpdate) + ", " +
            std::to_string(noDelete) + ")");
        // The row above has to be inserted first, while the session still has the fixture's own
        // login. From here on the connection acts as orvex_demo, the user named in that row.
        Raw("SET SESSION AUTHORIZATION orvex_demo");
        // SET SESSION AUTHORIZATION also replaces the current role, so a SET ROLE issued before it
        // would be lost.
        Raw("SET ROLE orvex_user");
        Raw("CALL pkg_orvex.set_programa('TESTE')");
    }
    // The original login comes back before the base class tears down, so that its cleanup does not
    // run with the limited rights of orvex_demo. conn_ is tested because there may be no
    // connection to reset.
    void TearDown() override {
        if (conn_) Raw("RESET SESSION AUTHORIZATION");
        JanelasTest::TearDown();
    }
};

// With (0, 1, 2) one opening covers the three values: 0 leaves insert allowed, 1 denies update,
// and 2 counts as allowed for delete. A denied update does not disable the button, because the
// same button still opens the record for reading.
TEST_F(Direitos, UpdateDeniedTurnsAlterIntoViewAndTwoCountsAsAllowed) {
    Usuario(0, 1, 2);
    auto w = AbreBancos();
    EXPECT_TRUE(w->B_Novo->isEnabled());
    EXPECT_TRUE(w->B_Altera->isEnabled());
    EXPECT_EQ(w->B_Altera->text(), "&Visualiza");
    EXPECT_TRUE(w->B_Exclui->isEnabled());
    EXPECT_TRUE(w->NO_Update);
    EXPECT_FALSE(w->NO_Delete);
    EXPECT_TRUE(w->Q_Banco->Active());
    // Until a filter or a sort rewrites the query, the text kept as the initial one equals the
    // text that is open.
    EXPECT_EQ(w->SQL_INICIAL_Filtro, w->Q_Banco->SQLText());
}

TEST_F(Direitos, InsertAndDeleteDeniedDisableTheirButtonsAndMenuItems) {
    Usuario(1, 0, 1);
    auto w = AbreBancos();
    EXPECT_FALSE(w->B_Novo->isEnabled());
    EXPECT_FALSE(w->Novo1->isEnabled());
    EXPECT_FALSE(w->B_Exclui->isEnabled());
    EXPECT_FALSE(w->Exclui1->isEnabled());
    EXPECT_EQ(w->B_Altera->text(), "&Altera");
    // Insert (the shortcut of "&Novo") does nothing.
    int abertas = 0;
    // The hook receives a form that opens modally. It counts the opening and closes the form, so
    // if the shortcut did work the test would fail on the count instead of waiting for a user.
    modal = [&](TForm& f) {
        ++abertas;
        f.close();
    };
    Tecla(w->grdBanco, Qt::Key_Insert);
    EXPECT_EQ(abertas, 0);
}

// The list window's tool bar and menu as the user sees them, first with every right, then
// without insert and delete: "&Novo" and "&Exclui" are drawn greyed, not in their navy.
TEST_F(Direitos, ButtonsAndMenuItemsDeniedByTheRightsLookDisabled) {
    // Pictures of the tool bar and the menu, together with the rectangles of their items in the
    // same widget's coordinates, so that a rectangle can be used directly to crop its picture.
    struct Imagens {
        QImage barra, menu;
        QRect novo, exclui, altera, novo1, exclui1;
    };
    // Opens a window of its own and lets it go on return. The images and rectangles are held by
    // value, so the comparison below does not need the window any more.
    auto fotografa = [this] {
        auto w = AbreBancos();
        Imagens i;
        i.barra = w->ToolBar1->grab().toImage();
        i.novo = w->B_Novo->geometry();
        i.exclui = w->B_Exclui->geometry();
        i.altera = w->B_Altera->geometry();
        // The menu has not been popped up, so it is given its size here; the picture and the
        // action rectangles below are then taken from the same layout.
        w->PopupMenu1->adjustSize();
        i.menu = w->PopupMenu1->grab().toImage();
        i.novo1 = w->PopupMenu1->actionGeometry(w->Novo1);
        i.exclui1 = w->PopupMenu1->actionGeometry(w->Exclui1);
        // Button and menu item offer the same action, so they must agree whichever rights the
        // session has.
        EXPECT_EQ(w->B_Exclui->isEnabled(), w->Exclui1->isEnabled());
        return i;
    };
    // This picture must come before Usuario, which changes the rights of the session for the rest
    // of the test.
    const Imagens todos = fotografa();
    Usuario(1, 0, 1);
    const Imagens negados = fotografa();

    using orvex::test::TintaMaisEscura;
    for (const auto& [nome, botao] :
         {std::pair{"&Novo", &Imagens::novo}, std::pair{"&Exclui", &Imagens::exclui}}) {
        SCOPED_TRACE(nome);
        const QColor ativo = TintaMaisEscura(todos.barra, todos.*botao);
        const QColor inativo = TintaMaisEscura(negados.barra, negados.*botao);
        EXPECT_EQ(ativo, QColor("navy"));
        // Navy has a lightness of 64 on a scale that ends at 255, so the darkest ink of the greyed
        // caption has to be above 164. A slightly paler navy would not pass as disabled.
        EXPECT_GT(inativo.lightness(), ativo.lightness() + 100);
        EXPECT_TRUE(todos.barra.copy(todos.*botao) != negados.barra.copy(negados.*botao));
    }
    // A button the rights leave alone looks the same.
    EXPECT_TRUE(todos.barra.copy(todos.altera) == negados.barra.copy(negados.altera));
    for (const auto& [nome, item] :
         {std::pair{"Novo1", &Imagens::novo1}, std::pair{"Exclui1", &Imagens::exclui1}}) {
        SCOPED_TRACE(nome);
        // The menu's normal ink is not fixed to a colour here; what counts is that the denied item
        // is lighter than the allowed one by more than 100.
        EXPECT_GT(TintaMaisEscura(negados.menu, negados.*item).lightness(),
                  TintaMaisEscura(todos.menu, todos.*item).lightness() + 100);
    }
    // ORVEX_TESTE_PNG=<folder> keeps the pictures, to look at them.
    if (!qEnvironmentVariableIsEmpty("ORVEX_TESTE_PNG")) {
        // The folder must already exist, since saving an image does not create it.
        const QString pasta = qEnvironmentVariable("ORVEX_TESTE_PNG");
        todos.barra.save(pasta + "/barra_todos.png");
        negados.barra.save(pasta + "/barra_negados.png");
        todos.menu.save(pasta + "/menu_todos.png");
        negados.menu.save(pasta + "/menu_negados.png");
    }
}

TEST_F(Direitos, AUserWithoutUpdateRightsGetsAReadOnlyViewThatANewRecordUndoes) {
    Usuario(0, 1, 0);
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    QStringList vistas;
    // The checks run inside the hook because the form is in its read-only state while it is shown.
    // An ASSERT in here leaves the lambda, not the test.
    modal = [&](TForm& f) {
        ASSERT_EQ(&f, d);
        EXPECT_FALSE(d->B_Novo->isEnabled());
        EXPECT_FALSE(d->B_Grava->isEnabled());
        EXPECT_TRUE(d->B_Sair->isEnabled());
        EXPECT_FALSE(d->Novo1->isEnabled());
        EXPECT_FALSE(d->Grava1->isEnabled());
        EXPECT_FALSE(d->Adiciona1->isEnabled());
        EXPECT_TRUE(d->Sair1->isEnabled());
        EXPECT_TRUE(d->grdAgencias->ReadOnly());
        // The name is collected so that the comparison after the key press also proves that the
        // window opened exactly once; with no opening the list would be empty and the checks in
        // this hook would have passed unseen.
        vistas << d->edtNome->text();
        // Ctrl+S does nothing; Esc closes without asking.
        QTest::keyClick(d->edtNome, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(d->edtNome, Qt::Key_Escape);
    };
    Tecla(w->grdBanco, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(vistas, QStringList{"Caixa Econômica Federal"});
    // A view must not move the query into edit state, or closing the list could find a change that
    // the user was not allowed to make.
    EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsBrowse);
    // show, 2 buttons, 5 menu items, 1 grid, 2 data-aware edits
    EXPECT_EQ(d->SavedObjectsCount, 1 + 2 + 5 + 1 + 2);
    // An empty message list confirms that Esc closed the view without the question about saving.
    EXPECT_TRUE(dlg_.messages.empty());

    // A second view keeps the states from before the first.
    modal = [&](TForm& f) {
        EXPECT_FALSE(d->B_Grava->isEnabled());
        EXPECT_TRUE(d->grdAgencias->isEnabled());
        f.close();
    };
    // The edit window is reused and still holds the saved states of the first view. Saving again
    // now would record the disabled states as if they were the original ones.
    w->B_Altera->click();
    // The count is 11 as before and not 22, so the second view added nothing to what the first one
    // saved.
    EXPECT_EQ(d->SavedObjectsCount, 11);

    // A new record puts everything back.
    modal = [&](TForm& f) {
        EXPECT_TRUE(d->B_Grava->isEnabled());
        EXPECT_TRUE(d->Grava1->isEnabled());
        EXPECT_FALSE(d->grdAgencias->ReadOnly());
        EXPECT_EQ(QApplication::focusWidget(), d->edtCodigo);  // the show handler ran again
        f.close();
    };
    Tecla(w->grdBanco, Qt::Key_Insert);
    // Zero shows that the saved states were used up by the restore; the next view starts by saving
    // afresh.
    EXPECT_EQ(d->SavedObjectsCount, 0);
}

// A button of another class, a subclass of a tool button or of a menu item: the read-only
// view goes by what a control does, not by its exact class.
class TBotaoProprio : public QToolButton {
public:
    using QToolButton::QToolButton;
};
class TItemProprio : public orvex::ui::TMenuItem {
public:
    using orvex::ui::TMenuItem::TMenuItem;
};

// The controls are added after the form was built and before its first view, so the read-only pass
// must look for them at the time of the view and not rely on a list made at construction.
TEST_F(Direitos, TheReadOnlyViewGoesByWhatEachControlDoes) {
    Usuario(0, 1, 0);
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    auto* painel = new QWidget(d->ClientArea);
    // The new controls sit in a panel inside the client area, one level further down, so a pass
    // over direct children alone would miss them.
    d->ClientArea->layout()->addWidget(painel);
    auto* l = new QVBoxLayout(painel);
    auto* botao = new QPushButton("&Calcula", painel);
    auto* proprio = new TBotaoProprio(painel);
    auto* item = new TItemProprio(QStringLiteral("Recalcula1"), QStringLiteral("Recalcula"), {}, d);
    // The text beside each control goes into SCOPED_TRACE, so a failure in the loops below tells
    // which class of control was not handled. The panel is the parent and deletes them with the
    // form.
    std::vector<std::pair<const char*, QWidget*>> dados = {
        {"edit", new orvex::ui::TDBEdit(painel)},
        {"lookup combo", new orvex::ui::TDBLookupComboBox(painel)},
        {"calculator edit", new orvex::ui::TcxDBCalcEdit(painel)},
        {"combo", new orvex::ui::TDBComboBox(painel)},
        {"memo", new orvex::ui::TDBMemo(painel)},
        {"date edit", new orvex::ui::TcxDBDateEdit(painel)},
        {"standard date edit", new orvex::ui::TDBDateEdit(painel)},
    };
    // The casts give both list elements the type QWidget*, without which the element type of the
    // braced list could not be deduced from two different classes.
    for (QWidget* x : {static_cast<QWidget*>(botao), static_cast<QWidget*>(proprio)})
        l->addWidget(x);
    for (const auto& [nome, x] : dados) l->addWidget(x);
    modal = [&](TForm& f) {
        EXPECT_FALSE(botao->isEnabled());
        EXPECT_FALSE(proprio->isEnabled());
        EXPECT_FALSE(item->isEnabled());
        // The exit button is a button like those above, but it must stay usable in a view.
        EXPECT_TRUE(d->B_Sair->isEnabled());
        for (const auto& [nome, x] : dados) {
            SCOPED_TRACE(nome);
            // The value is read by its Qt property name, so one loop serves classes that share no
            // accessor. A control without such a property yields an invalid variant, which reads
            // as false and fails here.
            EXPECT_TRUE(x->property("readOnly").toBool());
        }
        // Typing changes nothing.
        QTest::keyClicks(d->edtNome, "xyz");
        // A disabled save button is not enough; the text itself must have refused the keys.
        EXPECT_EQ(d->edtNome->text(), "Caixa Econômica Federal");
        f.close();
    };
    Tecla(w->grdBanco, Qt::Key_Return, Qt::AltModifier);

    // A new record gives everything back.
    modal = [&](TForm& f) {
        EXPECT_TRUE(botao->isEnabled());
        EXPECT_TRUE(proprio->isEnabled());
        EXPECT_TRUE(item->isEnabled());
        for (const auto& [nome, x] : dados) {
            SCOPED_TRACE(nome);
            EXPECT_FALSE(x->property("readOnly").toBool());
        }
        f.close();
    };
    Tecla(w->grdBanco, Qt::Key_Insert);
}

// Uses the fixture's own login without a call to Usuario, so these tests exercise the windows
// without the restrictions set up above.
class Janelas : public JanelasTest {};

TEST_F(Janelas, ANewRecordIsTypedSavedInItsTransactionAndShownInTheList) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    modal = [&](TForm& f) {
        ASSERT_EQ(&f, d);
        // The new record is already open when the form appears, so the user's first key goes into
        // a row in insert state.
        EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsInsert);
        EXPECT_EQ(QApplication::focusWidget(), d->edtCodigo);
        Digita(d->edtCodigo, "33");
        QTest::keyClick(d->edtCodigo, Qt::Key_Return);  // Enter moves on
        EXPECT_EQ(QApplication::focusWidget(), d->edtNome);
        Digita(d->edtNome, "Banco Santander");
        // Saved with Ctrl+S while still typing in the edit.
        QTest::keyClick(d->edtNome, Qt::Key_S, Qt::ControlModifier);
    };
    w->B_Novo->click();
    EXPECT_EQ(Comitado("SELECT nome FROM orvex_fin.banco WHERE codigo_banco = 33"),
              "Banco Santander");
    EXPECT_FALSE(w->Q_Banco->UpdatesPending());
    // The list has the new row without being opened again by the test: the three banks of the
    // fixture and this one make the four rows checked next.
    EXPECT_TRUE(w->Q_Banco->Locate("CODIGO_BANCO", 33));
    EXPECT_EQ(w->grdBanco->RowCount(), 4);
    // The function gives null when the current transaction has written nothing, and CASE then
    // returns 'sem'. A write transaction left open by the save would have an id and the result
    // would be null.
    EXPECT_EQ(RawValue("SELECT CASE WHEN pg_current_xact_id_if_assigned() IS NULL THEN 'sem' END"),
              "sem");
}

TEST_F(Janelas, AFailedSaveRollsBackAndKeepsTheUsersValuesInEditState) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    QString erro;
    bool aberta = false;
    // One hook serves two forms, and it is entered a second time while its first run is still
    // going: the save below fails, the error dialog opens, and this branch answers it before
    // click() returns.
    modal = [&](TForm& f) {
        if (auto* e = dynamic_cast<TF_Erro*>(&f)) {
            erro = e->Memo1->toPlainText();
            e->SpeedButton1->click();
            return;
        }
        Digita(d->edtCodigo, "237");
        Digita(d->edtNome, "Outro Bradesco");
        d->B_Grava->click();  // a duplicate code
        aberta = d->isVisible();
        // Back in edit state with the user's values.
        EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsEdit);
        EXPECT_EQ(w->Q_Banco->FieldByName("NOME").AsString(), "Outro Bradesco");
        // Closing asks; No throws the new record away.
        dlg_.QueueAnswer(orvex::ui::mrNo);
        // The answer has to be queued before the click, because the question is asked and answered
        // inside it.
        d->B_Sair->click();
    };
    w->B_Novo->click();
    EXPECT_TRUE(aberta);
    EXPECT_EQ(erro, "Já existe um banco com este código.");
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Dados alterados. Deseja gravar o registro?");
    // The three buttons are the ones the tests of this class answer with: Yes saves, No discards
    // and Cancel keeps the window open.
    EXPECT_EQ(dlg_.messages[0].buttons.size(), 3u);
    EXPECT_EQ(Comitado("SELECT nome FROM orvex_fin.banco WHERE codigo_banco = 237"),
              "Banco Bradesco S.A.");
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.banco"), "3");
    EXPECT_FALSE(w->Q_Banco->UpdatesPending());
    // Comitado above gives what is committed, while this count is read through the window's own
    // session. It would be 4 if the failed insert were still pending in an open transaction.
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex_fin.banco"), "3");
}

TEST_F(Janelas, OnCommitRunsInsideTheTransactionAndItsFailureUndoesTheSave) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    QList<bool> chamadas;
    std::string dentro;
    // The argument tells a deletion (true) from a save (false). An exception thrown here is enough
    // to undo the save, so the hook can veto a change after seeing it applied.
    d->OnCommit = [&](bool excluindo) {
        chamadas << excluindo;
        // The value is read while the save is still uncommitted. That it returns the new name
        // proves that RawValue uses the session of the transaction and that the hook runs after
        // the update.
        dentro = RawValue("SELECT nome FROM orvex_fin.banco WHERE codigo_banco = 341");
        if (!excluindo) throw std::runtime_error("O histórico não permite a alteração.");
    };
    QString erro;
    modal = [&](TForm& f) {
        if (auto* e = dynamic_cast<TF_Erro*>(&f)) {
            erro = e->Memo1->toPlainText();
            f.close();
            return;
        }
        // The hook above fails each save, so the window is left with typed values that cannot be
        // stored. The two closes below then test both ways out of that state.
        Digita(d->edtNome, "Itaú S.A.");
        d->B_Grava->click();
        EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsEdit);
        EXPECT_EQ(d->edtNome->text(), "Itaú S.A.");
        // Cancel on the question keeps the window open; No leaves.
        dlg_.QueueAnswer(orvex::ui::mrCancel);
        d->close();
        EXPECT_TRUE(d->isVisible());
        dlg_.QueueAnswer(orvex::ui::mrNo);
        d->close();
    };
    // The edit window opens the list's current row, so the row has to be chosen first.
    ASSERT_TRUE(w->Q_Banco->Locate("CODIGO_BANCO", 341));
    w->B_Altera->click();
    EXPECT_EQ(chamadas, QList<bool>{false});
    EXPECT_EQ(dentro, "Itaú S.A.");  // the hook sees the applied row
    EXPECT_EQ(erro, "O histórico não permite a alteração.");
    EXPECT_EQ(Comitado("SELECT nome FROM orvex_fin.banco WHERE codigo_banco = 341"),
              "Itaú Unibanco S.A.");
    // Answering No has to restore the dataset's copy as well as the table, or the list would go on
    // showing a name the server does not have.
    EXPECT_EQ(w->Q_Banco->FieldByName("NOME").AsString(), "Itaú Unibanco S.A.");
    // Two questions, one for Cancel and one for No. The error dialog is a form of its own and goes
    // to the modal hook, so it is not counted here.
    EXPECT_EQ(dlg_.messages.size(), 2u);
}

TEST_F(Janelas, AnsweringYesOnCloseSavesAndANewRecordButtonSavesAndStartsAnother) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    int passo = 0;
    modal = [&](TForm&) {
        ++passo;
        // The show handler already ran when the window opened, so its counter is read first and
        // the check below looks for one more run.
        const int antes = d->mostras;
        Digita(d->edtCodigo, "1");
        Digita(d->edtNome, "Banco do Brasil");
        d->B_Novo->click();  // saves, starts a new record, runs the show handler again
        EXPECT_EQ(d->mostras, antes + 1);
        EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsInsert);
        EXPECT_EQ(QApplication::focusWidget(), d->edtCodigo);
        Digita(d->edtCodigo, "756");
        // This wrong name is typed to be undone: Esc brings the edit back to the empty value of
        // the new record, and the corrected name follows.
        Digita(d->edtNome, "Sicob");
        // Esc first undoes the typing in the edit; the window stays.
        QTest::keyClick(d->edtNome, Qt::Key_Escape);
        EXPECT_EQ(d->edtNome->text(), "");
        EXPECT_TRUE(d->isVisible());
        EXPECT_TRUE(dlg_.messages.empty());
        Digita(d->edtNome, "Sicoob");
        dlg_.QueueAnswer(orvex::ui::mrYes);
        // The second record is saved by answering Yes here, whereas the first one was saved by the
        // new record button.
        d->B_Sair->click();
    };
    w->B_Novo->click();
    // The second record was typed in the same showing of the window, so the hook ran once for
    // both.
    EXPECT_EQ(passo, 1);
    EXPECT_EQ(Comitado("SELECT string_agg(nome, ',' ORDER BY codigo_banco) FROM orvex_fin.banco "
                       "WHERE codigo_banco IN (1, 756)"),
              "Banco do Brasil,Sicoob");
    // Three banks from the fixture plus codes 1 and 756 make five rows.
    EXPECT_EQ(w->grdBanco->RowCount(), 5);
}

TEST_F(Janelas, DeletingAsksFirstAndAFailedDeleteIsRolledBack) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    QString erro;
    // The cast is unchecked, which holds because a deletion opens no form but the error dialog;
    // the confirmation goes through dlg_ instead.
    modal = [&](TForm& f) {
        erro = static_cast<TF_Erro&>(f).Memo1->toPlainText();
        f.close();
    };
    ASSERT_TRUE(w->Q_Banco->Locate("CODIGO_BANCO", 104));
    dlg_.QueueAnswer(orvex::ui::mrNo);
    // Ctrl+Delete is the keyboard way to the same action as the button used further down, so both
    // entries are covered.
    Tecla(w->grdBanco, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Deseja excluir registro?");
    EXPECT_EQ(dlg_.messages[0].type, orvex::ui::TMsgDlgType::mtConfirmation);
    EXPECT_EQ(d->MainTable, nullptr);  // not even taken
    EXPECT_EQ(w->Q_Banco->RecordCount(), 3);

    // 237 has agencies: the server refuses, everything is undone.
    ASSERT_TRUE(w->Q_Banco->Locate("CODIGO_BANCO", 237));
    dlg_.QueueAnswer(orvex::ui::mrYes);
    w->B_Exclui->click();
    EXPECT_EQ(erro, "O banco não pode ser excluído: há agências cadastradas nele.");
    // The row had left the dataset before the server refused, so three records mean that the
    // rollback also put it back in the list.
    EXPECT_EQ(w->Q_Banco->RecordCount(), 3);
    // Still on the bank the user chose, not on the one after it.
    EXPECT_EQ(w->Q_Banco->FieldByName("CODIGO_BANCO").AsInteger(), 237);
    EXPECT_FALSE(w->Q_Banco->UpdatesPending());
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.banco"), "3");

    QList<bool> chamadas;
    // The hook is set after the refused deletion, so the list below holds the calls of the
    // successful one alone.
    d->OnCommit = [&](bool excluindo) { chamadas << excluindo; };
    ASSERT_TRUE(w->Q_Banco->Locate("CODIGO_BANCO", 104));
    dlg_.QueueAnswer(orvex::ui::mrYes);
    w->B_Exclui->click();
    EXPECT_EQ(chamadas, QList<bool>{true});
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.banco WHERE codigo_banco = 104"), "0");
    // After a successful deletion nothing may stay pending, or the next save would try to send the
    // deletion again.
    EXPECT_FALSE(w->Q_Banco->UpdatesPending());
}

TEST_F(Janelas, SavingTakesWhatIsBeingTypedAndRunsTheEditsExitHandlerOnce) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    int saidas = 0;
    // Counts how often the edit is left. Saving moves the focus away and back, which could easily
    // run the handler twice.
    d->edtNome->OnExit = [&](QObject* s) {
        EXPECT_EQ(s, d->edtNome);
        ++saidas;
    };
    modal = [&](TForm&) {
        Digita(d->edtNome, "Caixa");
        // Typing alone does not reach the field, which still holds the old name. The save
        // therefore has to make the edit hand over its text before it applies anything.
        EXPECT_EQ(w->Q_Banco->FieldByName("NOME").AsString(), "Caixa Econômica Federal");
        EXPECT_TRUE(orvex::ui::KindOf(QApplication::focusWidget()) ==
                    orvex::ui::TControlKind::ckDBEdit);
        // Called directly and not through the button, so that no click can take the focus out of
        // the edit; the transfer of the text is then the work of Grava itself.
        d->Grava();
        EXPECT_EQ(saidas, 1);
        EXPECT_EQ(QApplication::focusWidget(), d->edtNome);  // focus given back
        // No answer is queued for a question here, since the record was just saved and there is
        // nothing left to ask about.
        d->B_Sair->click();
    };
    w->B_Altera->click();
    EXPECT_EQ(Comitado("SELECT nome FROM orvex_fin.banco WHERE codigo_banco = 104"), "Caixa");
}

TEST_F(Janelas, ViewingDisablesSavingAndPutsItBack) {
    auto w = AbreBancos();
    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    modal = [&](TForm& f) {
        EXPECT_FALSE(d->B_Grava->isEnabled());
        EXPECT_FALSE(d->Novo1->isEnabled());
        EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsBrowse);
        f.close();
    };
    // Opens the record for reading without going through the rights. The states are back as soon
    // as the call returns, unlike the view of a user without update rights, which keeps them until
    // a new record is opened.
    d->ConsultaRegistro(w->Q_Banco);
    EXPECT_TRUE(d->B_Grava->isEnabled());
    EXPECT_TRUE(d->B_Novo->isEnabled());
    EXPECT_TRUE(d->Grava1->isEnabled());
    EXPECT_TRUE(d->Novo1->isEnabled());
}

// The banks' names as the grid shows them, top to bottom.
QStringList NomesDaGrade(TF_Bancos& w) {
    // Reads the text as displayed, row by row, so the result shows the order the user sees and not
    // just the order in the dataset. Column 1 is the name.
    QStringList out;
    for (int r = 0; r < w.grdBanco->RowCount(); ++r)
        out << w.grdBanco->DisplayText(r, w.grdBanco->Columns(1));
    return out;
}

// A click on a column's title, as the user makes it.
void ClicaTitulo(TF_Bancos& w, int coluna) {
    // The click is sent to the header's viewport, since that is the widget that takes the mouse in
    // a scrolling view. The position allows for horizontal scrolling and lies 5 pixels inside the
    // section.
    auto* h = w.grdBanco->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      {h->sectionViewportPosition(coluna) + 5, h->height() / 2});
}

TEST_F(Janelas, TitleClicksSortAscendingThenDescendingAndWrapOnlyOnce) {
    auto w = AbreBancos();
    auto nomes = [&] { return NomesDaGrade(*w); };
    auto clica = [&](int col) { ClicaTitulo(*w, col); };
    clica(1);
    EXPECT_EQ(nomes(), (QStringList{"Banco Bradesco S.A.", "Caixa Econômica Federal",
                                    "Itaú Unibanco S.A."}));
    // The column as the server knows it.
    EXPECT_TRUE(w->Q_Banco->SQLText().endsWith("ORDER BY \"nome\" ASC /* ORDER ASC */"));
    // The column is kept without its direction; the direction is found in the marker comment at
    // the end of the SQL.
    EXPECT_EQ(w->ULTIMO_ORDER_BY_Filtro, "\"nome\"");
    clica(1);
    EXPECT_EQ(nomes().front(), "Itaú Unibanco S.A.");
    EXPECT_TRUE(w->Q_Banco->SQLText().endsWith("ORDER BY \"nome\" DESC /* ORDER DESC */"));
    clica(0);
    // A first click on another column starts ascending again, although the previous sort was
    // descending: 104 comes before 237 and 341.
    EXPECT_EQ(w->grdBanco->DisplayText(0, w->grdBanco->Columns(0)), "104");
    // The window's SQL has no markers, so the first click wraps it. The next two clicks cut at the
    // marker added then, and after three sorts there is still one wrapper and one marker.
    EXPECT_EQ(w->Q_Banco->SQLText().count("SELECT * FROM ("), 1);
    EXPECT_EQ(w->Q_Banco->SQLText().count("/* Clausula ORDER BY */"), 1);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A window's SQL that carries the markers, as every window's should: cut at the marker,
    // never wrapped, the column written as the server knows it.
    w->Q_Banco->Close();
    w->Q_Banco->SetSQL({"SELECT B.CODIGO_BANCO, B.NOME", "  FROM ORVEX_FIN.BANCO B",
                        "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                        "ORDER BY B.CODIGO_BANCO"});
    w->Q_Banco->Open();
    clica(1);
    EXPECT_EQ(nomes().front(), "Banco Bradesco S.A.");
    clica(1);
    EXPECT_EQ(nomes().front(), "Itaú Unibanco S.A.");
    EXPECT_EQ(w->Q_Banco->SQLText().count("SELECT * FROM ("), 0);
    // The window's own ORDER BY after the marker is gone, replaced by the clicked column. Had it
    // been kept, the statement would carry two ORDER BY clauses and fail.
    EXPECT_TRUE(w->Q_Banco->SQLText().endsWith(
        "/* Clausula WHERE */\n/* Clausula ORDER BY */\nORDER BY \"nome\" DESC /* ORDER DESC */"))
        << w->Q_Banco->SQLText().toStdString();

    // A sort that fails to open reaches the error dialog and leaves the normal cursor.
    QString erro;
    modal = [&](TForm& f) {
        erro = static_cast<TF_Erro&>(f).sMensagemTecnica;
        f.close();
    };
    orvex::ui::TColumn* nome = w->grdBanco->Columns(1);
    // The table name is changed to one that does not exist, so the SQL fails when the sort opens
    // it and not while it is being rewritten.
    w->Q_Banco->SetSQLText(
        w->Q_Banco->SQLText().replace("ORVEX_FIN.BANCO", "ORVEX_FIN.SEM_TABELA"));
    // The handler is called directly, so its exception has to pass through RunGuarded to end in
    // the error dialog; without it the exception would leave the test.
    orvex::ui::RunGuarded(w.get(), [&] { w->OnCliqueTitulo(nome); });
    // The server folds unquoted names to lower case, so its message has sem_tabela and not the
    // spelling used in the SQL.
    EXPECT_TRUE(erro.contains("sem_tabela")) << erro.toStdString();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A window's SQL with its markers, filtered and then sorted by a title click: the click cuts at
// the filter's own marker, not at the one inside the wrapped SQL, and the filter stays.
TEST_F(Janelas, ATitleClickAfterAFilterSortsTheFilteredRows) {
    // The window is built by hand and not with AbreBancos, because the SQL with its markers must
    // be in place before AfterConstruction runs.
    auto w = std::make_unique<TF_Bancos>();
    w->Q_Banco->SetSQL({"SELECT B.CODIGO_BANCO, B.NOME", "  FROM ORVEX_FIN.BANCO B",
                        "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                        "ORDER BY B.CODIGO_BANCO"});
    w->AfterConstruction();
    w->show();
    w->activateWindow();
    // The shortcut and the clicks below need an active window, so the test stops here if it does
    // not become one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    auto nomes = [&] { return NomesDaGrade(*w); };
    auto clica = [&](int col) { ClicaTitulo(*w, col); };
    // The first pass filters with no order chosen, the second with NOME. Both use the same window,
    // so the second filter also starts from a query that has already been filtered and sorted.
    for (const char* ordem : {"", "NOME"}) {
        SCOPED_TRACE(ordem);
        QString erro;
        modal = [&](TForm& f) {
            // The filter window is filled in; any other form is closed so that the test goes on,
            // and the text of an error dialog is kept for the check after the click.
            auto* filtro = dynamic_cast<TF_FiltroGlobal*>(&f);
            if (!filtro) {
                if (auto* e = dynamic_cast<TF_Erro*>(&f)) erro = e->sMensagemTecnica;
                f.close();
                return;
            }
            filtro->MemoWhere->setPlainText("CODIGO_BANCO > 200");
            filtro->ListFieldOrderSelect->clear();
            if (*ordem) filtro->ListFieldOrderSelect->addItem(QString::fromLatin1(ordem));
            filtro->B_OK->click();
        };
        Tecla(w->grdBanco, Qt::Key_F, Qt::ControlModifier);
        // Of 104, 237 and 341 the condition leaves two. The count is asserted before sorting, so
        // that a lost filter is not mistaken for a wrong order.
        ASSERT_EQ(w->Q_Banco->RecordCount(), 2);
        clica(1);
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
        ASSERT_TRUE(w->Q_Banco->Active());
        EXPECT_EQ(nomes(), (QStringList{"Banco Bradesco S.A.", "Itaú Unibanco S.A."}));
        clica(1);
        EXPECT_EQ(nomes(), (QStringList{"Itaú Unibanco S.A.", "Banco Bradesco S.A."}));
    }
}

TEST_F(Janelas, TheFilterRewritesTheQueryKeepsItsStateAndLeavesAnUnchangedQueryAlone) {
    auto w = AbreBancos();
    modal = [&](TForm& f) {
        auto* filtro = dynamic_cast<TF_FiltroGlobal*>(&f);
        ASSERT_NE(filtro, nullptr);
        filtro->MemoWhere->setPlainText("CODIGO_BANCO > 200");
        filtro->B_OK->click();
    };
    Tecla(w->grdBanco, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(w->Q_Banco->RecordCount(), 2);
    EXPECT_EQ(w->ULTIMO_CRITERIO_Filtro, "CODIGO_BANCO > 200");
    // The accessor must return the same text as the field checked above.
    EXPECT_EQ(w->GetCriterioFiltro(), "CODIGO_BANCO > 200");

    // Hidden, with an extra condition of the window's own.
    w->AplicaFiltro("nome LIKE 'Banco%'");
    // The extra condition is added to the user's: the criterion leaves 237 and 341, and of these
    // just Banco Bradesco begins with "Banco". Alone it could not show that both were applied.
    EXPECT_EQ(w->Q_Banco->RecordCount(), 1);
    EXPECT_EQ(w->Q_Banco->FieldByName("CODIGO_BANCO").AsInteger(), 237);
    EXPECT_EQ(w->ULTIMA_CONDICAO_EXTRA, "nome LIKE 'Banco%'");

    // Cancelling the builder changes nothing.
    const QString antes = w->Q_Banco->SQLText();
    modal = [&](TForm& f) { static_cast<TF_FiltroGlobal&>(f).B_Cancela->click(); };
    w->B_Filtro->click();
    // The builder was opened over a filtered query, so an unchanged text also means that
    // cancelling did not drop the filter.
    EXPECT_EQ(w->Q_Banco->SQLText(), antes);
    EXPECT_EQ(w->ULTIMO_CRITERIO_Filtro, "CODIGO_BANCO > 200");
}

// The filtered query runs under the statement time-out: a slow one ends in the user's words
// and leaves the session usable.
TEST_F(Janelas, ASlowFilterInTheBrowseWindowIsStoppedByTheTimeOut) {
    auto w = AbreBancos();
    // Set after the window has opened, so the limit does not apply to the queries of the opening
    // itself.
    qputenv("ORVEX_STATEMENT_TIMEOUT_MS", "200");
    // Removes the variable when the test is left by any path, including an exception. Otherwise
    // later tests in the same process would run under the 200 ms limit.
    struct Volta {
        ~Volta() { qunsetenv("ORVEX_STATEMENT_TIMEOUT_MS"); }
    } volta;
    try {
        // The condition sleeps one second for a row it tests, five times the limit, so the
        // time-out strikes whatever the speed of the machine.
        w->AplicaFiltro("pg_sleep(1) IS NOT NULL");
        ADD_FAILURE() << "not stopped";
    } catch (const orvex::db::EDBEngineError& e) {
        // 57014 is PostgreSQL's code for a cancelled query, which tells the time-out from a
        // mistake in the SQL.
        EXPECT_EQ(e.SqlState(), "57014");
        EXPECT_TRUE(e.Message().startsWith("A consulta passou do tempo máximo de 200 ms"));
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The limit is lifted before the second filter, which checks that the cancelled query left the
    // session able to run another. The destructor's later removal then has no effect.
    qunsetenv("ORVEX_STATEMENT_TIMEOUT_MS");
    w->AplicaFiltro("codigo_banco > 200");
    EXPECT_EQ(w->Q_Banco->RecordCount(), 2);
}

// Receives the reports in place of a screen or a printer. Titles are appended, so their number
// tells how many previews took place, while the texts are those of the last preview.
class Visualizador : public orvex::report::IReportOutputService {
public:
    void Preview(orvex::report::TQuickRep& r) override {
        // The report has to be prepared before its pages exist, and the texts are read from the
        // first of them.
        r.Prepare();
        titulos << r.Component<orvex::report::TQRLabel>("QRLabel1").Caption;
        textos = r.PreparedPage(1).Texts();
    }
    void Print(orvex::report::TQuickRep&) override {}
    QStringList titulos;
    QStringList textos;
};

TEST_F(Janelas, PrintingListsTheGridUnderTheWindowsCaption) {
    Visualizador v;
    // Declared after v and so destroyed before it: the registration ends while the object it
    // refers to is still alive.
    orvex::report::TScopedReportOutputService saida(v);
    auto w = AbreBancos();
    Tecla(w->grdBanco, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(v.titulos, QStringList{"Listagem Bancos"});
    for (const char* t : {"Código", "Nome", "Banco Bradesco S.A.", "104"})
        EXPECT_TRUE(v.textos.contains(QString::fromUtf8(t))) << t;

    // With no grid set, printing does nothing.
    TF_EntryGrid2 vazia;
    vazia.AfterConstruction();
    // Enabled by hand, because click() on a disabled button does nothing and the check below would
    // then pass without reaching the print code.
    vazia.B_Print->setEnabled(true);
    vazia.B_Print->click();
    EXPECT_EQ(v.titulos.size(), 1);
}

TEST_F(Janelas, ARowIsRefreshedFromTheServerWithoutAnUpdate) {
    auto w = AbreBancos();
    ASSERT_TRUE(w->Q_Banco->Locate("CODIGO_BANCO", 341));
    // The change comes from a second connection, as from another user, and is committed on its
    // own. The open window still shows the old name until the refresh.
    PGconn* outra = tdb_->connect();
    PQclear(PQexec(outra,
                   "UPDATE orvex_fin.banco SET nome = 'Itaú (novo nome)' "
                   "WHERE codigo_banco = 341"));
    PQfinish(outra);
    // The table and its trigger count the updates made from here on. They are created after the
    // other connection's update, which would otherwise be counted too.
    Raw("CREATE TABLE public.log_update (n int)");
    Raw("CREATE FUNCTION public.conta() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN INSERT INTO "
        "public.log_update VALUES (1); RETURN NEW; END$$");
    Raw("CREATE TRIGGER conta BEFORE UPDATE ON orvex_fin.banco FOR EACH ROW EXECUTE FUNCTION "
        "public.conta()");
    // Kept to check that the refresh leaves the update component's statement as it was; a changed
    // one would be used by the next real save.
    const QStringList modifica = w->Upd_Banco->ModifySQL();
    // The argument names the key column by which the current row is read again.
    w->AtualizaValueFields("CODIGO_BANCO");
    EXPECT_EQ(w->Q_Banco->FieldByName("NOME").AsString(), "Itaú (novo nome)");
    EXPECT_EQ(w->Q_Banco->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(w->Q_Banco->UpdatesPending());
    EXPECT_EQ(w->Upd_Banco->ModifySQL(), modifica);
    EXPECT_EQ(RawValue("SELECT count(*) FROM public.log_update"), "0");
    // An argument that is not a plain column name is refused with an exception.
    EXPECT_THROW(w->AtualizaValueFields("CODIGO_BANCO; DROP TABLE x"), orvex::db::EDatabaseError);
}

TEST_F(Janelas, EnterMovesOnInTheBrowseWindowAndAcrossGridColumnsInTheEditWindow) {
    auto w = AbreBancos();
    w->grdBanco->setFocus();
    QApplication::processEvents();
    Tecla(w->grdBanco, Qt::Key_Return);
    // In the browse window Enter leaves the grid. In the edit window, tested below, it moves
    // inside the grid and keeps the focus there.
    EXPECT_NE(QApplication::focusWidget(), w->grdBanco);

    TF_BancoDetalhe* d = w->F_BancoDetalhe;
    TQuery agencias;
    agencias.SetDatabaseName("Data_Base");
    agencias.SetSQLText("SELECT CODIGO_AGENCIA, NOME FROM ORVEX_FIN.AGENCIA");
    agencias.Open();
    TDataSource ds;
    ds.SetDataSet(&agencias);
    d->grdAgencias->SetDataSource(&ds);
    // Minus one is no column, so the final check also fails if the hook was never run.
    int coluna = -1;
    modal = [&](TForm& f) {
        d->grdAgencias->setFocus();
        // The query has two columns and the cursor starts in the second, so one Enter has to wrap
        // round to column 0.
        d->grdAgencias->setCurrentIndex(d->grdAgencias->model()->index(0, 1));
        QTest::keyClick(d->grdAgencias, Qt::Key_Return);
        coluna = d->grdAgencias->currentIndex().column();
        EXPECT_EQ(QApplication::focusWidget(), d->grdAgencias);
        f.close();
    };
    w->B_Altera->click();
    EXPECT_EQ(coluna, 0);
}

}  // namespace
}  // namespace orvex::framework::test
