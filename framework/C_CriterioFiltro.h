#pragma once
// The reader of a user's filter criterion: a boolean expression over a query's own fields,
// literals, the usual operators, CASE and a set of common Oracle functions, written again for
// PostgreSQL with every literal as a bound parameter and every field as the server's column
// name in double quotes. Statement separators, comments, subqueries, UNION and functions with
// side effects are refused; what the allowed functions may build is capped (pad lengths).
// The reader knows nothing of windows: the filter dialog and its tests use it alike.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>
#include <vector>

#include "platform/db/db.h"

namespace orvex::framework {

// One parameter of a filter's SQL: its value, name and data type.
struct TParametroFiltro {
    QVariant Valor;
    QString Nome;
    orvex::db::TFieldType Tipo = orvex::db::TFieldType::ftUnknown;
};

// A condition that cannot be accepted; the message says why, in the user's terms.
class ECriterioInvalido : public std::runtime_error {
public:
    explicit ECriterioInvalido(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// A user's condition as SQL: field references as quoted column names, literals as parameters.
struct TCondicaoFiltro {
    QString Sql;
    std::vector<TParametroFiltro> Parametros;
};

// A field the criterion may name: the name the user sees, the column's name on the server
// (empty: the same) and its type (dates and numbers are converted as Oracle would).
struct TCampoFiltro {
    QString Nome;
    QString Origem;
    orvex::db::TFieldType Tipo = orvex::db::TFieldType::ftUnknown;
};

// The longest text a pad function may build, and the longest criterion read.
constexpr int kMaxTextoFuncao = 4000;
constexpr int kMaxCriterio = 8000;

// Reads `condicao` against the fields and writes it again; parameter names start with
// `prefixo` ("<prefixo>_1", "<prefixo>_2"...). Raises ECriterioInvalido.
TCondicaoFiltro CompilaCondicao(const QString& condicao, const std::vector<TCampoFiltro>& campos,
                                const QString& prefixo);
// The same over field names alone (written as given, of no known type).
TCondicaoFiltro CompilaCondicao(const QString& condicao, const QStringList& campos,
                                const QString& prefixo);

// The sort list's items ("CAMPO" or "CAMPO desc") as an ORDER BY list of quoted column names.
// Raises ECriterioInvalido for an item that names no field.
QString CompilaOrdem(const QStringList& itens, const std::vector<TCampoFiltro>& campos);
QString CompilaOrdem(const QStringList& itens, const QStringList& campos);

}  // namespace orvex::framework
