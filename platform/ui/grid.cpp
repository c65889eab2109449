/*
 * Shows a dataset's records in a table view and keeps the current row and the current record in
 * step. TDataSetModel reads cells from the dataset on demand, its row r being record r + 1, and
 * turns the data source's signals into a full reset or a one-row repaint. TGridBase owns the
 * columns and ties model, view and dataset together; a move in the view goes to SetRecNo, a move
 * in the dataset comes back through SyncCurrentFromDataSet, and syncing_ keeps the second from
 * setting off the first. TcxGridDBTableView puts a sorting and filtering proxy in between, so view
 * rows must pass through ToSource or RecNoOfRow before they count as record numbers.
 */
#include "platform/ui/grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "platform/db/db.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"

namespace orvex::ui {

using orvex::db::TDataSet;
using orvex::db::TDataSource;
using orvex::db::TField;
using orvex::db::TFieldType;

namespace {

// A null field counts as not numeric, so callers may pass the result of a failed lookup.
bool IsNumeric(const TField* f) {
    return f && (f->DataType() == TFieldType::ftInteger || f->DataType() == TFieldType::ftFloat);
}

// The text a field shows while it is being edited (numbers with the decimal comma).
QString EditTextOf(const TField* f, const QVariant& v) {
    if (v.isNull()) return {};
    if (IsNumeric(f)) return orvex::db::VarToStr(v).replace(QLatin1Char('.'), QLatin1Char(','));
    return orvex::db::VarToStr(v);
}

void RegisterGridClasses() {
    // The static's initializer runs once, with the first grid built; later grids pass straight
    // through.
    static const bool done = [] {
        RegisterControlClass(TDBGrid::staticMetaObject, TControlKind::ckDBGrid);
        RegisterControlClass(TcxGridSite::staticMetaObject, TControlKind::ckGridSite);
        return true;
    }();
    (void)done;
}

// Draws cells through the grid's OnCustomDrawCell.
class TGridDelegate : public QStyledItemDelegate {
public:
    TGridDelegate(TGridBase* grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!grid_->OnCustomDrawCell) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        TCellDraw cell;
        // The row is one of the view, so under a sorted or filtered view it has to be mapped to
        // get the record number.
        cell.recNo = grid_->RecNoOfRow(index.row());
        cell.column =
            index.column() < grid_->ColumnCount() ? grid_->Columns(index.column()) : nullptr;
        // Taken before the state is changed below, so the handler can still tell a selected cell
        // and choose its colour accordingly.
        cell.selected = opt.state.testFlag(QStyle::State_Selected);
        try {
            grid_->OnCustomDrawCell(cell);
        } catch (...) {
            // Never a dialog from inside a paint: the cell keeps the grid's own look.
        }
        if (cell.backgroundColor.isValid()) {
            // The selected state is dropped because the style would otherwise paint its highlight
            // over the handler's colour.
            painter->fillRect(opt.rect, cell.backgroundColor);
            opt.backgroundBrush = cell.backgroundColor;
            opt.state.setFlag(QStyle::State_Selected, false);
        }
        if (cell.textColor.isValid()) {
            // Both palette roles are set: the style takes HighlightedText for a selected cell,
            // which would otherwise ignore the colour.
            opt.palette.setColor(QPalette::Text, cell.textColor);
            opt.palette.setColor(QPalette::HighlightedText, cell.textColor);
        }
        if (cell.bold) opt.font.setBold(true);
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
    }

private:
    TGridBase* grid_;
};

// Sorting and the row filter of the grid library's views.
class TViewProxy : public QSortFilterProxyModel {
public:
    explicit TViewProxy(QObject* parent) : QSortFilterProxyModel(parent) {
        // Sorting compares the field's raw value, not the text shown; as text, "10" would come
        // before "9".
        setSortRole(TDataSetModel::RawValueRole);
        setSortLocaleAware(true);
        setDynamicSortFilter(true);
    }
    // Gets a record number counted from 1, not a row; while it is empty all records pass.
    std::function<bool(int)> filter;
    void Refilter() { invalidateFilter(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override {
        return !filter || filter(sourceRow + 1);
    }
    bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
        const QVariant va = a.data(sortRole()), vb = b.data(sortRole());
        // Nulls first, as the grid library sorts them.
        if (va.isNull() || vb.isNull()) return va.isNull() && !vb.isNull();
        if (va.typeId() == QMetaType::QString && vb.typeId() == QMetaType::QString)
            return QString::localeAwareCompare(va.toString(), vb.toString()) < 0;
        // Values that cannot be ordered against each other are not less either way, so the sort
        // treats them as equal.
        return QPartialOrdering::Less == QVariant::compare(va, vb);
    }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TColumn

TColumn::TColumn(TGridBase* grid) : QObject(grid->Owner()), grid_(grid) {}

TColumn::~TColumn() = default;

void TColumn::Changed() { grid_->ColumnChanged(this); }

void TColumn::SetFieldName(const QString& name) {
    if (fieldName_ == name) return;
    fieldName_ = name;
    Changed();
}

// Looked up again at each call rather than kept, so a column holds no pointer into a dataset that
// was closed or exchanged. Null is a normal answer (no dataset, a closed one, an unknown name) and
// callers must test for it.
TField* TColumn::Field() const {
    TDataSet* ds = grid_->DataSet();
    if (!ds || !ds->Active() || fieldName_.isEmpty()) return nullptr;
    return ds->FindField(fieldName_);
}

// A caption set by hand wins, even an empty one, because captionSet_ decides and not the text;
// then the field's label, then the bare field name while the dataset is closed.
QString TColumn::Caption() const {
    if (captionSet_) return caption_;
    if (TField* f = Field()) return f->DisplayLabel();
    return fieldName_;
}

void TColumn::SetCaption(const QString& caption) {
    caption_ = caption;
    captionSet_ = true;
    Changed();
}

void TColumn::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    Changed();
}

void TColumn::SetWidth(int width) {
    width_ = std::max(0, width);
    Changed();
}

// The position is searched in the grid's list, not stored, so it stays right after moves; -1 means
// the column is not in the list.
int TColumn::Index() const {
    const auto& cs = grid_->columns_;
    auto it = std::find(cs.begin(), cs.end(), this);
    return it == cs.end() ? -1 : static_cast<int>(it - cs.begin());
}

void TColumn::SetIndex(int index) { grid_->MoveColumn(this, index); }

// Until an alignment is set it follows the field's type, so a numeric column stands at the left
// while its dataset is closed and at the right once it opens.
Qt::Alignment TColumn::Alignment() const {
    if (alignmentSet_) return alignment_;
    return (IsNumeric(Field()) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

void TColumn::SetAlignment(Qt::Alignment a) {
    alignment_ = a;
    alignmentSet_ = true;
    Changed();
}

void TColumn::SetTitleAlignment(Qt::Alignment a) {
    titleAlignment_ = a;
    Changed();
}

void TColumn::SetCheckBox(bool on, const QString& checked, const QString& unchecked) {
    checkBox_ = on;
    valueChecked_ = checked;
    valueUnchecked_ = unchecked;
    Changed();
}

void TColumn::SetBand(int band) {
    band_ = band;
    Changed();
}

void TColumn::SetSummary(TSummaryKind kind, const QString& format) {
    summaryKind_ = kind;
    summaryFormat_ = format;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// TGridBase

TGridBase::TGridBase(QTableView* view, QObject* owner) : view_(view), owner_(owner) {
    RegisterGridClasses();
    // The model is a child of the owner, as the columns and the delegate are, yet all of them
    // point back to this part; the destructor therefore deletes them itself.
    model_ = new TDataSetModel(this, owner);
}

TGridBase::~TGridBase() {
    // The widget part outlives this part: nothing of it may call back here any more.
    QObject::disconnect(view_, nullptr, owner_, nullptr);
    if (view_->selectionModel())
        QObject::disconnect(view_->selectionModel(), nullptr, owner_, nullptr);
    QObject::disconnect(view_->horizontalHeader(), nullptr, owner_, nullptr);
    QAbstractItemDelegate* delegate = view_->itemDelegate();
    // The view and the proxy let go of the model before it is deleted, so neither is left working
    // on a dying model.
    view_->setModel(nullptr);
    if (proxy_) proxy_->setSourceModel(nullptr);
    QObject::disconnect(model_, nullptr, owner_, nullptr);
    // These come from the data source, which may live on and send signals after the grid is gone.
    for (auto& c : model_->connections_) QObject::disconnect(c);
    delete model_;
    for (TColumn* c : columns_) delete c;
    columns_.clear();
    // Only the delegate made in Attach has the owner as parent; one put in from elsewhere is left
    // alone. Ours keeps a pointer to this grid and must not paint once the grid part is gone.
    if (delegate && delegate->parent() == owner_) {
        view_->setItemDelegate(nullptr);
        delete delegate;
    }
}

// Called from the constructors of the derived grids, once the view exists. A proxy has to be set
// before this, since the view's model is chosen here and SetProxy does not change it afterwards.
void TGridBase::Attach() {
    view_->setModel(proxy_ ? static_cast<QAbstractItemModel*>(proxy_) : model_);
    view_->setItemDelegate(new TGridDelegate(this, owner_));
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(false);
    view_->setWordWrap(false);
    SetReadOnly(readOnly_);
    // setModel gives the view a new selection model, so this connection can only be made after it;
    // another setModel on the view would lose it.
    QObject::connect(
        view_->selectionModel(), &QItemSelectionModel::currentChanged, owner_,
        [this](const QModelIndex& c, const QModelIndex& p) { CurrentRowChanged(c, p); });
    QObject::connect(view_->horizontalHeader(), &QHeaderView::sectionResized, owner_,
                     [this](int l, int o, int n) { SectionResized(l, o, n); });
    QObject::connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, owner_,
                     [this](int l) { TitleClicked(l); });
    QObject::connect(view_, &QAbstractItemView::doubleClicked, owner_,
                     [this](const QModelIndex& i) { DoubleClicked(i); });
    // Qt runs slots in the order they were connected. The view, or the proxy it shows, connected
    // to the model earlier and has already taken in the new rows and columns when ModelReset runs.
    QObject::connect(model_, &QAbstractItemModel::modelReset, owner_, [this] { ModelReset(); });
}

void TGridBase::SetProxy(QSortFilterProxyModel* proxy) {
    proxy_ = proxy;
    proxy_->setSourceModel(model_);
}

QModelIndex TGridBase::ToView(const QModelIndex& source) const {
    return proxy_ ? proxy_->mapFromSource(source) : source;
}

QModelIndex TGridBase::ToSource(const QModelIndex& view) const {
    return proxy_ ? proxy_->mapToSource(view) : view;
}

void TGridBase::SetDataSource(TDataSource* source) {
    if (dataSource_ == source) return;
    // Stored before Bind, because the reset at the end of Bind asks DataSet() for the new source's
    // columns and records.
    dataSource_ = source;
    model_->Bind(source);
}

TDataSet* TGridBase::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

QList<TColumn*> TGridBase::ColumnList() const { return {columns_.begin(), columns_.end()}; }

TColumn* TGridBase::AddColumn(const QString& fieldName, const QString& caption, int width) {
    // The column list is the model's column count, so changing it has to happen between the begin
    // and end of a reset. The end of the reset also leads to ModelReset, which applies widths and
    // visibility to the new column.
    model_->beginResetModel();
    // A grid's own columns replace the default ones.
    if (!columns_.empty() && columns_.front()->IsDefault()) {
        for (TColumn* c : columns_) delete c;
        columns_.clear();
    }
    auto* c = new TColumn(this);
    c->fieldName_ = fieldName;
    // An empty caption is left unset, so the title goes on following the field's label; SetCaption
    // with an empty text would blank it.
    if (!caption.isEmpty()) {
        c->caption_ = caption;
        c->captionSet_ = true;
    }
    if (width > 0) c->width_ = width;
    columns_.push_back(c);
    model_->rows_ = model_->rowCount();
    model_->endResetModel();
    return c;
}

// An empty list counts as having no columns of its own, so the next reset of the model with an
// open dataset brings the default columns back.
void TGridBase::ClearColumns() {
    model_->beginResetModel();
    for (TColumn* c : columns_) delete c;
    columns_.clear();
    model_->endResetModel();
}

// Field names match without regard to case, object names in ColumnByName exactly; in both the
// first match wins.
TColumn* TGridBase::ColumnByFieldName(const QString& fieldName) const {
    for (TColumn* c : columns_)
        if (c->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

TColumn* TGridBase::ColumnByName(const QString& objectName) const {
    for (TColumn* c : columns_)
        if (c->objectName() == objectName) return c;
    return nullptr;
}

void TGridBase::SetReadOnly(bool r) {
    readOnly_ = r;
    // Triggers govern only the opening of editors. Check boxes are toggled without them, which is
    // why the model's flags() looks at the read-only setting as well.
    view_->setEditTriggers(r ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
}

int TGridBase::SelectedIndex() const {
    const QModelIndex cur = view_->currentIndex();
    return cur.isValid() ? cur.column() : -1;
}

// Keeps the current row, or takes the first one when there is none; in a grid without rows nothing
// happens.
void TGridBase::SetSelectedIndex(int index) {
    if (index < 0 || index >= ColumnCount()) return;
    const QModelIndex cur = view_->currentIndex();
    const int row = cur.isValid() ? cur.row() : 0;
    if (row >= view_->model()->rowCount()) return;
    view_->setCurrentIndex(view_->model()->index(row, index));
}

TColumn* TGridBase::SelectedColumn() const {
    const int i = SelectedIndex();
    return i >= 0 && i < ColumnCount() ? Columns(i) : nullptr;
}

void TGridBase::SetMultiSelect(bool on) {
    multiSelect_ = on;
    view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                               : QAbstractItemView::SingleSelection);
    // SelectedRecNos relies on selectedRows(), which reports only rows selected across their whole
    // width.
    if (on) view_->setSelectionBehavior(QAbstractItemView::SelectRows);
}

QList<int> TGridBase::SelectedRecNos() const {
    QList<int> rows;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) rows << i.row();
    // Sorted by view row and mapped afterwards, so the records come in the order shown, not by
    // number: if the view shows records 3, 1, 2 and the first and last rows are selected, the
    // result is 3, 2.
    std::sort(rows.begin(), rows.end());
    QList<int> out;
    for (int r : rows) out << RecNoOfRow(r);
    return out;
}

void TGridBase::SelectAllRows() {
    if (multiSelect_) view_->selectAll();
}

void TGridBase::ClearSelectedRows() { view_->clearSelection(); }

int TGridBase::RowCount() const { return view_->model() ? view_->model()->rowCount() : 0; }

// 0 stands for no record, as record numbers start at 1. If a sorted view shows record 5 on top,
// row 0 maps to source row 4 and returns 5.
int TGridBase::RecNoOfRow(int row) const {
    if (row < 0 || row >= RowCount()) return 0;
    return ToSource(view_->model()->index(row, 0)).row() + 1;
}

// Also -1 for a record that exists but that the row filter hides.
int TGridBase::RowOfRecNo(int recNo) const {
    if (recNo < 1 || recNo > model_->rowCount()) return -1;
    const QModelIndex v = ToView(model_->index(recNo - 1, 0));
    return v.isValid() ? v.row() : -1;
}

// The value is asked for by record number, so the dataset's current record does not have to be the
// one in this row.
QVariant TGridBase::Value(int row, const TColumn* column) const {
    TDataSet* ds = DataSet();
    TField* f = column ? column->Field() : nullptr;
    const int recNo = RecNoOfRow(row);
    if (!ds || !f || recNo < 1) return {};
    return ds->FieldValueAt(recNo, f->Index());
}

QString TGridBase::DisplayText(int row, const TColumn* column) const {
    TField* f = column ? column->Field() : nullptr;
    return f ? f->DisplayTextFor(Value(row, column)) : QString();
}

void TGridBase::ApplyBestFit() {
    view_->resizeColumnsToContents();
    for (int i = 0; i < ColumnCount(); ++i)
        if (!view_->isColumnHidden(i))
            columns_[static_cast<size_t>(i)]->width_ = view_->columnWidth(i);
}

void TGridBase::ColumnsChanged() {}

void TGridBase::ColumnChanged(TColumn* c) {
    (void)c;
    // Announces changed titles and cells instead of a reset, which would drop the view's selection
    // and current cell.
    model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, ColumnCount() - 1));
    if (model_->rowCount() > 0)
        emit model_->dataChanged(
            model_->index(0, 0),
            model_->index(model_->rowCount() - 1, std::max(0, ColumnCount() - 1)));
    ApplyColumnLook();
    ColumnsChanged();
}

void TGridBase::MoveColumn(TColumn* c, int index) {
    const int from = c->Index();
    if (from < 0) return;
    index = std::clamp(index, 0, ColumnCount() - 1);
    if (index == from) return;
    model_->beginResetModel();
    // The index is the final position, so no correction is needed after the erase: moving A to 2
    // in A B C D leaves B C D, and inserting at 2 gives B C A D.
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + index, c);
    model_->endResetModel();
}

// Takes the column off the list only; it is not deleted here.
void TGridBase::RemoveColumn(TColumn* c) {
    auto it = std::find(columns_.begin(), columns_.end(), c);
    if (it != columns_.end()) columns_.erase(it);
}

void TGridBase::RebuildDefaultColumns() {
    // The first column speaks for the whole list: AddColumn clears the defaults before adding a
    // column of the grid's own, and this method leaves such columns alone, so the two kinds do not
    // mix.
    const bool ownColumns = !columns_.empty() && !columns_.front()->IsDefault();
    if (ownColumns) return;
    TDataSet* ds = DataSet();
    QStringList names;
    if (ds && ds->Active())
        for (int i = 0; i < ds->FieldCount(); ++i)
            if (ds->Fields(i).Visible()) names << ds->Fields(i).FieldName();
    QStringList current;
    for (TColumn* c : columns_) current << c->FieldName();
    // With the same fields in the same order the column objects stay, and with them widths,
    // captions and pointers held elsewhere. A closed dataset yields no names, so its default
    // columns go.
    if (names == current) return;
    for (TColumn* c : columns_) delete c;
    columns_.clear();
    const QFontMetrics fm(view_->font());
    for (const QString& n : names) {
        auto* c = new TColumn(this);
        c->fieldName_ = n;
        c->default_ = true;
        const TField& f = ds->FieldByName(n);
        // Wide enough for what the type shows: "31/12/2024 23:59:59", "999.999.999,99".
        int tipo = 0;
        switch (f.DataType()) {
            case orvex::db::TFieldType::ftDate:
                tipo = 10;
                break;
            case orvex::db::TFieldType::ftDateTime:
                tipo = 19;
                break;
            case orvex::db::TFieldType::ftFloat:
                tipo = 14;
                break;
            case orvex::db::TFieldType::ftInteger:
                tipo = 10;
                break;
            case orvex::db::TFieldType::ftString:
            case orvex::db::TFieldType::ftMemo:
                // Text of no declared size: as wide as the widest text column gets.
                if (f.Size() == 0) tipo = 30;
                break;
            default:
                break;
        }
        // A display width set on the field is taken as it is. Otherwise the largest of size, type
        // width and name length counts, kept within 6 to 30: a string field "UF" of size 2 gets 6
        // characters, one of size 100 gets 30.
        const int chars = f.DisplayWidth() > 0
                              ? f.DisplayWidth()
                              : std::clamp(std::max({f.Size(), tipo, int(n.size())}), 6, 30);
        c->width_ = fm.horizontalAdvance(QLatin1Char('0')) * chars + 8;
        columns_.push_back(c);
    }
}

void TGridBase::ApplyColumnLook() {
    // Setting widths and hiding columns makes the header report resizes; while the flag is up
    // SectionResized ignores them, so they do not overwrite the columns' own widths.
    if (applyingLook_) return;
    applyingLook_ = true;
    auto* h = view_->horizontalHeader();
    const bool stretch = AutoWidth();
    // The header is checked as well, because it may not have as many sections as there are columns
    // yet.
    for (int i = 0; i < ColumnCount() && i < h->count(); ++i) {
        TColumn* c = columns_[static_cast<size_t>(i)];
        view_->setColumnHidden(i, !c->Visible());
        // With automatic width the header shares out the space itself, so the stored widths are
        // not applied.
        if (!stretch && c->Visible()) view_->setColumnWidth(i, c->Width());
    }
    applyingLook_ = false;
}

// A reset leaves the view without a current cell, so the position is fetched from the dataset
// again, after the look has settled which columns are visible.
void TGridBase::ModelReset() {
    ApplyColumnLook();
    ColumnsChanged();
    SyncCurrentFromDataSet();
}

void TGridBase::SyncCurrentFromDataSet() {
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || !view_->selectionModel()) return;
    const int recNo = ds->RecNo();
    // An empty dataset has no row to go to, and a record beyond the model's count waits for the
    // reset that brings its row in.
    if (recNo < 1 || recNo > model_->rowCount()) return;
    const QModelIndex cur = view_->currentIndex();
    int col = cur.isValid() ? cur.column() : 0;
    if (col < 0 || col >= ColumnCount()) col = 0;
    // The first visible column when none is current yet.
    if (!cur.isValid())
        for (int i = 0; i < ColumnCount(); ++i)
            if (Columns(i)->Visible()) {
                col = i;
                break;
            }
    const QModelIndex target = ToView(model_->index(recNo - 1, col));
    // A current record hidden by the row filter has no view index; the view then stays where it
    // is.
    if (!target.isValid() || target == cur) return;
    // setCurrentIndex calls CurrentRowChanged at once; without the flag that would send the
    // dataset a move it has just made itself.
    syncing_ = true;
    // In multi-select the marked rows are left as they are, so scrolling the dataset does not wipe
    // the user's choice. Otherwise the selection follows the current cell, by whole rows where the
    // view selects rows.
    auto flags = multiSelect_ ? QItemSelectionModel::NoUpdate
                              : QItemSelectionModel::ClearAndSelect |
                                    (view_->selectionBehavior() == QAbstractItemView::SelectRows
                                         ? QItemSelectionModel::Rows
                                         : QItemSelectionModel::NoUpdate);
    view_->selectionModel()->setCurrentIndex(target, flags);
    view_->scrollTo(target);
    syncing_ = false;
}

void TGridBase::CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous) {
    (void)previous;
    if (syncing_ || !current.isValid()) return;
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active()) return;
    const int recNo = ToSource(current).row() + 1;
    // Moving sideways within a row ends here, so it does not touch the dataset.
    if (recNo == ds->RecNo()) return;
    RunGuarded(owner_, [&] { ds->SetRecNo(recNo); });
    // A move the dataset refused (a post that failed) puts the grid back on its record.
    if (ds->Active() && ds->RecNo() != recNo) SyncCurrentFromDataSet();
}

