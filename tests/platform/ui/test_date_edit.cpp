// Dates as users type them: the reading of the typed text, and the data-aware date edit driven
// by keys in a window (offscreen), its calendar included.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QPainter>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "mem_dataset.h"
#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dialog_recorder.h"
#include "platform/ui/form.h"
#include "platform/ui/format.h"
#include "platform/ui/menus.h"

using namespace orvex::ui;
using orvex::db::TDataSetState;
using orvex::db::TDataSource;
using orvex::db::TFieldType;
using orvex::ui::test::TMemDataSet;

namespace {

// ---------------------------------------------------------------------------------------------
// Reading typed dates

TEST(DatasDigitadas, WhatUsersTypeIsReadDayFirst) {
    // A fixed reference date keeps the results the same on whatever day the tests run: 5/8 has no
    // year and takes 2026 from here.
    const QDate hoje(2026, 12, 17);
    // Without separators the accepted texts have 4, 6 or 8 digits, so 0508 is read and 12345 is
    // not. With separators, day and month may have one digit and the year one, two or four: 1/1/0
    // is 2000, while 5/8/024 is refused. Spaces are dropped at the ends but do not separate the
    // parts.
    const struct {
        const char* texto;
        QDate data;  // null: not a date
    } casos[] = {
        {"05/08/2024", {2024, 8, 5}},
        {"05082024", {2024, 8, 5}},
        {"5/8/24", {2024, 8, 5}},
        {"5/8", {2026, 8, 5}},
        {"050824", {2024, 8, 5}},
        {"0508", {2026, 8, 5}},
        {" 5-8-2024 ", {2024, 8, 5}},
        {"5.8.2024", {2024, 8, 5}},
        {"29/02/2024", {2024, 2, 29}},
        {"31/12/99", {1999, 12, 31}},
        {"1/1/76", {1976, 1, 1}},
        {"1/1/75", {2075, 1, 1}},
        {"1/1/0", {2000, 1, 1}},
        {"010100", {2000, 1, 1}},
        {"31/12/9999", {9999, 12, 31}},
        // Not dates.
        {"", {}},
        {"   ", {}},
        {"31/02/2024", {}},
        {"29/02/2023", {}},
        {"99/99/9999", {}},
        {"00/08/2024", {}},
        {"05/13/2024", {}},
        {"05/08/0000", {}},
        {"05/08/0024", {}},
        {"5/8/024", {}},
        {"05/08/20245", {}},
        {"005/08/2024", {}},
        {"5082024", {}},
        {"12345", {}},
        {"5", {}},
        {"5//2024", {}},
        {"5/8/", {}},
        {"/8/2024", {}},
        {"5/8/2024/1", {}},
        {"5 8 2024", {}},
        {"O5/08/2024", {}},
        {"2024-08-05", {}},
        {"05/08/2024 10:00", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The output starts from a valid date that no case expects, so a refused text that still
        // changed it would be noticed.
        const QDate antes(1999, 1, 1);
        QDate d = antes;
        EXPECT_EQ(TryStrToDate(QString::fromUtf8(c.texto), d, hoje), c.data.isValid());
        EXPECT_EQ(d, c.data.isValid() ? c.data : antes) << "a text that is no date leaves it";
    }
}

TEST(DatasDigitadas, TwoDigitYearsFallInTheHundredYearsAroundToday) {
    // The range goes from 50 years before the reference year to 49 after it. For 2080 that is 2030
    // to 2129, so 30 gives 2030 and 29 gives 2129; for 2001 it is 1951 to 2050, so 51 gives 1951
    // and 50 gives 2050.
    const struct {
        QDate hoje;
        const char* texto;
        int ano;
    } casos[] = {
        {{2080, 6, 1}, "1/1/30", 2030}, {{2080, 6, 1}, "1/1/29", 2129},
        {{2080, 6, 1}, "1/1/99", 2099}, {{2001, 1, 1}, "1/1/51", 1951},
        {{2001, 1, 1}, "1/1/50", 2050}, {{2001, 1, 1}, "010150", 2050},
    };
    for (const auto& c : casos) {
        QDate d;
        ASSERT_TRUE(TryStrToDate(c.texto, d, c.hoje)) << c.texto;
        EXPECT_EQ(d.year(), c.ano) << c.texto << " on " << c.hoje.toString().toStdString();
    }
}

TEST(DatasDigitadas, ATimeMayFollowTheDate) {
    const QDate hoje(2026, 12, 17);
    // A date alone means midnight. The hour may have one digit, but the minutes are required and
    // need two, so 10 and 10:5 are refused. A good time does not rescue a bad date, as 31/02/2024
    // 10:00 shows.
    const struct {
        const char* texto;
        QDateTime esperado;  // null: refused
    } casos[] = {
        {"05/08/2024", {{2024, 8, 5}, {0, 0}}},
        {"05/08/2024 14:30", {{2024, 8, 5}, {14, 30}}},
        {"5/8/24  9:05:30 ", {{2024, 8, 5}, {9, 5, 30}}},
        {"05082024 23:59:59", {{2024, 8, 5}, {23, 59, 59}}},
        {"05/08/2024 24:00", {}},
        {"05/08/2024 10:60", {}},
        {"05/08/2024 10", {}},
        {"05/08/2024 10:5", {}},
        {"31/02/2024 10:00", {}},
    };
    for (const auto& c : casos) {
        QDateTime d;
        EXPECT_EQ(TryStrToDateTime(c.texto, d, hoje), c.esperado.isValid()) << c.texto;
        // The output is compared only for accepted texts; for refused ones this test makes no
        // claim about what it holds.
        if (c.esperado.isValid()) {
            EXPECT_EQ(d, c.esperado) << c.texto;
        }
    }
}

TEST(DatasDigitadas, ATextThatIsNoDateIsToldInPortuguese) {
    try {
        orvex::ui::StrToDate(" 31/02/2024 ");
        FAIL();
    } catch (const EConvertError& e) {
        // The message quotes the text without the spaces around it, although StrToDate was given
        // them.
        EXPECT_EQ(e.Message(), InvalidDateMessage("31/02/2024"));
        EXPECT_TRUE(e.Message().startsWith("\"31/02/2024\" não é uma data válida."))
            << e.Message().toStdString();
    }
    EXPECT_EQ(orvex::ui::StrToDate("05082024"), QDate(2024, 8, 5));
    EXPECT_EQ(ApplicationLocale().name(), "pt_BR");
}

// ---------------------------------------------------------------------------------------------
// The date edit in a window

std::unique_ptr<TMemDataSet> Titulos() {
    // The first row gives tests a known date to start from, 31/05/2024, and the second an empty
    // one.
    return std::make_unique<TMemDataSet>(
        std::vector<TMemDataSet::Coluna>{{"NUMERO", TFieldType::ftString},
                                         {"VENCIMENTO", TFieldType::ftDate}},
        std::vector<std::vector<QVariant>>{{"A-1", QDate(2024, 5, 31)}, {"A-2", QVariant()}});
}

// A window as the module's edit windows are: Esc on its menu closes it, Enter moves on.
class TJanela : public TForm {
public:
    TJanela() {
        SetKeyPreview(true);
        auto* layout = new QVBoxLayout(this);
        // The order of creation is the tab order, and the tests count on Tab and Enter going from
        // the date to numero.
        data = new TDBDateEdit(this);
        numero = new TDBEdit(this);
        outro = new QLineEdit(this);
        layout->addWidget(data);
        layout->addWidget(numero);
        layout->addWidget(outro);
        menu = new TPopupMenu("PopupMenu1", this);
        // The log entry is how tests learn that Esc got as far as the window. Closing only hides
        // the window here, so a test can show it again.
        menu->AddItem("Sair1", "&Sair", QKeySequence(Qt::Key_Escape), [this] {
            log << "sair";
            close();
        });
        SetPopupMenu(this, menu);
    }
    TDBDateEdit* data;
    TDBEdit* numero;
    QLineEdit* outro;
    TPopupMenu* menu;
    QStringList log;

protected:
    // Enter is cleared from Key before the focus moves on, and other keys pass unchanged. This
    // leaves the date edit by code instead of by Tab, so a refused date has to hold against this
    // way out too.
    void FormKeyPress(QChar& Key) override {
        if (Key != QChar(u'\r')) return;
        Key = QChar();
        focusNextChild();
    }
};

class DataEdit : public ::testing::Test {
protected:
    // The window must be active before a test can give focus to an edit. A fatal failure in SetUp
    // keeps the test body from running, so a test does not meet the data pointer while it is still
    // null.
    void SetUp() override {
        ds = Titulos();
        ds->Open();
        src.SetDataSet(ds.get());
        janela = std::make_unique<TJanela>();
        janela->data->SetDataSource(&src);
        janela->data->SetDataField("VENCIMENTO");
        janela->numero->SetDataSource(&src);
        janela->numero->SetDataField("NUMERO");
        janela->resize(300, 140);
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
        data = janela->data;
    }
    void Foca(QWidget* w) {
        w->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), w);
    }
    // Ctrl+A and the text, as a user replaces what an edit shows.
    void Digita(const QString& texto) {
        Foca(data);
        QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
        // Typing no characters would leave the selected text where it is, so emptying the edit
        // needs a key of its own.
        if (texto.isEmpty())
            QTest::keyClick(data, Qt::Key_Delete);
        else
            QTest::keyClicks(data, texto);
    }
    // The key goes to whichever widget has the focus at that moment, so the same call serves the
    // edit, an open calendar and the window. Something must have the focus when it is called.
    void Tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QApplication::processEvents();
    }
    // Reads the field and not the edit; comparing the two is how the tests tell a typed date from
    // a written one.
    QVariant Guardado() const { return ds->FieldByName("VENCIMENTO").Value(); }

    TApplication app;
    // Messages are recorded here instead of opening a dialog that would wait for a user. The
    // recorder is declared before the service that refers to it, so it outlives that service.
    TDialogRecorder dlg;
    TScopedDialogService servico{dlg};
    std::unique_ptr<TMemDataSet> ds;
    TDataSource src;
    std::unique_ptr<TJanela> janela;
    TDBDateEdit* data = nullptr;
};

