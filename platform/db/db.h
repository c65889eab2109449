#pragma once
// The dataset layer over libpq: databases found by alias, queries with :NAME parameters,
// datasets with states, events and cached updates, update objects and stored procedures.
//
// Values are QVariant: a null QVariant is SQL NULL; strings are QString, integers qint64,
// floats double, dates QDate, timestamps QDateTime, blobs QByteArray, booleans bool.
// A timestamp read from the server is the right instant with a fixed UTC offset (reading the
// local zone per value is slow); AsDateTime() and AsString() give it in local time.
// Every value reaches the server as a bound parameter; nothing is pasted into SQL text.
// The public members are the contract; protected and private members are the
// implementation's and may change.
// Field names are presented as Oracle presents them: an all-lower-case name from the
// server (an unquoted identifier) is upper-cased, a name with capitals (a quoted alias such
// as "Data") is kept as it is. Every lookup by name (fields, parameters, aliases) ignores case.

#include <libpq-fe.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvex::db {

// ---------------------------------------------------------------------------------------------
// Errors

// Any failure of the layer: misuse (dataset closed, field not found...) or the server's.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// An error reported by the server. Message() is the server's primary message as it came
// (for a RAISE in a suite package, the package's own text); SqlState() its SQLSTATE.
// Constraint(), Table() and Column() name what the server reported them for, when it did.
class EDBEngineError : public EDatabaseError {
public:
    EDBEngineError(const QString& message, const QString& sqlState, const QString& detail = {})
        : EDatabaseError(message), sqlState_(sqlState), detail_(detail) {}
    const QString& SqlState() const { return sqlState_; }
    const QString& Detail() const { return detail_; }
    const QString& Constraint() const { return constraint_; }
    const QString& Table() const { return table_; }
    const QString& Column() const { return column_; }
    void SetObjects(const QString& constraint, const QString& table, const QString& column) {
        constraint_ = constraint;
        table_ = table;
        column_ = column;
    }
    // The connection is gone (SQLSTATE class 08, or the server shutting the session down).
    bool ConnectionLost() const {
        return sqlState_.startsWith(QLatin1String("08")) || sqlState_ == u"57P01" ||
               sqlState_ == u"57P02" || sqlState_ == u"57P03";
    }

private:
    QString sqlState_;
    QString detail_;
    QString constraint_;
    QString table_;
    QString column_;
};

// A modify or delete refused because the row no longer holds what the dataset read from it:
// another session changed it in the meantime. Nothing was written and the changes stay pending.
// Message() is the user's text; Columns() names the columns found changed, as the server names
// them.
class ERecordChanged : public EDatabaseError {
public:
    ERecordChanged(const QString& message, const QStringList& columns)
        : EDatabaseError(message), columns_(columns) {}
    const QStringList& Columns() const { return columns_; }

private:
    QStringList columns_;
};

// ---------------------------------------------------------------------------------------------
// Types

// The text of a value as TField::AsString gives it ("" for NULL, "10.5", "31/01/2024",
// "31/01/2024 10:20:30", "True"): compare a field's new and old values through it.
QString VarToStr(const QVariant& v);

// The value as a number, as TField::AsFloat reads it (NULL reads 0).
double VarToFloat(const QVariant& v);

// A number in a display format ("#,##0.00", sections split by ';'), as a float field with
// that DisplayFormat shows it.
QString FormatFloat(const QString& format, double v);

// A name as an SQL identifier: in double quotes, a double quote inside it doubled. For the
// query texts the system builds on purpose (a filter, a sort by a clicked column).
QString QuoteIdent(const QString& name);

enum class TFieldType {
    ftUnknown,
    ftString,
    ftInteger,
    ftFloat,  // also numeric/decimal: NUMBER columns read as floating point, as the BDE did
    ftBoolean,
    ftDate,
    ftDateTime,
    ftBlob,  // bytea
    ftMemo   // long text bound as a memo (text parameters never are, unless asked)
};

