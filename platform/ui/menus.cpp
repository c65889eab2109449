/*
 * Routes keys to popup menu items by walking the widgets instead of using Qt's shortcut map.
 * SetPopupMenu records the menu in a dynamic property of the control, PopupMenuOf reads it back,
 * and DispatchShortCut climbs from the focused widget to its window, asking each menu it meets.
 * Keys and item shortcuts both pass through Normalize before they are compared, so a change there
 * affects both sides alike.
 */
#include "platform/ui/menus.h"

#include <QKeyEvent>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include "platform/ui/application.h"

namespace orvex::ui {

namespace {

constexpr char kPopupProperty[] = "orvexPopupMenu";

QKeyCombination Normalize(QKeyCombination k) {
    Qt::Key key = k.key();
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    // The keypad flag is masked off here. Keypad Enter arrives as Key_Enter with that flag and has
    // to equal a shortcut written as Key_Return.
    const Qt::KeyboardModifiers mods =
        k.keyboardModifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(mods, key);
}

// Searches depth first in menu order and expects `key` already normalized. A disabled submenu
// hides its items from the search, even enabled ones.
bool Find(QMenu* menu, QKeyCombination key) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) {
            if (a->isEnabled() && Find(sub, key)) return true;
            continue;
        }
        if (!a->isEnabled() || a->shortcut().isEmpty()) continue;
        // Compares the first key of the sequence and ignores further ones.
        if (Normalize(a->shortcut()[0]) != key) continue;
        if (auto* item = qobject_cast<TMenuItem*>(a))
            item->Click();
        else
            a->trigger();
        return true;
    }
    return false;
}

}  // namespace

TMenuItem::TMenuItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
                     QObject* owner)
    : QAction(caption, owner) {
    setObjectName(name);
    setShortcut(shortcut);
    // Never through Qt's own shortcut map: the menu's control decides (DispatchShortCut).
    setShortcutContext(Qt::WidgetShortcut);
}

TMenuItem::~TMenuItem() = default;

void TMenuItem::Click() {
    if (isEnabled()) trigger();
}

TPopupMenu::TPopupMenu(const QString& name, QWidget* owner) : QMenu(owner) { setObjectName(name); }

TPopupMenu::~TPopupMenu() = default;

TMenuItem* TPopupMenu::AddItem(const QString& name, const QString& caption,
                               const QKeySequence& shortcut, std::function<void()> handler) {
    auto* item = new TMenuItem(name, caption, shortcut, this);
    addAction(item);
    if (handler)
        connect(item, &QAction::triggered, this,
                [this, h = std::move(handler)] { RunGuarded(this, h); });
    return item;
}

TMenuItem* TPopupMenu::Item(const QString& name) const {
    // Looks at this menu's own actions, not at those of submenus. The first action with the name
    // ends the search, and one that is not a TMenuItem gives nullptr.
    for (QAction* a : actions())
        if (a->objectName() == name) return qobject_cast<TMenuItem*>(a);
    return nullptr;
}

bool TPopupMenu::IsShortCut(QKeyCombination key) { return Find(this, Normalize(key)); }

void SetPopupMenu(QWidget* control, TPopupMenu* menu) {
    if (!control) return;
    control->setProperty(kPopupProperty, QVariant::fromValue(static_cast<QObject*>(menu)));
    // Removes every receiver of this signal on the control; otherwise a second call would leave
    // the earlier menu popping up too.
    QObject::disconnect(control, &QWidget::customContextMenuRequested, nullptr, nullptr);
    if (!menu) {
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
        return;
    }
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<TPopupMenu> m(menu);
    QObject::connect(control, &QWidget::customContextMenuRequested, menu,
                     [control, m](const QPoint& pos) {
                         if (m) m->popup(control->mapToGlobal(pos));
                     });
}

TPopupMenu* PopupMenuOf(const QWidget* control) {
    if (!control) return nullptr;
    return qobject_cast<TPopupMenu*>(control->property(kPopupProperty).value<QObject*>());
}

QKeyCombination ShortCutOf(const QKeyEvent* e) { return Normalize(e->keyCombination()); }

bool DispatchShortCut(QWidget* focused, QKeyCombination key) {
    key = Normalize(key);
    if (key.key() == Qt::Key_unknown || key.key() == 0) return false;
    // The window itself is still asked but its parent is not, so a key pressed in a dialog does
    // not reach the menus of the form that owns it.
    for (QWidget* w = focused; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (TPopupMenu* m = PopupMenuOf(w); m && m->IsShortCut(key)) return true;
    return false;
}

}  // namespace orvex::ui
