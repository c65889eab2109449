/*
 * Carries the program's message boxes and text prompts from free functions to whichever service is
 * current, and holds the Qt service used when none was set. The free functions look the service up
 * on each call, so a replacement takes effect at once. In the Qt service a message goes through
 * MessageBox, which either answers by itself when no one can click or builds a box, runs it
 * modally and reads the result stored on the clicked button. Building the boxes is kept apart from
 * running them, so a box can be examined without being shown.
 */
#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace orvex::ui {

// A lookup rather than a cast, because the two enums are ordered differently: mbYes is 0 but its
// result mrYes is 6. A value outside the enum falls through to mrNone.
int ModalResultOf(TMsgDlgBtn button) {
    switch (button) {
        case TMsgDlgBtn::mbYes:
            return mrYes;
        case TMsgDlgBtn::mbNo:
            return mrNo;
        case TMsgDlgBtn::mbOK:
            return mrOk;
        case TMsgDlgBtn::mbCancel:
            return mrCancel;
        case TMsgDlgBtn::mbAbort:
            return mrAbort;
        case TMsgDlgBtn::mbRetry:
            return mrRetry;
        case TMsgDlgBtn::mbIgnore:
            return mrIgnore;
        case TMsgDlgBtn::mbAll:
            return mrAll;
        case TMsgDlgBtn::mbNoToAll:
            return mrNoToAll;
        case TMsgDlgBtn::mbYesToAll:
            return mrYesToAll;
    }
    return mrNone;
}

// mtCustom has no caption of its own and leaves the switch to take the application's display name,
// which is what ShowMessage ends up with.
QString DialogCaption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning:
            return QStringLiteral("Aviso");
        case TMsgDlgType::mtError:
            return QStringLiteral("Erro");
        case TMsgDlgType::mtInformation:
            return QStringLiteral("Informação");
        case TMsgDlgType::mtConfirmation:
            return QStringLiteral("Confirmação");
        case TMsgDlgType::mtCustom:
            break;
    }
    return QGuiApplication::applicationDisplayName();
}

namespace {

QString ButtonCaption(TMsgDlgBtn b) {
    switch (b) {
        case TMsgDlgBtn::mbYes:
            return QStringLiteral("&Sim");
        case TMsgDlgBtn::mbNo:
            return QStringLiteral("&Não");
        case TMsgDlgBtn::mbOK:
            return QStringLiteral("OK");
        case TMsgDlgBtn::mbCancel:
            return QStringLiteral("Cancelar");
        case TMsgDlgBtn::mbAbort:
            return QStringLiteral("&Abortar");
        case TMsgDlgBtn::mbRetry:
            return QStringLiteral("&Repetir");
        case TMsgDlgBtn::mbIgnore:
            return QStringLiteral("&Ignorar");
        case TMsgDlgBtn::mbAll:
            return QStringLiteral("&Todos");
        case TMsgDlgBtn::mbNoToAll:
            return QStringLiteral("N&ão para todos");
        case TMsgDlgBtn::mbYesToAll:
            return QStringLiteral("Sim para &todos");
    }
    return {};
}

// The property of a message box's button that holds its modal result.
constexpr const char* kResultado = "modalResult";

// The null test comes first: without an application object no widget may be created, so messages
// then go to stderr too.
bool NobodyCanAnswer() {
    return qApp == nullptr || QGuiApplication::platformName() == QLatin1String("offscreen");
}

class TQtDialogService : public IDialogService {
public:
    // This relies on the MessageBox override below. The base class's MessageBox calls MessageDlg,
    // so without the override the two would call each other endlessly.
    int MessageDlg(const QString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons) override {
        return MessageBox(msg, DialogCaption(type), type, buttons);
    }

    int MessageBox(const QString& msg, const QString& caption, TMsgDlgType type,
                   const TMsgDlgButtons& buttons) override {
        if (NobodyCanAnswer()) {
            std::fprintf(stderr, "[%s] %s\n", caption.toLocal8Bit().constData(),
                         msg.toLocal8Bit().constData());
            // The unattended answer is the first button, the same one CaixaMensagem makes the
            // default. With {mbNo, mbYes} the result is mrNo, 7, so the order of the caller's list
            // decides what happens in runs without a screen.
            return buttons.empty() ? mrOk : ModalResultOf(buttons.front());
        }
        auto box = CaixaMensagem(msg, caption, type, buttons);
        box->exec();
        // The button belongs to the box, so its result is read while the box is still alive. No
        // clicked button counts as a cancel.
        if (const QAbstractButton* clicked = box->clickedButton())
            return clicked->property(kResultado).toInt();
        return mrCancel;
    }

    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
        if (NobodyCanAnswer()) {
            std::fprintf(stderr, "[%s] %s\n", caption.toLocal8Bit().constData(),
                         prompt.toLocal8Bit().constData());
            return false;
        }
        auto box = CaixaEntrada(caption, prompt, value);
        // The caller's value is written only after acceptance, so a cancelled box leaves it as it
        // was.
        if (box->exec() != QDialog::Accepted) return false;
        value = box->textValue();
        return true;
    }
};