enum class TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

enum class TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

enum class TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };

class TDatabase;
class TDataSet;
class TDataSource;
class TQuery;
class TUpdateSQL;

// ---------------------------------------------------------------------------------------------
// Parameters

class TParam {
public:
    TParam(const QString& name, TParamType type = TParamType::ptInput);

    const QString& Name() const { return name_; }
    TParamType ParamType() const { return paramType_; }
    void SetParamType(TParamType t) { paramType_ = t; }
    TFieldType DataType() const { return dataType_; }
    void SetDataType(TFieldType t) { dataType_ = t; }

    // Setters type the parameter as they assign (AsFloat makes it ftFloat, and so on).
    void SetAsString(const QString& v);
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    void SetAsBoolean(bool v);
    void SetAsDate(const QDate& v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsBlob(const QByteArray& v);
    void SetAsMemo(const QString& v);
    // Keeps the current data type when set; otherwise takes it from the variant's type.
    void SetValue(const QVariant& v);
    void Clear();  // NULL, data type kept

    const QVariant& Value() const { return value_; }
    bool IsNull() const { return value_.isNull(); }
    QString AsString() const;  // NULL reads ""
    qint64 AsInteger() const;  // NULL reads 0
    double AsFloat() const;    // NULL reads 0
    QDateTime AsDateTime() const;

private:
    QString name_;
    TParamType paramType_;
    TFieldType dataType_ = TFieldType::ftUnknown;
    QVariant value_;
};

// The parameters of a statement, in order of first appearance in the SQL text.
class TParams {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TParam& operator[](int i) { return *items_.at(i); }
    const TParam& operator[](int i) const { return *items_.at(i); }
    TParam* FindParam(const QString& name);
    TParam& ParamByName(const QString& name);  // EDatabaseError "Parameter 'X' not found"
    TParam& CreateParam(const QString& name, TParamType type = TParamType::ptInput);
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// ---------------------------------------------------------------------------------------------
// Fields

class TField {
public:
    TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int index, int size = 0);

    TDataSet* DataSet() const { return dataSet_; }
    const QString& FieldName() const { return fieldName_; }
    // The column's name as the server reported it ("nome" for the field NAME shows as NOME):
    // the name to write in SQL that wraps the query.
    const QString& Origin() const { return origin_.isEmpty() ? fieldName_ : origin_; }
    void SetOrigin(const QString& o) { origin_ = o; }
    // The column the value was read from, as the server traced it: its table's (or view's) OID
    // and its number there; 0 for a value the query computed.
    Oid OriginTable() const { return originTable_; }
    int OriginColumn() const { return originColumn_; }
    void SetOriginColumn(Oid table, int column) {
        originTable_ = table;
        originColumn_ = column;
    }
    TFieldType DataType() const { return dataType_; }
    int Index() const { return index_; }
    int Size() const { return size_; }
    bool IsBlob() const {
        return dataType_ == TFieldType::ftBlob || dataType_ == TFieldType::ftMemo;
    }

