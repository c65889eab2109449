/*
 * Ties edit widgets to a field of a data set, with a TFieldDataLink in each widget doing the
 * common work. Towards the widget, signals of the data source reach DataChanged, which drops any
 * pending input and has the widget show the field. Towards the field, typing calls ControlChanged,
 * which puts the data set in edit and marks the link modified; the text is written later by
 * UpdateRecord, on leaving the widget or when the whole data set is flushed. The lookup combo and
 * the check box skip the pending stage and write at once. Writes started by the user go through
 * RunGuarded, so a refused value does not throw into Qt's event code.
 */
#include "platform/ui/dbcontrols.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/format.h"

namespace orvex::ui {

using orvex::db::TDataSet;
using orvex::db::TDataSetState;
using orvex::db::TDataSource;
using orvex::db::TField;
using orvex::db::TFieldType;

namespace {

// The links now alive, added and removed by their constructor and destructor, so that UpdateRecord
// can find those of one data set without knowing the forms.
std::vector<TFieldDataLink*>& Links() {
    static std::vector<TFieldDataLink*> links;
    return links;
}

// Called by the control constructors; the static initializer makes the work happen once, at the
// first control. The ckOther entries are needed: without one for TDBCheckBox, KindOf would climb
// to QCheckBox and answer ckCheckBox.
void RegisterKinds() {
    static const bool done = [] {
        RegisterControlClass(TDBEdit::staticMetaObject, TControlKind::ckDBEdit);
        RegisterControlClass(TcxDBCalcEdit::staticMetaObject, TControlKind::ckCxDBCalcEdit);
        RegisterControlClass(TDBMemo::staticMetaObject, TControlKind::ckDBMemo);
        RegisterControlClass(TcxDBMemo::staticMetaObject, TControlKind::ckCxDBMemo);
        RegisterControlClass(TDBLookupComboBox::staticMetaObject, TControlKind::ckDBLookupComboBox);
        RegisterControlClass(TDBComboBox::staticMetaObject, TControlKind::ckDBComboBox);
        RegisterControlClass(TcxDBDateEdit::staticMetaObject, TControlKind::ckCxDBDateEdit);
        RegisterControlClass(TDBDateEdit::staticMetaObject, TControlKind::ckDBDateEdit);
        // Not a plain check box of the platform.
        RegisterControlClass(TDBCheckBox::staticMetaObject, TControlKind::ckOther);
        RegisterControlClass(TDBText::staticMetaObject, TControlKind::ckOther);
        return true;
    }();
    (void)done;
}

bool IsNumeric(const TField* f) {
    return f && (f->DataType() == TFieldType::ftInteger || f->DataType() == TFieldType::ftFloat);
}

// The text to edit, as opposed to DisplayText: a number whose AsString is 12.5 is offered as 12,5,
// and null gives an empty text.
QString EditTextOf(const TField* f) {
    if (!f || f->IsNull()) return {};
    if (IsNumeric(f)) return f->AsString().replace(QLatin1Char('.'), QLatin1Char(','));
    return f->AsString();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TFieldDataLink

TFieldDataLink::TFieldDataLink(QWidget* control) : QObject(control), control_(control) {
    // The link is a QObject child of its control, which deletes it; the controls therefore create
    // it with new and do not free it.
    Links().push_back(this);
}

TFieldDataLink::~TFieldDataLink() { std::erase(Links(), this); }

void TFieldDataLink::SetDataSource(TDataSource* source) {
    dataSource_ = source;
    Bind();
}

void TFieldDataLink::SetFieldName(const QString& name) {
    fieldName_ = name;
    // Input still pending was meant for the former field, so it is dropped, not written to the new
    // one.
    modified_ = false;
    DataChanged();
}

TDataSet* TFieldDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

// Looked up by name at each call, not cached, so closing or reopening the data set leaves no stale
// pointer here. Null without a source, with a closed data set or with an empty name; callers must
// test for it.
TField* TFieldDataLink::Field() const {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || fieldName_.isEmpty()) return nullptr;
    return ds->FindField(fieldName_);
}

bool TFieldDataLink::Editing() const {
    TDataSet* ds = DataSet();
    return ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
}

bool TFieldDataLink::CanModify() const {
    TField* f = Field();
    return f && !f->ReadOnly();
}

// Makes sure the data set is in edit or insert state. False means the field cannot be changed or
// starting the edit failed; an exception on the way has then already been reported by RunGuarded.
bool TFieldDataLink::Edit() {
    if (!CanModify()) return false;
    if (Editing()) return true;
    bool ok = false;
    // Our own edit state needs no refresh of the control: unbound while it starts.
    RunGuarded(control_, [&] {
        for (auto& c : connections_) QObject::disconnect(c);
        connections_.clear();
        // The destructor reconnects the signals even when dataSource_->Edit() throws. It binds
        // without a refresh, as a refresh would replace the character the user has just typed with
        // the old field value.
        struct Rebind {
            TFieldDataLink* l;
            ~Rebind() { l->Bind(false); }
        } rebind{this};
        dataSource_->Edit();
        ok = Editing();
    });
    return ok;
}

void TFieldDataLink::Bind(bool refresh) {
    // Old connections go first, so binding again never leaves a signal connected twice. With no
    // source, only the refresh below is left.
    for (auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    if (dataSource_) {
        TDataSource* s = dataSource_;
        connections_.push_back(
            connect(s, &TDataSource::dataChanged, this, [this] { DataChanged(); }));
        connections_.push_back(connect(s, &TDataSource::scrolled, this, [this] { DataChanged(); }));
        connections_.push_back(connect(s, &TDataSource::recordChanged, this, [this](TField* f) {
            // A null field stands for the whole record; a change to another field leaves this
            // control and its pending input alone.
            if (!f || f == Field()) DataChanged();
        }));
        connections_.push_back(connect(s, &TDataSource::stateChanged, this, [this] {
            // Entering edit keeps what the control shows; anything else shows the record.
            TDataSet* ds = DataSet();
            if (!ds || ds->State() != TDataSetState::dsEdit) DataChanged();
        }));
    }
    if (refresh) DataChanged();
}

void TFieldDataLink::DataChanged() {
    // Showing the record and keeping pending input exclude each other: whatever calls this
    // discards what was typed. The flag is cleared before the control is told, so it already reads
    // as unmodified there.
    modified_ = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateRecord() {
    if (!modified_) return;
    // The edit state may have ended since the typing. If it cannot be started again, the control
    // goes back to the field's value and nothing is written.
    if (!Editing() && !Edit()) {
        DataChanged();
        return;
    }
    if (OnUpdateData) OnUpdateData();
    // Reached only when the control's write did not throw, so a refused value stays pending and is
    // tried again at the next exit or flush.
    modified_ = false;
}

// False only when the write threw, a silent abort included. True also covers nothing to write, and
// input given up because the data set would not go into edit.
bool TFieldDataLink::UpdateRecordGuarded() {
    if (!modified_) return true;
    bool ok = false;
    RunGuarded(control_, [&] {
        UpdateRecord();
        ok = true;
    });
    return ok;
}

// Takes back the pending input but leaves the data set in its edit state. The result tells the
// caller whether there was anything to undo, and so whether the key was used.
bool TFieldDataLink::Reset() {
    if (!modified_) return false;
    DataChanged();
    return true;
}

// For changes made by the user only. The first one starts the edit; if that is refused, the
// control is reloaded and the typed text is gone.
void TFieldDataLink::ControlChanged() {
    if (!Edit()) {
        DataChanged();
        return;
    }
    modified_ = true;
}

void UpdateRecord(TDataSet* dataSet) {
    if (!dataSet) return;
    // Works on a copy, because a write can run handlers that create controls, and these add
    // themselves to Links(). The write is not guarded: an exception reaches the caller and the
    // remaining links are not written.
    for (TFieldDataLink* l : std::vector<TFieldDataLink*>(Links()))
        if (l->Modified() && l->DataSet() == dataSet) l->UpdateRecord();
}

bool UndoPendingChange(QWidget* focused) {
    // A null or unbound widget fails this cast and returns false. A widget without a readOnly
    // property yields an invalid variant, which counts as not read-only.
    auto* c = dynamic_cast<TDBControl*>(focused);
    if (!c || !focused->isEnabled() || focused->property("readOnly").toBool()) return false;
    return c->DataLink()->Reset();
}

// ---------------------------------------------------------------------------------------------
// TDBEdit and TcxDBCalcEdit

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent) {
    RegisterKinds();
    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] { ShowField(); };
    link_->OnUpdateData = [this] {
        if (TField* f = Field()) f->SetAsString(text());
    };
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!settingText_ && !isReadOnly()) link_->ControlChanged();
    });
}

