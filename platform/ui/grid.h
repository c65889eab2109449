#pragma once
// Data grids over a dataset: the standard data grid (TDBGrid) and the grid library's table
// view (TcxGridDBTableView) with its banded form (TcxGridDBBandedTableView).
//
// Every grid shows the records of its data source's dataset through a list of columns. A column
// names a field; its caption, visibility, width and position are its own, and its place in the
// list (Index) is the order in which the grid shows it. Listings and other code read a grid
// through this column list:
//
//   for (int i = 0; i < grid->ColumnCount(); ++i) {
//       TColumn* c = grid->Columns(i);          // in index order
//       if (c->Visible()) use(c->Caption(), c->Width(), c->FieldName(), c->Field());
//   }
//
// A grid with no columns of its own shows one default column per field of the open dataset
// (the standard grid's default columns); they are rebuilt whenever the dataset reopens with
// other fields.
//
// The current row of a grid is the dataset's current record. Hooks (OnTitleClick, OnDblClick,
// OnCustomDrawCell) run guarded: an exception they raise reaches the module's exception handler.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QString>
#include <QTableView>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/db/db.h"

namespace orvex::ui {

class TGridBase;
class TDataSetModel;

// Footer summaries of the grid library's views.
enum class TSummaryKind { skNone, skSum, skMin, skMax, skCount, skAverage };

class TColumn : public QObject {
    Q_OBJECT
public:
    explicit TColumn(TGridBase* grid);
    ~TColumn() override;

    TGridBase* Grid() const { return grid_; }

    // The field the column shows, by name (looked up ignoring case in the open dataset).
    QString FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The field in the open dataset, or nullptr.
    orvex::db::TField* Field() const;

    // Title caption. Unset, the field's display label (or the field name).
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool CaptionAssigned() const { return captionSet_; }

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);

    // Width in pixels.
    int Width() const { return width_; }
    void SetWidth(int width);

    // Position among the grid's columns (0-based); setting it moves the column.
    int Index() const;
    void SetIndex(int index);

    // Alignment of the data cells: unset, numbers to the right and the rest to the left.
    Qt::Alignment Alignment() const;
    void SetAlignment(Qt::Alignment a);
    Qt::Alignment TitleAlignment() const { return titleAlignment_; }
    void SetTitleAlignment(Qt::Alignment a);

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }

    // A check box column: ticked when the field's text is ValueChecked; ticking writes
    // ValueChecked, unticking ValueUnchecked.
    bool CheckBox() const { return checkBox_; }
    void SetCheckBox(bool on, const QString& checked = QStringLiteral("1"),
                     const QString& unchecked = QStringLiteral("0"));
    QString ValueChecked() const { return valueChecked_; }
    QString ValueUnchecked() const { return valueUnchecked_; }

    // Band of a banded view (0-based; -1 none).
    int Band() const { return band_; }
    void SetBand(int band);

    // Footer summary of the grid library's views; the format is a float display format such
    // as "Total:,0" or "#,##0.00".
    TSummaryKind SummaryKind() const { return summaryKind_; }
    QString SummaryFormat() const { return summaryFormat_; }
    void SetSummary(TSummaryKind kind, const QString& format = {});

    // True for the default columns a grid builds from the fields.
    bool IsDefault() const { return default_; }

private:
    friend class TGridBase;
    void Changed();
    TGridBase* grid_;
    QString fieldName_;
    QString caption_;
    bool captionSet_ = false;
    bool visible_ = true;
    int width_ = 64;
    bool alignmentSet_ = false;
    Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::Alignment titleAlignment_ = Qt::AlignLeft | Qt::AlignVCenter;
    bool readOnly_ = false;
    bool checkBox_ = false;
    QString valueChecked_ = QStringLiteral("1");
    QString valueUnchecked_ = QStringLiteral("0");
    int band_ = -1;
    TSummaryKind summaryKind_ = TSummaryKind::skNone;
    QString summaryFormat_;
    bool default_ = false;
};

// How one cell is drawn; an OnCustomDrawCell hook changes what it wants.
struct TCellDraw {
    int recNo = 0;              // the record (1-based, in the dataset's order)
    TColumn* column = nullptr;  // the column
    bool selected = false;      // the row is the current or a selected one
    QColor textColor;           // invalid: the grid's own
    QColor backgroundColor;     // invalid: the grid's own
    bool bold = false;
};

// What every data grid of the module has: columns over a data source, and the rows as the grid
// shows them.
class TGridBase {
public:
    virtual ~TGridBase();
    TGridBase(const TGridBase&) = delete;
    TGridBase& operator=(const TGridBase&) = delete;

    // The widget that shows the rows (the grid itself, or the site of a grid library view).
    QTableView* View() const { return view_; }
    // The grid object itself (owner of the columns, sender of the hooks).
    QObject* Owner() const { return owner_; }

    orvex::db::TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(orvex::db::TDataSource* source);
    // The data source's dataset, or nullptr.
    orvex::db::TDataSet* DataSet() const;