TEST_F(DataEdit, WhatIsTypedIsStoredWhenTabLeavesTheField) {
    // The edit is given no reference date, so the year expected for 5/8 and 0508 has to come from
    // the clock as well.
    const int ano = QDate::currentDate().year();
    const struct {
        QString digitado;
        QVariant guardado;  // null: the field is emptied
        QString mostrado;
    } casos[] = {
        {"05/08/2024", QDate(2024, 8, 5), "05/08/2024"},
        {"05082024", QDate(2024, 8, 5), "05/08/2024"},
        {"5/8/24", QDate(2024, 8, 5), "05/08/2024"},
        {"050824", QDate(2024, 8, 5), "05/08/2024"},
        {"5/8", QDate(ano, 8, 5), QString("05/08/%1").arg(ano)},
        {"0508", QDate(ano, 8, 5), QString("05/08/%1").arg(ano)},
        {"5-8-2024", QDate(2024, 8, 5), "05/08/2024"},
        {"29/2/2024", QDate(2024, 2, 29), "29/02/2024"},
        {"", QVariant(), ""},
        {"  ", QVariant(), ""},
        // Letters are not taken.
        {"5a/8b/2c024", QDate(2024, 8, 5), "05/08/2024"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        ds->First();
        EXPECT_EQ(data->text(), "31/05/2024");
        Digita(c.digitado);
        EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
        EXPECT_EQ(Guardado(), QVariant(QDate(2024, 5, 31))) << "written only when leaving";
        Tecla(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), janela->numero) << "Tab leaves the field";
        if (c.guardado.isNull())
            EXPECT_TRUE(ds->FieldByName("VENCIMENTO").IsNull());
        else
            EXPECT_EQ(Guardado(), c.guardado);
        EXPECT_EQ(data->text(), c.mostrado);
        // Once written, the text no longer counts as pending, so a later post has nothing left to
        // take from this edit.
        EXPECT_FALSE(data->DataLink()->Modified());
        // Discards the date just stored. The next case then starts again from 31/05/2024 and from
        // browse, without which its check for dsEdit would prove nothing.
        ds->Cancel();
    }
    EXPECT_TRUE(dlg.messages.empty());

    // An empty date shows empty and stays empty when left untouched.
    ds->Next();
    EXPECT_EQ(data->text(), "");
    Foca(data);
    Tecla(Qt::Key_Tab);
    EXPECT_TRUE(ds->FieldByName("VENCIMENTO").IsNull());
    // Passing through the field without typing must not start an edit of the record.
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(janela->log.isEmpty());
}