TDBEdit::~TDBEdit() = default;

// With the focus the edit holds the plain value, which can be typed over; without it, the field's
// formatted display text.
QString TDBEdit::TextOfField(bool editing) const {
    TField* f = Field();
    if (!f) return {};
    return editing ? EditTextOf(f) : f->DisplayText();
}

void TDBEdit::ShowField() {
    settingText_ = true;
    TField* f = Field();
    // Must come before setText, which cuts the text to the limit in force: after a field of size
    // 5, a longer value would lose its end. A string field of size 10 takes 10 characters; other
    // fields get QLineEdit's default, 32767.
    setMaxLength(f && f->DataType() == TFieldType::ftString && f->Size() > 0 ? f->Size() : 32767);
    setText(TextOfField(hasFocus()));
    settingText_ = false;
}

void TDBEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Swaps the display text for the plain one. A value refused earlier is still pending, and
    // reloading would wipe it out before the user could correct it.
    if (!link_->Modified()) ShowField();
}

void TDBEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // A refused value stays in the edit, still to be written.
    if (!link_->UpdateRecordGuarded()) return;
    // The focus is gone by now, so this brings the formatted text back. OnExit comes last and
    // finds the field already written.
    ShowField();
    if (OnExit) RunGuarded(this, [this] { OnExit(this); });
}

