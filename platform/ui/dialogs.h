#pragma once
// Message dialogs and input boxes. Every dialog goes through one service so that tests (and
// runs without a screen) can answer it; the default service shows real Qt dialogs, and on the
// offscreen platform, where nobody can click, writes the text to stderr and takes the default
// answer instead of waiting forever.

#include <QString>
#include <initializer_list>
#include <memory>
#include <vector>

class QInputDialog;
class QMessageBox;

namespace orvex::ui {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll
};

using TMsgDlgButtons = std::vector<TMsgDlgBtn>;

// Modal results, numbered as the platform numbers them.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// The modal result a button gives.
int ModalResultOf(TMsgDlgBtn button);

class IDialogService {
public:
    virtual ~IDialogService() = default;
    // Shows the message with the icon of its type and the buttons; returns the modal result of
    // the button chosen (mrCancel when the dialog is closed otherwise).
    virtual int MessageDlg(const QString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons) = 0;
    // The same box under a caption of the caller's instead of its type's.
    virtual int MessageBox(const QString& msg, const QString& caption, TMsgDlgType type,
                           const TMsgDlgButtons& buttons) {
        (void)caption;
        return MessageDlg(msg, type, buttons);
    }
    // Asks for one line of text; false when cancelled (value untouched).
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
};

// The service in use (the default one unless replaced).
IDialogService& DialogService();
// Replaces the service; nullptr puts the default back. The caller keeps ownership.
void SetDialogService(IDialogService* service);

// Puts a service in place for one scope and the previous one back afterwards.
class TScopedDialogService {
public:
    explicit TScopedDialogService(IDialogService& service);
    ~TScopedDialogService();
    TScopedDialogService(const TScopedDialogService&) = delete;
    TScopedDialogService& operator=(const TScopedDialogService&) = delete;

private:
    IDialogService* previous_;
};

int MessageDlg(const QString& msg, TMsgDlgType type, const TMsgDlgButtons& buttons);
int MessageBox(const QString& msg, const QString& caption, TMsgDlgType type,
               const TMsgDlgButtons& buttons);
// A plain box with "OK" and no icon.
void ShowMessage(const QString& msg);
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
// The text typed, or `defaultValue` when cancelled.
QString InputBox(const QString& caption, const QString& prompt, const QString& defaultValue);

// Caption of a dialog of that type.
QString DialogCaption(TMsgDlgType type);

// The box the default service shows for a message, not yet shown: each button's modal result
// is its "modalResult" property (no button given: "OK").
std::unique_ptr<QMessageBox> CaixaMensagem(const QString& msg, const QString& caption,
                                           TMsgDlgType type, const TMsgDlgButtons& buttons);

// The box the default service shows for InputQuery, not yet shown: wide enough for its caption.
std::unique_ptr<QInputDialog> CaixaEntrada(const QString& caption, const QString& prompt,
                                           const QString& value);

}  // namespace orvex::ui
