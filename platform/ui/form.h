#pragma once
// The platform form: a top-level window shown modally or modelessly, with the form events of
// the platform (create, show, activate, close, destroy, key press) as virtual handlers that a
// derived form overrides, calling the base handler first.

#include <QChar>
#include <QDialog>
#include <QString>
#include <functional>

namespace orvex::ui {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

class TForm : public QDialog {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Run by whoever creates the form once it is complete (TApplication::CreateForm does);
    // each runs its handler once.
    void AfterConstruction();
    void BeforeDestruction();

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    // Key preview: the form sees key presses before the focused control does.
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on);

    // Shows the form modally and returns its modal result (mrCancel when it was closed).
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    // A non-zero result closes a modal form.
    void SetModalResult(int result);
    bool Modal() const { return inModal_; }

    // The show handler (FormShow) may be taken away and put back; without it showing the form
    // runs nothing.
    bool ShowHandlerAttached() const { return showHandler_; }
    void SetShowHandlerAttached(bool attached) { showHandler_ = attached; }

    // Presses a key as the user would: the key preview, then the focused control.
    static QChar KeyOf(int qtKey, const QString& text);

protected:
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormActivate() {}
    virtual void FormCloseQuery(bool& canClose) { (void)canClose; }
    virtual void FormClose(TCloseAction& action) { (void)action; }
    virtual void FormDestroy() {}
    // Key press of the key preview; set Key to a null character to consume it.
    virtual void FormKeyPress(QChar& Key) { (void)Key; }

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool keyPreview_ = false;
    bool created_ = false;
    bool destroyed_ = false;
    bool inModal_ = false;
    bool inShowHandler_ = false;
    bool showHandler_ = true;
    int modalResult_ = 0;
};

// Tests drive modal forms as a user would: while a handler is in place, every form shown by
// ShowModal is handed to it once its modal loop runs; the handler clicks, types and must close
// the form (a form it leaves open is closed with Cancel, so a test never hangs).
class TScopedModalHandler {
public:
    explicit TScopedModalHandler(std::function<void(TForm& form)> handler);
    ~TScopedModalHandler();
    TScopedModalHandler(const TScopedModalHandler&) = delete;
    TScopedModalHandler& operator=(const TScopedModalHandler&) = delete;
    // Forms the handler left open.
    int LeftOpen() const { return leftOpen_; }

private:
    friend class TForm;
    std::function<void(TForm&)> handler_;
    TScopedModalHandler* previous_;
    int leftOpen_ = 0;
};

// True where a modal form would wait forever: on the offscreen platform (a run without a
// screen) with no handler in place. Windows that only tell something (the error dialog) then
// write it to stderr instead of waiting.
bool NobodyAnswersModalForms();

}  // namespace orvex::ui