TcxDBCalcEdit::TcxDBCalcEdit(QWidget* parent) : TDBEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Takes an optional minus, digits and dots, and at most one comma: -1.234,56 passes, 1,2,3
    // does not. The comma is the decimal sign that EditTextOf produces.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9.]*(,[0-9]*)?")), this));
}

TcxDBCalcEdit::~TcxDBCalcEdit() = default;

// ---------------------------------------------------------------------------------------------
// TDBMemo and TcxDBMemo

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    RegisterKinds();
    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] {
        settingText_ = true;
        TField* f = Field();
        setPlainText(f ? f->AsString() : QString());
        settingText_ = false;
    };
    link_->OnUpdateData = [this] {
        if (TField* f = Field()) f->SetAsString(toPlainText());
    };
    // Unlike textEdited of a line edit, textChanged also fires for setPlainText. Without
    // settingText_, merely loading a record would put the data set in edit.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!settingText_ && !isReadOnly()) link_->ControlChanged();
    });
}

TDBMemo::~TDBMemo() = default;

void TDBMemo::focusOutEvent(QFocusEvent* e) {
    QPlainTextEdit::focusOutEvent(e);
    // The result is not used: after a refusal the focus moves on, while the text stays in the memo
    // as pending.
    link_->UpdateRecordGuarded();
}

TcxDBMemo::TcxDBMemo(QWidget* parent) : TDBMemo(parent) {}

TcxDBMemo::~TcxDBMemo() = default;

// ---------------------------------------------------------------------------------------------
// TDBText

