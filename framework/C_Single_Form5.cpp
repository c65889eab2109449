/*
 * Base window whose button and Esc menu item close it along one path: Sair1Click clicks B_Sair,
 * and the button's guarded handler calls the virtual B_SairClick, so one override serves both. It
 * also turns Enter into a move to the next control, except in grids and memos, which keep the key.
 */
#include "framework/C_Single_Form5.h"

#include <QAbstractItemView>
#include <QApplication>

#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "ui_C_Single_Form5.h"

namespace orvex::framework {

using orvex::ui::TControlKind;

TF_Single_Form5::TF_Single_Form5(QWidget* parent)
    : TF_Global_Form5(parent), ui_(std::make_unique<Ui::TF_Single_Form5>()) {
    auto* buttons = new QWidget(ToolBar1);
    ui_->setupUi(buttons);
    AddToolButton(buttons);
    B_Sair = ui_->B_Sair;

    PopupMenu3 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu3"), this);
    Sair1 = PopupMenu3->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                QKeySequence(Qt::Key_Escape), [this] { Sair1Click(); });
    orvex::ui::SetPopupMenu(this, PopupMenu3);

    // Sizeable, with system menu and minimize button.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    SetKeyPreview(true);

    connect(B_Sair, &QToolButton::clicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_SairClick(); }); });
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate() { orvex::ui::TApplication::ProcessMessages(); }

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::FormKeyPress(QChar& Key) {
    if (Key != QChar(u'\r')) return;
    QWidget* focused = orvex::ui::FocusedControl();
    TControlKind kind = orvex::ui::KindOf(focused);
    if (kind == TControlKind::ckDBGrid) {
        // The grid also gets the key.
        orvex::ui::SelectNextColumn(qobject_cast<QAbstractItemView*>(focused));
        return;
    }
    // Enter has its own use in these controls, such as a new line in a memo, so the key passes
    // through unchanged.
    if (orvex::ui::IsMemoFamily(kind) || kind == TControlKind::ckGridSite) return;
    // Clearing the key marks it as used; otherwise the control being left would handle Enter too.
    Key = QChar();
    focusNextChild();
}

void TF_Single_Form5::B_SairClick() { close(); }

// Clicking the button keeps the RunGuarded wrapper around the close, and Qt ignores click() while
// the button is disabled.
void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

}  // namespace orvex::framework