    // Presentation, used by grids, listings and captions.
    QString DisplayLabel() const { return displayLabel_.isEmpty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const QString& s) { displayLabel_ = s; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    int DisplayWidth() const { return displayWidth_; }
    void SetDisplayWidth(int w) { displayWidth_ = w; }
    QString DisplayFormat() const { return displayFormat_; }  // e.g. "#,##0.00", "dd/mm/yyyy"
    void SetDisplayFormat(const QString& f) { displayFormat_ = f; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r) { readOnly_ = r; }
    bool Required() const { return required_; }
    void SetRequired(bool r) { required_ = r; }

    // The current record's value (in edit/insert: the value being edited).
    QVariant Value() const;
    bool IsNull() const { return Value().isNull(); }
    QString AsString() const;  // NULL reads ""; floats in their shortest text; dates dd/mm/yyyy
    qint64 AsInteger() const;  // NULL reads 0
    double AsFloat() const;    // NULL reads 0
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;
    QByteArray AsBlob() const;
    // Text as shown in a grid or data-aware edit: DisplayFormat applied when set. Numbers are
    // shown with the Brazilian separators ("1.234,56"); AsString keeps the plain "1234.56".
    QString DisplayText() const;
    // The same presentation for any value of this field (grids format rows they do not visit).
    QString DisplayTextFor(const QVariant& v) const;

    // Assigning needs the dataset in edit or insert state (EDatabaseError otherwise, and for a
    // read-only field); a browse-state dataset with AutoEdit goes into edit through its
    // data source only, never here. Each assignment converts the value to the field's type,
    // runs OnValidate with the new value in place (a raise puts the old one back), sets
    // Modified, then runs OnChange and notifies the data sources.
    void SetValue(const QVariant& v);
    void SetAsString(const QString& v);  // converted to the field's type; "" is NULL for non-text
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    void SetAsBoolean(bool v);
    void SetAsDate(const QDate& v);
    void SetAsDateTime(const QDateTime& v);
    void SetAsBlob(const QByteArray& v);
    void Clear();  // NULL

    // The value as read from the server (or as the server stored it when last applied); NULL for
    // an inserted record.
    QVariant OldValue() const;
    // Set by any assignment since the record entered edit/insert; cleared by post and cancel.
    bool Modified() const { return modified_; }

    std::function<void(TField*)> OnChange;
    std::function<void(TField*)> OnValidate;  // raise to refuse the value

private:
    friend class TDataSet;
    TDataSet* dataSet_;
    QString fieldName_;
    QString origin_;
    Oid originTable_ = 0;
    int originColumn_ = 0;
    TFieldType dataType_;
    int index_;
    int size_;
    QString displayLabel_;
    QString displayFormat_;
    bool visible_ = true;
    int displayWidth_ = 0;
    bool readOnly_ = false;
    bool required_ = false;
    bool modified_ = false;
};

// ---------------------------------------------------------------------------------------------
// Datasets

// A dataset holds all rows of its result in memory (the result sets here are small to middling).
// With CachedUpdates, posts and deletes are kept in the dataset until ApplyUpdates runs the
// update object's statements; without it, a dataset with an update object applies each post and
// delete at once, and one without an update object is read-only.
class TDataSet : public QObject {
    Q_OBJECT
public:
    explicit TDataSet(QObject* owner = nullptr);
    ~TDataSet() override;

    // Opening and closing. Open runs BeforeOpen, fetches, then AfterOpen and AfterScroll.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool a) { a ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    // Re-runs the statement and tries to keep the current record (by position).
    void Refresh();

    // Fields of the open dataset, in result order.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField& Fields(int i) const { return *fields_.at(i); }
    TField* FindField(const QString& name) const;
    TField& FieldByName(const QString& name) const;  // EDatabaseError "Field 'X' not found"

    // Navigation over the visible records (deleted cached records are hidden).
    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecordCount() const;
    int RecNo() const;  // 1-based; 0 when empty
    void SetRecNo(int recNo);
    bool Locate(const QStringList& keyFields, const QVariantList& keyValues, int options = 0);
    bool Locate(const QString& keyField, const QVariant& keyValue, int options = 0);
    // The value of a field in any visible record (1-based), without moving; the current record
    // reads its edit buffer. For grid models over large results. Null when out of range.
    QVariant FieldValueAt(int recNo, int fieldIndex) const;

    // Bookmarks stay valid while the record exists in this open dataset.
    using TBookmark = qint64;
    TBookmark GetBookmark() const;
    void GotoBookmark(TBookmark b);
    bool BookmarkValid(TBookmark b) const;