TDBText::TDBText(QWidget* parent) : QLabel(parent) {
    // Display only: there is no OnUpdateData and nothing calls ControlChanged, so this link never
    // becomes modified.
    RegisterKinds();
    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] {
        TField* f = Field();
        setText(f ? f->DisplayText() : QString());
    };
}

TDBText::~TDBText() = default;

// ---------------------------------------------------------------------------------------------
// TDBLookupComboBox

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent) {
    RegisterKinds();
    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] { ShowField(); };
    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the list
    // does not write to the field.
    connect(this, &QComboBox::activated, this, [this](int i) { Chosen(i); });
}

TDBLookupComboBox::~TDBLookupComboBox() = default;

void TDBLookupComboBox::SetListSource(TDataSource* s) {
    for (auto& c : listConnections_) disconnect(c);
    listConnections_.clear();
    listSource_ = s;
    if (s) {
        listConnections_.push_back(
            connect(s, &TDataSource::dataChanged, this, [this] { RefreshList(); }));
        listConnections_.push_back(
            connect(s, &TDataSource::stateChanged, this, [this] { RefreshList(); }));
    }
    RefreshList();
}

void TDBLookupComboBox::SetKeyField(const QString& f) {
    keyField_ = f;
    RefreshList();
}

void TDBLookupComboBox::SetListField(const QString& f) {
    listField_ = f;
    RefreshList();
}

// Rebuilds the items from the list data set: the text is the list field's display text, the data
// is the key. A row with key 7 and name North shows North and stores 7. Records are numbered from
// 1. Without a list field the key shows itself; with a closed data set or an unknown field the
// list stays empty.
void TDBLookupComboBox::RefreshList() {
    settingIndex_ = true;
    clear();
    TDataSet* ds = listSource_ ? listSource_->DataSet() : nullptr;
    TField* key = ds && ds->Active() ? ds->FindField(keyField_) : nullptr;
    TField* shown =
        ds && ds->Active() ? ds->FindField(listField_.isEmpty() ? keyField_ : listField_) : nullptr;
    if (key && shown)
        for (int r = 1; r <= ds->RecordCount(); ++r)
            addItem(shown->DisplayTextFor(ds->FieldValueAt(r, shown->Index())),
                    ds->FieldValueAt(r, key->Index()));
    settingIndex_ = false;
    // Clearing the items lost the selection, so it is worked out again from the bound field.
    ShowField();
}

void TDBLookupComboBox::ShowField() {
    settingIndex_ = true;
    TField* f = Field();
    int found = -1;
    if (f && !f->IsNull()) {
        const QString v = f->AsString();
        // Keys are compared as text, so the two fields may differ in type. The first match wins
        // among duplicates; a null value or a key not in the list leaves -1, an empty box.
        for (int i = 0; i < count() && found < 0; ++i)
            if (orvex::db::VarToStr(itemData(i)) == v) found = i;
    }
    setCurrentIndex(found);
    settingIndex_ = false;
}

void TDBLookupComboBox::Chosen(int index) {
    if (settingIndex_) return;
    // The combo box has already moved to the chosen item when this runs, so each refusal must put
    // the field's own item back.
    if (readOnly_ || !link_->Edit()) {
        ShowField();
        return;
    }
    bool ok = false;
    RunGuarded(this, [&] {
        if (TField* f = Field()) f->SetValue(itemData(index));
        ok = true;
    });
    if (!ok) ShowField();
}

void TDBLookupComboBox::showPopup() {
    if (!readOnly_) QComboBox::showPopup();
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent* e) {
    if (readOnly_) {
        // QWidget's handler ignores the key, which lets it travel on to the parent; QComboBox
        // would use it to change the item.
        QWidget::keyPressEvent(e);
        return;
    }
    QComboBox::keyPressEvent(e);
}

void TDBLookupComboBox::wheelEvent(QWheelEvent* e) {
    if (readOnly_) return;
    QComboBox::wheelEvent(e);
}

