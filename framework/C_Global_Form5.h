#pragma once
// The root form of the simple windows: a white tool bar panel on top, the title, and the client
// area that derived windows fill.

#include <QFrame>
#include <QWidget>
#include <memory>

#include "platform/ui/form.h"

namespace Ui {
class TF_Global_Form5;
}

namespace orvex::framework {

class TF_Global_Form5 : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);
    ~TF_Global_Form5() override;

    // Puts a tool bar button after the ones already there.
    void AddToolButton(QWidget* button);

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Panel_Separator_1 = nullptr;
    QWidget* ClientArea = nullptr;

private:
    std::unique_ptr<Ui::TF_Global_Form5> ui_;
};

}  // namespace orvex::framework