    // Editing. Insert and Append both add a record (Append at the end, Insert before the
    // current one); both run BeforeInsert, OnNewRecord, AfterInsert. Post runs BeforePost,
    // stores the record (in the cache, or through the update object), then AfterPost. Cancel
    // restores the record's values (an inserted record is dropped). Delete runs BeforeDelete,
    // removes the record, then AfterDelete. Any Before event that raises stops the operation.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Posts when in edit or insert state (used before navigating or saving); a new record
    // that nothing was assigned to since OnNewRecord is cancelled instead.
    void CheckBrowseMode();
    // A field was assigned since the record entered edit (or since OnNewRecord on insert).
    bool Modified() const { return modified_; }

    // Cached updates.
    bool CachedUpdates() const { return cachedUpdates_; }
    void SetCachedUpdates(bool c);  // only while closed
    TUpdateSQL* UpdateObject() const { return updateObject_; }
    void SetUpdateObject(TUpdateSQL* u);
    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;  // of the current record
    // Runs the update object's statement for every cached change, in the order the changes
    // were made. It does not start or commit a transaction: the caller does. On error the
    // error propagates and the cache is left as it was; inside a transaction the statements
    // this apply had run are undone as well (nothing half-applied stays in the transaction;
    // the caller's rollback undoes the rest). The cache stays pending until CommitUpdates, so
    // a retry after a rollback applies everything again. An insert, update or delete statement that
    // does not touch exactly one row fails with "Update failed" (the row changed or vanished).
    // A modify or delete of a row whose stored values are no longer its old values fails with
    // ERecordChanged (see TUpdateSQL).
    void ApplyUpdates();
    // Marks the cache as applied: the current values become the old values, each column the
    // statement wrote taking the value the server stored (a default, a rounded amount...).
    void CommitUpdates();
    // Throws away every cached change: inserted records go, deleted ones come back,
    // modified ones get their old values.
    void CancelUpdates();

    // Data sources are told of changes; DisableControls counts nested calls.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // Events. A handler that raises (EAbort included) stops the operation it precedes.
    std::function<void(TDataSet*)> BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    std::function<void(TDataSet*)> BeforeInsert, AfterInsert, OnNewRecord;
    std::function<void(TDataSet*)> BeforeEdit, AfterEdit;
    std::function<void(TDataSet*)> BeforePost, AfterPost;
    std::function<void(TDataSet*)> BeforeCancel, AfterCancel;
    std::function<void(TDataSet*)> BeforeDelete, AfterDelete;
    std::function<void(TDataSet*)> BeforeScroll, AfterScroll;

signals:
    // For data sources and grid models.
    void stateChanged();
    void dataChanged();  // rows or the set of rows changed (open, close, post, delete...)
    void recordChanged(TField* field);  // a field of the current record changed (null: all)
    void scrolled();                    // the current record moved

protected:
    // Implemented by the concrete dataset: fetch all rows, describe the fields.
    struct Result {
        std::vector<std::unique_ptr<TField>> fields;
        std::vector<std::vector<QVariant>> rows;
    };
    virtual Result DoOpen() = 0;
    // Applies one change at once (no cached updates) or from ApplyUpdates. The result is the
    // record as the server stored it (empty when the statement returned no row).
    virtual std::vector<QVariant> DoApply(TUpdateKind kind, const std::vector<QVariant>& newValues,
                                          const std::vector<QVariant>& oldValues);
    // Runs the statements of one ApplyUpdates; a query makes them one unit on its database.
    virtual void ApplyBatch(const std::function<void()>& statements) { statements(); }

    friend class TField;
    friend class TUpdateSQL;
    struct Record;
    // Implementation state, private to platform/db.
    TDataSetState state_ = TDataSetState::dsInactive;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<std::unique_ptr<Record>> records_;  // in display order, deleted cached ones kept
    std::vector<int> visible_;  // indices into records_ of the visible records, in order
    int current_ = -1;          // index into visible_
    bool bof_ = true, eof_ = true;
    bool cachedUpdates_ = false;
    QPointer<TUpdateSQL> updateObject_;
    int disableCount_ = 0;
    qint64 nextBookmark_ = 1;
    qint64 changeSeq_ = 0;

private:
    // The record being edited or inserted: its buffer and what it held before.
    std::vector<QVariant> editBuf_;
    Record* preInsert_ = nullptr;  // the current record before Insert/Append, for Cancel
    bool modified_ = false;
    bool pendingStateSignal_ = false, pendingDataSignal_ = false;