// ---------------------------------------------------------------------------------------------
// TDBComboBox

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent) {
    RegisterKinds();
    setEditable(true);
    // Text typed and confirmed with Enter goes to the field, not into the list of choices.
    setInsertPolicy(QComboBox::NoInsert);
    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] { ShowField(); };
    link_->OnUpdateData = [this] {
        if (TField* f = Field()) f->SetAsString(currentText());
    };
    // Also fires for setEditText, hence the settingText_ test. When an item is picked the text
    // changes first, so the link is already modified when activated asks for the write.
    connect(this, &QComboBox::editTextChanged, this, [this] {
        if (!settingText_ && !readOnly_) link_->ControlChanged();
    });
    connect(this, &QComboBox::activated, this, [this] {
        if (!readOnly_) link_->UpdateRecordGuarded();
    });
}

TDBComboBox::~TDBComboBox() = default;

void TDBComboBox::SetReadOnly(bool r) {
    readOnly_ = r;
    // Stops typing only; the popup and the writes check readOnly_ themselves.
    if (lineEdit()) lineEdit()->setReadOnly(r);
}

void TDBComboBox::ShowField() {
    settingText_ = true;
    TField* f = Field();
    setEditText(f ? f->AsString() : QString());
    settingText_ = false;
}

void TDBComboBox::showPopup() {
    if (!readOnly_) QComboBox::showPopup();
}

void TDBComboBox::focusOutEvent(QFocusEvent* e) {
    QComboBox::focusOutEvent(e);
    link_->UpdateRecordGuarded();
}

// ---------------------------------------------------------------------------------------------
// Date edits

namespace {

// Room for "dd/mm/yyyy" and a few blanks around it.
constexpr int kMaxTextoData = 12;
// Also the right text margin, so that the date does not run under the button.
constexpr int kLarguraBotao = 18;

}  // namespace

TDBDateEditBase::TDBDateEditBase(QWidget* parent) : QLineEdit(parent) {
    RegisterKinds();
    setLocale(ApplicationLocale());
    setMaxLength(kMaxTextoData);
    // Digits and separators: a letter typed by mistake does not pile up in the date.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9/.\\- ]*")), this));

    botao_ = new QToolButton(this);
    botao_->setObjectName(QStringLiteral("qt_dateedit_button"));
    botao_->setArrowType(Qt::DownArrow);
    // Clicking the button must not take the focus from the edit, as focusOutEvent would then try
    // to write a half-typed date.
    botao_->setFocusPolicy(Qt::NoFocus);
    botao_->setCursor(Qt::ArrowCursor);
    botao_->setAutoRaise(true);
    setTextMargins(0, 0, kLarguraBotao, 0);
    connect(botao_, &QToolButton::clicked, this, [this] {
        if (DroppedDown())
            CloseUp();
        else
            DropDown();
    });

    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] { ShowField(); };
    link_->OnUpdateData = [this] { WriteField(); };
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!settingText_ && !isReadOnly()) link_->ControlChanged();
    });
}

TDBDateEditBase::~TDBDateEditBase() = default;

// Reads the text as it stands, written to the field or not; d starts out as an invalid date.
QDate TDBDateEditBase::Date() const {
    QDate d;
    TryStrToDate(text(), d);
    return d;
}

void TDBDateEditBase::SetDate(const QDate& d) {
    if (isReadOnly()) return;
    settingText_ = true;
    setText(DateToStr(d));
    settingText_ = false;
    // setText does not emit textEdited, so the link is told by hand. The date is only pending
    // after this, and if the edit cannot start, the field's old date comes back.
    link_->ControlChanged();
}

void TDBDateEditBase::ShowField() {
    settingText_ = true;
    TField* f = Field();
    setText(f && !f->IsNull() ? DateToStr(f->AsDate()) : QString());
    settingText_ = false;
}