    // Columns in index order.
    int ColumnCount() const { return static_cast<int>(columns_.size()); }
    TColumn* Columns(int index) const { return columns_.at(static_cast<size_t>(index)); }
    QList<TColumn*> ColumnList() const;
    // Adds a column at the end (a grid's own columns replace its default ones).
    TColumn* AddColumn(const QString& fieldName, const QString& caption = {}, int width = 0);
    void ClearColumns();
    TColumn* ColumnByFieldName(const QString& fieldName) const;
    TColumn* ColumnByName(const QString& objectName) const;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r);

    // The current column (selected index among all columns, -1 none).
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    TColumn* SelectedColumn() const;

    // Several rows selected at once (rows, not cells).
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool on);
    // Records of the selected rows (1-based record numbers, in the grid's order).
    QList<int> SelectedRecNos() const;
    void SelectAllRows();
    void ClearSelectedRows();

    // Rows as the grid shows them: a view that sorts or filters by itself shows them in
    // another order than the dataset's.
    int RowCount() const;
    int RecNoOfRow(int row) const;
    int RowOfRecNo(int recNo) const;  // -1 when not shown
    QVariant Value(int row, const TColumn* column) const;
    QString DisplayText(int row, const TColumn* column) const;

    // Column widths to their contents.
    void ApplyBestFit();

    std::function<void(TColumn* column)> OnTitleClick;
    std::function<void()> OnDblClick;
    std::function<void(TCellDraw& cell)> OnCustomDrawCell;

    // The model under the view (for tests and the delegate).
    TDataSetModel* Model() const { return model_; }

protected:
    // `view` shows the rows; `owner` owns the columns and is the sender of the hooks.
    TGridBase(QTableView* view, QObject* owner);
    // A click on a column title with no OnTitleClick bound.
    virtual void TitleClickDefault(TColumn* column) { (void)column; }
    // The columns or their look changed.
    virtual void ColumnsChanged();
    void SetProxy(QSortFilterProxyModel* proxy);
    QSortFilterProxyModel* Proxy() const { return proxy_; }
    QModelIndex ToView(const QModelIndex& source) const;
    QModelIndex ToSource(const QModelIndex& view) const;
    // Called by the derived class once the view is fully built.
    void Attach();
    // Puts the view on the dataset's current record.
    void SyncCurrentFromDataSet();
    // Columns share the view's width instead of keeping their own.
    virtual bool AutoWidth() const { return false; }

private:
    friend class TColumn;
    friend class TDataSetModel;
    void ColumnChanged(TColumn* c);
    void MoveColumn(TColumn* c, int index);
    void RemoveColumn(TColumn* c);
    void RebuildDefaultColumns();
    void ApplyColumnLook();
    void CurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void SectionResized(int logical, int oldSize, int newSize);
    void TitleClicked(int logical);
    void DoubleClicked(const QModelIndex& index);
    void ModelReset();

    QTableView* view_;
    QObject* owner_;
    QPointer<orvex::db::TDataSource> dataSource_;
    std::vector<TColumn*> columns_;  // owned by the view (Qt parent)
    TDataSetModel* model_ = nullptr;
    QSortFilterProxyModel* proxy_ = nullptr;
    bool readOnly_ = false;
    bool multiSelect_ = false;
    bool syncing_ = false;
    bool applyingLook_ = false;
};

// The model of a grid: one row per visible record, one column per grid column.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The value as read from the dataset (for sorting).
    static constexpr int RawValueRole = Qt::UserRole + 1;

    explicit TDataSetModel(TGridBase* grid, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Re-reads everything (rows, columns).
    void Reset();
    // The current record's cells changed.
    void CurrentRecordChanged();

private:
    void Bind(orvex::db::TDataSource* source);
    friend class TGridBase;
    TGridBase* grid_;
    int rows_ = 0;
    std::vector<QMetaObject::Connection> connections_;
};

// The standard data grid.
class TDBGrid : public QTableView, public TGridBase {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    ~TDBGrid() override;
};

// A table view of the grid library, shown in its own site (the focused control), with column
// sorting by title click (unless OnTitleClick is bound), footer summaries and bands.
class TcxGridSite;

class TcxGridDBTableView : public QWidget, public TGridBase {
    Q_OBJECT
public:
    explicit TcxGridDBTableView(QWidget* parent = nullptr);
    ~TcxGridDBTableView() override;

    TcxGridSite* Site() const { return site_; }

    // Footer with the columns' summaries.
    bool FooterVisible() const { return footerVisible_; }
    void SetFooterVisible(bool on);
    // The text the footer shows under a column (empty without a summary).
    QString FooterText(const TColumn* column) const;
    QVariant SummaryValue(const TColumn* column) const;

    // Columns share the width of the view (on) or keep their own widths (off).
    bool ColumnAutoWidth() const { return autoWidth_; }
    void SetColumnAutoWidth(bool on);

    // Sorting done by the view itself (by a title click): the column and its order.
    TColumn* SortedColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    void SortBy(TColumn* column, Qt::SortOrder order);
    void ClearSorting();

    // Rows the view leaves out (true keeps the record); none by default.
    void SetRowFilter(std::function<bool(int recNo)> filter);

protected:
    void TitleClickDefault(TColumn* column) override;
    void ColumnsChanged() override;
    bool AutoWidth() const override { return autoWidth_; }
    void UpdateDecorations();
    QWidget* bandHeader_ = nullptr;
    bool HasBands() const;
    friend class TcxBandHeader;
    friend class TcxFooter;

private:
    TcxGridSite* site_ = nullptr;
    QWidget* footer_ = nullptr;
    bool footerVisible_ = false;
    bool autoWidth_ = false;
    TColumn* sortColumn_ = nullptr;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

// The focused control of a grid library view.
class TcxGridSite : public QTableView {
    Q_OBJECT
public:
    explicit TcxGridSite(TcxGridDBTableView* owner);
    ~TcxGridSite() override;
    TcxGridDBTableView* GridView() const { return owner_; }

private:
    TcxGridDBTableView* owner_;
};

// A banded table view: columns grouped under band captions.
class TcxGridDBBandedTableView : public TcxGridDBTableView {
    Q_OBJECT
public:
    explicit TcxGridDBBandedTableView(QWidget* parent = nullptr);
    ~TcxGridDBBandedTableView() override;

    int AddBand(const QString& caption);
    int BandCount() const { return static_cast<int>(bands_.size()); }
    QString BandCaption(int band) const;

private:
    std::vector<QString> bands_;
};

}  // namespace orvex::ui
