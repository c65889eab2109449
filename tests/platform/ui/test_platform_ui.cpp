// The module's application object, dialog service, language dispatcher with Qt's own
// translations, and the grid localizer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_recorder.h"
#include "platform/ui/form.h"
#include "platform/ui/localizer.h"
#include "platform/ui/silang.h"

using namespace orvex::ui;

namespace {

// Checks the services a module's forms rely on: the application object that owns forms and
// receives exceptions, the replaceable dialog service, the language dispatcher that also switches
// Qt's own texts, and the grid localizer. These are reached through process-wide pointers, so the
// tests create them as locals and several check that the pointer is given back when the object
// goes. A recorder can take the place of real dialogs, answering from a queue and keeping what was
// asked. The form class here writes its life events to a list, so that tests can check their
// order.
class TFormEventos : public TForm {
public:
    explicit TFormEventos(QStringList* log) : log_(log) {}
    ~TFormEventos() override { *log_ << "dtor"; }

protected:
    void FormCreate() override { *log_ << "create"; }
    // Logged before "dtor", so it has to be called while the object is still whole: a virtual call
    // made from the base class destructor would no longer reach this override.
    void FormDestroy() override { *log_ << "destroy"; }

private:
    // Borrowed from the test and written to as late as the destructor, so the list must outlive
    // the form.
    QStringList* log_;
};

}  // namespace

TEST(Application, OwnsItsFormsAndFreesThemNewestFirstWithTheirDestroyEvent) {
    QStringList log1, log2;
    // QPointer turns null when its object is deleted, so the checks after the block can tell
    // without touching freed memory.
    QPointer<TForm> a, b;
    {
        TApplication app;
        EXPECT_EQ(TApplication::Instance(), &app);
        a = app.CreateForm<TFormEventos>(&log1);
        b = app.CreateForm<TFormEventos>(&log2);
        // FormCreate has already run when CreateForm returns.
        EXPECT_EQ(log1, QStringList{"create"});
        EXPECT_EQ(app.ComponentCount(), 2);
    }
    EXPECT_EQ(TApplication::Instance(), nullptr);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(log1, (QStringList{"create", "destroy", "dtor"}));
}

TEST(Application, FreeAndNilClearsTheVariableAndForgetsObjectsFreedElsewhere) {
    TApplication app;
    QStringList log;
    TFormEventos* f = app.CreateForm<TFormEventos>(&log);
    // Takes the variable by reference, so it can delete the form, with its destroy event, and also
    // leave f null.
    FreeAndNil(f);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(app.ComponentCount(), 0);
    EXPECT_EQ(log, (QStringList{"create", "destroy", "dtor"}));

    // Released by someone else: the application object must not free it again.
    auto* g = app.CreateForm<TForm>();
    // The temporary unique_ptr deletes the form at once through QObject's virtual destructor,
    // without going through the application's functions. The count must still fall to 0, or the
    // application would delete the form a second time at its own end.
    std::unique_ptr<QObject>(g).reset();
    EXPECT_EQ(app.ComponentCount(), 0);
}

TEST(Application, ExceptionsGoToTheHandlerAndTheSilentAbortToNobody) {
    TApplication app;
    TDialogRecorder dlg;
    TScopedDialogService scope(dlg);

    // With no OnException set, the text of the exception goes to an error dialog, here caught by
    // the recorder.
    app.HandleException(nullptr, std::runtime_error("sem tratador"));
    ASSERT_EQ(dlg.messages.size(), 1u);
    EXPECT_EQ(dlg.messages[0].text, "sem tratador");
    EXPECT_EQ(dlg.messages[0].type, TMsgDlgType::mtError);

    QString visto;
    app.OnException = [&](QObject*, const std::exception& e) { visto = e.what(); };
    // RunGuarded catches what the callable throws and passes it to the handler; once a handler is
    // set, no dialog appears.
    RunGuarded(nullptr, [] { throw std::runtime_error("no evento"); });
    RunGuarded(nullptr, [] { orvex::Abort(); });
    // The abort came after this text was stored and did not replace it, and the message count is
    // still the 1 from the first step, so it reached neither handler nor dialog.
    EXPECT_EQ(visto, "no evento");
    EXPECT_EQ(dlg.messages.size(), 1u);
}