void TDBDateEditBase::WriteField() {
    TField* f = Field();
    if (!f) return;
    if (text().trimmed().isEmpty()) {
        // An emptied edit is a valid entry and means no date.
        f->Clear();
        ShowField();
        return;
    }
    QDate d;
    // Refuse ends in an abort, which skips SetAsDate and leaves the link modified with the text as
    // typed.
    if (!TryStrToDate(text(), d)) Refuse();
    f->SetAsDate(d);
    // The date as the edit writes it ("5/8/24" reads "05/08/2024").
    ShowField();
}

void TDBDateEditBase::Refuse() {
    // One refusal is told once, however many exits of the same moment read the text again (a
    // window's own exit handler and the edit's).
    if (!refusing_) {
        refusing_ = true;
        QTimer::singleShot(0, this, [this] { refusing_ = false; });
        MessageDlg(InvalidDateMessage(text()), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
    }
    // Raised even when the message was held back, so each caller learns that the value was not
    // taken.
    orvex::Abort();
}

void TDBDateEditBase::TakeFocusBack() {
    QPointer<TDBDateEditBase> self(this);
    // Deferred to the event loop, since the focus change that led here is still under way. By then
    // the edit may be hidden or disabled, so that is checked on arrival. Selecting all lets the
    // next key replace the wrong text.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible() || !self->isEnabled()) return;
        self->setFocus(Qt::OtherFocusReason);
        self->selectAll();
    });
}

bool TDBDateEditBase::focusNextPrevChild(bool next) {
    // Tab leaves only with a date (or nothing) written.
    if (link_->Modified() && !link_->UpdateRecordGuarded()) {
        selectAll();
        // True tells Qt that the Tab is dealt with, so the focus stays here. Leaving by mouse is
        // caught in focusOutEvent instead.
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

void TDBDateEditBase::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    // The calendar, a message or another window in front: the user has not left the edit.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason) return;
    if (!link_->UpdateRecordGuarded()) {
        TakeFocusBack();
        return;
    }
    if (OnExit) RunGuarded(this, [this] { OnExit(this); });
}

void TDBDateEditBase::keyPressEvent(QKeyEvent* e) {
    // Some platforms flag the arrow keys as keypad keys; left in, the flag would make Alt+Down
    // fail the comparison.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if ((e->key() == Qt::Key_Down && mods == Qt::AltModifier) ||
        (e->key() == Qt::Key_F4 && mods == Qt::NoModifier)) {
        DropDown();
        e->accept();
        return;
    }
    // Reset stands last because it acts: it must run only for a plain Escape in a writable edit.
    // With nothing to undo it returns false and Escape goes on to QLineEdit.
    if (e->key() == Qt::Key_Escape && mods == Qt::NoModifier && !isReadOnly() && link_->Reset()) {
        selectAll();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TDBDateEditBase::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    const int m = 2;
    // In an edit 120 wide and 24 high the button starts at 120 - 18 - 2 = 100 and is 24 - 4 = 20
    // high.
    botao_->setGeometry(width() - kLarguraBotao - m, m, kLarguraBotao, height() - 2 * m);
}

void TDBDateEditBase::changeEvent(QEvent* e) {
    QLineEdit::changeEvent(e);
    // A read-only date shows no calendar.
    if (e->type() == QEvent::ReadOnlyChange) {
        botao_->setEnabled(!isReadOnly());
        if (isReadOnly()) CloseUp();
    }
}

bool TDBDateEditBase::DroppedDown() const { return popup_ && popup_->isVisible(); }

void TDBDateEditBase::DropDown() {
    if (isReadOnly() || !isEnabled() || DroppedDown()) return;
    // Built at the first opening and kept; later openings only set the date and the place. It is a
    // child of the edit and is freed with it.
    if (!popup_) {
        popup_ = new QFrame(this, Qt::Popup);
        popup_->setObjectName(QStringLiteral("qt_dateedit_popup"));
        popup_->setFrameShape(QFrame::Box);
        auto* layout = new QVBoxLayout(popup_);
        layout->setContentsMargins(1, 1, 1, 1);
        calendario_ = new QCalendarWidget(popup_);
        const QLocale idioma = ApplicationLocale();
        calendario_->setLocale(idioma);
        calendario_->setFirstDayOfWeek(idioma.firstDayOfWeek());
        calendario_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        calendario_->setGridVisible(true);
        layout->addWidget(calendario_);
        // Closes first, then stores the date and returns to the edit. A double click can run it
        // twice, which just sets the same date again.
        auto escolhe = [this](const QDate& d) {
            CloseUp();
            SetDate(d);
            setFocus(Qt::PopupFocusReason);
        };
        connect(calendario_, &QCalendarWidget::activated, this, escolhe);
        connect(calendario_, &QCalendarWidget::clicked, this, escolhe);
    }
    const QDate mostrada = Date();
    // A text that is not a date, or none at all, opens the calendar on today.
    calendario_->setSelectedDate(mostrada.isValid() ? mostrada : QDate::currentDate());
    popup_->adjustSize();
    // Below the edit, or above it where the screen ends.
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        // With the screen ending at 1039, a popup 200 high and an edit from 926 to 950, 950 + 200
        // passes the end, so the popup goes to 926 - 200 = 726.
        if (pos.y() + popup_->height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - popup_->height());
        // The inner max covers a popup wider than the screen: std::clamp needs an upper bound not
        // below the lower one, and the popup then starts at the left edge.
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(),
                                                           area.right() - popup_->width())));
    }
    popup_->move(pos);
    popup_->show();
    // The keyboard now works the calendar. The popup reason matters: focusOutEvent of the edit
    // returns early on it instead of writing the date.
    calendario_->setFocus(Qt::PopupFocusReason);
}

