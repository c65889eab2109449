#pragma once
// Pieces shared by the dataset layer's sources; not part of its interface.

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

#include "platform/db/db.h"

namespace orvex::db {

struct TDataSet::Record {
    std::vector<QVariant> values;
    std::vector<QVariant> old;  // empty while equal to values
    // The values as the server stored them by the last apply (empty: none came back); they
    // become the record's values when the apply is committed.
    std::vector<QVariant> applied;
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    qint64 bookmark = 0;
    qint64 seq = 0;              // when it entered its cached status
    bool pendingInsert = false;  // inserted and not yet posted
};

}  // namespace orvex::db

namespace orvex::db::detail {

// SQL text with :NAME parameters rewritten to $n; names in order of first appearance.
struct ParsedSql {
    QString text;
    QStringList names;
};
ParsedSql ParseSql(const QString& sql);

// BEGIN, COMMIT, SAVEPOINT... : statements that must not run inside our own savepoint.
bool IsTransactionControl(const QString& sql);

// The pieces of SQL text both scanners above and below skip whole. Each returns where the piece
// that starts at i ends (past it; the text's end when it is not closed).
bool IsIdentChar(QChar c);
// A string literal ('...'; with escapes, an E'...' one).
int EndOfString(const QString& s, int i, bool escapes);
// A block comment, nested as PostgreSQL reads them.
int EndOfBlockComment(const QString& s, int i);
// The length of a dollar-quote tag ("$$" or "$tag$") at i, or 0.
int DollarTagLength(const QString& s, int i);

// The main statement of an update object's SQL: an INSERT, UPDATE or DELETE of one table (after
// a WITH, when there is one), or anything else (Other: the layer checks nothing then).
struct StatementTarget {
    enum class Kind { Other, Insert, Update, Delete };
    Kind kind = Kind::Other;
    bool only = false;
    QString table;     // as written, e.g. ORVEX_FIN.BORDERO
    QString lastName;  // the table's own name, without its schema
    QString alias;
    QString from;   // an UPDATE's FROM list (a DELETE's USING list)
    QString where;  // the condition, as written
    bool returning = false;
    int end = 0;  // where the statement's text ends (before a closing ';')

    QString Reference() const;
    // Reads the target's rows that the statement would change, locking them (FOR UPDATE).
    QString LockSql() const;
    // The statement returning the target's rows as stored (its own RETURNING when it has one).
    QString ReturningSql(const QString& sql) const;
};
StatementTarget AnalyzeStatement(const QString& sql);

// Two values of a column are the same value: NULL equals NULL, numbers and dates by value.
bool SameStoredValue(TFieldType type, const QVariant& a, const QVariant& b);

// Oracle shows unquoted names in capitals; PostgreSQL in lower case.
QString PresentName(const QString& serverName);

// Value conversions. ConvertValue brings a value to the storage type of a field type and
// raises EDatabaseError naming `what` when it cannot.
TFieldType TypeOfVariant(const QVariant& v);
QVariant ConvertValue(TFieldType t, const QVariant& v, const QString& what);
QString ValueToString(const QVariant& v);
QString FloatToPlain(double v);
qint64 VariantToInt(const QVariant& v);
double VariantToFloat(const QVariant& v);
bool VariantToBool(const QVariant& v);
QDate VariantToDate(const QVariant& v);
QDateTime VariantToDateTime(const QVariant& v);
QByteArray VariantToBlob(const QVariant& v);
bool ValuesMatch(const QVariant& fieldValue, TFieldType fieldType, const QVariant& key,
                 bool caseInsensitive, bool partial);

// Presentation with Delphi-style display formats ("#,##0.00", "dd/mm/yyyy hh:nn").
QString FormatFloatDisplay(const QString& format, double v);
QString FormatDateTimeDisplay(const QString& format, const QDateTime& v);
QString GeneralFloatDisplay(double v);

// Text conversion in the connection's client encoding.
class Codec {
public:
    explicit Codec(PGconn* conn);
    QString Decode(const char* s, int len) const;
    QString Decode(const char* s) const { return Decode(s, s ? int(qstrlen(s)) : 0); }
    QByteArray Encode(const QString& s) const;

private:
    enum class Kind { Utf8, Latin1, Other } kind_ = Kind::Utf8;
    QString name_;
};

// One value ready for PQexecParams.
struct PgValue {
    Oid oid = 0;
    QByteArray data;
    bool null = true;
    bool binary = false;
};
PgValue BindValue(TFieldType type, const QVariant& value, const Codec& codec);
TFieldType FieldTypeOfOid(Oid oid);

// Reads a whole result: field descriptions and rows of typed values.
void ReadResult(PGconn* conn, const PGresult* res, TDataSet* owner,
                std::vector<std::unique_ptr<TField>>& fields,
                std::vector<std::vector<QVariant>>& rows);

}  // namespace orvex::db::detail