TEST(Dialogs, TheReplacedServiceRecordsAndAnswers) {
    TDialogRecorder dlg;
    {
        TScopedDialogService scope(dlg);
        // A queued answer serves one dialog; the next call finds the queue empty and falls back on
        // the first button.
        dlg.QueueAnswer(mrNo);
        EXPECT_EQ(MessageDlg("Deseja excluir registro?", TMsgDlgType::mtConfirmation,
                             {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}),
                  mrNo);
        // Nothing queued: the first button.
        EXPECT_EQ(MessageDlg("x", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}), mrOk);
        // With no input queued the recorder returns the initial text, as if the user had accepted
        // it unchanged.
        EXPECT_EQ(InputBox("Título", "Valor:", "padrão"), "padrão");
        dlg.QueueInput("digitado");
        EXPECT_EQ(InputBox("Título", "Valor:", "padrão"), "digitado");
    }
    ASSERT_EQ(dlg.messages.size(), 2u);
    EXPECT_EQ(dlg.messages[0].buttons, (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}));
    // MessageDlg takes no caption, so it is derived from the type: mtConfirmation gives
    // "Confirmação" and mtWarning "Aviso".
    EXPECT_EQ(dlg.messages[0].caption, "Confirmação");
    EXPECT_EQ(dlg.messages[1].caption, "Aviso");
    EXPECT_EQ(dlg.asked.size(), 2u);
    EXPECT_EQ(dlg.asked[0].initial, "padrão");
    // Leaving the block ended the scope, so the recorder is no longer the service in use.
    EXPECT_NE(&DialogService(), &dlg);
}

TEST(Dialogs, AMessageBoxKeepsItsOwnCaption) {
    TDialogRecorder dlg;
    TScopedDialogService scope(dlg);
    dlg.QueueAnswer(mrOk);
    EXPECT_EQ(MessageBox("Para prosseguir exclua a remessa.", "Atenção", TMsgDlgType::mtWarning,
                         {TMsgDlgBtn::mbOK}),
              mrOk);
    ASSERT_EQ(dlg.messages.size(), 1u);
    // The given caption wins over "Aviso", which the warning type alone would give.
    EXPECT_EQ(dlg.messages[0].caption, "Atenção");
    EXPECT_EQ(dlg.messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(dlg.messages[0].buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
}

// The box the default service shows: its caption, icon and buttons, answered from the keyboard.
TEST(Dialogs, TheMessageBoxShowsItsCaptionAndAnswersFromTheKeyboard) {
    using B = TMsgDlgBtn;
    using T = TMsgDlgType;
    // Escape picks Cancel where there is one and the sole OK button otherwise; Return picks the
    // first button listed. An empty button set still yields a box with OK, so it can be closed.
    const struct {
        const char* caption;
        T tipo;
        TMsgDlgButtons botoes;
        QMessageBox::Icon icone;
        const char* textos;  // sorted
        Qt::Key tecla;
        int resultado;
    } casos[] = {
        {"Atenção", T::mtWarning, {B::mbOK}, QMessageBox::Warning, "OK", Qt::Key_Return, mrOk},
        {"Atenção", T::mtWarning, {B::mbOK}, QMessageBox::Warning, "OK", Qt::Key_Escape, mrOk},
        {"Confirmação",
         T::mtConfirmation,
         {B::mbYes, B::mbNo},
         QMessageBox::Question,
         "&Não|&Sim",
         Qt::Key_Return,
         mrYes},
        {"Erro",
         T::mtError,
         {B::mbOK, B::mbCancel},
         QMessageBox::Critical,
         "Cancelar|OK",
         Qt::Key_Escape,
         mrCancel},
        {"Orvex", T::mtCustom, {}, QMessageBox::NoIcon, "OK", Qt::Key_Return, mrOk},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caption);
        auto caixa = CaixaMensagem("Texto", c.caption, c.tipo, c.botoes);
        EXPECT_EQ(caixa->windowTitle(), c.caption);
        EXPECT_EQ(caixa->text(), "Texto");
        EXPECT_EQ(caixa->icon(), c.icone);
        QStringList textos;
        for (const QAbstractButton* b : caixa->buttons()) textos << b->text();
        // The order of buttons in a message box depends on the platform's style, so the texts are
        // sorted before the comparison.
        textos.sort();
        EXPECT_EQ(textos.join('|'), c.textos);
        caixa->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(caixa.get()));
        // The key goes to the widget with the focus, as a real key press would, or to the box
        // itself if nothing has it.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : caixa.get(),
                        c.tecla);
        EXPECT_FALSE(caixa->isVisible());
        ASSERT_NE(caixa->clickedButton(), nullptr);
        // Each button carries its mr value in this property, which is how a clicked button becomes
        // a result.
        EXPECT_EQ(caixa->clickedButton()->property("modalResult").toInt(), c.resultado);
    }
}

