#pragma once
// What kind of platform control a widget stands for. The module's rules on controls (Enter in
// grids and memos, making edits read-only) name the platform's control classes, some by exact
// class and some by class family; each widget class that stands for one registers here.
// Qt's own classes are registered for the plain controls: QLineEdit (edit), QPlainTextEdit
// (memo), QDateEdit (date edit), QPushButton (button), QToolButton (speed button), QCheckBox
// (check box), QTableView (standard data grid).

#include <QAbstractItemView>
#include <QMetaObject>
#include <QWidget>

namespace orvex::ui {

enum class TControlKind {
    ckOther,
    ckEdit,              // TEdit
    ckDBEdit,            // TDBEdit
    ckMemo,              // TMemo
    ckDBMemo,            // TDBMemo
    ckCxDateEdit,        // the grid library's date edit
    ckCxDBDateEdit,      // ... data-aware
    ckCxDBCalcEdit,      // the grid library's data-aware calculator edit
    ckCxDBMemo,          // the grid library's data-aware memo
    ckDBLookupComboBox,  // data-aware lookup combo box
    ckDBComboBox,        // data-aware combo box
    ckDBDateEdit,        // the data-aware date edit
    ckButton,            // TButton
    ckSpeedButton,       // TSpeedButton
    ckRadioGroup,        // TCustomRadioGroup
    ckCxRadioGroup,      // the grid library's radio group
    ckCheckBox,          // TCheckBox
    ckDBGrid,            // the standard data grid
    ckGridSite,          // the grid library's grid site
};

// Registers a widget class (by its meta-object) as standing for a kind.
void RegisterControlClass(const QMetaObject& metaObject, TControlKind kind);

// The kind registered for exactly the widget's class (a subclass matches nothing).
TControlKind ExactKindOf(const QWidget* w);
// The kind of the nearest registered class among the widget's class and its ancestors.
TControlKind KindOf(const QWidget* w);

// Memo-like controls that take Enter themselves.
bool IsMemoFamily(TControlKind kind);
// Edits of the TCustomEdit family (edits, memos and the data-aware date edit).
bool IsCustomEditFamily(TControlKind kind);

// Moves a grid's selected column one to the right, from the last column back to the first
// (over the columns it shows).
void SelectNextColumn(QAbstractItemView* grid);

// The control that has the focus, as the platform sees it: an editor open in a grid's cell
// counts as the grid, the inner edit of a date edit or combo box as that control.
QWidget* FocusedControl();

// The grid library's unit loader, started when a library that carries the grids loads and
// finalized before it unloads.
void dxInitialize();
void dxFinalize();
bool dxInitialized();

}  // namespace orvex::ui