    Record* CurrentRecord() const;
    const std::vector<QVariant>& OldValuesOf(const Record& r) const;
    void CheckActive() const;
    void CheckCanModify() const;
    void SetState(TDataSetState s);
    void RebuildVisible();
    void SetCurrent(int visibleIndex);
    void ResetFieldModified();
    // The edit buffer and the modified flags go (after a post, cancel or delete).
    void DropEditBuffer();
    void EraseRecord(const Record* r);
    // Rebuilds the visible records, staying on `cur` when it is still visible.
    void RebuildVisibleKeeping(const Record* cur);
    // Takes the state, tells the data sources, then runs the after-event.
    void EnterState(TDataSetState s, const std::function<void(TDataSet*)>& after);
    void InstallResult(Result&& r, bool keepPosition);
    void BeginInsert(bool append);
    void DropPendingInsert();
    std::vector<QVariant> NullValues() const;
    void DoScrollTo(int visibleIndex);
    void NotifyState();
    void NotifyData();
    void NotifyRecord(TField* f);
    void NotifyScroll();
    void FieldAssigned(TField* f, const QVariant& v);
};

// Data-aware controls and grids bind a data source, not the dataset itself.
class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* owner = nullptr) : QObject(owner) {}
    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* d);
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool a) { autoEdit_ = a; }
    // Puts the dataset in edit state when AutoEdit is on and it browses (a control's first edit).
    void Edit();

    std::function<void(TDataSource*, TField*)> OnDataChange;
    std::function<void(TDataSource*)> OnStateChange;

signals:
    void stateChanged();
    void dataChanged();
    void recordChanged(TField* field);
    void scrolled();

private:
    TDataSet* dataSet_ = nullptr;
    bool autoEdit_ = true;
    QMetaObject::Connection c1_, c2_, c3_, c4_, c5_;
};

// ---------------------------------------------------------------------------------------------
// Databases

// A database component. It either binds to a connection that someone else owns (the host's
// handle: SetHandle) or connects itself from its Params ("name=value" lines passed to libpq,
// the module's own names LANGUAGE and DEFAULT COMPANY left out). Only its own connect raises
// AfterConnect. Registered by DatabaseName (the alias, e.g. "Data_Base") while it exists.
class TDatabase : public QObject {
    Q_OBJECT
public:
    explicit TDatabase(QObject* owner = nullptr);
    ~TDatabase() override;

    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& alias);
    QStringList& Params() { return params_; }
    const QStringList& Params() const { return params_; }
    // The value of the first "name=value" line of that name (case-insensitive), or "".
    QString ParamValue(const QString& name) const;

    // Binding to a connection owned elsewhere; nullptr unbinds. Binding raises no event.
    PGconn* Handle() const { return conn_; }
    void SetHandle(PGconn* conn);

    bool Connected() const { return conn_ != nullptr; }
    // Connects itself from Params when not bound (BeforeConnect, connect, AfterConnect).
    void Open();
    // Closes the own connection, or unbinds a borrowed one. Datasets stay as they are.
    void Close();
    void CloseDataSets();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    // Runs one statement with positional or named parameters bound; for helpers and tests.
    void Execute(const QString& sql, const TParams* params = nullptr);

    std::function<void(TDatabase*)> BeforeConnect;
    std::function<void(TDatabase*)> AfterConnect;  // raise to fail the connect

    // The database registered under an alias (case-insensitive), or nullptr.
    static TDatabase* FindDatabase(const QString& alias);

    // Datasets that name this database; CloseDataSets closes them.
    void RegisterDataSet(TDataSet* d);
    void UnregisterDataSet(TDataSet* d);

