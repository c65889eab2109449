// Popup menu shortcuts, data-aware controls and the hourglass, driven as a user would
// (offscreen).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

#include "mem_dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/menus.h"
#include "platform/ui/services.h"

using namespace orvex::ui;
using orvex::db::TDataSetState;
using orvex::db::TDataSource;
using orvex::db::TFieldType;
using orvex::ui::test::TMemDataSet;

namespace {

// A form with a search panel (its own popup: "Localizar" on Enter) and the form's popup
// ("OK" on Enter, "Altera" on Alt+Enter, "Exclui" on Ctrl+Delete).
class TFormMenus : public TForm {
public:
    TFormMenus() {
        SetKeyPreview(true);
        auto* layout = new QVBoxLayout(this);
        painel = new QWidget(this);
        auto* pl = new QHBoxLayout(painel);
        busca = new QLineEdit(painel);
        pl->addWidget(busca);
        fora = new QLineEdit(this);
        layout->addWidget(painel);
        layout->addWidget(fora);

        menuPainel = new TPopupMenu("PopupMenu2", this);
        localizar = menuPainel->AddItem("Localizar1", "&Localizar", QKeySequence(Qt::Key_Return),
                                        [this] { log << "localizar"; });
        // The panel and the form both answer plain Return, so the word found in the log tells
        // which menu the search met first, starting from the focused control.
        SetPopupMenu(painel, menuPainel);
        menuForm = new TPopupMenu("PopupMenu1", this);
        menuForm->AddItem("OK1", "OK", QKeySequence(Qt::Key_Return), [this] { log << "ok"; });
        menuForm->AddItem("Altera1", "&Altera", QKeySequence(Qt::ALT | Qt::Key_Return),
                          [this] { log << "altera"; });
        // This action throws instead of logging, so the test can see an exception from a menu
        // handler arrive at TApplication::OnException.
        menuForm->AddItem("Exclui1", "&Exclui", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                          [] { throw std::runtime_error("não pode excluir"); });
        SetPopupMenu(this, menuForm);
    }
    QStringList log;
    QWidget* painel;
    QLineEdit* busca;
    QLineEdit* fora;
    TPopupMenu* menuPainel;
    TPopupMenu* menuForm;
    TMenuItem* localizar;

protected:
    // Logs the code of a key that reaches the form's preview. The tests compare the whole log, so
    // a key taken by a menu and then also previewed would show up as one entry too many.
    void FormKeyPress(QChar& Key) override {
        log << QStringLiteral("keypress %1").arg(Key.unicode());
    }
};

// Events are processed before the check so that whatever the focus change queued has already run.
// A failed ASSERT_EQ returns from this helper only, and the calling test goes on.
void Foca(QWidget* w) {
    w->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w);
}

