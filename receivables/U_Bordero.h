#pragma once
// The bordereau list window.

#include <QPointer>

#include "platform/ui/form.h"

namespace orvex::receivables {

class TF_Bordero : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_Bordero(QWidget* parent = nullptr);
    ~TF_Bordero() override;
};

// The bordereau window last created by ex_bordero (null once it is freed).
extern QPointer<TF_Bordero> F_Bordero;

}  // namespace orvex::receivables
