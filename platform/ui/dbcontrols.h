#pragma once
// Data-aware controls: each shows one field of its data source's current record and writes
// what the user types back into that field.
//
// The first change a user makes puts the dataset in edit state (through the data source's
// AutoEdit); a control that cannot edit (no dataset, dataset closed, field read-only, control
// read-only, AutoEdit off in browse state) keeps the field's value. Edits write their text when
// the focus leaves them (Enter moves it on); lists, check boxes and date pickers write at once.
// UpdateRecord(dataset) writes what the controls of a dataset still hold, as a post needs.
// A value the field refuses reaches the module's exception handler and the control shows the
// field's value again.

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <functional>

#include "platform/db/db.h"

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

// A date: an empty date edit is a null field.
class TDBDateEditBase : public QDateEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBDateEditBase(QWidget* parent = nullptr);
    ~TDBDateEditBase() override;

    // The date shown, null when empty.
    QDate Date() const;
    void SetDate(const QDate& d);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void ShowField();
    bool settingDate_ = false;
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
