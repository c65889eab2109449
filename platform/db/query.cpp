// Parameters, TQuery, TUpdateSQL and TStoredProc.

#include "platform/db/db_internal.h"

namespace orvex::db {

// ---------------------------------------------------------------------------------------------
// TParam / TParams

TParam::TParam(const QString& name, TParamType type) : name_(name), paramType_(type) {}

// The SetAs setters fix both type and value and convert nothing: whatever type the parameter had
// before is replaced. SetValue works the other way round and bends the value to the type already
// set.
void TParam::SetAsString(const QString& v) {
    dataType_ = TFieldType::ftString;
    value_ = QVariant(v);
}
void TParam::SetAsInteger(qint64 v) {
    dataType_ = TFieldType::ftInteger;
    value_ = QVariant(v);
}
void TParam::SetAsFloat(double v) {
    dataType_ = TFieldType::ftFloat;
    value_ = QVariant(v);
}
void TParam::SetAsBoolean(bool v) {
    dataType_ = TFieldType::ftBoolean;
    value_ = QVariant(v);
}
// An invalid date is stored as NULL while the type stays ftDate, so the statement still gets a
// typed parameter. SetAsDateTime keeps the same rule.
void TParam::SetAsDate(const QDate& v) {
    dataType_ = TFieldType::ftDate;
    value_ = v.isValid() ? QVariant(v) : QVariant();
}
void TParam::SetAsDateTime(const QDateTime& v) {
    dataType_ = TFieldType::ftDateTime;
    value_ = v.isValid() ? QVariant(v) : QVariant();
}
void TParam::SetAsBlob(const QByteArray& v) {
    dataType_ = TFieldType::ftBlob;
    value_ = QVariant(v);
}
void TParam::SetAsMemo(const QString& v) {
    dataType_ = TFieldType::ftMemo;
    value_ = QVariant(v);
}

// The first value given to a parameter of unknown type decides its type; later values are
// converted to that type. After SetAsInteger, for example, a value passed here is brought to
// ftInteger, and one that cannot be converted raises EDatabaseError naming the parameter.
void TParam::SetValue(const QVariant& v) {
    if (dataType_ == TFieldType::ftUnknown) dataType_ = detail::TypeOfVariant(v);
    value_ = detail::ConvertValue(dataType_, v, QStringLiteral("parameter '%1'").arg(name_));
}

// Only the value goes; the data type stays, so the parameter is a typed NULL and the next SetValue
// still converts to the same type.
void TParam::Clear() { value_ = QVariant(); }

QString TParam::AsString() const { return detail::ValueToString(value_); }
qint64 TParam::AsInteger() const { return detail::VariantToInt(value_); }
double TParam::AsFloat() const { return detail::VariantToFloat(value_); }
QDateTime TParam::AsDateTime() const { return detail::VariantToDateTime(value_); }

// Matches without regard to case and trims only the name asked for, not the stored ones. With
// duplicate names the first one created wins. Returns null when there is none; ParamByName is the
// variant that raises.
TParam* TParams::FindParam(const QString& name) {
    const QString n = name.trimmed();
    for (auto& p : items_)
        if (p->Name().compare(n, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name) {
    TParam* p = FindParam(name);
    if (!p) throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

// Appends without looking for an existing parameter of that name, so callers check first where it
// matters. Each parameter has its own heap allocation, which keeps the returned reference good
// while the list grows.
TParam& TParams::CreateParam(const QString& name, TParamType type) {
    items_.push_back(std::make_unique<TParam>(name, type));
    return *items_.back();
}

// ---------------------------------------------------------------------------------------------
// TQuery

TQuery::TQuery(QObject* owner) : TDataSet(owner) {}

// Unregisters from the database the query last registered with, which need not be the one
// Database() would find now.
TQuery::~TQuery() {
    if (registeredWith_) registeredWith_->UnregisterDataSet(this);
}

// A database set directly wins over the name. The name is looked up again on each call, and the
// result is never null: an unknown name raises. The connection is not opened here; Connected()
// does that.
TDatabase* TQuery::Database() const {
    if (database_) return database_;
    TDatabase* db = TDatabase::FindDatabase(databaseName_);
    if (!db) throw EDatabaseError(QStringLiteral("Database '%1' not found").arg(databaseName_));
    return db;
}

// Opens the database on first use and keeps the query registered with exactly one database. When
// the query has been pointed at another one since the last call, the old registration is dropped
// before the new one is made.
TDatabase* TQuery::Connected() {
    TDatabase* db = Database();
    if (!db->Connected()) db->Open();
    if (registeredWith_ != db) {
        if (registeredWith_) registeredWith_->UnregisterDataSet(this);
        db->RegisterDataSet(this);
        registeredWith_ = db;
    }
    return db;
}

void TQuery::SetSQL(const QStringList& lines) {
    sql_ = lines;
    SQLChanged();
}

// Strips the carriage return left by Windows line ends, so "a\r\nb" becomes the lines "a" and "b".
void TQuery::SetSQLText(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    SetSQL(lines);
}

// Rebuilds the parameter list from the new text, carrying over type and value by name. Going from
// "A = :X AND B = :Y" to "A = :X" keeps X as it was and drops Y. References to parameters taken
// before this call are dead afterwards, because the old list is replaced whole.
void TQuery::SQLChanged() {
    // The open rows belong to the previous statement, so the dataset is closed before the text is
    // parsed.
    Close();
    const QString text = SQLText();
    const detail::ParsedSql parsed = detail::ParseSql(text);
    TParams fresh;
    for (const QString& name : parsed.names) {
        TParam& p = fresh.CreateParam(name);
        if (TParam* old = params_.FindParam(name)) {
            p.SetParamType(old->ParamType());
            // The type goes in before the value: SetValue would otherwise guess the type from the
            // value, and a NULL would lose the type it had been given.
            p.SetDataType(old->DataType());
            p.SetValue(old->Value());
        }
    }
    params_ = std::move(fresh);
    // Remembering the source text lets RunStatement skip parsing while the SQL has not changed.
    parsedFrom_ = text;
    parsedSql_ = parsed.text;
    parsedNames_ = parsed.names;
}

namespace {

// The parameters of a parsed text, from the query's list; a name missing there is created
// (SQL() edited in place without SQLChanged).
std::vector<const TParam*> BindByName(TParams& params, const QStringList& names) {
    std::vector<const TParam*> values;
    for (const QString& n : names) {
        TParam* p = params.FindParam(n);
        if (!p) p = &params.CreateParam(n);
        values.push_back(p);
    }
    return values;
}

}  // namespace

// Common path of DoOpen and ExecSQL. The text is compared with the one last parsed, so lines
// edited in place are picked up; in that case the parameter list is only added to, never rebuilt
// as SQLChanged does. An empty statement raises before any connection is opened.
TDatabase::ResultPtr TQuery::RunStatement() {
    if (SQLText() != parsedFrom_) {
        const detail::ParsedSql parsed = detail::ParseSql(SQLText());
        parsedFrom_ = SQLText();
        parsedSql_ = parsed.text;
        parsedNames_ = parsed.names;
    }
    if (parsedSql_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement available"));
    return Connected()->Run(parsedSql_, BindByName(params_, parsedNames_));
}

// What decides is the result, not the kind of statement: an INSERT with RETURNING opens just like
// a SELECT.
TDataSet::Result TQuery::DoOpen() {
    TDatabase::ResultPtr res = RunStatement();
    if (PQresultStatus(res.get()) != PGRES_TUPLES_OK)
        throw EDatabaseError(QStringLiteral("The statement returns no result set; use ExecSQL"));
    Result r;
    detail::ReadResult(Database()->Handle(), res.get(), this, r.fields, r.rows);
    return r;
}

// Runs the statements of one apply as a unit inside the caller's transaction. Outside a
// transaction, or within a batch already running, it only calls them: in the first case
// ApplyValues protects each modify or delete by itself, in the second the outer savepoint covers
// them. The caller's transaction is never committed or rolled back here.
void TQuery::ApplyBatch(const std::function<void()>& statements) {
    TDatabase* db = Connected();
    if (!db->InTransaction() || db->inBatch_) {
        statements();
        return;
    }
    // One savepoint for the whole apply instead of one per statement.
    db->Run(QStringLiteral("SAVEPOINT orvex_apply"), {});
    // While this is set, ApplyValues opens no savepoint of its own. It has to be reset on both
    // ways out, or later single applies would run without their protection.
    db->inBatch_ = true;
    try {
        statements();
    } catch (...) {
        db->inBatch_ = false;
        // The undo goes straight through libpq and its result is ignored, so a failure here cannot
        // replace the exception being rethrown. ROLLBACK TO leaves the savepoint in place, hence
        // the RELEASE after it. On a dead connection there is nothing left to undo.
        if (db->Handle() && PQstatus(db->Handle()) == CONNECTION_OK)
            PQclear(PQexec(db->Handle(),
                           "ROLLBACK TO SAVEPOINT orvex_apply; RELEASE SAVEPOINT orvex_apply"));
        throw;
    }
    db->inBatch_ = false;
    db->Run(QStringLiteral("RELEASE SAVEPOINT orvex_apply"), {});
}

void TQuery::ExecSQL() {
    TDatabase::ResultPtr res = RunStatement();
    const char* n = PQcmdTuples(res.get());
    // libpq gives an empty string for commands without a row count, such as CREATE TABLE; those
    // count as 0.
    rowsAffected_ = (n && *n) ? QByteArray(n).toInt() : 0;
}

// ---------------------------------------------------------------------------------------------
// TUpdateSQL

TUpdateSQL::TUpdateSQL(QObject* owner) : QObject(owner) {}
TUpdateSQL::~TUpdateSQL() = default;

namespace {
QStringList SplitLines(const QString& text) {
    QStringList lines = text.split(u'\n');
    for (QString& l : lines)
        if (l.endsWith(u'\r')) l.chop(1);
    return lines;
}
}  // namespace

void TUpdateSQL::SetModifySQL(const QString& text) { modify_ = SplitLines(text); }
void TUpdateSQL::SetInsertSQL(const QString& text) { insert_ = SplitLines(text); }
void TUpdateSQL::SetDeleteSQL(const QString& text) { delete_ = SplitLines(text); }

// Applies the dataset's current record. During an edit or insert the new values come from the edit
// buffer, otherwise from the record itself.
void TUpdateSQL::Apply(TUpdateKind kind) {
    TDataSet* ds = dataSet_;
    if (!ds) throw EDatabaseError(QStringLiteral("The update object has no dataset"));
    ds->CheckActive();
    const TDataSet::Record* r = ds->CurrentRecord();
    if (!r)
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    const bool editing =
        ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
    const std::vector<QVariant>& now = editing ? ds->editBuf_ : r->values;
    const bool inserted = r->pendingInsert || r->status == TUpdateStatus::usInserted;
    // An inserted record has no stored predecessor, so its :OLD_ parameters are all NULL instead
    // of repeating the new values.
    ApplyValues(kind, ds, now, inserted ? ds->NullValues() : ds->OldValuesOf(*r));
}

namespace {

// Shown to the user by CompareRow's exception. The promise that nothing was saved holds because
// CompareRow throws before the unit is concluded, so the statement is undone with its savepoint or
// transaction.
const QString kRegistroAlterado = QStringLiteral(
    "Outro usuário alterou este registro depois que ele foi lido. Nada foi gravado; feche e abra "
    "o registro de novo para ver os dados atuais.");

// The values of a statement of the update object: :OLD_X is the old value of field X, :X its
// new value; each typed as the field.
struct Valores {
    // Owns the parameters that values points to. They live on the heap, so the pointers stay good
    // when the struct is returned or moved; values must not outlive it.
    std::vector<std::unique_ptr<TParam>> owned;
    std::vector<const TParam*> values;
};
Valores Liga(const TDataSet* ds, const QStringList& names, const std::vector<QVariant>& newValues,
             const std::vector<QVariant>& oldValues) {
    Valores v;
    for (const QString& name : names) {
        TField* f = nullptr;
        bool old = false;
        // With a field ID, the name OLD_ID means the old value of ID. If there is no field ID, the
        // lookup falls back to a field really called OLD_ID and takes its new value.
        if (name.startsWith(u"OLD_", Qt::CaseInsensitive)) {
            f = ds->FindField(name.mid(4));
            old = f != nullptr;
        }
        if (!f) f = ds->FindField(name);
        if (!f) throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
        auto p = std::make_unique<TParam>(name);
        // Set even if no value follows, so a NULL reaches the server with the field's type.
        p->SetDataType(f->DataType());
        const auto& src = old ? oldValues : newValues;
        // A value list shorter than the field list leaves the parameter NULL.
        if (f->Index() < int(src.size())) p->SetValue(src[f->Index()]);
        v.values.push_back(p.get());
        v.owned.push_back(std::move(p));
    }
    return v;
}

}  // namespace

// Sends one record's change and returns the record as the server stored it, or an empty list when
// no row came back. A modify is compared with the old values before the write, a delete after it;
// both raise ERecordChanged on a difference. INSERT, UPDATE, DELETE and MERGE must also touch
// exactly one row. Any exception leaves the unit below unconcluded, and so undone.
std::vector<QVariant> TUpdateSQL::ApplyValues(TUpdateKind kind, TDataSet* ds,
                                              const std::vector<QVariant>& newValues,
                                              const std::vector<QVariant>& oldValues) {
    const QStringList& lines = kind == TUpdateKind::ukModify   ? modify_
                               : kind == TUpdateKind::ukInsert ? insert_
                                                               : delete_;
    const QString text = lines.join(u'\n');
    if (text.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No SQL statement available"));
    auto* query = qobject_cast<TQuery*>(ds);
    if (!query) throw EDatabaseError(QStringLiteral("The update object needs a query"));
    using Kind = detail::StatementTarget::Kind;
    const detail::StatementTarget alvo = detail::AnalyzeStatement(text);
    // The checks need both the requested kind and the statement to agree. A modify done by calling
    // a function, for instance, has no target table to lock or compare and runs without them.
    const bool altera = kind == TUpdateKind::ukModify && alvo.kind == Kind::Update;
    const bool exclui = kind == TUpdateKind::ukDelete && alvo.kind == Kind::Delete;
    TDatabase* db = query->Connected();

    // The check and the write stand or fall together.
    struct Unidade {
        TDatabase* db;
        // What the constructor opened, and so what Conclui and the destructor must close. Nenhuma
        // means there is nothing to close: no check was needed, or the batch savepoint already
        // covers this row.
        enum { Nenhuma, Savepoint, Transacao } modo = Nenhuma;
        bool concluida = false;
        // Within a transaction a savepoint is used, so a refused row does not cost the caller its
        // earlier work. With none open, the unit starts its own.
        Unidade(TDatabase* d, bool precisa) : db(d) {
            if (!precisa || db->inBatch_) return;
            if (db->InTransaction()) {
                db->Run(QStringLiteral("SAVEPOINT orvex_linha"), {});
                modo = Savepoint;
            } else {
                db->StartTransaction();
                modo = Transacao;
            }
        }
        // The flag is set last: if the RELEASE or the commit throws, the destructor still rolls
        // back.
        void Conclui() {
            if (modo == Savepoint) db->Run(QStringLiteral("RELEASE SAVEPOINT orvex_linha"), {});
            if (modo == Transacao) db->Commit();
            concluida = true;
        }
        // Undoes the unit unless Conclui finished. It often runs while an exception is on its way,
        // so it calls libpq directly and ignores the result instead of using Run, which could
        // throw.
        ~Unidade() {
            if (concluida || modo == Nenhuma || !db->Handle() ||
                PQstatus(db->Handle()) != CONNECTION_OK)
                return;
            PQclear(PQexec(db->Handle(), modo == Savepoint ? "ROLLBACK TO SAVEPOINT orvex_linha; "
                                                             "RELEASE SAVEPOINT orvex_linha"
                                                           : "ROLLBACK"));
        }
    } unidade(db, altera || exclui);

    // A modify first locks the rows it would change and finds them as the dataset read them.
    if (altera) {
        // The locking statement is parsed on its own because its $n numbers follow its own text.
        // In "SET A = :A WHERE ID = :OLD_ID", OLD_ID is $2 for the update, but $1 in a lock that
        // uses only the condition.
        const detail::ParsedSql trava = detail::ParseSql(alvo.LockSql());
        const Valores v = Liga(ds, trava.names, newValues, oldValues);
        TDatabase::ResultPtr linhas = db->Run(trava.text, v.values);
        // With no row or several, the comparison is skipped and the row count check after the
        // write raises. The lock lasts until the transaction ends, so no other session can change
        // the row between comparison and write.
        if (PQntuples(linhas.get()) == 1) CompareRow(db, ds, linhas.get(), oldValues);
    }

    const QString comando = alvo.kind == Kind::Other ? text : alvo.ReturningSql(text);
    const detail::ParsedSql parsed = detail::ParseSql(comando);
    const Valores v = Liga(ds, parsed.names, newValues, oldValues);
    TDatabase::ResultPtr res = db->Run(parsed.text, v.values);
    // A change that does not reach exactly one row means the row moved under us.
    const QByteArray tag = QByteArray(PQcmdStatus(res.get())).split(' ').value(0);
    if (tag == "INSERT" || tag == "UPDATE" || tag == "DELETE" || tag == "MERGE") {
        if (QByteArray(PQcmdTuples(res.get())).toLongLong() != 1)
            throw EDatabaseError(QStringLiteral("Update failed"));
    }
    // Stays empty when the statement returned no single row, which is how the caller can tell that
    // nothing came back.
    std::vector<QVariant> gravado;
    if (PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1) {
        // A delete finds what it deleted; an insert or update returns what was stored.
        if (exclui)
            CompareRow(db, ds, res.get(), oldValues);
        else if (kind != TUpdateKind::ukDelete)
            gravado = StoredRow(db, ds, res.get(), newValues);
    }
    // Must come after every check: from here on the change can no longer be undone by this unit.
    unidade.Conclui();
    return gravado;
}

// Looks up a relation's kind and live columns in the catalog once per connection and keeps them. A
// different connection handle empties the cache, since oids mean nothing in another database. The
// reference should be used at once, because a later call may clear or extend the cache.
const TUpdateSQL::Relation& TUpdateSQL::RelationOf(TDatabase* db, Oid oid) {
    if (relationsConn_ != db->Handle()) {
        relations_.clear();
        relationsConn_ = db->Handle();
    }
    for (const Relation& r : relations_)
        if (r.oid == oid) return r;
    TParam p(QStringLiteral("oid"));
    p.SetAsInteger(qint64(oid));
    TDatabase::ResultPtr res =
        db->Run(QStringLiteral("SELECT c.relkind, a.attnum, a.attname\n"
                               "  FROM pg_catalog.pg_class c\n"
                               "  LEFT JOIN pg_catalog.pg_attribute a\n"
                               "    ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped\n"
                               " WHERE c.oid = $1::bigint::oid"),
                {&p});
    Relation r;
    r.oid = oid;
    const detail::Codec codec(db->Handle());
    for (int i = 0; i < PQntuples(res.get()); ++i) {
        r.kind = PQgetvalue(res.get(), i, 0)[0];
        // The outer join gives a relation without columns one row whose column part is NULL; its
        // kind is still recorded.
        if (!PQgetisnull(res.get(), i, 1))
            r.columns.emplace_back(QByteArray(PQgetvalue(res.get(), i, 1)).toInt(),
                                   codec.Decode(PQgetvalue(res.get(), i, 2)));
    }
    relations_.push_back(std::move(r));
    return relations_.back();
}

// Finds the dataset fields that show a given table column. One column may feed several fields, and
// the list is empty for a computed column, which has no table or column number. Fields read
// straight from the table match by number; fields read through a view match by the name of the
// view's column.
std::vector<const TField*> TUpdateSQL::FieldsOfColumn(TDatabase* db, const TDataSet* ds, Oid table,
                                                      int column, const QString& name) {
    std::vector<const TField*> out;
    if (table == 0 || column <= 0) return out;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        const TField& f = ds->Fields(i);
        if (f.OriginTable() == 0 || f.OriginColumn() <= 0) continue;  // computed
        if (f.OriginTable() == table) {
            if (f.OriginColumn() == column) out.push_back(&f);
            continue;
        }
        // A view's column cannot be followed to its table: its name stands for it.
        const Relation& r = RelationOf(db, f.OriginTable());
        // Only views and materialized views are matched by name. A field from another ordinary
        // table must not match, even if its column has the same name.
        if (r.kind != 'v' && r.kind != 'm') continue;
        for (const auto& [numero, nome] : r.columns)
            if (numero == f.OriginColumn() && nome == name) out.push_back(&f);
    }
    return out;
}

// Raises ERecordChanged, listing the changed columns, when the row in res differs from what the
// dataset had read. The result must hold a row, as only the first is looked at; both callers make
// sure there is exactly one. Returned columns that no field shows are not compared.
void TUpdateSQL::CompareRow(TDatabase* db, const TDataSet* ds, const PGresult* res,
                            const std::vector<QVariant>& oldValues) {
    std::vector<std::unique_ptr<TField>> colunas;
    std::vector<std::vector<QVariant>> linhas;
    detail::ReadResult(db->Handle(), res, nullptr, colunas, linhas);
    QStringList alteradas;
    for (size_t k = 0; k < colunas.size(); ++k) {
        const TField& c = *colunas[k];
        for (const TField* f :
             FieldsOfColumn(db, ds, c.OriginTable(), c.OriginColumn(), c.Origin()))
            if (f->Index() < int(oldValues.size()) &&
                !detail::SameStoredValue(f->DataType(), linhas[0][k], oldValues[f->Index()])) {
                alteradas << c.Origin();
                // One differing field is enough, so a column shown by several fields is listed
                // once.
                break;
            }
    }
    if (!alteradas.isEmpty()) throw ERecordChanged(kRegistroAlterado, alteradas);
}

// Starts from the values sent and overwrites those the server returned, so defaults and trigger
// changes reach the record. Fields the statement's table does not supply, such as joined or
// computed ones, keep the value sent. Like CompareRow, it needs a result with a row.
std::vector<QVariant> TUpdateSQL::StoredRow(TDatabase* db, const TDataSet* ds, const PGresult* res,
                                            const std::vector<QVariant>& newValues) {
    std::vector<std::unique_ptr<TField>> colunas;
    std::vector<std::vector<QVariant>> linhas;
    detail::ReadResult(db->Handle(), res, nullptr, colunas, linhas);
    std::vector<QVariant> gravado = newValues;
    for (size_t k = 0; k < colunas.size(); ++k) {
        const TField& c = *colunas[k];
        for (const TField* f :
             FieldsOfColumn(db, ds, c.OriginTable(), c.OriginColumn(), c.Origin())) {
            if (f->Index() >= int(gravado.size())) continue;
            try {
                gravado[size_t(f->Index())] =
                    detail::ConvertValue(f->DataType(), linhas[0][k], f->FieldName());
            } catch (const EDatabaseError&) {
                // A value the field cannot hold stays as the record had it.
            }
        }
    }
    return gravado;
}

// ---------------------------------------------------------------------------------------------
// TStoredProc

TStoredProc::TStoredProc(QObject* owner) : QObject(owner) {}
TStoredProc::~TStoredProc() = default;

TDatabase* TStoredProc::Database() const {
    if (database_) return database_;
    TDatabase* db = TDatabase::FindDatabase(databaseName_);
    if (!db) throw EDatabaseError(QStringLiteral("Database '%1' not found").arg(databaseName_));
    return db;
}

// Parameters belong to one routine, so a new name discards them and forces a new Prepare. Setting
// the same name again keeps everything.
void TStoredProc::SetStoredProcName(const QString& name) {
    if (name == procName_) return;
    procName_ = name;
    prepared_ = false;
    params_.Clear();
}

// Reading the parameters may connect to the database and query the catalog, and so may raise,
// because the list comes from the routine's declaration.
TParams& TStoredProc::Params() {
    if (!prepared_) Prepare();
    return params_;
}

TParam& TStoredProc::ParamByName(const QString& name) {
    if (!prepared_) Prepare();
    return params_.ParamByName(name);
}

namespace {

// "owner.package.routine" (the package is the schema here), "schema.routine" or "routine".
void SplitRoutineName(const QString& full, QString& schema, QString& name) {
    QStringList parts;
    QString cur;
    bool quoted = false;
    for (QChar c : full.trimmed()) {
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'.' && !quoted) {
            parts << cur;
            cur.clear();
        } else {
            cur += quoted ? c : c.toLower();
        }
    }
    parts << cur;
    name = parts.value(parts.size() - 1);
    schema = parts.size() >= 2 ? parts[parts.size() - 2] : QString();
}

}  // namespace

// Inner quotes are doubled, so a"b becomes "a""b" and the name cannot end the identifier early.
QString QuoteIdent(const QString& name) {
    QString q = name;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Reads the routine's declaration from the catalog and builds the call text, the parameter list
// and the positions of inputs and outputs in it. The members are replaced only at the end, so a
// failure on the way leaves the previous state. References to earlier parameters do not survive a
// successful call.
void TStoredProc::Prepare() {
    if (procName_.trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("No stored procedure name"));
    TDatabase* db = Database();
    if (!db->Connected()) db->Open();
    QString schema, name;
    SplitRoutineName(procName_, schema, name);

    TParam pName(QStringLiteral("n"));
    pName.SetAsString(name);
    TParam pSchema(QStringLiteral("s"));
    pSchema.SetDataType(TFieldType::ftMemo);
    // Left NULL without a schema, which makes the query search the routines visible on the search
    // path instead of one schema.
    if (!schema.isEmpty()) pSchema.SetAsMemo(schema);
    // Gives one row per argument in declared order. PostgreSQL leaves proallargtypes and
    // proargmodes NULL when all arguments are inputs, and proargnames NULL when none has a name;
    // the coalesce calls fill in the input types, mode 'i' and empty names.
    const QString catalog = QStringLiteral(
        "SELECT p.oid, p.prokind, p.prorettype, n.nspname, p.proname, a.ord, a.typ, a.mode, "
        "a.name, pg_catalog.format_type(a.typ, NULL) "
        "FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
        "LEFT JOIN LATERAL unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]), "
        "  coalesce(p.proargmodes, array_fill('i'::\"char\", "
        "     ARRAY[cardinality(coalesce(p.proallargtypes, p.proargtypes::oid[]))])), "
        "  coalesce(p.proargnames, array_fill(''::text, "
        "     ARRAY[cardinality(coalesce(p.proallargtypes, p.proargtypes::oid[]))]))) "
        "  WITH ORDINALITY AS a(typ, mode, name, ord) ON true "
        "WHERE p.proname = $1::name AND ((($2::text) IS NULL AND "
        "pg_catalog.pg_function_is_visible(p.oid)) OR n.nspname = $2::text) "
        "ORDER BY p.oid, a.ord");
    TDatabase::ResultPtr res = db->Run(catalog, {&pName, &pSchema});
    const int rows = PQntuples(res.get());
    if (rows == 0)
        throw EDatabaseError(QStringLiteral("Stored procedure '%1' not found").arg(procName_));
    const QByteArray oid = PQgetvalue(res.get(), 0, 0);
    // All rows must belong to one routine. A second oid means another routine of the same name,
    // and nothing here could choose between them.
    for (int r = 1; r < rows; ++r)
        if (oid != PQgetvalue(res.get(), r, 0))
            throw EDatabaseError(
                QStringLiteral("Stored procedure '%1' is overloaded; its call is ambiguous")
                    .arg(procName_));
    const char kind = PQgetvalue(res.get(), 0, 1)[0];
    // Refuses aggregates and window functions, which the call forms built below do not fit.
    if (kind != 'f' && kind != 'p')
        throw EDatabaseError(QStringLiteral("'%1' is not a function or procedure").arg(procName_));
    const Oid retType = Oid(QByteArray(PQgetvalue(res.get(), 0, 2)).toUInt());
    const detail::Codec codec(db->Handle());
    const QString qualified = QuoteIdent(codec.Decode(PQgetvalue(res.get(), 0, 3))) + u'.' +
                              QuoteIdent(codec.Decode(PQgetvalue(res.get(), 0, 4)));

    // Values given before preparing are kept by name.
    TParams fresh;
    std::vector<int> inputs, outputs;
    QStringList args;
    bool hasOut = false;
    struct Arg {
        QString name, type;
        // PostgreSQL's letter: i input, o output, b both, v variadic, t a column of a RETURNS
        // TABLE.
        char mode;
        Oid oid;
    };
    std::vector<Arg> list;
    for (int r = 0; r < rows; ++r) {
        if (PQgetisnull(res.get(), r, 5)) continue;  // no arguments
        Arg a;
        a.oid = Oid(QByteArray(PQgetvalue(res.get(), r, 6)).toUInt());
        a.mode = PQgetvalue(res.get(), r, 7)[0];
        a.name = codec.Decode(PQgetvalue(res.get(), r, 8));
        a.type = codec.Decode(PQgetvalue(res.get(), r, 9));
        // An unnamed argument is called after its position: the third one becomes PARAM3. Row and
        // position agree because the rows are those of a single routine, in order.
        if (a.name.isEmpty()) a.name = QStringLiteral("PARAM%1").arg(r + 1);
        a.name = detail::PresentName(a.name);
        if (a.mode == 'o' || a.mode == 'b' || a.mode == 't') hasOut = true;
        list.push_back(a);
    }
    const bool isFunction = kind == 'f';
    // A function with output arguments returns them as its columns, so a separate Result exists
    // only without them. It is created first, which is why its index is 0.
    if (isFunction && !hasOut && retType != 2278 /* void */) {
        TParam& p = fresh.CreateParam(QStringLiteral("Result"), TParamType::ptResult);
        p.SetDataType(detail::FieldTypeOfOid(retType));
        outputs.push_back(0);
    }
    for (const Arg& a : list) {
        TParamType pt = TParamType::ptInput;
        if (a.mode == 'o' || a.mode == 't') pt = TParamType::ptOutput;
        if (a.mode == 'b') pt = TParamType::ptInputOutput;
        TParam& p = fresh.CreateParam(a.name, pt);
        p.SetDataType(detail::FieldTypeOfOid(a.oid));
        if (TParam* old = params_.FindParam(a.name)) p.SetValue(old->Value());
        const int index = fresh.Count() - 1;
        const bool in = pt == TParamType::ptInput || pt == TParamType::ptInputOutput;
        const bool out = pt == TParamType::ptOutput || pt == TParamType::ptInputOutput;
        if (in) {
            inputs.push_back(index);
            // The $n counts inputs only, while index counts all parameters. For (IN a integer, OUT
            // b numeric, IN c text) a procedure gets "$1::integer, NULL::numeric, $2::text", with
            // inputs 0 and 2 and output 1; a function gets only the two inputs.
            const QString ref = QStringLiteral("$%1::%2").arg(inputs.size()).arg(a.type);
            args << (a.mode == 'v' ? QStringLiteral("VARIADIC ") + ref : ref);
        } else if (!isFunction) {
            args << QStringLiteral("NULL::%1").arg(a.type);  // a procedure's OUT slot
        }
        if (out) outputs.push_back(index);
    }
    // Both names go into one arg call, so a percent sign in a routine name is not taken for a
    // placeholder.
    callSql_ = (isFunction ? QStringLiteral("SELECT * FROM %1(%2)") : QStringLiteral("CALL %1(%2)"))
                   .arg(qualified, args.join(QStringLiteral(", ")));
    params_ = std::move(fresh);
    inputParams_ = std::move(inputs);
    outputParams_ = std::move(outputs);
    prepared_ = true;
}

// Sends the inputs in $n order and copies the first returned row back by position: column k goes
// to the k-th output parameter. Further rows are ignored. An output without a column, or a call
// that returns no row, ends as NULL, including an in/out parameter that had a value before.
void TStoredProc::ExecProc() {
    if (!prepared_) Prepare();
    TDatabase* db = Database();
    std::vector<const TParam*> values;
    for (int i : inputParams_) values.push_back(&params_[i]);
    TDatabase::ResultPtr res = db->Run(callSql_, values);
    std::vector<std::unique_ptr<TField>> fields;
    std::vector<std::vector<QVariant>> rows;
    if (PQresultStatus(res.get()) == PGRES_TUPLES_OK)
        detail::ReadResult(db->Handle(), res.get(), nullptr, fields, rows);
    for (size_t k = 0; k < outputParams_.size(); ++k) {
        TParam& p = params_[outputParams_[k]];
        if (!rows.empty() && k < rows[0].size())
            p.SetValue(rows[0][k]);
        else
            p.Clear();
    }
}

}  // namespace orvex::db