TEST_F(DataEdit, AWrongDateIsRefusedKeepingTheTextAndTheFocus) {
    // These texts contain only digits and slashes, so they can all be typed; they are found wrong
    // only when the edit is left.
    for (const QString errada : {"31/02/2024", "99/99/9999", "5/8/024", "12345", "0/8"}) {
        SCOPED_TRACE(errada.toStdString());
        dlg.messages.clear();
        ds->First();
        Digita(errada);
        Tecla(Qt::Key_Tab);
        // The count goes up by one for each attempt in this round: Tab, click, Enter and
        // UpdateRecord make four. A higher number would mean that giving the focus back had set
        // off the check again.
        ASSERT_EQ(dlg.messages.size(), 1u);
        EXPECT_EQ(dlg.messages[0].text, InvalidDateMessage(errada));
        EXPECT_EQ(dlg.messages[0].type, TMsgDlgType::mtError);
        EXPECT_EQ(QApplication::focusWidget(), data);
        EXPECT_EQ(data->text(), errada);
        EXPECT_EQ(data->selectedText(), errada) << "ready to be typed over";
        EXPECT_EQ(Guardado(), QVariant(QDate(2024, 5, 31)));
        // Because the text still counts as modified, the next attempt to leave checks it again
        // instead of letting it through as unchanged.
        EXPECT_TRUE(data->DataLink()->Modified());

        // Leaving otherwise (a click, Enter moving on) gives the focus back too.
        QTest::mouseClick(janela->numero, Qt::LeftButton);
        // The click may first move the focus to numero, so queued events must run before checking
        // that it came back.
        QApplication::processEvents();
        EXPECT_EQ(dlg.messages.size(), 2u);
        EXPECT_EQ(QApplication::focusWidget(), data);
        EXPECT_EQ(data->text(), errada);
        Tecla(Qt::Key_Return);
        EXPECT_EQ(dlg.messages.size(), 3u);
        EXPECT_EQ(QApplication::focusWidget(), data);
        EXPECT_EQ(data->text(), errada);

        // Posting stops at it the same way.
        EXPECT_THROW(UpdateRecord(ds.get()), orvex::EAbort);
        EXPECT_EQ(dlg.messages.size(), 4u);
        QApplication::processEvents();
        EXPECT_EQ(data->text(), errada);

        // Typed right, it leaves.
        QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(data, "01062024");
        Tecla(Qt::Key_Return);
        // The same Enter that was refused before now stores 1 June 2024 and moves on, without a
        // fifth message.
        EXPECT_EQ(Guardado(), QVariant(QDate(2024, 6, 1)));
        EXPECT_EQ(QApplication::focusWidget(), janela->numero);
        EXPECT_EQ(dlg.messages.size(), 4u);
        ds->Cancel();
    }
    EXPECT_TRUE(janela->log.isEmpty());
}