TEST(Dialogs, OffscreenTheDefaultServiceAnswersWithTheFirstButtonInsteadOfWaiting) {
    // The answers below rest on this platform: on a real screen the calls would open a box and
    // wait for a user.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(
        MessageDlg("aviso de teste", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}),
        mrYes);
    EXPECT_EQ(MessageBox("remessa gerada", "Atenção", TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}),
              mrOk);
    // What would have been shown goes to stderr as "[caption] text", one line per message, so an
    // unattended run leaves a trace.
    EXPECT_EQ(QString::fromLocal8Bit(::testing::internal::GetCapturedStderr()),
              "[Aviso] aviso de teste\n[Atenção] remessa gerada\n");
    QString v = "x";
    // Offscreen the input box counts as cancelled: it returns false and leaves the variable as it
    // was.
    EXPECT_FALSE(InputQuery("c", "p", v));
    EXPECT_EQ(v, "x");
}

TEST(LangDispatcher, NumbersLanguagesFromOneAndTranslatesAttachedForms) {
    TsiLangDispatcher main;
    EXPECT_EQ(TsiLangDispatcher::Main(), &main);
    EXPECT_EQ(main.LangNames(), (QStringList{"Portuguese", "Spanish", "English"}));
    EXPECT_EQ(main.ActiveLanguage(), 1);

    QLabel label;
    // Held by pointer so that it can be released before the dispatcher. It attaches itself to the
    // main dispatcher without being told which one.
    auto lang = std::make_unique<TsiLang>();
    EXPECT_EQ(lang->Dispatcher(), &main);
    // One text per language, in dispatcher order. The text for the active language is applied at
    // once, not just at the next change.
    lang->AddProperty(&label, "text", {"&Sair", "&Salir", "&Exit"});
    lang->AddString("IDS_0", {"Deseja excluir registro?", "", "Delete record?"});
    EXPECT_EQ(label.text(), "&Sair");

    main.SetActiveLanguage(3);
    EXPECT_EQ(label.text(), "&Exit");
    EXPECT_EQ(lang->GetText("IDS_0"), "Delete record?");
    main.SetActiveLanguage(2);
    EXPECT_EQ(label.text(), "&Salir");
    // An empty text falls back on the first language.
    EXPECT_EQ(lang->GetText("IDS_0"), "Deseja excluir registro?");  // no Spanish text

    // Valid numbers run from 1 to 3. A rejected one throws before anything changes, so language 2
    // stays active.
    EXPECT_THROW(main.SetActiveLanguage(0), std::out_of_range);
    EXPECT_THROW(main.SetActiveLanguage(4), std::out_of_range);
    EXPECT_EQ(main.ActiveLanguage(), 2);
    EXPECT_EQ(main.TranslatorCount(), 1);
    lang.reset();
    // The translator's destructor detaches it, so the dispatcher keeps no pointer to a dead
    // object.
    EXPECT_EQ(main.TranslatorCount(), 0);
}

namespace {

// The texts of an edit's context menu as a right click shows it.
QStringList MenuDeContexto(QLineEdit& edit) {
    QContextMenuEvent clique(QContextMenuEvent::Mouse, edit.rect().center(),
                             edit.mapToGlobal(edit.rect().center()));
    QApplication::sendEvent(&edit, &clique);
    QStringList textos;
    // The edit opens its menu without blocking, so it can be picked up as the active popup. If
    // none opened, the empty list makes the caller's assertion fail.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return textos;
    // Qt puts the shortcut after a tab, so "&Undo\tCtrl+Z" is cut to "&Undo".
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) textos << a->text().section(QLatin1Char('\t'), 0, 0);
    menu->close();
    QApplication::processEvents();
    return textos;
}

// The buttons of the input box as it shows them.
QStringList Botoes(QDialog& caixa) {
    // QInputDialog may put off building its widgets until it is shown, so the button box is looked
    // up only afterwards.
    caixa.show();
    QStringList textos;
    if (const auto* botoes = caixa.findChild<QDialogButtonBox*>())
        for (const QPushButton* b : botoes->findChildren<QPushButton*>()) textos << b->text();
    caixa.close();
    return textos;
}

}  // namespace