private:
    friend class TQuery;
    friend class TUpdateSQL;
    friend class TStoredProc;
    QString databaseName_;
    QStringList params_;
    PGconn* conn_ = nullptr;
    bool ownsConn_ = false;
    std::vector<TDataSet*> dataSets_;
    bool inBatch_ = false;  // statements already run under one savepoint

public:
    // For the layer itself: runs one statement ($n placeholders) with the values bound and
    // returns the result (PQclear'ed by the deleter). Connects on demand. Inside a transaction
    // a failing statement is undone alone, as Oracle does, leaving the transaction usable.
    struct ResultDeleter {
        void operator()(PGresult* r) const;
    };
    using ResultPtr = std::unique_ptr<PGresult, ResultDeleter>;
    ResultPtr Run(const QString& sql, const std::vector<const TParam*>& values);
};

// ---------------------------------------------------------------------------------------------
// Queries

// SQL text with :NAME parameters (a ':' inside quotes, comments or a '::' cast is not one).
// Parameters are made from the text whenever it changes (names kept, values of names that
// remain are kept). Open needs a statement that returns rows; ExecSQL runs any statement.
class TQuery : public TDataSet {
    Q_OBJECT
public:
    explicit TQuery(QObject* owner = nullptr);
    ~TQuery() override;

    // The database is found by alias when the query opens, or set directly.
    QString DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& alias) { databaseName_ = alias; }
    void SetDatabase(TDatabase* db) { database_ = db; }
    TDatabase* Database() const;  // EDatabaseError when the alias names no database

    // The SQL lines. Edit through SetSQL / SQL() and then call SQLChanged(), or use SetSQLText.
    QStringList& SQL() { return sql_; }
    const QStringList& SQL() const { return sql_; }
    void SetSQL(const QStringList& lines);
    void SetSQLText(const QString& text);
    QString SQLText() const { return sql_.join('\n'); }
    void SQLChanged();  // re-reads the parameters after SQL() was edited in place

    TParams& Params() { return params_; }
    TParam& ParamByName(const QString& name) { return params_.ParamByName(name); }

    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }

protected:
    Result DoOpen() override;
    void ApplyBatch(const std::function<void()>& statements) override;

private:
    QString databaseName_;
    QPointer<TDatabase> database_;
    QStringList sql_;
    TParams params_;
    friend class TUpdateSQL;
    QString parsedFrom_;       // the SQL text last parsed
    QString parsedSql_;        // the text with $n placeholders
    QStringList parsedNames_;  // the parameter of each $n
    int rowsAffected_ = -1;
    QPointer<TDatabase> registeredWith_;  // the database whose CloseDataSets reaches us
    TDatabase* Connected();
    // Runs the statement with its parameters bound (the text parsed again when it changed).
    TDatabase::ResultPtr RunStatement();
};

// Modify, insert and delete statements of a cached-update dataset. In them :FIELD is the
// record's new value and :OLD_FIELD its old value.
//
// A modify or delete writes only over the row the dataset read: a row another session changed
// since is refused with ERecordChanged, whatever the isolation level, and nothing is written.
// For an UPDATE of a table the layer first reads the rows the statement's condition names,
// locking them (SELECT ... FOR UPDATE, with the statement's own condition and parameters); a
// DELETE returns the row it deletes. Either way each column is compared with the record's old
// value of the field read from that column: a field whose value the query read straight from the
// column, or from a view's column of the same name (NULL equals NULL, numbers and dates by
// value); computed and looked-up fields are not compared. Values, not row versions, are
// compared: a trigger that writes a row again unchanged changes nothing. The check and the
// statement run as one unit (in the apply's savepoint, a savepoint of their own, or a
// transaction of their own outside one). An INSERT or UPDATE returns the row as stored, and
// CommitUpdates takes it for the record.
class TUpdateSQL : public QObject {
    Q_OBJECT
public:
    explicit TUpdateSQL(QObject* owner = nullptr);
    ~TUpdateSQL() override;

