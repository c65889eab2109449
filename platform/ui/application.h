#pragma once
// The module's own application object. The host owns the QApplication and the event loop;
// this object owns the module's global dialogs, data module and windows (ownership apart from
// window parentage, as components are owned), has its own hidden application window once its
// handle is made, and holds the module's exception handler.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace orvex::ui {

class TApplication : public QObject {
    Q_OBJECT
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // The application object alive now, or nullptr.
    static TApplication* Instance();

    // The hidden application window.
    void CreateHandle();
    bool HandleAllocated() const { return handle_ != nullptr; }
    QWidget* Handle() const { return handle_.get(); }

    // Creates an object owned by the application object (its form create event runs once the
    // object is complete).
    template <class T, class... Args>
    T* CreateForm(Args&&... args) {
        auto obj = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = obj.get();
        InsertComponent(std::move(obj));
        AfterCreate(raw);
        return raw;
    }
    void InsertComponent(std::unique_ptr<QObject> component);
    bool Owns(const QObject* component) const;
    // Frees an owned object (forms run their destroy event first); other objects are left alone.
    void FreeComponent(QObject* component);
    int ComponentCount() const { return static_cast<int>(components_.size()); }

    // The handler of exceptions that reach the module's message handling. Unset: the message is
    // shown in an error box. The silent abort is never shown.
    std::function<void(QObject* sender, const std::exception& e)> OnException;
    void HandleException(QObject* sender, const std::exception& e);
    void ShowException(const std::exception& e);

    static void ProcessMessages();

private:
    static void AfterCreate(QObject* obj);
    void Forget(QObject* obj);

    std::unique_ptr<QWidget> handle_;
    std::vector<std::unique_ptr<QObject>> components_;
};

// Runs an event handler; an exception it raises goes to the application object's handler
// (or to an error box when there is no application object) instead of into the event loop.
void RunGuarded(QObject* sender, const std::function<void()>& handler);

// The current application object; throws when there is none.
TApplication& Application();

// Clears the variable first, then frees what it held (through its owner when owned).
template <class T>
void FreeAndNil(T*& obj) {
    T* held = obj;
    obj = nullptr;
    if (!held) return;
    if (TApplication* app = TApplication::Instance(); app && app->Owns(held))
        app->FreeComponent(held);
    else
        std::unique_ptr<QObject>(held).reset();
}

}  // namespace orvex::ui