TEST(TraducaoQt, QtsOwnTextsSpeakTheMainDispatchersLanguage) {
    const struct {
        int idioma;
        QString desfazer, colar, cancelar;
    } casos[] = {
        {1, "&Desfazer", "C&olar", "Cancelar"},
        {2, "&Deshacer", "&Pegar", "Cancelar"},
        {3, "&Undo", "&Paste", "Cancel"},
        {1, "&Desfazer", "C&olar", "Cancelar"},  // and back
    };
    QLineEdit edit;
    edit.setText("abc");
    edit.show();
    // Held by pointer because the end of the test destroys it while the edit is still in use.
    auto main = std::make_unique<TsiLangDispatcher>();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        main->SetActiveLanguage(c.idioma);
        // Qt's built-in texts are English, so language 3 needs no translation file; the other two
        // must have loaded one.
        EXPECT_EQ(main->TraducaoQt().Arquivo().isEmpty(), c.idioma == 3);
        const QStringList menu = MenuDeContexto(edit);
        ASSERT_FALSE(menu.isEmpty());
        EXPECT_EQ(menu.first(), c.desfazer);
        EXPECT_TRUE(menu.contains(c.colar)) << menu.join('|').toStdString();
        const auto caixa = CaixaEntrada("Maior ou igual a", {}, {});
        EXPECT_TRUE(Botoes(*caixa).contains(c.cancelar)) << Botoes(*caixa).join('|').toStdString();
    }

    // Only the main dispatcher speaks for Qt; when it goes, Qt's own English comes back.
    TsiLangDispatcher outro;
    outro.SetActiveLanguage(2);
    EXPECT_TRUE(outro.TraducaoQt().Arquivo().isEmpty());
    // The second dispatcher was set to Spanish, but the menu stays in Portuguese, the last
    // language chosen on the main one.
    EXPECT_EQ(MenuDeContexto(edit).first(), "&Desfazer");
    main.reset();
    EXPECT_EQ(MenuDeContexto(edit).first(), "&Undo");
}

TEST(Dialogs, TheInputBoxShowsItsCaptionWholeAndTakesWhatIsTyped) {
    TsiLangDispatcher main;
    main.SetActiveLanguage(1);
    const QFontMetrics titulo(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    for (const QString caption : {"Valor igual a", "Maior ou igual a", "Menor ou igual a",
                                  "Finalizado por", "Valor Inicial"}) {
        SCOPED_TRACE(caption.toStdString());
        auto caixa = CaixaEntrada(caption, {}, {});
        caixa->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(caixa.get()));
        EXPECT_EQ(caixa->windowTitle(), caption);
        // Room for the whole caption beside the title bar's icon and three buttons.
        EXPECT_GE(caixa->width(), titulo.horizontalAdvance(caption) + 3 * 32);
        auto* edit = caixa->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        QTest::keyClicks(edit, "90,5");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(caixa->result(), QDialog::Accepted);
        // The text comes back exactly as typed, with its comma; the box does not turn it into a
        // number.
        EXPECT_EQ(caixa->textValue(), "90,5");
    }
}

TEST(Localizer, LoadsLanguagesFromTheIniAndClampsTheIndex) {
    QTemporaryDir dir;
    const QString path = dir.filePath("traducaodevexpress.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Sections are languages and their Language key is the name shown. One line ends in \r\n on
    // purpose: the value must read as "Hoje" without the carriage return.
    f.write(
        "[1033]\nLanguage=English\ncxSDateToday=Today\n\n[1046]\nLanguage=Português\n"
        "cxSDateToday=Hoje\r\ncxSDateClear=Limpar\n");
    f.close();

    TcxLocalizer loc;
    loc.LoadFromFile(path);
    EXPECT_EQ(loc.LanguageCount(), 2);
    EXPECT_EQ(loc.LanguageNames(), (QStringList{"English", "Português"}));
    EXPECT_EQ(loc.Text("cxSDateToday", "Today"), "Today");  // not active yet
    // Indexes start at 0 in file order, so 1 is the Portuguese section. Choosing a language is not
    // enough: until SetActive(true), Text returns the default passed in.
    loc.SetLanguageIndex(1);
    loc.SetActive(true);
    EXPECT_EQ(TcxLocalizer::Current(), &loc);
    EXPECT_EQ(loc.Text("cxSDateToday", "Today"), "Hoje");
    EXPECT_EQ(loc.Text("cxSDateClear", "Clear"), "Limpar");
    // A key absent from the file also gives the caller's default.
    EXPECT_EQ(loc.Text("naoTraduzido", "Built in"), "Built in");
    loc.SetLanguageIndex(7);
    // The index is held between -1 and the last language: with two languages 7 becomes 1 and -5
    // becomes -1. At -1 no language is chosen, so Text returns the defaults even while active.
    EXPECT_EQ(loc.LanguageIndex(), 1);
    loc.SetLanguageIndex(-5);
    EXPECT_EQ(loc.LanguageIndex(), -1);
    EXPECT_EQ(loc.Text("cxSDateToday", "Today"), "Today");

    TcxLocalizer vazio;
    EXPECT_THROW(vazio.LoadFromFile(dir.filePath("nao_existe.ini")), std::runtime_error);
}
