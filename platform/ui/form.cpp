#include "platform/ui/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menus.h"

namespace orvex::ui {

namespace {
TScopedModalHandler* modalHandler = nullptr;
}

TScopedModalHandler::TScopedModalHandler(std::function<void(TForm&)> handler)
    : handler_(std::move(handler)), previous_(modalHandler) {
    modalHandler = this;
}

TScopedModalHandler::~TScopedModalHandler() { modalHandler = previous_; }

bool NobodyAnswersModalForms() {
    return modalHandler == nullptr &&
           (qApp == nullptr || QGuiApplication::platformName() == QLatin1String("offscreen"));
}

TForm::TForm(QWidget* parent) : QDialog(parent) {
    // Minimize and system menu as the platform's default border.
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Keys of the form's controls pass here first: popup menu shortcuts and the key preview.
    if (qApp) qApp->installEventFilter(this);
}

TForm::~TForm() {
    if (qApp) qApp->removeEventFilter(this);
}

void TForm::AfterConstruction() {
    if (created_) return;
    created_ = true;
    FormCreate();
}

void TForm::BeforeDestruction() {
    if (destroyed_) return;
    destroyed_ = true;
    FormDestroy();
}

void TForm::SetKeyPreview(bool on) { keyPreview_ = on; }

int TForm::ShowModal() {
    modalResult_ = mrNone;
    inModal_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inModal_};
    if (TScopedModalHandler* h = modalHandler) {
        QPointer<TForm> self(this);
        QTimer::singleShot(0, this, [self, h] {
            if (!self || !self->inModal_ || !self->isVisible()) return;
            // The user works in the window in front.
            self->activateWindow();
            QCoreApplication::processEvents();
            if (!self || !self->inModal_) return;
            RunGuarded(self, [&] { h->handler_(*self); });
            if (self && self->inModal_ && self->isVisible()) {
                ++h->leftOpen_;
                self->done(mrCancel);
            }
        });
    }
    exec();
    if (modalResult_ == mrNone) modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result == mrNone || !inModal_) return;
    if (!inShowHandler_) {
        done(result);
        return;
    }
    // Set by the show handler, before the modal loop runs: the form closes once it runs.
    QTimer::singleShot(0, this, [this, result] {
        if (inModal_ && modalResult_ == result) done(result);
    });
}

QChar TForm::KeyOf(int qtKey, const QString& text) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(u'\r');
        case Qt::Key_Escape:
            return QChar(27);
        case Qt::Key_Backspace:
            return QChar(8);
        case Qt::Key_Tab:
            return QChar(u'\t');
        default:
            break;
    }
    return text.isEmpty() ? QChar() : text.front();
}

void TForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous() && showHandler_) {
        inShowHandler_ = true;
        RunGuarded(this, [this] { FormShow(); });
        inShowHandler_ = false;
    }
}

bool TForm::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) RunGuarded(this, [this] { FormActivate(); });
    return QDialog::event(e);
}

void TForm::closeEvent(QCloseEvent* e) {
    // A close query that fails keeps the form open.
    bool canClose = false;
    RunGuarded(this, [&] {
        bool c = true;
        FormCloseQuery(c);
        canClose = c;
    });
    if (!canClose) {
        e->ignore();
        return;
    }
    TCloseAction action = TCloseAction::caHide;
    RunGuarded(this, [&] { FormClose(action); });
    if (action == TCloseAction::caNone) {
        e->ignore();
        return;
    }
    if (action == TCloseAction::caMinimize) {
        e->ignore();
        showMinimized();
        return;
    }
    if (inModal_ && modalResult_ == mrNone) modalResult_ = mrCancel;
    QDialog::closeEvent(e);
    if (action == TCloseAction::caFree) deleteLater();
}

void TForm::keyPressEvent(QKeyEvent* e) {
    // The platform's forms do not close on Esc by themselves.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TForm::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        // Once per key: at its first receiver (the focused control, or the form itself).
        QWidget* first = QApplication::focusWidget() ? QApplication::focusWidget() : this;
        if (w == first && w->window() == this) {
            auto* ke = static_cast<QKeyEvent*>(e);
            // Esc first undoes what the focused data-aware control holds unwritten; only a
            // second Esc reaches the menus (and closes the window where Esc does).
            if (ke->key() == Qt::Key_Escape &&
                (ke->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                UndoPendingChange(FocusedControl()))
                return true;
            // A popup menu's shortcut spends the key before anyone sees it.
            bool spent = false;
            RunGuarded(this, [&] { spent = DispatchShortCut(w, ShortCutOf(ke)); });
            if (spent) return true;
            if (!keyPreview_) return QDialog::eventFilter(watched, e);
            QChar key = KeyOf(ke->key(), ke->text());
            if (!key.isNull()) {
                RunGuarded(this, [&] { FormKeyPress(key); });
                if (key.isNull()) return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

}  // namespace orvex::ui
