// TField, TDataSet and TDataSource: the in-memory dataset with states, events and cached updates.

#include <algorithm>

#include "platform/db/db_internal.h"

namespace orvex::db {

// ---------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int index, int size)
    : dataSet_(dataSet), fieldName_(fieldName), dataType_(type), index_(index), size_(size) {}

// While editing or inserting, the value comes from the edit buffer, so handlers and controls see
// what is not yet posted. Otherwise it comes from the current record; a closed dataset or one
// without a row gives an invalid QVariant.
QVariant TField::Value() const {
    if (!dataSet_ || !dataSet_->Active()) return {};
    const TDataSetState st = dataSet_->state_;
    if ((st == TDataSetState::dsEdit || st == TDataSetState::dsInsert) &&
        index_ < int(dataSet_->editBuf_.size()))
        return dataSet_->editBuf_[index_];
    const TDataSet::Record* r = dataSet_->CurrentRecord();
    if (!r || index_ >= int(r->values.size())) return {};
    return r->values[index_];
}

// The value before the change: during an edit, the one the record still holds; after a cached
// post, the one saved at the first change. A new record has none. With 10 loaded, 20 posted to the
// cache and 30 being typed, this returns 10.
QVariant TField::OldValue() const {
    if (!dataSet_ || !dataSet_->Active()) return {};
    const TDataSet::Record* r = dataSet_->CurrentRecord();
    if (!r || r->pendingInsert || r->status == TUpdateStatus::usInserted) return {};
    const auto& old = dataSet_->OldValuesOf(*r);
    return index_ < int(old.size()) ? old[index_] : QVariant();
}

QString TField::AsString() const {
    const QVariant v = Value();
    // Latin-1 maps each byte to the character of the same number, so no byte of a blob is lost or
    // refused.
    if (dataType_ == TFieldType::ftBlob && !v.isNull()) return QString::fromLatin1(v.toByteArray());
    return detail::ValueToString(v);
}
qint64 TField::AsInteger() const { return detail::VariantToInt(Value()); }
double TField::AsFloat() const { return detail::VariantToFloat(Value()); }
bool TField::AsBoolean() const { return detail::VariantToBool(Value()); }
QDate TField::AsDate() const { return detail::VariantToDate(Value()); }
QDateTime TField::AsDateTime() const { return detail::VariantToDateTime(Value()); }
QByteArray TField::AsBlob() const { return detail::VariantToBlob(Value()); }

QString TField::DisplayText() const { return DisplayTextFor(Value()); }

// Works on the value given and not on the current record, so it can format a row the cursor is not
// on. A blob shows its marker even when it is null.
QString TField::DisplayTextFor(const QVariant& v) const {
    switch (dataType_) {
        case TFieldType::ftBlob:
            return QStringLiteral("(BLOB)");
        case TFieldType::ftInteger:
        case TFieldType::ftFloat:
            if (v.isNull()) return {};
            if (!displayFormat_.isEmpty())
                return detail::FormatFloatDisplay(displayFormat_, v.toDouble());
            if (dataType_ == TFieldType::ftInteger) return QString::number(v.toLongLong());
            return detail::GeneralFloatDisplay(v.toDouble());
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            if (v.isNull()) return {};
            if (!displayFormat_.isEmpty())
                return detail::FormatDateTimeDisplay(displayFormat_, detail::VariantToDateTime(v));
            return detail::ValueToString(v);
        default:
            return detail::ValueToString(v);
    }
}

// The typed setters and Clear all end here. The value is converted to the field's type first, so
// the edit buffer holds values of one type per column; FieldAssigned then checks that the dataset
// may be changed.
void TField::SetValue(const QVariant& v) {
    if (!dataSet_)
        throw EDatabaseError(QStringLiteral("Field '%1' has no dataset").arg(fieldName_));
    dataSet_->FieldAssigned(
        this, detail::ConvertValue(dataType_, v, QStringLiteral("field '%1'").arg(fieldName_)));
}
void TField::SetAsString(const QString& v) {
    const bool text = dataType_ == TFieldType::ftString || dataType_ == TFieldType::ftMemo ||
                      dataType_ == TFieldType::ftUnknown;
    // Blank text clears a field that is not text, so emptying a date or number control stores
    // null. In a text field "" stays an empty string, distinct from null.
    if (!text && v.trimmed().isEmpty())
        SetValue(QVariant());
    else
        SetValue(QVariant(v));
}
void TField::SetAsInteger(qint64 v) { SetValue(QVariant(v)); }
void TField::SetAsFloat(double v) { SetValue(QVariant(v)); }
void TField::SetAsBoolean(bool v) { SetValue(QVariant(v)); }
// An invalid date is stored as null, so it cannot reach the buffer as a value.
void TField::SetAsDate(const QDate& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }
void TField::SetAsDateTime(const QDateTime& v) { SetValue(v.isValid() ? QVariant(v) : QVariant()); }
void TField::SetAsBlob(const QByteArray& v) { SetValue(QVariant(v)); }
void TField::Clear() { SetValue(QVariant()); }

// ---------------------------------------------------------------------------------------------
// TDataSet

TDataSet::TDataSet(QObject* owner) : QObject(owner) {}

TDataSet::~TDataSet() = default;

// Two steps: current_ is a position in visible_, which holds indexes into records_. With visible_
// = {0, 1, 3} and current_ = 2 the result is records_[3]. Records are held by pointer, so the
// address stays good when others are added or removed.
TDataSet::Record* TDataSet::CurrentRecord() const {
    if (current_ < 0 || current_ >= int(visible_.size())) return nullptr;
    return records_[visible_[current_]].get();
}

// An empty old means the record has no cached change, and its values are still the ones that were
// loaded or last saved.
const std::vector<QVariant>& TDataSet::OldValuesOf(const Record& r) const {
    return r.old.empty() ? r.values : r.old;
}

void TDataSet::CheckActive() const {
    if (!Active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::CheckCanModify() const {
    // Cached changes stay in memory, so no update object is needed to make them; DoApply asks for
    // it when they are sent.
    if (!cachedUpdates_ && !updateObject_)
        throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
}

void TDataSet::NotifyState() {
    if (disableCount_ > 0) {
        pendingStateSignal_ = true;
        return;
    }
    emit stateChanged();
}
void TDataSet::NotifyData() {
    if (disableCount_ > 0) {
        pendingDataSignal_ = true;
        return;
    }
    emit dataChanged();
}
// While controls are disabled, changes of one field and moves of the cursor are remembered as a
// general data change. However many there were, EnableControls then sends a single dataChanged.
void TDataSet::NotifyRecord(TField* f) {
    if (disableCount_ > 0) {
        pendingDataSignal_ = true;
        return;
    }
    emit recordChanged(f);
}
void TDataSet::NotifyScroll() {
    if (disableCount_ > 0) {
        pendingDataSignal_ = true;
        return;
    }
    emit scrolled();
}

void TDataSet::DisableControls() { ++disableCount_; }

// Calls nest: two DisableControls need two EnableControls before signals flow again, and a surplus
// call is ignored. Each flag is cleared before its signal, so a change that a slot makes with
// controls disabled again is not forgotten.
void TDataSet::EnableControls() {
    if (disableCount_ == 0) return;
    if (--disableCount_ > 0) return;
    if (pendingStateSignal_) {
        pendingStateSignal_ = false;
        emit stateChanged();
    }
    if (pendingDataSignal_) {
        pendingDataSignal_ = false;
        emit dataChanged();
    }
}

void TDataSet::SetState(TDataSetState s) {
    if (state_ == s) return;
    state_ = s;
    NotifyState();
}

// Must follow each insertion or removal in records_ and each change to or from usDeleted, because
// visible_ holds plain indexes that would otherwise point at other records.
void TDataSet::RebuildVisible() {
    visible_.clear();
    visible_.reserve(records_.size());
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i]->status != TUpdateStatus::usDeleted) visible_.push_back(int(i));
}

// Out of range positions are pulled in: with three rows, 7 becomes 2 and -1 becomes 0. Without
// rows current_ is -1, which CurrentRecord takes as no record.
void TDataSet::SetCurrent(int visibleIndex) {
    if (visible_.empty())
        current_ = -1;
    else
        current_ = std::clamp(visibleIndex, 0, int(visible_.size()) - 1);
}

void TDataSet::ResetFieldModified() {
    for (auto& f : fields_) f->modified_ = false;
    modified_ = false;
}

void TDataSet::DropEditBuffer() {
    editBuf_.clear();
    ResetFieldModified();
}

// The record must be in records_, as erasing the end iterator is undefined. Afterwards r is
// destroyed and visible_ is out of date until RebuildVisible runs.
void TDataSet::EraseRecord(const Record* r) {
    records_.erase(std::find_if(records_.begin(), records_.end(),
                                [&](const auto& p) { return p.get() == r; }));
}

// Goes back to the same record wherever it now stands, or to the old position, clamped, when it is
// gone. The pointer is only compared and never followed, so cur may belong to a record already
// destroyed.
void TDataSet::RebuildVisibleKeeping(const Record* cur) {
    const int pos = current_;
    RebuildVisible();
    SetCurrent(pos);
    for (int i = 0; i < int(visible_.size()); ++i)
        if (records_[visible_[i]].get() == cur) current_ = i;
}

// The state is set before the signals and the handler runs last, so both see the finished change.
// Unlike SetState, it notifies even when the state stays the same.
void TDataSet::EnterState(TDataSetState s, const std::function<void(TDataSet*)>& after) {
    state_ = s;
    NotifyState();
    NotifyData();
    if (after) after(this);
}

void TDataSet::InstallResult(Result&& r, bool keepPosition) {
    // Fields are kept across reopening by name, so their presentation settings and the
    // pointers that controls hold stay valid.
    std::vector<std::unique_ptr<TField>> fields;
    fields.reserve(r.fields.size());
    for (auto& nf : r.fields) {
        // A field already taken over leaves a null pointer in fields_, hence the test of f. A
        // second column of the same name therefore gets a field of its own.
        auto it = std::find_if(fields_.begin(), fields_.end(), [&](const auto& f) {
            return f && f->fieldName_.compare(nf->fieldName_, Qt::CaseInsensitive) == 0;
        });
        if (it != fields_.end()) {
            std::unique_ptr<TField> f = std::move(*it);
            f->fieldName_ = nf->fieldName_;
            f->origin_ = nf->origin_;
            f->originTable_ = nf->originTable_;
            f->originColumn_ = nf->originColumn_;
            f->dataType_ = nf->dataType_;
            f->index_ = int(fields.size());
            f->size_ = nf->size_;
            f->modified_ = false;
            fields.push_back(std::move(f));
        } else {
            nf->dataSet_ = this;
            nf->index_ = int(fields.size());
            fields.push_back(std::move(nf));
        }
    }
    // Fields whose names are not in the new result are destroyed here, and pointers to them are no
    // longer valid.
    fields_ = std::move(fields);

    const int pos = current_;
    records_.clear();
    records_.reserve(r.rows.size());
    for (auto& row : r.rows) {
        auto rec = std::make_unique<Record>();
        rec->values = std::move(row);
        // The count goes on across openings, so a bookmark taken before a refresh does not land on
        // a different record; it is simply not found.
        rec->bookmark = nextBookmark_++;
        records_.push_back(std::move(rec));
    }
    RebuildVisible();
    SetCurrent(keepPosition ? pos : 0);
    bof_ = keepPosition ? visible_.empty() : true;
    eof_ = visible_.empty();
    editBuf_.clear();
    ResetFieldModified();
}

void TDataSet::Open() {
    if (Active()) return;
    if (BeforeOpen) BeforeOpen(this);
    // If the query fails nothing has been installed yet, and the dataset stays closed.
    Result r = DoOpen();
    InstallResult(std::move(r), false);
    EnterState(TDataSetState::dsBrowse, AfterOpen);
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::Close() {
    if (!Active()) return;
    if (BeforeClose) BeforeClose(this);
    // An edit in progress is discarded, not posted, and cached changes go with the records. The
    // fields stay, so that InstallResult can take them over at the next opening.
    DropEditBuffer();
    records_.clear();
    visible_.clear();
    current_ = -1;
    bof_ = eof_ = true;
    EnterState(TDataSetState::dsInactive, AfterClose);
}

void TDataSet::Refresh() {
    CheckActive();
    // Posts an edit in progress first. In cached mode that post itself leaves an update pending,
    // and the test below then refuses, because InstallResult would discard it.
    CheckBrowseMode();
    if (UpdatesPending())
        throw EDatabaseError(
            QStringLiteral("Cannot refresh a dataset with cached updates not yet committed"));
    Result r = DoOpen();
    // The position kept is the row number and not the record: if a row was added above, the cursor
    // ends up on a neighbour.
    InstallResult(std::move(r), true);
    NotifyData();
    NotifyScroll();
}

TField* TDataSet::FindField(const QString& name) const {
    const QString n = name.trimmed();
    for (const auto& f : fields_)
        if (f->fieldName_.compare(n, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const {
    TField* f = FindField(name);
    if (!f) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return *f;
}

// ------------------------------------------------------------------------- navigation

void TDataSet::DoScrollTo(int visibleIndex) {
    SetCurrent(visibleIndex);
    // The flags record a move to or past an end, not the row the cursor is on. Jumping to row 1 by
    // number leaves bof_ false, while First sets it.
    bof_ = eof_ = false;
    NotifyScroll();
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::First() {
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(this);
    SetCurrent(0);
    bof_ = true;
    eof_ = visible_.empty();
    NotifyScroll();
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::Last() {
    CheckBrowseMode();
    if (BeforeScroll) BeforeScroll(this);
    SetCurrent(int(visible_.size()) - 1);
    eof_ = true;
    bof_ = visible_.empty();
    NotifyScroll();
    if (AfterScroll) AfterScroll(this);
}

// Returns the rows actually moved, negative when going back. With five rows and current_ = 3, a
// distance of 4 aims at 7, stops at 4, sets eof_ and returns 1. Landing exactly on the last row
// leaves eof_ false, so a loop of Next until eof_ still handles that row.
int TDataSet::MoveBy(int distance) {
    CheckBrowseMode();
    if (distance == 0) return 0;
    if (BeforeScroll) BeforeScroll(this);
    if ((distance > 0 && eof_) || (distance < 0 && bof_)) return 0;
    const int n = int(visible_.size());
    if (n == 0) {
        bof_ = eof_ = true;
        return 0;
    }
    // Added in 64 bits, so that a very large distance cannot overflow before it is limited.
    const qint64 target = qint64(current_) + distance;
    int moved;
    if (distance > 0) {
        const int dest = int(std::min<qint64>(target, n - 1));
        moved = dest - current_;
        eof_ = target >= n;
        if (moved > 0) bof_ = false;
        current_ = dest;
    } else {
        const int dest = int(std::max<qint64>(target, 0));
        moved = dest - current_;
        bof_ = target < 0;
        if (moved < 0) eof_ = false;
        current_ = dest;
    }
    // Reached even when moved is 0: Next on the last row changes only eof_, and listeners still
    // have to hear of it.
    NotifyScroll();
    if (AfterScroll) AfterScroll(this);
    return moved;
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

int TDataSet::RecordCount() const { return int(visible_.size()); }

int TDataSet::RecNo() const { return current_ < 0 ? 0 : current_ + 1; }

// Row numbers start at 1. A number outside the range goes to the nearest row through SetCurrent,
// and asking for the current row fires no events.
void TDataSet::SetRecNo(int recNo) {
    CheckActive();
    CheckBrowseMode();
    if (visible_.empty() || recNo - 1 == current_) return;
    if (BeforeScroll) BeforeScroll(this);
    DoScrollTo(recNo - 1);
}

// Scans the visible rows from the first, whatever the current one. Without a match the cursor
// stays where it is, but an edit in progress has already been posted or dropped by
// CheckBrowseMode.
bool TDataSet::Locate(const QStringList& keyFields, const QVariantList& keyValues, int options) {
    CheckActive();
    CheckBrowseMode();
    if (keyFields.size() != keyValues.size())
        throw EDatabaseError(QStringLiteral("Locate needs one value per key field"));
    std::vector<TField*> fs;
    for (const QString& k : keyFields) fs.push_back(&FieldByName(k));
    const bool ci = options & int(TLocateOption::loCaseInsensitive);
    const bool partial = options & int(TLocateOption::loPartialKey);
    for (int i = 0; i < int(visible_.size()); ++i) {
        const Record& r = *records_[visible_[i]];
        bool ok = true;
        for (size_t k = 0; k < fs.size() && ok; ++k)
            ok = detail::ValuesMatch(r.values[fs[k]->Index()], fs[k]->DataType(), keyValues[int(k)],
                                     ci, partial);
        if (ok) {
            if (BeforeScroll) BeforeScroll(this);
            DoScrollTo(i);
            return true;
        }
    }
    return false;
}

bool TDataSet::Locate(const QString& keyField, const QVariant& keyValue, int options) {
    // "A;B" names several fields, as the BDE accepted.
    const QStringList names = keyField.split(u';', Qt::SkipEmptyParts);
    if (names.size() > 1) {
        if (keyValue.typeId() != QMetaType::QVariantList)
            throw EDatabaseError(QStringLiteral("Locate needs one value per key field"));
        // With "A;B" the value must be a list in the same order: {7, "x"} looks for A = 7 and B =
        // "x".
        return Locate(names, keyValue.toList(), options);
    }
    return Locate(QStringList{keyField}, QVariantList{keyValue}, options);
}

// Reads any row without moving the cursor or firing events. recNo starts at 1 and fieldIndex at 0;
// the current row comes from the edit buffer while it is being changed, so it agrees with
// TField::Value.
QVariant TDataSet::FieldValueAt(int recNo, int fieldIndex) const {
    if (!Active() || recNo < 1 || recNo > int(visible_.size()) || fieldIndex < 0 ||
        fieldIndex >= int(fields_.size()))
        return {};
    if (recNo - 1 == current_ &&
        (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) &&
        fieldIndex < int(editBuf_.size()))
        return editBuf_[fieldIndex];
    const Record& r = *records_[visible_[recNo - 1]];
    return fieldIndex < int(r.values.size()) ? r.values[fieldIndex] : QVariant();
}

// 0 stands for no record, and BookmarkValid refuses it.
TDataSet::TBookmark TDataSet::GetBookmark() const {
    const Record* r = CurrentRecord();
    return r ? r->bookmark : 0;
}

void TDataSet::GotoBookmark(TBookmark b) {
    CheckActive();
    CheckBrowseMode();
    // Only visible rows are searched, so the bookmark of a record deleted in the cache raises the
    // error below. BookmarkValid tells beforehand.
    for (int i = 0; i < int(visible_.size()); ++i)
        if (records_[visible_[i]]->bookmark == b) {
            if (BeforeScroll) BeforeScroll(this);
            DoScrollTo(i);
            return;
        }
    throw EDatabaseError(QStringLiteral("Record not found"));
}

bool TDataSet::BookmarkValid(TBookmark b) const {
    if (b == 0 || !Active()) return false;
    for (int idx : visible_)
        if (records_[idx]->bookmark == b) return true;
    return false;
}

// ------------------------------------------------------------------------- editing

void TDataSet::BeginInsert(bool append) {
    CheckActive();
    CheckBrowseMode();
    CheckCanModify();
    if (BeforeInsert) BeforeInsert(this);
    if (BeforeScroll) BeforeScroll(this);
    // Read after the handlers, which may have moved the cursor.
    Record* before = CurrentRecord();
    auto rec = std::make_unique<Record>();
    rec->values.assign(fields_.size(), QVariant());
    rec->pendingInsert = true;
    rec->bookmark = nextBookmark_++;
    Record* added = rec.get();
    // An index into records_, not a row number, because hidden deleted records count too. With
    // records a, b (deleted) and c, inserting at c, the second visible row, gives 2. Append, or an
    // empty dataset, keeps the end.
    size_t at = records_.size();
    if (!append && before) {
        for (size_t i = 0; i < records_.size(); ++i)
            if (records_[i].get() == before) at = i;
    }
    records_.insert(records_.begin() + qsizetype(at), std::move(rec));
    RebuildVisible();
    for (int i = 0; i < int(visible_.size()); ++i)
        if (records_[visible_[i]].get() == added) current_ = i;
    bof_ = eof_ = false;
    // The record that DropPendingInsert returns to if the insertion is cancelled; null when there
    // was none.
    preInsert_ = before;
    editBuf_.assign(fields_.size(), QVariant());
    ResetFieldModified();
    // Set directly, without a signal: OnNewRecord must be able to assign default values, which
    // FieldAssigned allows only in this state, and controls should hear of the record once it is
    // filled.
    state_ = TDataSetState::dsInsert;
    try {
        if (OnNewRecord) OnNewRecord(this);
    } catch (...) {
        DropPendingInsert();
        state_ = TDataSetState::dsBrowse;
        NotifyData();
        throw;
    }
    // Defaults set by OnNewRecord do not count as a change, so moving away from a record the user
    // has not touched drops it in CheckBrowseMode.
    modified_ = false;
    NotifyState();
    NotifyData();
    if (AfterInsert) AfterInsert(this);
    if (AfterScroll) AfterScroll(this);
}

// Needs the cursor on the new record. It removes that record and returns to the one that was
// current before, found by address. Also used when OnNewRecord raises, so the failed insertion
// leaves no row behind.
void TDataSet::DropPendingInsert() {
    Record* r = CurrentRecord();
    if (r && r->pendingInsert) EraseRecord(r);
    RebuildVisible();
    current_ = visible_.empty() ? -1 : 0;
    for (int i = 0; i < int(visible_.size()); ++i)
        if (records_[visible_[i]].get() == preInsert_) current_ = i;
    if (!preInsert_ && !visible_.empty()) current_ = int(visible_.size()) - 1;
    preInsert_ = nullptr;
    bof_ = eof_ = visible_.empty();
    DropEditBuffer();
}

void TDataSet::Insert() { BeginInsert(false); }
void TDataSet::Append() { BeginInsert(true); }

void TDataSet::Edit() {
    CheckActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
    if (visible_.empty()) {
        Insert();
        return;
    }
    CheckCanModify();
    if (BeforeEdit) BeforeEdit(this);
    // Changes go to this copy, so the record keeps its values until Post, and Cancel only has to
    // discard the buffer.
    editBuf_ = CurrentRecord()->values;
    ResetFieldModified();
    state_ = TDataSetState::dsEdit;
    NotifyState();
    NotifyRecord(nullptr);
    if (AfterEdit) AfterEdit(this);
}

void TDataSet::FieldAssigned(TField* f, const QVariant& v) {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        throw EDatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
    if (f->readOnly_)
        throw EDatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f->fieldName_));
    const int i = f->index_;
    if (i < 0 || i >= int(editBuf_.size()))
        throw EDatabaseError(
            QStringLiteral("Field '%1' is not in the open result").arg(f->fieldName_));
    QVariant previous = editBuf_[i];
    // Stored before OnValidate, so that the handler reads the new value through the field. If it
    // raises, the previous value is put back and the modified flags are left alone.
    editBuf_[i] = v;
    if (f->OnValidate) {
        try {
            f->OnValidate(f);
        } catch (...) {
            editBuf_[i] = previous;
            throw;
        }
    }
    f->modified_ = true;
    modified_ = true;
    // Runs with the value accepted and the flags set. An exception here does not take the value
    // back.
    if (f->OnChange) f->OnChange(f);
    NotifyRecord(f);
}

std::vector<QVariant> TDataSet::NullValues() const {
    return std::vector<QVariant>(fields_.size(), QVariant());
}

void TDataSet::Post() {
    CheckActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    // Comes before the check of required fields, so the handler can still fill them in.
    if (BeforePost) BeforePost(this);
    for (const auto& f : fields_)
        if (f->required_ && editBuf_[f->index_].isNull())
            throw EDatabaseError(
                QStringLiteral("Field '%1' must have a value").arg(f->DisplayLabel()));
    Record* r = CurrentRecord();
    const bool inserting = state_ == TDataSetState::dsInsert;
    if (cachedUpdates_) {
        if (inserting) {
            r->status = TUpdateStatus::usInserted;
            r->seq = ++changeSeq_;
        } else if (r->status == TUpdateStatus::usUnmodified) {
            // Only the first change of a loaded record saves its originals and takes a place in
            // the order of changes. If 10 is loaded and 20, then 30, are posted, old stays 10 and
            // one update is sent. An inserted record stays an insert however often it is edited.
            r->old = r->values;
            r->status = TUpdateStatus::usModified;
            r->seq = ++changeSeq_;
        }
        r->values = editBuf_;
        // Values returned by an earlier ApplyUpdates belong to the previous contents, and
        // CommitUpdates would otherwise write them over the new ones.
        r->applied.clear();
        r->pendingInsert = false;
    } else {
        // Applied at once; on failure the record stays in edit with the user's values.
        std::vector<QVariant> gravado =
            inserting ? DoApply(TUpdateKind::ukInsert, editBuf_, NullValues())
                      : DoApply(TUpdateKind::ukModify, editBuf_, OldValuesOf(*r));
        // DoApply may return the record's values to keep; an empty result means the edit buffer is
        // taken as it stands.
        r->values = gravado.empty() ? editBuf_ : std::move(gravado);
        r->old.clear();
        r->pendingInsert = false;
    }
    preInsert_ = nullptr;
    DropEditBuffer();
    EnterState(TDataSetState::dsBrowse, AfterPost);
}

void TDataSet::Cancel() {
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    if (BeforeCancel) BeforeCancel(this);
    if (state_ == TDataSetState::dsInsert)
        DropPendingInsert();
    else
        DropEditBuffer();
    EnterState(TDataSetState::dsBrowse, AfterCancel);
}

void TDataSet::Delete() {
    CheckActive();
    // A record not yet posted exists only here, so deleting it is the same as cancelling it.
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (visible_.empty())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    CheckCanModify();
    if (BeforeDelete) BeforeDelete(this);
    if (BeforeScroll) BeforeScroll(this);
    Record* r = CurrentRecord();
    if (cachedUpdates_) {
        // A cached insert is simply erased and no delete is queued for it. Other records stay in
        // records_ marked usDeleted, hidden from visible_, so that ApplyUpdates can send the
        // deletion and CancelUpdates can bring them back.
        if (r->status == TUpdateStatus::usInserted) {
            EraseRecord(r);
        } else {
            if (r->status == TUpdateStatus::usUnmodified) r->old = r->values;
            r->status = TUpdateStatus::usDeleted;
            r->seq = ++changeSeq_;
        }
    } else {
        // Sent before the record is erased, so a refusal by the server leaves the row in place.
        DoApply(TUpdateKind::ukDelete, r->values, OldValuesOf(*r));
        EraseRecord(r);
    }
    // A pending edit of the deleted record is dropped with it.
    DropEditBuffer();
    // The following record moves into the freed position: deleting row 2 of 4 leaves the cursor on
    // the former row 3, and deleting the last row moves it to the new last one.
    const int pos = current_;
    RebuildVisible();
    SetCurrent(pos);
    bof_ = eof_ = visible_.empty();
    if (state_ != TDataSetState::dsBrowse) {
        state_ = TDataSetState::dsBrowse;
        NotifyState();
    }
    NotifyData();
    if (AfterDelete) AfterDelete(this);
    if (AfterScroll) AfterScroll(this);
}

// Called before moving, searching, inserting, refreshing and applying. An edit is posted even when
// no field was changed. If Post raises, the caller's operation does not take place and the dataset
// stays in edit.
void TDataSet::CheckBrowseMode() {
    CheckActive();
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
    // An untouched new record is dropped rather than saved empty.
    if (modified_ || state_ == TDataSetState::dsEdit)
        Post();
    else
        Cancel();
}

std::vector<QVariant> TDataSet::DoApply(TUpdateKind kind, const std::vector<QVariant>& newValues,
                                        const std::vector<QVariant>& oldValues) {
    // Cached changes can be made without an update object, so its absence may show only here,
    // during ApplyUpdates.
    if (!updateObject_) throw EDatabaseError(QStringLiteral("Cannot modify a read-only dataset"));
    return updateObject_->ApplyValues(kind, this, newValues, oldValues);
}

// ------------------------------------------------------------------------- cached updates

void TDataSet::SetCachedUpdates(bool c) {
    if (c == cachedUpdates_) return;
    // The two modes keep different bookkeeping in the records, so the switch is allowed only while
    // there are none.
    if (Active())
        throw EDatabaseError(QStringLiteral("Cannot change cached updates on an open dataset"));
    cachedUpdates_ = c;
}

void TDataSet::SetUpdateObject(TUpdateSQL* u) {
    updateObject_ = u;
    if (u) u->SetDataSet(this);
}

bool TDataSet::UpdatesPending() const {
    // A new record that has not been posted is not an update yet.
    for (const auto& r : records_)
        if (r->status != TUpdateStatus::usUnmodified && !r->pendingInsert) return true;
    return false;
}

TUpdateStatus TDataSet::UpdateStatus() const {
    const Record* r = CurrentRecord();
    if (!r) return TUpdateStatus::usUnmodified;
    if (r->pendingInsert) return TUpdateStatus::usInserted;
    return r->status;
}

void TDataSet::ApplyUpdates() {
    CheckActive();
    if (!cachedUpdates_) throw EDatabaseError(QStringLiteral("Not in cached update mode"));
    // Comes before the list is built, so that an edit in progress is posted and sent along with
    // the rest.
    CheckBrowseMode();
    std::vector<Record*> pending;
    for (const auto& r : records_)
        if (r->status != TUpdateStatus::usUnmodified && !r->pendingInsert)
            pending.push_back(r.get());
    // records_ is in display order, while the server needs the order in which changes were made: a
    // deletion made first must go out before the insertion that reuses its key.
    std::stable_sort(pending.begin(), pending.end(),
                     [](const Record* a, const Record* b) { return a->seq < b->seq; });
    if (pending.empty()) return;
    const std::vector<QVariant> nulls = NullValues();
    for (Record* r : pending) r->applied.clear();
    try {
        ApplyBatch([&] {
            for (Record* r : pending) {
                switch (r->status) {
                    case TUpdateStatus::usInserted:
                        // Kept aside in applied; values and status stay unchanged until
                        // CommitUpdates. If the surrounding transaction is rolled back, the
                        // updates are still pending and can be applied again.
                        r->applied = DoApply(TUpdateKind::ukInsert, r->values, nulls);
                        break;
                    case TUpdateStatus::usModified:
                        r->applied = DoApply(TUpdateKind::ukModify, r->values, OldValuesOf(*r));
                        break;
                    case TUpdateStatus::usDeleted:
                        // The original values are passed on both sides, so a record modified and
                        // then deleted is found by what was loaded and not by its cached edits.
                        DoApply(TUpdateKind::ukDelete, OldValuesOf(*r), OldValuesOf(*r));
                        break;
                    case TUpdateStatus::usUnmodified:
                        break;
                }
            }
        });
    } catch (...) {
        // What the server stored went with the undone statements.
        for (Record* r : pending) r->applied.clear();
        throw;
    }
}

// Sends nothing to the server. It accepts what ApplyUpdates sent: deleted records leave memory,
// returned values replace the cached ones, and the rest become unmodified. To be called once the
// work on the database is final, since the originals needed by CancelUpdates are lost.
void TDataSet::CommitUpdates() {
    CheckActive();
    Record* cur = CurrentRecord();
    records_.erase(
        std::remove_if(records_.begin(), records_.end(),
                       [](const auto& r) { return r->status == TUpdateStatus::usDeleted; }),
        records_.end());
    for (auto& r : records_) {
        // A new record still being typed was not applied, so it keeps its state.
        if (r->pendingInsert) continue;
        if (!r->applied.empty()) r->values = std::move(r->applied);
        r->applied.clear();
        r->old.clear();
        r->status = TUpdateStatus::usUnmodified;
        r->seq = 0;
    }
    RebuildVisibleKeeping(cur);
    NotifyData();
}

void TDataSet::CancelUpdates() {
    CheckActive();
    // Ends an edit or insertion first, so the buffer does not outlive the values it was copied
    // from.
    Cancel();
    // May be a cached insert that is erased just below; RebuildVisibleKeeping then falls back to
    // the position.
    Record* cur = CurrentRecord();
    records_.erase(
        std::remove_if(records_.begin(), records_.end(),
                       [](const auto& r) { return r->status == TUpdateStatus::usInserted; }),
        records_.end());
    for (auto& r : records_) {
        r->applied.clear();
        if (r->status == TUpdateStatus::usUnmodified) continue;
        // Also undoes deletions: the originals return and the cleared status makes the row visible
        // again at the next rebuild.
        if (!r->old.empty()) r->values = std::move(r->old);
        r->old.clear();
        r->status = TUpdateStatus::usUnmodified;
        r->seq = 0;
    }
    RebuildVisibleKeeping(cur);
    bof_ = eof_ = visible_.empty();
    NotifyData();
    NotifyScroll();
}

// ---------------------------------------------------------------------------------------------
// TDataSource

void TDataSource::SetDataSet(TDataSet* d) {
    if (d == dataSet_) return;
    // Without this the previous dataset would go on reporting its changes through this source.
    for (auto* c : {&c1_, &c2_, &c3_, &c4_, &c5_}) QObject::disconnect(*c);
    dataSet_ = d;
    if (d) {
        c1_ = connect(d, &TDataSet::stateChanged, this, [this] {
            emit stateChanged();
            if (OnStateChange) OnStateChange(this);
        });
        c2_ = connect(d, &TDataSet::dataChanged, this, [this] {
            emit dataChanged();
            if (OnDataChange) OnDataChange(this, nullptr);
        });
        // The field is passed on so that listeners can update just that one; the data and scroll
        // signals pass null to OnDataChange, meaning that no single field is concerned.
        c3_ = connect(d, &TDataSet::recordChanged, this, [this](TField* f) {
            emit recordChanged(f);
            if (OnDataChange) OnDataChange(this, f);
        });
        c4_ = connect(d, &TDataSet::scrolled, this, [this] {
            emit scrolled();
            if (OnDataChange) OnDataChange(this, nullptr);
        });
        // QObject emits this from its own destructor, when the TDataSet part is already gone. The
        // pointer is therefore cleared before dataChanged is sent, and listeners find no dataset
        // instead of a half destroyed one.
        c5_ = connect(d, &QObject::destroyed, this, [this] {
            for (auto* c : {&c1_, &c2_, &c3_, &c4_}) QObject::disconnect(*c);
            dataSet_ = nullptr;
            emit dataChanged();
        });
    }
    // Sent for a null dataset too, so that controls clear what they showed of the previous one.
    emit stateChanged();
    emit dataChanged();
}

void TDataSource::Edit() {
    // Acts only from browse, so an edit or insertion in progress is left alone and a closed
    // dataset raises no error here.
    if (autoEdit_ && dataSet_ && dataSet_->State() == TDataSetState::dsBrowse) dataSet_->Edit();
}

}  // namespace orvex::db
