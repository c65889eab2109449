#pragma once
// Data-aware controls: each shows one field of its data source's current record and writes
// what the user types back into that field.
//
// The first change a user makes puts the dataset in edit state (through the data source's
// AutoEdit); a control that cannot edit (no dataset, dataset closed, field read-only, control
// read-only, AutoEdit off in browse state) keeps the field's value. Edits write their text when
// the focus leaves them (Enter moves it on); lists and check boxes write at once.
// UpdateRecord(dataset) writes what the controls of a dataset still hold, as a post needs.
// A value the field refuses reaches the module's exception handler and the control shows the
// field's value again (a date edit keeps what was typed, below). Esc in a control that holds a
// change not yet written undoes that change; with nothing to undo it goes on to the window.

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/db/db.h"

class QCalendarWidget;
class QToolButton;

namespace orvex::ui {

// The bond of one control to one field.
class TFieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit TFieldDataLink(QWidget* control);
    ~TFieldDataLink() override;

    orvex::db::TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(orvex::db::TDataSource* source);
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field in the open dataset, or nullptr.
    orvex::db::TField* Field() const;
    orvex::db::TDataSet* DataSet() const;
    QWidget* Control() const { return control_; }

    // The dataset is open and in edit or insert state.
    bool Editing() const;
    // The field exists and may be written.
    bool CanModify() const;
    // Puts the dataset in edit state for a change the user starts; false when it cannot.
    bool Edit();

    // The control holds a value not yet written.
    bool Modified() const { return modified_; }
    void SetModified(bool m) { modified_ = m; }

    // Writes the control's value into the field when it holds one (raises what the field
    // raises; the control keeps its text).
    void UpdateRecord();
    // The same for a control losing the focus: a refusal goes to the module's exception
    // handler. False when the field refused the value.
    bool UpdateRecordGuarded();
    // The user changed what the control holds: the dataset goes into edit and the change waits
    // to be written; when it cannot edit, the control shows the field again.
    void ControlChanged();
    // Drops what the control holds unwritten and shows the field again; false when it held
    // nothing.
    bool Reset();

    // Shows the field's value in the control.
    std::function<void()> OnDataChange;
    // Writes the control's value into the field.
    std::function<void()> OnUpdateData;

private:
    void Bind(bool refresh = true);
    void DataChanged();
    QWidget* control_;
    QPointer<orvex::db::TDataSource> dataSource_;
    QString fieldName_;
    bool modified_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

// Writes into their fields what the data-aware controls of the dataset still hold.
void UpdateRecord(orvex::db::TDataSet* dataSet);

// Esc in the focused control (as FocusedControl names it): a data-aware control that may be
// edited and holds a change not yet written drops it and spends the key; true when it did.
// Windows ask this before their menus see the key.
bool UndoPendingChange(QWidget* focused);

// The common part of the controls: data source, field and the link.
class TDBControl {
public:
    virtual ~TDBControl() = default;
    orvex::db::TDataSource* DataSource() const { return link_->DataSource(); }
    void SetDataSource(orvex::db::TDataSource* s) { link_->SetDataSource(s); }
    QString DataField() const { return link_->FieldName(); }
    void SetDataField(const QString& name) { link_->SetFieldName(name); }
    orvex::db::TField* Field() const { return link_->Field(); }
    TFieldDataLink* DataLink() const { return link_; }

protected:
    TFieldDataLink* link_ = nullptr;
};

class TDBEdit : public QLineEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    ~TDBEdit() override;

    // Runs when the focus leaves the edit, after the edit wrote its value (runs guarded).
    std::function<void(QObject* Sender)> OnExit;

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    // What the field shows here when the edit has no focus (the calculator edit shows numbers
    // the same way).
    virtual QString TextOfField(bool editing) const;
    void ShowField();
    bool settingText_ = false;
};

// The grid library's calculator edit: a number.
class TcxDBCalcEdit : public TDBEdit {
    Q_OBJECT
public:
    explicit TcxDBCalcEdit(QWidget* parent = nullptr);
    ~TcxDBCalcEdit() override;
};

class TDBMemo : public QPlainTextEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    ~TDBMemo() override;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    bool settingText_ = false;
};

// The grid library's memo.
class TcxDBMemo : public TDBMemo {
    Q_OBJECT
public:
    explicit TcxDBMemo(QWidget* parent = nullptr);
    ~TcxDBMemo() override;
};