TEST(PopupMenus, TheNearestMenuWithAnEnabledItemTakesTheKeyBeforeTheKeyPreview) {
    TApplication app;
    QStringList erros;
    app.OnException = [&](QObject*, const std::exception& e) { erros << e.what(); };
    TFormMenus f;
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));

    Foca(f.busca);
    // The edit lies inside the panel, so the panel's menu is nearer than the form's. The single
    // entry also shows that the form's item did not run as well.
    QTest::keyClick(f.busca, Qt::Key_Return);
    EXPECT_EQ(f.log, QStringList{"localizar"});
    f.log.clear();
    Foca(f.fora);
    QTest::keyClick(f.fora, Qt::Key_Enter);  // the keypad's Enter
    EXPECT_EQ(f.log, QStringList{"ok"});

    // A disabled item lets the search go on to the form's menu.
    f.log.clear();
    f.localizar->setEnabled(false);
    Foca(f.busca);
    QTest::keyClick(f.busca, Qt::Key_Return);
    EXPECT_EQ(f.log, QStringList{"ok"});

    f.log.clear();
    // The panel's menu has nothing on Alt+Enter, so the key goes on to the form's menu. The letter
    // matches no shortcut and reaches the preview as 97, the code of a lower-case a, because no
    // Shift is sent.
    QTest::keyClick(f.busca, Qt::Key_Return, Qt::AltModifier);
    QTest::keyClick(f.busca, Qt::Key_A);
    EXPECT_EQ(f.log, (QStringList{"altera", QStringLiteral("keypress %1").arg(int('a'))}));

    // A line edit has its own use for Ctrl+Delete, yet the menu gets the key first. The error
    // raised by the action must end in the handler above and leave the test running.
    QTest::keyClick(f.busca, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(erros, QStringList{"não pode excluir"});
    EXPECT_EQ(f.menuForm->Item("Exclui1")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
}

// The two rows are opposites: the first fills all six columns, the second has only NUMERO and
// ATIVO, so moving to it shows how a control displays a null field. The grid test addresses these
// columns by position, so their order matters.
std::unique_ptr<TMemDataSet> Titulos() {
    return std::make_unique<TMemDataSet>(
        std::vector<TMemDataSet::Coluna>{{"NUMERO", TFieldType::ftString},
                                         {"VALOR", TFieldType::ftFloat},
                                         {"VENCIMENTO", TFieldType::ftDate},
                                         {"BANCO", TFieldType::ftInteger},
                                         {"ATIVO", TFieldType::ftString},
                                         {"OBS", TFieldType::ftString}},
        std::vector<std::vector<QVariant>>{
            {"A-1", 1234.5, QDate(2024, 5, 31), qint64(237), "S", "primeira"},
            {"A-2", QVariant(), QVariant(), QVariant(), "N", QVariant()}});
}

class Controles : public ::testing::Test {
protected:
    // The dataset is opened and attached before a test creates its controls, so each control binds
    // to fields that already exist.
    void SetUp() override {
        ds = Titulos();
        ds->Open();
        src.SetDataSet(ds.get());
        janela = std::make_unique<QWidget>();
        layout = new QVBoxLayout(janela.get());
        outro = new QLineEdit(janela.get());
        layout->addWidget(outro);
    }
    // The window is the parent of the new control and deletes it, so tests keep plain pointers and
    // must not delete them.
    template <class C>
    C* Cria(const QString& campo) {
        auto* c = new C(janela.get());
        c->SetDataSource(&src);
        c->SetDataField(campo);
        layout->addWidget(c);
        return c;
    }
    // Qt gives the keyboard focus only within the active window, so a test has to call this before
    // it uses Foca or types.
    void Mostra() {
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }

    // Members are destroyed in reverse order: the window and its controls go before the data
    // source and dataset they are linked to, and the application goes last.
    TApplication app;
    std::unique_ptr<TMemDataSet> ds;
    TDataSource src;
    std::unique_ptr<QWidget> janela;
    QVBoxLayout* layout = nullptr;
    QLineEdit* outro = nullptr;
};

TEST_F(Controles, AnEditShowsTheFieldAndWritesWhatIsTypedWhenTheFocusLeaves) {
    auto* valor = Cria<TcxDBCalcEdit>("VALOR");
    auto* numero = Cria<TDBEdit>("NUMERO");
    ds->FieldByName("VALOR").SetDisplayFormat("#,##0.00");
    // The format was set after the edit was bound, and the refresh makes the edit show its value
    // again: 1234.5 becomes 1.234,50, with the separators of Brazilian Portuguese although the
    // mask is written with the comma and the point the other way round.
    ds->Refresh();
    Mostra();
    EXPECT_EQ(valor->text(), "1.234,50");
    EXPECT_EQ(ExactKindOf(numero), TControlKind::ckDBEdit);
    EXPECT_EQ(ExactKindOf(valor), TControlKind::ckCxDBCalcEdit);

    Foca(valor);
    EXPECT_EQ(valor->text(), "1234,5");  // edit text while focused
    valor->selectAll();
    QTest::keyClicks(valor, "99,9");
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    EXPECT_DOUBLE_EQ(ds->FieldByName("VALOR").AsFloat(), 1234.5);  // not yet written
    // Leaving is what writes the number: 99,9 goes to the field as 99.9 and then comes back
    // formatted as 99,90.
    Foca(outro);
    EXPECT_DOUBLE_EQ(ds->FieldByName("VALOR").AsFloat(), 99.9);
    EXPECT_EQ(valor->text(), "99,90");

    // Moving to another record shows it; a post takes what an edit still holds.
    ds->Post();
    ds->Next();
    EXPECT_EQ(numero->text(), "A-2");
    Foca(numero);
    QTest::keyClicks(numero, "X");
    // The focus is still in the edit, so the X exists only on screen until UpdateRecord makes the
    // control write it.
    UpdateRecord(ds.get());
    EXPECT_EQ(ds->FieldByName("NUMERO").AsString(), "A-2X");
}

TEST_F(Controles, ARefusedValueReachesTheHandlerAndStaysToBeWritten) {
    QStringList erros;
    app.OnException = [&](QObject*, const std::exception& e) { erros << e.what(); };
    auto* numero = Cria<TDBEdit>("NUMERO");
    Mostra();
    // The validator already sees the new, empty value through the field. Its exception must bring
    // the field back to A-1, as the last check shows.
    ds->FieldByName("NUMERO").OnValidate = [](orvex::db::TField* f) {
        if (f->AsString().isEmpty()) throw std::runtime_error("Informe o número do título.");
    };
    Foca(numero);
    numero->selectAll();
    QTest::keyClick(numero, Qt::Key_Delete);
    Foca(outro);
    EXPECT_EQ(erros, QStringList{"Informe o número do título."});
    EXPECT_EQ(numero->text(), "");
    // The link stays modified, which marks the empty text as still waiting to be written even
    // though the focus was allowed to go.
    EXPECT_TRUE(numero->DataLink()->Modified());
    EXPECT_EQ(ds->FieldByName("NUMERO").AsString(), "A-1");
}

TEST_F(Controles, NothingIsEditedWhereTheDataSourceOrTheFieldDoesNotAllowIt) {
    auto* numero = Cria<TDBEdit>("NUMERO");
    auto* obs = Cria<TDBMemo>("OBS");
    Mostra();
    src.SetAutoEdit(false);
    Foca(numero);
    // Without AutoEdit, typing may not take the dataset out of browse, so the key is dropped
    // rather than shown as a text that could not be stored.
    QTest::keyClicks(numero, "Z");
    EXPECT_EQ(numero->text(), "A-1");
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);

    // AutoEdit is turned on again so that the read-only field is the only thing left to refuse the
    // key.
    src.SetAutoEdit(true);
    ds->FieldByName("OBS").SetReadOnly(true);
    Foca(obs);
    QTest::keyClicks(obs, "Z");
    EXPECT_EQ(obs->toPlainText(), "primeira");
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);

    ds->FieldByName("OBS").SetReadOnly(false);
    obs->moveCursor(QTextCursor::End);
    QTest::keyClicks(obs, " linha");
    Foca(outro);
    EXPECT_EQ(ds->FieldByName("OBS").AsString(), "primeira linha");
}