// The exit handler sees the date written, once per leaving; not a refused date, not the
// calendar opening.
TEST_F(DataEdit, TheExitHandlerRunsOnceTheDateIsWritten) {
    QList<QVariant> vistos;
    data->OnExit = [&](QObject* s) {
        EXPECT_EQ(s, data);
        // Taking the field's value at the moment of the call proves the order: a handler run
        // before the write would record 31/05/2024.
        vistos << Guardado();
    };
    Digita("010724");
    // The typed 010724 is still unwritten at this point. The calendar may take the focus, but
    // neither opening it nor closing it with Esc counts as leaving the date.
    Tecla(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(data->DroppedDown());
    Tecla(Qt::Key_Escape);
    EXPECT_TRUE(vistos.isEmpty());
    Tecla(Qt::Key_Tab);
    EXPECT_EQ(vistos, QList<QVariant>{QDate(2024, 7, 1)});
    // June has 30 days, so both the Tab and the click that follow are refused: two messages, and
    // still only one recorded exit.
    Digita("31/06/2024");
    Tecla(Qt::Key_Tab);
    QTest::mouseClick(janela->numero, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(vistos.size(), 1);
    EXPECT_EQ(dlg.messages.size(), 2u);
    QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(data, "30/06/2024");
    QTest::mouseClick(janela->numero, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(vistos, (QList<QVariant>{QDate(2024, 7, 1), QDate(2024, 6, 30)}));
    EXPECT_EQ(QApplication::focusWidget(), janela->numero);
}

TEST_F(DataEdit, KeysWorkAsInAnyLineEdit) {
    Foca(data);
    QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(data->selectedText(), "31/05/2024");
    QTest::keyClicks(data, "05/08/2024");
    EXPECT_EQ(data->text(), "05/08/2024") << "the slashes stay";
    QTest::keyClick(data, Qt::Key_Home);
    QTest::keyClick(data, Qt::Key_Delete);
    EXPECT_EQ(data->text(), "5/08/2024");
    QTest::keyClick(data, Qt::Key_End);
    QTest::keyClick(data, Qt::Key_Backspace);
    QTest::keyClick(data, Qt::Key_Backspace);
    EXPECT_EQ(data->text(), "5/08/20");
    // No spinning: the arrows leave the date as it is.
    QTest::keyClick(data, Qt::Key_Up);
    QTest::keyClick(data, Qt::Key_Down);
    EXPECT_EQ(data->text(), "5/08/20");
    // Nothing piles up past a date's length.
    QTest::keyClicks(data, "2412345678");
    // The edit held 5/08/20, 7 characters, and ten more digits were typed. It stops at 12, so the
    // last five are dropped.
    EXPECT_EQ(data->text().size(), 12);
    QTest::keyClick(data, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(data, Qt::Key_Backspace);
    QTest::keyClicks(data, "5/8/2024");
    // Date() already reads the typed text while the focus is still inside; the field gets it only
    // with the Tab below.
    EXPECT_EQ(data->Date(), QDate(2024, 8, 5));
    Tecla(Qt::Key_Tab);
    EXPECT_EQ(Guardado(), QVariant(QDate(2024, 8, 5)));
}

// Esc first undoes what was typed and not yet written, in a date edit as in any data-aware
// edit; only a second Esc reaches the window's menu (which closes it).
TEST_F(DataEdit, EscUndoesTheTypingBeforeItClosesTheWindow) {
    struct Caso {
        QLineEdit* edit;
        const char* digitado;
        const char* original;
    };
    // The same steps run on the date edit and on a plain data-aware edit, so the two cannot come
    // to treat Esc differently without this test failing.
    for (const Caso& c : {Caso{data, "0508", "31/05/2024"}, Caso{janela->numero, "X-9", "A-1"}}) {
        SCOPED_TRACE(c.digitado);
        janela->log.clear();
        Foca(c.edit);
        QTest::keyClick(c.edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(c.edit, c.digitado);
        Tecla(Qt::Key_Escape);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_TRUE(janela->log.isEmpty());
        EXPECT_EQ(c.edit->text(), c.original);
        EXPECT_EQ(QApplication::focusWidget(), c.edit);
        // The case holds a plain QLineEdit pointer, so the data link is reached by a cast to
        // TDBControl. An edit added to the list must be one too, or the cast gives null.
        EXPECT_FALSE(dynamic_cast<TDBControl*>(c.edit)->DataLink()->Modified());
        // Nothing was written: leaving changes nothing.
        Tecla(Qt::Key_Tab);
        EXPECT_EQ(Guardado(), QVariant(QDate(2024, 5, 31)));
        EXPECT_EQ(ds->FieldByName("NUMERO").AsString(), "A-1");
        // Ends any edit of the record that the typing began, so the next Esc starts from the
        // stored values.
        ds->Cancel();
        // With nothing to undo, Esc goes on to the window.
        Foca(c.edit);
        Tecla(Qt::Key_Escape);
        EXPECT_EQ(janela->log, QStringList{"sair"});
        EXPECT_FALSE(janela->isVisible());
        // The second Esc hid the window, and the next case can focus its edit only in a window
        // that is shown and active again.
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    // A read-only edit holds nothing to undo.
    janela->log.clear();
    data->setReadOnly(true);
    Foca(data);
    QTest::keyClicks(data, "01");
    EXPECT_EQ(data->text(), "31/05/2024");
    Tecla(Qt::Key_Escape);
    EXPECT_EQ(janela->log, QStringList{"sair"});
}

// The calendar's day (row 0 of the view's model holds the day names).
QTableView* VistaDoCalendario(QCalendarWidget* c) {
    // The view is found by the object name Qt gives it inside the calendar. If no such child
    // exists the result is null, so callers check it.
    return c->findChild<QTableView*>("qt_calendar_calendarview");
}

QString BotaoDoMes(QCalendarWidget* c) {
    auto* b = c->findChild<QToolButton*>("qt_calendar_monthbutton");
    // A missing button gives an empty text, which fails the comparison with the month's name
    // instead of crashing the test.
    return b ? b->text() : QString();
}

// Whatever the machine's locale (here English, and the C locale of LANG=C), the calendar
// speaks Portuguese.
TEST_F(DataEdit, TheCalendarSpeaksPortugueseAndPicksByKeyboard) {
    for (const QLocale& maquina : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()}) {
        SCOPED_TRACE(maquina.name().toStdString());
        const QLocale antes;
        QLocale::setDefault(maquina);
        // Puts the default locale back at the end of each round, also when an ASSERT returns
        // early; otherwise later tests would run under the locale set here.
        struct Volta {
            QLocale l;
            ~Volta() { QLocale::setDefault(l); }
        } volta{antes};
        // The fixture's own edit was created before the locale changed, so a new one is needed to
        // show that creation under another locale still gives a Portuguese calendar.
        auto* nova = new TDBDateEdit(janela.get());
        nova->SetDataSource(&src);
        nova->SetDataField("VENCIMENTO");
        janela->layout()->addWidget(nova);
        nova->show();
        Foca(nova);
        Tecla(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(nova->DroppedDown());
        QCalendarWidget* cal = nova->Calendar();
        EXPECT_EQ(cal->selectedDate(), QDate(2024, 5, 31));
        EXPECT_EQ(cal->locale().name(), "pt_BR");
        EXPECT_EQ(cal->firstDayOfWeek(), Qt::Sunday);
        EXPECT_EQ(BotaoDoMes(cal), "maio");
        QTableView* vista = VistaDoCalendario(cal);
        ASSERT_NE(vista, nullptr);
        QStringList dias;
        for (int c = 0; c < 7; ++c)
            dias << vista->model()->data(vista->model()->index(0, c)).toString();
        const QLocale pt = ApplicationLocale();
        // The week starts on Sunday, so column 0 is Sunday, which QLocale numbers 7, and column 1
        // is Monday, number 1.
        EXPECT_EQ(dias.first(), pt.dayName(7, QLocale::ShortFormat));
        EXPECT_EQ(dias[1], pt.dayName(1, QLocale::ShortFormat));
        EXPECT_FALSE(dias.contains("Sun")) << dias.join(' ').toStdString();
        EXPECT_TRUE(dias.first().startsWith("dom")) << dias.join(' ').toStdString();

        // Right goes to the next day (June: the month's name follows), Enter picks it.
        Tecla(Qt::Key_Right);
        EXPECT_EQ(BotaoDoMes(cal), "junho");
        Tecla(Qt::Key_Return);
        EXPECT_FALSE(nova->DroppedDown());
        EXPECT_EQ(nova->text(), "01/06/2024");
        EXPECT_EQ(QApplication::focusWidget(), nova);
        EXPECT_EQ(Guardado(), QVariant(QDate(2024, 5, 31))) << "written when leaving";
        Tecla(Qt::Key_Tab);
        EXPECT_EQ(Guardado(), QVariant(QDate(2024, 6, 1)));

        // F4 opens it too; Esc closes it and changes nothing, the window stays.
        Foca(nova);
        Tecla(Qt::Key_F4);
        ASSERT_TRUE(nova->DroppedDown());
        // Moves the calendar on to 2 June, so that the unchanged 01/06/2024 shows Esc discarding
        // the move.
        Tecla(Qt::Key_Right);
        Tecla(Qt::Key_Escape);
        EXPECT_FALSE(nova->DroppedDown());
        EXPECT_EQ(nova->text(), "01/06/2024");
        EXPECT_TRUE(janela->isVisible());
        EXPECT_TRUE(janela->log.isEmpty());
        ds->Cancel();
        // The record is back at 31/05/2024, and removing this edit leaves the window with only its
        // own controls for the second locale.
        delete nova;
    }
}

TEST_F(DataEdit, TheButtonOpensTheCalendarExceptWhenReadOnly) {
    QTest::mouseClick(data->Button(), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(data->DroppedDown());
    // A click on a day picks it.
    QTableView* vista = VistaDoCalendario(data->Calendar());
    const QModelIndex dia = [&] {
        // Row 0 is skipped because it holds the day names. The view also shows days of the
        // neighbouring months, so the search keeps to the upper rows: 1 May 2024 is a Wednesday,
        // which puts the 14th in the third week, row 3.
        for (int r = 1; r < vista->model()->rowCount(); ++r)
            for (int c = 0; c < 7; ++c) {
                const QModelIndex i = vista->model()->index(r, c);
                if (vista->model()->data(i).toInt() == 14 && r < 4) return i;
            }
        return QModelIndex();
    }();
    ASSERT_TRUE(dia.isValid());
    // Item views receive the mouse on their viewport, and visualRect gives the cell's position
    // relative to it.
    QTest::mouseClick(vista->viewport(), Qt::LeftButton, {}, vista->visualRect(dia).center());
    QApplication::processEvents();
    EXPECT_FALSE(data->DroppedDown());
    EXPECT_EQ(data->text(), "14/05/2024");
    EXPECT_EQ(QApplication::focusWidget(), data);
    Tecla(Qt::Key_Tab);
    EXPECT_EQ(Guardado(), QVariant(QDate(2024, 5, 14)));
    ds->Cancel();

    // Read-only as the module's helpers make it (by the property): no calendar, no change.
    data->setProperty("readOnly", true);
    // The button has to follow the property, since the helpers set only that and know nothing of
    // the button.
    EXPECT_FALSE(data->Button()->isEnabled());
    QTest::mouseClick(data->Button(), Qt::LeftButton);
    EXPECT_FALSE(data->DroppedDown());
    Foca(data);
    Tecla(Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(data->DroppedDown());
    // A date set by code is ignored too while the edit is read-only: the text stays and the record
    // is not put into edit.
    data->SetDate(QDate(2020, 1, 1));
    EXPECT_EQ(data->text(), "31/05/2024");
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    data->setProperty("readOnly", false);
    EXPECT_TRUE(data->Button()->isEnabled());
}

// The edit with its calendar open, as the user sees it (saved where ORVEX_TEST_OUTPUT says).
TEST_F(DataEdit, PictureWithTheCalendarOpen) {
    // The present default locale is copied before the next statement replaces it, and is put back
    // when the test ends.
    struct Volta {
        QLocale l;
        ~Volta() { QLocale::setDefault(l); }
    } volta{QLocale()};
    QLocale::setDefault(QLocale::c());
    Foca(data);
    Tecla(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(data->DroppedDown());
    QWidget* popup = data->Calendar()->window();
    QApplication::processEvents();
    const QRect jr = janela->frameGeometry();
    const QRect pr = popup->geometry();
    // Both rectangles are in screen coordinates, and taking away the corner of their union turns
    // them into positions in the picture. With the union starting at (100, 100), a popup at (120,
    // 150) is drawn at (20, 50).
    const QRect todo = jr.united(pr);
    QPixmap foto(todo.size());
    foto.fill(Qt::darkGray);
    {
        // The inner block ends the painter before the picture is saved.
        QPainter p(&foto);
        p.drawPixmap(janela->geometry().topLeft() - todo.topLeft(), janela->grab());
        p.drawPixmap(pr.topLeft() - todo.topLeft(), popup->grab());
    }
    EXPECT_GT(pr.top(), data->mapToGlobal(QPoint(0, 0)).y()) << "below the edit";
    const QByteArray fora = qgetenv("ORVEX_TEST_OUTPUT");
    // Without the variable no file is written, and the test checks only where the calendar opens.
    if (!fora.isEmpty()) {
        EXPECT_TRUE(foto.save(QDir(QString::fromLocal8Bit(fora)).filePath("data_calendario.png")));
    }
    Tecla(Qt::Key_Escape);
}

}  // namespace