void TGridBase::SectionResized(int logical, int oldSize, int newSize) {
    (void)oldSize;
    // Hiding a section is reported as a resize to 0; storing that would lose the width needed when
    // the column is shown again.
    if (applyingLook_ || logical < 0 || logical >= ColumnCount() || newSize <= 0) return;
    columns_[static_cast<size_t>(logical)]->width_ = newSize;
}

void TGridBase::TitleClicked(int logical) {
    if (logical < 0 || logical >= ColumnCount()) return;
    TColumn* c = Columns(logical);
    // A handler replaces the default click action rather than adding to it, so a view with
    // OnTitleClick set no longer sorts by itself on a click.
    if (OnTitleClick)
        RunGuarded(owner_, [&] { OnTitleClick(c); });
    else
        TitleClickDefault(c);
}

void TGridBase::DoubleClicked(const QModelIndex& index) {
    if (!index.isValid() || !OnDblClick) return;
    RunGuarded(owner_, [&] { OnDblClick(); });
}

// ---------------------------------------------------------------------------------------------
// TDataSetModel

TDataSetModel::TDataSetModel(TGridBase* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

void TDataSetModel::Bind(TDataSource* source) {
    // The old source's connections go first, or a source that was exchanged would keep resetting
    // this model.
    for (auto& c : connections_) QObject::disconnect(c);
    connections_.clear();
    if (source) {
        connections_.push_back(
            connect(source, &TDataSource::dataChanged, this, [this] { Reset(); }));
        connections_.push_back(connect(source, &TDataSource::stateChanged, this, [this] {
            TDataSet* ds = grid_->DataSet();
            const int n = ds && ds->Active() ? ds->RecordCount() : 0;
            // A changed record count (an inserted record, say) or a closed dataset needs a full
            // reset; a mere change of state, such as entering edit, repaints the current row and
            // leaves the view's selection alone.
            if (n != rows_ || !ds || !ds->Active())
                Reset();
            else
                CurrentRecordChanged();
        }));
        connections_.push_back(connect(source, &TDataSource::recordChanged, this,
                                       [this](TField*) { CurrentRecordChanged(); }));
        connections_.push_back(connect(source, &TDataSource::scrolled, this, [this] {
            TDataSet* ds = grid_->DataSet();
            const int n = ds && ds->Active() ? ds->RecordCount() : 0;
            // A scroll normally only moves the current cell. The count is compared here too, since
            // the target row may not exist in the model yet.
            if (n != rows_)
                Reset();
            else
                grid_->SyncCurrentFromDataSet();
        }));
        connections_.push_back(connect(source, &QObject::destroyed, this, [this] {
            // Cleared before Reset, which would otherwise ask the dying source for its dataset.
            // The grid ends up empty, and so without its default columns.
            grid_->dataSource_ = nullptr;
            for (auto& c : connections_) QObject::disconnect(c);
            connections_.clear();
            Reset();
        }));
    }
    Reset();
}

void TDataSetModel::Reset() {
    beginResetModel();
    // Columns and row count both change inside the reset, as Qt requires of a model whose shape
    // changes.
    grid_->RebuildDefaultColumns();
    TDataSet* ds = grid_->DataSet();
    // The count is a snapshot: the view is told of these rows, and comparing the snapshot with
    // RecordCount() is how the signal handlers notice added or removed records.
    rows_ = ds && ds->Active() ? ds->RecordCount() : 0;
    endResetModel();
}

void TDataSetModel::CurrentRecordChanged() {
    TDataSet* ds = grid_->DataSet();
    if (!ds || !ds->Active()) return;
    const int n = ds->RecordCount();
    if (n != rows_) {
        Reset();
        return;
    }
    const int row = ds->RecNo() - 1;
    if (row < 0 || row >= rows_ || columnCount() == 0) return;
    // One row is enough here, and under a proxy this signal also makes it sort and filter the
    // changed record again.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_->ColumnCount();
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= grid_->ColumnCount()) return {};
    const TColumn* c = grid_->Columns(index.column());
    TField* f = c->Field();
    TDataSet* ds = grid_->DataSet();
    // Answered before the field is looked at, so columns without a field keep their alignment.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c->Alignment());
    if (!f || !ds) return {};
    const int recNo = index.row() + 1;
    // The dataset may have lost records since the last reset; a paint in between gets blank cells
    // instead of asking for a record that is gone.
    if (recNo > ds->RecordCount()) return {};
    const QVariant v = ds->FieldValueAt(recNo, f->Index());
    switch (role) {
        case Qt::DisplayRole:
            // A check-box column shows no text beside its box.
            return c->CheckBox() ? QVariant() : QVariant(f->DisplayTextFor(v));
        case Qt::EditRole:
            return EditTextOf(f, v);
        case Qt::CheckStateRole:
            if (!c->CheckBox()) return {};
            // Compared as text: with "S" as the checked value, "S" ticks the box and any other
            // text leaves it clear.
            return orvex::db::VarToStr(v) == c->ValueChecked() ? Qt::Checked : Qt::Unchecked;
        case RawValueRole:
            return v;
        default:
            return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= grid_->ColumnCount()) return {};
    const TColumn* c = grid_->Columns(section);
    if (role == Qt::DisplayRole) return c->Caption();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c->TitleAlignment());
    return {};
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!index.isValid() || index.column() >= grid_->ColumnCount()) return fl;
    const TColumn* c = grid_->Columns(index.column());
    TField* f = c->Field();
    // The grid, the column and the field can each forbid editing, and a column without a field has
    // nothing to write to.
    if (grid_->ReadOnly() || c->ReadOnly() || !f || f->ReadOnly()) return fl;
    // A check-box column is toggled but never opens a text editor; setData accepts a role only if
    // it fits this split.
    return fl | (c->CheckBox() ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    TColumn* c = grid_->Columns(index.column());
    TDataSet* ds = grid_->DataSet();
    TDataSource* src = grid_->DataSource();
    if (!ds || !src) return false;
    // Check-box columns take only the check state and other columns never do, so a box cannot
    // receive typed text.
    if (c->CheckBox() != (role == Qt::CheckStateRole)) return false;
    if (!c->CheckBox() && role != Qt::EditRole) return false;
    bool ok = false;
    RunGuarded(grid_->Owner(), [&] {
        const int recNo = index.row() + 1;
        // Values are written to the current record only, so the dataset first moves to the edited
        // row. Under a proxy the index has already been mapped to the source, which makes row + 1
        // the record number.
        if (ds->RecNo() != recNo) ds->SetRecNo(recNo);
        // Edit() may leave the dataset browsing; the value is then refused, and ok stays false so
        // the view knows nothing was taken.
        if (ds->State() == orvex::db::TDataSetState::dsBrowse) src->Edit();
        if (ds->State() == orvex::db::TDataSetState::dsBrowse) return;  // no automatic edit
        TField* f = c->Field();
        if (!f) return;
        if (c->CheckBox())
            f->SetAsString(value.toInt() == Qt::Checked ? c->ValueChecked() : c->ValueUnchecked());
        else
            f->SetAsString(value.toString());
        // Reached only when the write went through. Nothing is posted here: the change stays in
        // the dataset's edit, and the repaint comes from the source's signals connected in Bind.
        ok = true;
    });
    return ok;
}