    QStringList& ModifySQL() { return modify_; }
    QStringList& InsertSQL() { return insert_; }
    QStringList& DeleteSQL() { return delete_; }
    void SetModifySQL(const QString& text);
    void SetInsertSQL(const QString& text);
    void SetDeleteSQL(const QString& text);

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* d) { dataSet_ = d; }

    // Binds the current record of DataSet() and runs the statement of that kind.
    void Apply(TUpdateKind kind);

private:
    friend class TDataSet;
    QStringList modify_, insert_, delete_;
    QPointer<TDataSet> dataSet_;
    // The relations fields were read from: their kind and column names, per connection.
    struct Relation {
        Oid oid = 0;
        char kind = 0;  // pg_class.relkind
        std::vector<std::pair<int, QString>> columns;
    };
    PGconn* relationsConn_ = nullptr;
    std::vector<Relation> relations_;
    std::vector<QVariant> ApplyValues(TUpdateKind kind, TDataSet* ds,
                                      const std::vector<QVariant>& newValues,
                                      const std::vector<QVariant>& oldValues);
    const Relation& RelationOf(TDatabase* db, Oid oid);
    // The fields of the dataset read from a column of the statement's table: the column's own
    // table and number, and its name.
    std::vector<const TField*> FieldsOfColumn(TDatabase* db, const TDataSet* ds, Oid table,
                                              int column, const QString& name);
    // Refuses (ERecordChanged) the row of `res` that is not what the old values say.
    void CompareRow(TDatabase* db, const TDataSet* ds, const PGresult* res,
                    const std::vector<QVariant>& oldValues);
    // The record with the values of `res`'s row in the fields read from its columns.
    std::vector<QVariant> StoredRow(TDatabase* db, const TDataSet* ds, const PGresult* res,
                                    const std::vector<QVariant>& newValues);
};

// A stored routine of the suite: a PL/pgSQL function or procedure, called with its input
// parameters by name, with its output parameters read back into Params.
class TStoredProc : public QObject {
    Q_OBJECT
public:
    explicit TStoredProc(QObject* owner = nullptr);
    ~TStoredProc() override;

    void SetDatabaseName(const QString& alias) { databaseName_ = alias; }
    void SetDatabase(TDatabase* db) { database_ = db; }
    TDatabase* Database() const;
    // Schema-qualified name, e.g. "orvex_fin.pkg_bordero.libera_credito".
    QString StoredProcName() const { return procName_; }
    void SetStoredProcName(const QString& name);

    // Filled from the routine's signature on Prepare, or on first use of Params, ParamByName
    // or ExecProc (that reads the catalog, so the database must be reachable). Parameter names
    // are presented like field names; a function's own result is the parameter "Result".
    TParams& Params();
    TParam& ParamByName(const QString& name);
    bool Prepared() const { return prepared_; }
    void Prepare();
    void ExecProc();

private:
    QString databaseName_;
    QPointer<TDatabase> database_;
    QString procName_;
    TParams params_;
    bool prepared_ = false;
    QString callSql_;                // the call with $n placeholders
    std::vector<int> inputParams_;   // param index bound to each $n
    std::vector<int> outputParams_;  // param index of each result column
};

// ---------------------------------------------------------------------------------------------
// Read-only opening with a time limit

// The time a query that a user shapes (a filter, a lookup search) may run on the server, in
// milliseconds: ORVEX_STATEMENT_TIMEOUT_MS, 30000 when unset or not a positive number.
int StatementTimeoutMs();

// Opens a query in a read-only transaction (a read-only savepoint inside an open transaction),
// so that what it runs cannot change data, and under the statement time-out above; the rows
// stay in the dataset. A query stopped by the time-out raises EDBEngineError with SQLSTATE
// 57014 and a message that says so in the user's words.
void OpenReadOnly(TQuery& query);

}  // namespace orvex::db
