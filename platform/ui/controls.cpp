/*
 * Maps widget classes to control kinds and answers questions about grids and focus that depend on
 * the control. The map is keyed by meta-object address; ExactKindOf looks up one class, while
 * KindOf climbs the superclass chain. A small counter, apart from the rest, tells whether the grid
 * library's loader is active.
 */
#include "platform/ui/controls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <map>

namespace orvex::ui {

namespace {

std::map<const QMetaObject*, TControlKind>& Registry() {
    // Built on first use, so a class may register during static initialization, whatever the order
    // of the source files.
    static std::map<const QMetaObject*, TControlKind> registry = [] {
        std::map<const QMetaObject*, TControlKind> r;
        r[&QLineEdit::staticMetaObject] = TControlKind::ckEdit;
        r[&QPlainTextEdit::staticMetaObject] = TControlKind::ckMemo;
        r[&QDateEdit::staticMetaObject] = TControlKind::ckCxDateEdit;
        r[&QPushButton::staticMetaObject] = TControlKind::ckButton;
        r[&QToolButton::staticMetaObject] = TControlKind::ckSpeedButton;
        r[&QCheckBox::staticMetaObject] = TControlKind::ckCheckBox;
        r[&QTableView::staticMetaObject] = TControlKind::ckDBGrid;
        return r;
    }();
    return registry;
}

}  // namespace

void RegisterControlClass(const QMetaObject& metaObject, TControlKind kind) {
    // The address is kept, so the meta-object must outlive the map's use; registering a class
    // again replaces its kind.
    Registry()[&metaObject] = kind;
}

TControlKind ExactKindOf(const QWidget* w) {
    if (!w) return TControlKind::ckOther;
    auto it = Registry().find(w->metaObject());
    return it == Registry().end() ? TControlKind::ckOther : it->second;
}

TControlKind KindOf(const QWidget* w) {
    if (!w) return TControlKind::ckOther;
    // The nearest registration wins, even ckOther: a subclass of QCheckBox registered as ckOther
    // is not reported as ckCheckBox.
    for (const QMetaObject* mo = w->metaObject(); mo; mo = mo->superClass()) {
        auto it = Registry().find(mo);
        if (it != Registry().end()) return it->second;
    }
    return TControlKind::ckOther;
}

bool IsMemoFamily(TControlKind kind) {
    return kind == TControlKind::ckMemo || kind == TControlKind::ckDBMemo ||
           kind == TControlKind::ckCxDBMemo;
}

bool IsCustomEditFamily(TControlKind kind) {
    return kind == TControlKind::ckEdit || kind == TControlKind::ckDBEdit ||
           kind == TControlKind::ckMemo || kind == TControlKind::ckDBMemo ||
           kind == TControlKind::ckDBDateEdit;
}

void SelectNextColumn(QAbstractItemView* grid) {
    if (!grid || !grid->model()) return;
    QAbstractItemModel* m = grid->model();
    int columns = m->columnCount(grid->rootIndex());
    if (columns <= 0) return;
    auto* table = qobject_cast<QTableView*>(grid);
    QModelIndex cur = grid->currentIndex();
    int row = cur.isValid() ? cur.row() : 0;
    if (row >= m->rowCount(grid->rootIndex())) return;
    int col = cur.isValid() ? cur.column() : -1;
    // Hidden columns are passed over.
    for (int step = 0; step < columns; ++step) {
        // With 4 columns, column 2 current and 3 hidden, the steps give 3, then (3 + 1) % 4 = 0.
        // If all are hidden, the loop ends after one full turn.
        col = (col + 1) % columns;
        if (!table || !table->isColumnHidden(col)) break;
    }
    grid->setCurrentIndex(m->index(row, col, grid->rootIndex()));
}

QWidget* FocusedControl() {
    QWidget* w = QApplication::focusWidget();
    if (!w) return nullptr;
    for (QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget()) {
        auto* view = qobject_cast<QAbstractItemView*>(p);
        // Cell editors are children of the viewport; a focused child elsewhere in the view does
        // not match here.
        if (view && view->viewport()->isAncestorOf(w)) return view;
    }
    QWidget* parent = w->parentWidget();
    if (parent && (qobject_cast<QAbstractSpinBox*>(parent) || qobject_cast<QComboBox*>(parent)))
        return parent;
    return w;
}

namespace {
int unitLoader = 0;
}

void dxInitialize() { ++unitLoader; }

void dxFinalize() {
    // A finalize without a matching initialize leaves the count at zero rather than below, so the
    // next initialize still counts.
    if (unitLoader > 0) --unitLoader;
}

bool dxInitialized() { return unitLoader > 0; }

}  // namespace orvex::ui