TEST_F(Controles, ALookupComboWritesTheKeyOfTheRowChosen) {
    TMemDataSet bancos({{"CODIGO_BANCO", TFieldType::ftInteger}, {"NOME", TFieldType::ftString}},
                       {{qint64(237), "Bradesco"}, {qint64(341), "Itaú"}});
    bancos.Open();
    TDataSource lista;
    lista.SetDataSet(&bancos);
    auto* banco = Cria<TDBLookupComboBox>("BANCO");
    // The list source supplies the rows: KeyField is matched against BANCO and written to it,
    // ListField is what the user reads. Key 237 selects the first row, and Down stores 341 at
    // once, without waiting for the focus to leave.
    banco->SetListSource(&lista);
    banco->SetKeyField("CODIGO_BANCO");
    banco->SetListField("NOME");
    Mostra();
    EXPECT_EQ(banco->currentText(), "Bradesco");
    Foca(banco);
    QTest::keyClick(banco, Qt::Key_Down);
    EXPECT_EQ(ds->FieldByName("BANCO").AsInteger(), 341);
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    ds->Post();
    ds->Next();
    // BANCO is null in the second record and matches no key, so no row is current.
    EXPECT_EQ(banco->currentIndex(), -1);

    // Read-only (as the read-only helpers set it): the choice does not change.
    banco->setProperty("readOnly", true);
    QTest::keyClick(banco, Qt::Key_Down);
    EXPECT_TRUE(ds->FieldByName("BANCO").IsNull());
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
}

