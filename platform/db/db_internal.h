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
