/*
 * Builds a form from its designer layout and publishes the layout's panels as plain pointers, so
 * that derived windows can fill them without going through the generated class.
 */
#include "framework/C_Global_Form5.h"

#include <QHBoxLayout>

#include "ui_C_Global_Form5.h"

namespace orvex::framework {

TF_Global_Form5::TF_Global_Form5(QWidget* parent)
    : orvex::ui::TForm(parent), ui_(std::make_unique<Ui::TF_Global_Form5>()) {
    ui_->setupUi(this);
    Panel_ToolBar = ui_->Panel_ToolBar;
    Bevel_Panel = ui_->Bevel_Panel;
    Panel_TopToolBar = ui_->Panel_TopToolBar;
    ToolBar1 = ui_->ToolBar1;
    Panel_Separator_1 = ui_->Panel_Separator_1;
    ClientArea = ui_->ClientArea;
    // Single border: the user does not resize it.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setSizeGripEnabled(false);
}

TF_Global_Form5::~TF_Global_Form5() = default;

void TF_Global_Form5::AddToolButton(QWidget* button) {
    // The layout must end in a spacer: with two buttons and the spacer, count() is 3 and the new
    // button goes in at index 2.
    auto* layout = static_cast<QHBoxLayout*>(ToolBar1->layout());
    // Before the closing spacer.
    layout->insertWidget(layout->count() - 1, button);
}

}  // namespace orvex::framework
