#pragma once
// The error dialog: the module's exception handler. It shows what went wrong and keeps the
// technical message.

#include <QString>
#include <exception>

#include "platform/ui/form.h"

namespace orvex::module {

class TF_Erro : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);
    ~TF_Erro() override;

    // The application object's exception handler.
    void Translate(QObject* Sender, const std::exception& E);

    QString sMensagemTecnica;
};

// The message an exception carries, as text.
QString MensagemDe(const std::exception& e);

}  // namespace orvex::module