TEST_F(Controles, DateEditsCheckBoxesAndTextsFollowTheirFields) {
    auto* venc = Cria<TcxDBDateEdit>("VENCIMENTO");
    auto* ativo = Cria<TDBCheckBox>("ATIVO");
    ativo->SetValues("S", "N");
    auto* texto = Cria<TDBText>("NUMERO");
    Mostra();
    EXPECT_EQ(venc->Date(), QDate(2024, 5, 31));
    EXPECT_TRUE(ativo->isChecked());
    EXPECT_EQ(texto->text(), "A-1");

    // A check box answers only clicks on its indicator or label, and the layout may stretch it
    // well past both, so the click aims near the left edge. The new value is stored at once.
    QTest::mouseClick(ativo, Qt::LeftButton, {}, QPoint(8, ativo->height() / 2));
    EXPECT_EQ(ds->FieldByName("ATIVO").AsString(), "N");
    EXPECT_FALSE(ativo->isChecked());

    Foca(venc);
    QTest::keyClick(venc, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(venc, Qt::Key_Delete);
    EXPECT_EQ(venc->text().trimmed(), "");
    Foca(outro);
    EXPECT_TRUE(ds->FieldByName("VENCIMENTO").IsNull());
    ds->Post();

    ds->Next();
    EXPECT_FALSE(venc->Date().isValid());
    EXPECT_FALSE(ativo->isChecked());
    venc->SetDate(QDate(2025, 1, 2));  // as the calendar does
    Foca(venc);
    Foca(outro);
    EXPECT_EQ(ds->FieldByName("VENCIMENTO").AsDate(), QDate(2025, 1, 2));
}

TEST_F(Controles, AnEditorInAGridCountsAsTheGrid) {
    auto* g = new TDBGrid(janela.get());
    g->SetDataSource(&src);
    layout->addWidget(g);
    Mostra();
    Foca(g);
    EXPECT_EQ(FocusedControl(), g);
    // The cell editor is a child widget that takes Qt's focus, while FocusedControl must go on
    // naming the grid.
    g->edit(g->model()->index(0, 0));
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), g);
    EXPECT_EQ(FocusedControl(), g);
    // Enter moves to the next shown column, from the last back to the first.
    g->setColumnHidden(1, true);
    g->setCurrentIndex(g->model()->index(0, 0));
    SelectNextColumn(g);
    // Column 1 is hidden, so the step from 0 lands on 2.
    EXPECT_EQ(g->currentIndex().column(), 2);
    g->setCurrentIndex(g->model()->index(0, 5));
    SelectNextColumn(g);
    EXPECT_EQ(g->currentIndex().column(), 0);
}

TEST(HourGlass, TheNormalCursorComesBackAlsoWhenTheWorkFails) {
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    try {
        // The inner guard ends first and must leave the wait cursor to the outer one. The outer
        // guard ends while the exception unwinds, before the catch body runs, so no cursor is left
        // over afterwards.
        THourGlass h;
        {
            THourGlass dentro;
            ASSERT_NE(QApplication::overrideCursor(), nullptr);
        }
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        throw std::runtime_error("falhou");
    } catch (const std::exception&) {
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(THourGlass::Showing());
}

}  // namespace
