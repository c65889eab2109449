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
    Sair1 = ui_->Sair1;
    Sair1->setParent(this);
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3->addAction(Sair1);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    // Sizeable, with system menu and minimize button.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint);
    SetKeyPreview(true);

    connect(B_Sair, &QToolButton::clicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_SairClick(); }); });
    connect(Sair1, &QAction::triggered, this,
            [this] { orvex::ui::RunGuarded(this, [this] { Sair1Click(); }); });
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate() { orvex::ui::TApplication::ProcessMessages(); }

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::FormDestroy() {}

void TF_Single_Form5::FormKeyPress(QChar& Key) {
    if (Key != QChar(u'\r')) return;
    QWidget* focused = QApplication::focusWidget();
    TControlKind kind = orvex::ui::KindOf(focused);
    if (kind == TControlKind::ckDBGrid) {
        // The grid also gets the key.
        orvex::ui::SelectNextColumn(qobject_cast<QAbstractItemView*>(focused));
        return;
    }
    if (orvex::ui::IsMemoFamily(kind) || kind == TControlKind::ckGridSite) return;
    Key = QChar();
    focusNextChild();
}

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

}  // namespace orvex::framework