// A field shown as text, not edited.
class TDBText : public QLabel, public TDBControl {
    Q_OBJECT
public:
    explicit TDBText(QWidget* parent = nullptr);
    ~TDBText() override;
};

// A list of another dataset's rows: shows ListField, writes KeyField's value into the field.
class TDBLookupComboBox : public QComboBox, public TDBControl {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;

    orvex::db::TDataSource* ListSource() const { return listSource_; }
    void SetListSource(orvex::db::TDataSource* s);
    QString KeyField() const { return keyField_; }
    void SetKeyField(const QString& f);
    QString ListField() const { return listField_; }
    void SetListField(const QString& f);
    // Reads the list again from the list dataset.
    void RefreshList();

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }

protected:
    void showPopup() override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    void ShowField();
    void Chosen(int index);
    QPointer<orvex::db::TDataSource> listSource_;
    QString keyField_, listField_;
    bool readOnly_ = false;
    bool settingIndex_ = false;
    std::vector<QMetaObject::Connection> listConnections_;
};

// A combo box of fixed texts; the field holds the text chosen or typed.
class TDBComboBox : public QComboBox, public TDBControl {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TDBComboBox(QWidget* parent = nullptr);
    ~TDBComboBox() override;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r);

protected:
    void showPopup() override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void ShowField();
    bool readOnly_ = false;
    bool settingText_ = false;
};

// A date, typed as users of the suite type it (TryStrToDate: "05/08/2024", "05082024",
// "5/8/24", "5/8"...) or picked in the calendar (the button, Alt+Down or F4). It is a line edit:
// Ctrl+A, Home, End, Backspace and Delete work as in any edit. The text is read when the focus
// leaves the edit within its window, or when the record is posted: an empty edit is a null
// field; a text that is no date is refused with a message, and the edit keeps the text and
// takes the focus back. The calendar speaks the application's language whatever the machine's
// locale.
class TDBDateEditBase : public QLineEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBDateEditBase(QWidget* parent = nullptr);
    ~TDBDateEditBase() override;

    // The date the text reads as; null when empty or no date.
    QDate Date() const;
    // Shows the date as a pick in the calendar does (a change of the user's, written when the
    // focus leaves); nothing when the edit is read-only.
    void SetDate(const QDate& d);

    // The calendar below the edit, on the date shown (today when none); nothing when the edit
    // is read-only or disabled. A click or Enter on a day picks it; Esc closes it.
    void DropDown();
    void CloseUp();
    bool DroppedDown() const;
    // The calendar (created by the first DropDown) and the button that opens it.
    QCalendarWidget* Calendar() const { return calendario_; }
    QToolButton* Button() const { return botao_; }

    // Runs when the focus leaves the edit within its window, after the edit wrote its date
    // (not when the date was refused, nor for the calendar or another window in front); runs
    // guarded.
    std::function<void(QObject* Sender)> OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ShowField();
    void WriteField();
    void Refuse();
    void TakeFocusBack();
    bool settingText_ = false;
    bool refusing_ = false;
    QToolButton* botao_ = nullptr;
    QFrame* popup_ = nullptr;
    QCalendarWidget* calendario_ = nullptr;
};

// The grid library's data-aware date edit and the data-aware date edit of the other library.
class TcxDBDateEdit : public TDBDateEditBase {
    Q_OBJECT
public:
    explicit TcxDBDateEdit(QWidget* parent = nullptr);
    ~TcxDBDateEdit() override;
};

class TDBDateEdit : public TDBDateEditBase {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    ~TDBDateEdit() override;
};

// A check box: ticked when the field's text is ValueChecked.
class TDBCheckBox : public QCheckBox, public TDBControl {
    Q_OBJECT
    Q_PROPERTY(bool readOnly READ ReadOnly WRITE SetReadOnly)
public:
    explicit TDBCheckBox(QWidget* parent = nullptr);
    ~TDBCheckBox() override;

    QString ValueChecked() const { return valueChecked_; }
    QString ValueUnchecked() const { return valueUnchecked_; }
    void SetValues(const QString& checked, const QString& unchecked);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }

protected:
    void nextCheckState() override;

private:
    void ShowField();
    QString valueChecked_ = QStringLiteral("1");
    QString valueUnchecked_ = QStringLiteral("0");
    bool readOnly_ = false;
};

}  // namespace orvex::ui
