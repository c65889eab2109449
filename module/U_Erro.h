#pragma once
// The error dialog: the module's exception handler. It shows the text the suite's error package
// gives for an error (the raw message stays available as the technical message), and sends the
// errors of the on-line accounting ("CTB_ONLINE") to the list of accounting inconsistencies.

#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <QToolButton>
#include <exception>
#include <memory>

#include "platform/ui/form.h"
#include "platform/ui/menus.h"

namespace Ui {
class TF_Erro;
}

namespace orvex::module {

class TF_Erro : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // The application object's exception handler.
    void Translate(QObject* Sender, const std::exception& E);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    orvex::ui::TPopupMenu* PopupMenu1 = nullptr;
    orvex::ui::TMenuItem* Copiarinformaestcnicas1 = nullptr;
    orvex::ui::TMenuItem* Fechar1 = nullptr;

    // The raw message of the last error shown.
    QString sMensagemTecnica;

protected:
    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();
    void FormShow() override;

private:
    // The text the user reads for an error: the error package's (chosen by SQLSTATE and
    // constraint for the server's errors); when the package cannot be reached, the module's own
    // message as it is, or a Portuguese text for the server's; a lost connection says so.
    static QString MensagemUsuario(const std::exception& E);
    void Mostra();
    void ProcessaInconsistencias(const std::exception& E);
    std::unique_ptr<Ui::TF_Erro> ui_;
};

// The message an exception carries, as text.
QString MensagemDe(const std::exception& e);

}  // namespace orvex::module
