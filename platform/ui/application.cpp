/*
 * Keeps the one application object of the module, which owns other objects and decides where
 * exceptions end up. Objects come in through InsertComponent and leave through FreeComponent,
 * through their own destruction (Forget) or with the destructor. The destroyed signal ties the
 * list to real lifetimes, so the paths that free an object themselves disconnect it first.
 * RunGuarded passes a handler's exception to the object, or shows it when there is none.
 */
#include "platform/ui/application.h"

#include <QApplication>
#include <QCoreApplication>
#include <stdexcept>

#include "platform/core/abort.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace orvex::ui {

namespace {
TApplication* instance = nullptr;
}

TApplication::TApplication() {
    if (instance) throw std::logic_error("the module's application object exists already");
    instance = this;
}

TApplication::~TApplication() {
    // Cleared before anything is freed: from here on Instance() is null, so FreeAndNil deletes
    // directly and RunGuarded shows errors itself while the components go.
    instance = nullptr;
    OnException = nullptr;
    if (QCoreApplication::instance() == nullptr) {
        // The host's QApplication is gone (process exit): widgets can no longer be destroyed
        // safely, and the process is ending anyway.
        for (auto& c : components_) (void)c.release();
        (void)handle_.release();
        return;
    }
    // Newest first, as components are freed.
    while (!components_.empty()) {
        // Out of the list before BeforeDestruction runs, so Owns() already denies it; the object
        // is deleted when last leaves scope.
        std::unique_ptr<QObject> last = std::move(components_.back());
        components_.pop_back();
        if (!last) continue;
        QObject::disconnect(last.get(), &QObject::destroyed, this, nullptr);
        if (auto* form = qobject_cast<TForm*>(last.get())) form->BeforeDestruction();
    }
    handle_.reset();
}

TApplication* TApplication::Instance() { return instance; }

TApplication& Application() {
    if (!instance) throw std::logic_error("no application object");
    return *instance;
}

void TApplication::CreateHandle() {
    if (handle_) return;
    handle_ = std::make_unique<QWidget>();
    handle_->setObjectName(QStringLiteral("Application"));
    handle_->setAttribute(Qt::WA_DontShowOnScreen);
    (void)handle_->winId();
}

void TApplication::InsertComponent(std::unique_ptr<QObject> component) {
    QObject* raw = component.get();
    if (!raw) return;
    components_.push_back(std::move(component));
    // Destroyed by someone else (a form released on close): forget it, never free it twice.
    connect(raw, &QObject::destroyed, this, [this, raw] { Forget(raw); });
}

void TApplication::Forget(QObject* obj) {
    // The object is already in its destructor, so its pointer is released, not reset; resetting
    // would delete it twice. The emptied slot is then erased.
    for (auto& c : components_)
        if (c.get() == obj) {
            (void)c.release();
            break;
        }
    std::erase_if(components_, [](const auto& c) { return c == nullptr; });
}

bool TApplication::Owns(const QObject* component) const {
    for (const auto& c : components_)
        if (c.get() == component) return true;
    return false;
}

void TApplication::FreeComponent(QObject* component) {
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() != component) continue;
        std::unique_ptr<QObject> owned = std::move(*it);
        // Erased before BeforeDestruction runs, so a second request from there to free the same
        // object finds nothing. The erase invalidates the iterator, hence the return.
        components_.erase(it);
        QObject::disconnect(owned.get(), &QObject::destroyed, this, nullptr);
        if (auto* form = qobject_cast<TForm*>(owned.get())) form->BeforeDestruction();
        return;
    }
}

void TApplication::AfterCreate(QObject* obj) {
    if (auto* form = qobject_cast<TForm*>(obj)) form->AfterConstruction();
}

void TApplication::HandleException(QObject* sender, const std::exception& e) {
    if (dynamic_cast<const EAbort*>(&e)) return;
    if (OnException)
        OnException(sender, e);
    else
        ShowException(e);
}

void TApplication::ShowException(const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void RunGuarded(QObject* sender, const std::function<void()>& handler) {
    try {
        // Only std::exception and its descendants are caught. Since the exception stops here, a
        // caller that must know the outcome sets a flag as the last step of its handler.
        handler();
    } catch (const std::exception& e) {
        if (TApplication* app = TApplication::Instance())
            app->HandleException(sender, e);
        else if (!dynamic_cast<const EAbort*>(&e))
            MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
}

void TApplication::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace orvex::ui