void TDBDateEditBase::CloseUp() {
    if (popup_) popup_->hide();
}

// The two date edits behave alike and are separate classes so that each can register its own kind;
// IsCustomEditFamily accepts ckDBDateEdit but not ckCxDBDateEdit.
TcxDBDateEdit::TcxDBDateEdit(QWidget* parent) : TDBDateEditBase(parent) {}
TcxDBDateEdit::~TcxDBDateEdit() = default;
TDBDateEdit::TDBDateEdit(QWidget* parent) : TDBDateEditBase(parent) {}
TDBDateEdit::~TDBDateEdit() = default;

// ---------------------------------------------------------------------------------------------
// TDBCheckBox

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent) {
    RegisterKinds();
    link_ = new TFieldDataLink(this);
    link_->OnDataChange = [this] { ShowField(); };
}

TDBCheckBox::~TDBCheckBox() = default;

void TDBCheckBox::SetValues(const QString& checked, const QString& unchecked) {
    valueChecked_ = checked;
    valueUnchecked_ = unchecked;
    // The same field text may mean the other state under the new values, so the tick is worked out
    // again.
    ShowField();
}

void TDBCheckBox::ShowField() {
    TField* f = Field();
    // Handlers of the box's signals must not take a move to another record for a click. The former
    // blocking state is restored, not simply switched off. A text other than valueChecked_ shows
    // as unticked.
    const bool was = blockSignals(true);
    setChecked(f && f->AsString() == valueChecked_);
    blockSignals(was);
}

// Runs on a click in place of Qt's own toggling. It writes the value for the opposite state and
// does not set the tick; that is left to ShowField, which the link calls when the data source
// reports the change. If the write throws, ShowField is called here to match the field again.
void TDBCheckBox::nextCheckState() {
    if (readOnly_ || !link_->Edit()) return;
    const bool tick = !isChecked();
    bool ok = false;
    RunGuarded(this, [&] {
        if (TField* f = Field()) f->SetAsString(tick ? valueChecked_ : valueUnchecked_);
        ok = true;
    });
    if (!ok) ShowField();
}

}  // namespace orvex::ui
