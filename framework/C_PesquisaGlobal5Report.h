#pragma once
// Lookup dialog: runs a caller's SQL and returns a field of the chosen row. The start-up block
// creates its global instance; the dialog itself is filled in with the lookup windows.

#include "platform/ui/form.h"

namespace orvex::framework {

class TF_PesquisaGlobal5Report : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;
};

}  // namespace orvex::framework