// Built on first use and kept until the program ends, so the reference stays valid for callers.
TQtDialogService& DefaultService() {
    static TQtDialogService service;
    return service;
}

// Not owned; null stands for the default service. A service set here must outlive its use.
IDialogService* current = nullptr;

}  // namespace

std::unique_ptr<QMessageBox> CaixaMensagem(const QString& msg, const QString& caption,
                                           TMsgDlgType type, const TMsgDlgButtons& buttons) {
    auto box = std::make_unique<QMessageBox>();
    box->setWindowTitle(caption);
    box->setText(msg);
    switch (type) {
        case TMsgDlgType::mtWarning:
            box->setIcon(QMessageBox::Warning);
            break;
        case TMsgDlgType::mtError:
            box->setIcon(QMessageBox::Critical);
            break;
        case TMsgDlgType::mtInformation:
            box->setIcon(QMessageBox::Information);
            break;
        case TMsgDlgType::mtConfirmation:
            box->setIcon(QMessageBox::Question);
            break;
        case TMsgDlgType::mtCustom:
            break;
    }
    // An empty list still gets one button, matching the mrOk returned for it when nobody can
    // answer.
    const TMsgDlgButtons bs = buttons.empty() ? TMsgDlgButtons{TMsgDlgBtn::mbOK} : buttons;
    QPushButton* first = nullptr;
    for (TMsgDlgBtn b : bs) {
        // Roles steer the button layout and what Esc does: Qt takes a lone reject button, or
        // failing that a lone "no" button, as the escape button. With {mbYes, mbNo} Esc therefore
        // gives mrNo, and with {mbYes, mbNo, mbCancel} it gives mrCancel.
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (b == TMsgDlgBtn::mbNo || b == TMsgDlgBtn::mbNoToAll) role = QMessageBox::NoRole;
        if (b == TMsgDlgBtn::mbCancel || b == TMsgDlgBtn::mbAbort) role = QMessageBox::RejectRole;
        QPushButton* button = box->addButton(ButtonCaption(b), role);
        button->setProperty(kResultado, ModalResultOf(b));
        if (!first) first = button;
    }
    // Set explicitly because Qt arranges buttons by role, so the first one in the list need not be
    // the first on screen.
    box->setDefaultButton(first);
    return box;
}

std::unique_ptr<QInputDialog> CaixaEntrada(const QString& caption, const QString& prompt,
                                           const QString& value) {
    auto box = std::make_unique<QInputDialog>();
    box->setInputMode(QInputDialog::TextInput);
    box->setWindowTitle(caption);
    box->setLabelText(prompt);
    box->setTextValue(value);
    // The caption is all the box says of what to type ("Maior ou igual a"): the title bar must
    // show it whole, beside the window's icon and buttons. The box takes the size of its
    // contents, so the width goes to the edit.
    constexpr int kBotoesTitulo = 160;
    const QFontMetrics titulo(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    // QInputDialog offers no accessor for its edit, hence the search among its children. A caption
    // 240 pixels wide gives the edit a minimum of 400.
    if (auto* edit = box->findChild<QLineEdit*>())
        edit->setMinimumWidth(titulo.horizontalAdvance(caption) + kBotoesTitulo);
    return box;
}

IDialogService& DialogService() { return current ? *current : DefaultService(); }

void SetDialogService(IDialogService* service) { current = service; }

// Keeps the raw pointer, null included, so that leaving the scope can bring back the default.
// Nested scopes must end in reverse order, as local objects do.
TScopedDialogService::TScopedDialogService(IDialogService& service) : previous_(current) {
    current = &service;
}

TScopedDialogService::~TScopedDialogService() { current = previous_; }

int MessageDlg(const QString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons) {
    return DialogService().MessageDlg(msg, type, buttons);
}

int MessageBox(const QString& msg, const QString& caption, TMsgDlgType type,
               const TMsgDlgButtons& buttons) {
    return DialogService().MessageBox(msg, caption, type, buttons);
}

void ShowMessage(const QString& msg) {
    DialogService().MessageDlg(msg, TMsgDlgType::mtCustom, {TMsgDlgBtn::mbOK});
}

bool InputQuery(const QString& caption, const QString& prompt, QString& value) {
    return DialogService().InputQuery(caption, prompt, value);
}

// The result does not tell a cancel from accepting the default unchanged; a caller that needs the
// difference uses InputQuery.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue) {
    QString value = defaultValue;
    if (!InputQuery(caption, prompt, value)) return defaultValue;
    return value;
}

}  // namespace orvex::ui
