#pragma once
// Popup menus with shortcuts. A popup menu belongs to a control (a form included): a right
// click shows it, and its items' shortcuts work while that control or one of its children has
// the focus. A key is looked up as the platform does, before the control or the form's key
// preview sees it: first in the popup menu of the focused control, then in those of its
// parents up to the form; the first enabled item with that shortcut is clicked and the key is
// spent. A disabled item lets the search go on.

#include <QAction>
#include <QKeyCombination>
#include <QKeySequence>
#include <QMenu>
#include <QString>

class QKeyEvent;

namespace orvex::ui {

class TMenuItem : public QAction {
    Q_OBJECT
public:
    // The shortcut shows in the menu; it works through the menu's control (above).
    TMenuItem(const QString& name, const QString& caption, const QKeySequence& shortcut,
              QObject* owner);
    ~TMenuItem() override;

    // Clicks the item when it is enabled; its handler runs guarded.
    void Click();
};

class TPopupMenu : public QMenu {
    Q_OBJECT
public:
    TPopupMenu(const QString& name, QWidget* owner);
    ~TPopupMenu() override;

    // Adds an item; `handler` runs guarded when the item is clicked.
    TMenuItem* AddItem(const QString& name, const QString& caption,
                       const QKeySequence& shortcut = {}, std::function<void()> handler = {});
    void AddSeparator() { addSeparator(); }
    // The item by name, or nullptr.
    TMenuItem* Item(const QString& name) const;

    // Clicks the first enabled item with that shortcut; false when there is none.
    bool IsShortCut(QKeyCombination key);
};

// Makes `menu` the popup menu of `control` (nullptr removes it).
void SetPopupMenu(QWidget* control, TPopupMenu* menu);
TPopupMenu* PopupMenuOf(const QWidget* control);

// The key of a key event as shortcuts name it (the keypad's Enter is Enter).
QKeyCombination ShortCutOf(const QKeyEvent* e);

// Looks for the key in the popup menus of `focused` and its parents (up to its window) and
// clicks the item found; true when the key was spent.
bool DispatchShortCut(QWidget* focused, QKeyCombination key);

}  // namespace orvex::ui