// ---------------------------------------------------------------------------------------------
// TDBGrid

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), TGridBase(this, this) {
    // The table part is the first base and complete by now, so Attach can work on it.
    Attach();
    setSelectionBehavior(QAbstractItemView::SelectItems);
}

TDBGrid::~TDBGrid() = default;

// ---------------------------------------------------------------------------------------------
// The grid library's views

// Captions of the bands above the column titles.
class TcxBandHeader : public QWidget {
public:
    explicit TcxBandHeader(TcxGridDBTableView* view) : QWidget(view), view_(view) {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Asked at paint time, not in the constructor, where the banded part of the view does not
        // exist yet and the cast would give null.
        auto* banded = dynamic_cast<TcxGridDBBandedTableView*>(view_);
        if (!banded) return;
        QPainter p(this);
        TcxGridSite* site = view_->Site();
        // Header positions count from the viewport's left edge, which a frame may shift within the
        // table; the layout has no margins, so adding this offset gives positions in this widget
        // as well.
        const int x0 = site->viewport()->x();
        auto* h = site->horizontalHeader();
        for (int b = 0; b < banded->BandCount(); ++b) {
            int left = -1, right = -1;
            for (int i = 0; i < view_->ColumnCount(); ++i) {
                TColumn* c = view_->Columns(i);
                if (c->Band() != b || site->isColumnHidden(i)) continue;
                const int l = x0 + h->sectionViewportPosition(i);
                const int r = l + h->sectionSize(i);
                left = left < 0 ? l : std::min(left, l);
                right = std::max(right, r);
            }
            if (left < 0) continue;
            // One pixel less each way, because drawRect puts its right and bottom lines just
            // outside the rectangle's size.
            const QRect rc(left, 0, right - left - 1, height() - 1);
            p.fillRect(rc, palette().button());
            p.setPen(palette().mid().color());
            p.drawRect(rc);
            p.setPen(palette().buttonText().color());
            p.drawText(rc, Qt::AlignCenter, banded->BandCaption(b));
        }
    }

private:
    TcxGridDBTableView* view_;
};

