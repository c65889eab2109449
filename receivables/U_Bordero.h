#pragma once
// The bordereau list window.

#include "platform/ui/form.h"

namespace orvex::receivables {

class TF_Bordero : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_Bordero(QWidget* parent = nullptr);
    ~TF_Bordero() override;
};

}  // namespace orvex::receivables
