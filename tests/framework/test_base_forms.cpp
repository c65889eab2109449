// Enter and Esc in the single-record base form, driven as a user would (offscreen), and the
// look of the base forms' tool bar buttons when disabled.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/C_DetailGrid2.h"
#include "framework/C_EntryGrid2.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "framework/C_Single_Form5.h"
#include "platform/ui/dialogs.h"
#include "tinta.h"

using orvex::framework::TF_Single_Form5;

namespace {

// Shows a real form with two edits, a memo and a grid, stacked in that order, so that keys go
// through the same focus and shortcut handling as in use. The tests rely on Enter moving from
// edit1 to edit2 and then to the memo.
class FormaSimples : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TF_Single_Form5>();
        auto* layout = new QVBoxLayout(form->ClientArea);
        edit1 = new QLineEdit(form->ClientArea);
        edit2 = new QLineEdit(form->ClientArea);
        memo = new QPlainTextEdit(form->ClientArea);
        grid = new QTableView(form->ClientArea);
        model = new QStandardItemModel(2, 3, form.get());
        grid->setModel(model);
        // The casts give the list a single element type; the compiler cannot deduce one from four
        // different pointer classes.
        for (QWidget* w : {static_cast<QWidget*>(edit1), static_cast<QWidget*>(edit2),
                           static_cast<QWidget*>(memo), static_cast<QWidget*>(grid)})
            layout->addWidget(w);
        // Called after the controls are added and before the form is shown, so it runs on the
        // complete form.
        form->AfterConstruction();
        form->show();
        form->activateWindow();
        // Keyboard focus exists only in the active window, so without this wait the focus checks
        // could fail at random.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    void Focus(QWidget* w) {
        w->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    std::unique_ptr<TF_Single_Form5> form;
    // These controls belong to their Qt parents and are deleted with the form; the pointers here
    // own nothing.
    QLineEdit* edit1 = nullptr;
    QLineEdit* edit2 = nullptr;
    QPlainTextEdit* memo = nullptr;
    QTableView* grid = nullptr;
    QStandardItemModel* model = nullptr;
};

TEST_F(FormaSimples, HasTheBaseLayout) {
    EXPECT_EQ(form->Caption(), "<Inserir um Título>");
    EXPECT_EQ(form->Panel_ToolBar->height(), 37);
    EXPECT_EQ(form->B_Sair->text(), "&Sair");
    EXPECT_EQ(form->B_Sair->toolTip(), "Fechar a tela");
    EXPECT_EQ(form->B_Sair->size(), QSize(70, 26));
    EXPECT_TRUE(form->B_Sair->font().bold());
    EXPECT_EQ(form->Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_TRUE(form->PopupMenu3->actions().contains(form->Sair1));
    EXPECT_TRUE(form->KeyPreview());
}

TEST_F(FormaSimples, EnterInAnEditMovesToTheNextControlAndNeverReachesTheEdit) {
    Focus(edit1);
    // The spy shows whether the key got as far as the edit. A count of 0 means the form consumed
    // it first, so an edit's own Enter handler would not run.
    QSignalSpy enterNaEdit(edit1, &QLineEdit::returnPressed);
    QTest::keyClick(edit1, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edit2);
    EXPECT_EQ(enterNaEdit.count(), 0);
    QTest::keyClick(edit2, Qt::Key_Enter);  // the keypad's Enter too
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(FormaSimples, EnterInAMemoStaysInTheMemo) {
    Focus(memo);
    QTest::keyClicks(memo, "a");
    // The form must let this key through, or the text would end up as "ab" instead of two lines.
    QTest::keyClick(memo, Qt::Key_Return);
    QTest::keyClicks(memo, "b");
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), "a\nb");
}

TEST_F(FormaSimples, EnterInADataGridMovesToTheNextColumnAndWrapsFromTheLast) {
    Focus(grid);
    // The model has 2 rows and 3 columns. From column 1 Enter goes to 2, then back to column 0 of
    // the same row; the focus stays in the grid.
    grid->setCurrentIndex(model->index(1, 1));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), model->index(1, 2));
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->currentIndex(), model->index(1, 0));
    EXPECT_EQ(QApplication::focusWidget(), grid);
}

TEST_F(FormaSimples, EscAnywhereClosesThroughTheMenuItem) {
    Focus(edit2);
    // One key press must give exactly one trigger of the menu item and one click of the button, so
    // closing by Esc takes the button's path and does not run twice.
    QSignalSpy sair1(form->Sair1, &QAction::triggered);
    QSignalSpy botao(form->B_Sair, &QToolButton::clicked);
    QTest::keyClick(edit2, Qt::Key_Escape);
    EXPECT_EQ(sair1.count(), 1);
    EXPECT_EQ(botao.count(), 1);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(FormaSimples, SairClosesTheModalWindow) {
    // SetUp has already shown the form as an ordinary window; it is hidden so that ShowModal can
    // open it again as a modal one.
    form->hide();
    // ShowModal does not return until the form closes, so the click is queued beforehand and is
    // delivered once the modal event loop runs.
    QTimer::singleShot(0, form.get(), [this] { QTest::mouseClick(form->B_Sair, Qt::LeftButton); });
    EXPECT_EQ(form->ShowModal(), orvex::ui::mrCancel);
    EXPECT_FALSE(form->isVisible());
}

// Every tool bar button of every base form: disabled, its caption is drawn in the platform's
// disabled colour, not in the navy of an enabled button.
TEST(BotoesDaBarra, ADisabledButtonLooksDisabledInEveryBaseForm) {
    std::vector<std::unique_ptr<QWidget>> formas;
    formas.push_back(std::make_unique<orvex::framework::TF_EntryGrid2>());
    formas.push_back(std::make_unique<orvex::framework::TF_DetailGrid2>());
    formas.push_back(std::make_unique<TF_Single_Form5>());
    formas.push_back(std::make_unique<orvex::framework::TF_PesquisaGlobal>());
    formas.push_back(std::make_unique<orvex::framework::TF_PesquisaGlobal2>());
    formas.push_back(std::make_unique<orvex::framework::TF_PesquisaGlobal5>());
    formas.push_back(std::make_unique<orvex::framework::TF_PesquisaGlobal5Report>());
    for (const auto& forma : formas) {
        int vistos = 0;
        for (QToolButton* b : forma->findChildren<QToolButton*>()) {
            // Buttons with no style sheet of their own, or with no caption, have no navy text to
            // compare.
            if (b->styleSheet().isEmpty() || b->text().isEmpty()) continue;
            SCOPED_TRACE((forma->objectName() + "." + b->objectName()).toStdString());
            // The forms are not shown, so no layout has sized the buttons; a fixed size leaves
            // room for the caption in the picture.
            b->resize(70, 26);
            b->setEnabled(true);
            // The darkest colour in the picture stands for the caption, which is darker than the
            // button's face.
            const QColor ativo = orvex::test::TintaMaisEscura(b->grab().toImage());
            b->setEnabled(false);
            const QColor inativo = orvex::test::TintaMaisEscura(b->grab().toImage());
            EXPECT_EQ(ativo, QColor("navy"));
            EXPECT_EQ(inativo, b->palette().color(QPalette::Disabled, QPalette::ButtonText));
            // Navy has a lightness of 64, so the disabled text must be above 114. This catches a
            // palette whose disabled colour is itself too dark to look different.
            EXPECT_GT(inativo.lightness(), ativo.lightness() + 50);
            ++vistos;
        }
        // Without this, a form whose buttons were all passed over would succeed with nothing
        // checked.
        EXPECT_GT(vistos, 0) << forma->metaObject()->className();
    }
}

}  // namespace