// The summaries under the columns.
class TcxFooter : public QWidget {
public:
    explicit TcxFooter(TcxGridDBTableView* view) : QWidget(view), view_(view) {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        TcxGridSite* site = view_->Site();
        const int x0 = site->viewport()->x();
        auto* h = site->horizontalHeader();
        for (int i = 0; i < view_->ColumnCount(); ++i) {
            if (site->isColumnHidden(i)) continue;
            TColumn* c = view_->Columns(i);
            // Worked out at each paint by going through all shown rows, so a footer over a large
            // dataset costs time per summarised column.
            const QString text = view_->FooterText(c);
            if (text.isEmpty()) continue;
            const QRect rc(x0 + h->sectionViewportPosition(i) + 2, 0, h->sectionSize(i) - 4,
                           height());
            p.setPen(palette().buttonText().color());
            // Only the horizontal half of the column's alignment is used, so a sum stands under
            // its numbers and is centred in height.
            p.drawText(rc, int(c->Alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, text);
        }
    }

private:
    TcxGridDBTableView* view_;
};

TcxGridSite::TcxGridSite(TcxGridDBTableView* owner) : QTableView(owner), owner_(owner) {
    setObjectName(QStringLiteral("Site"));
}

TcxGridSite::~TcxGridSite() = default;

namespace {
// Runs in the view's initializer list, after its QWidget part and before its grid part. The site
// may therefore use the owner as parent and store the pointer, but not call the grid's methods
// yet.
TcxGridSite* MakeSite(TcxGridDBTableView* owner) { return new TcxGridSite(owner); }
}  // namespace

TcxGridDBTableView::TcxGridDBTableView(QWidget* parent)
    : QWidget(parent), TGridBase(MakeSite(this), this) {
    site_ = static_cast<TcxGridSite*>(View());
    // Has to come before Attach, which gives the view the proxy if there is one and the bare model
    // if not.
    SetProxy(new TViewProxy(this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bandHeader_ = new TcxBandHeader(this);
    bandHeader_->hide();
    footer_ = new TcxFooter(this);
    footer_->hide();
    layout->addWidget(bandHeader_);
    layout->addWidget(site_);
    layout->addWidget(footer_);
    // Focus given to the outer widget goes to the table, where the keys are handled.
    setFocusProxy(site_);
    Attach();
    site_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Bands and footer are drawn from the header's positions and the rows' values, so resizing,
    // sideways scrolling and data changes all have to repaint them; the table itself repaints only
    // its own area.
    auto repaint = [this] { UpdateDecorations(); };
    auto* h = site_->horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, repaint);
    connect(h, &QHeaderView::geometriesChanged, this, repaint);
    connect(site_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(Model(), &QAbstractItemModel::modelReset, this, repaint);
    connect(Model(), &QAbstractItemModel::dataChanged, this, repaint);
}

TcxGridDBTableView::~TcxGridDBTableView() = default;

bool TcxGridDBTableView::HasBands() const {
    auto* banded = dynamic_cast<const TcxGridDBBandedTableView*>(this);
    return banded && banded->BandCount() > 0;
}

void TcxGridDBTableView::UpdateDecorations() {
    bandHeader_->setVisible(HasBands());
    footer_->setVisible(footerVisible_);
    bandHeader_->update();
    footer_->update();
}

void TcxGridDBTableView::ColumnsChanged() {
    // A sorted column that went away stops the sorting.
    if (sortColumn_ && sortColumn_->Index() < 0) ClearSorting();
    UpdateDecorations();
}

void TcxGridDBTableView::SetFooterVisible(bool on) {
    footerVisible_ = on;
    UpdateDecorations();
}

void TcxGridDBTableView::SetColumnAutoWidth(bool on) {
    autoWidth_ = on;
    site_->horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Stretch
                                                       : QHeaderView::Interactive);
    // The header stops stretching but does not go back to the columns' widths by itself, so they
    // are applied here.
    if (!on)
        for (int i = 0; i < ColumnCount(); ++i)
            if (Columns(i)->Visible()) site_->setColumnWidth(i, Columns(i)->Width());
}

QVariant TcxGridDBTableView::SummaryValue(const TColumn* column) const {
    if (!column || column->SummaryKind() == TSummaryKind::skNone) return {};
    TField* f = column->Field();
    if (!f) return {};
    int count = 0;
    double sum = 0, mn = 0, mx = 0;
    // Goes over the rows the view shows, so records hidden by the row filter do not count. Nulls
    // are skipped entirely: 10, null, 20 gives count 2, sum 30, minimum 10 and average 15.
    for (int row = 0; row < RowCount(); ++row) {
        const QVariant v = Value(row, column);
        if (v.isNull()) continue;
        const double d = orvex::db::VarToFloat(v);
        // The first value found sets both limits; starting from 0 would give a minimum of 0 for 10
        // and 20.
        if (count == 0) mn = mx = d;
        mn = std::min(mn, d);
        mx = std::max(mx, d);
        sum += d;
        ++count;
    }
    switch (column->SummaryKind()) {
        case TSummaryKind::skCount:
            return count;
        case TSummaryKind::skSum:
            return sum;
        case TSummaryKind::skMin:
            // With no values there is no minimum, maximum or average, and the null leaves the
            // footer cell blank; count and sum are 0 and are shown.
            return count ? QVariant(mn) : QVariant();
        case TSummaryKind::skMax:
            return count ? QVariant(mx) : QVariant();
        case TSummaryKind::skAverage:
            return count ? QVariant(sum / count) : QVariant();
        case TSummaryKind::skNone:
            break;
    }
    return {};
}

QString TcxGridDBTableView::FooterText(const TColumn* column) const {
    const QVariant v = SummaryValue(column);
    if (v.isNull()) return {};
    return orvex::db::FormatFloat(column->SummaryFormat(), v.toDouble());
}

void TcxGridDBTableView::SortBy(TColumn* column, Qt::SortOrder order) {
    if (!column || column->Index() < 0) return;
    sortColumn_ = column;
    sortOrder_ = order;
    // Only the proxy's order changes: the dataset keeps its own, and record numbers stay the same.
    Proxy()->sort(column->Index(), order);
    site_->horizontalHeader()->setSortIndicatorShown(true);
    site_->horizontalHeader()->setSortIndicator(column->Index(), order);
    SyncCurrentFromDataSet();
}

void TcxGridDBTableView::ClearSorting() {
    sortColumn_ = nullptr;
    // Column -1 tells the proxy to go back to the source's order.
    Proxy()->sort(-1);
    site_->horizontalHeader()->setSortIndicatorShown(false);
}

void TcxGridDBTableView::SetRowFilter(std::function<bool(int recNo)> filter) {
    // The cast holds because the constructor installs a TViewProxy. An empty function shows all
    // records again.
    auto* p = static_cast<TViewProxy*>(Proxy());
    p->filter = std::move(filter);
    p->Refilter();
    // The summaries cover only the rows shown, so a new filter changes them.
    UpdateDecorations();
}

void TcxGridDBTableView::TitleClickDefault(TColumn* column) {
    // A new column starts ascending and further clicks on it alternate; no click leads back to the
    // unsorted order, which takes ClearSorting.
    const Qt::SortOrder order = sortColumn_ == column && sortOrder_ == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    SortBy(column, order);
}

TcxGridDBBandedTableView::TcxGridDBBandedTableView(QWidget* parent) : TcxGridDBTableView(parent) {}

TcxGridDBBandedTableView::~TcxGridDBBandedTableView() = default;

int TcxGridDBBandedTableView::AddBand(const QString& caption) {
    bands_.push_back(caption);
    UpdateDecorations();
    // The returned number, 0 for the first band, is what a column's SetBand expects.
    return BandCount() - 1;
}

QString TcxGridDBBandedTableView::BandCaption(int band) const {
    // A number outside the list, such as that of a band not added yet, gives an empty caption.
    return band >= 0 && band < BandCount() ? bands_[static_cast<size_t>(band)] : QString();
}

}  // namespace orvex::ui
