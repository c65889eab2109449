#pragma once
// What the lookup dialogs share: their style, the predicate of a search, and the rewriting of
// the WHERE and ORDER BY parts of their query at the marker lines.

#include <QString>
#include <QStringList>

#include "platform/db/db.h"

namespace orvex::framework {

// pgSingle: no search panel; pgWordSearch: the search panel is shown.
enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };

// How the typed value meets the column.
enum class TCaixaPesquisa { Maiusculas, Minusculas, Identico };

// The comparison that follows a column in the WHERE line; the value is written as an SQL text
// literal (blanks at its ends removed, each single quote doubled). Always ends with a blank.
// An operator that is none of the dialogs' nine raises EDatabaseError.
QString PredicadoPesquisa(const QString& operador, const QString& valor);

// A field name written as an SQL identifier in double quotes.
QString CampoSQL(const QString& nome);

// The column of a search: in upper or lower case, or as it is. Upper, lower and the like
// operators compare text, so the column is read as text (as Oracle converted it).
QString ColunaPesquisa(const QString& campo, TCaixaPesquisa caixa, const QString& operador);

// The field names of a query text as the dataset layer shows them (the query is not run for
// its rows).
QStringList CamposDaConsulta(const QString& sql, orvex::db::TDatabase* banco = nullptr);

// The wrapping of a caller's SQL: "SELECT * FROM (", the SQL, and the closing line that names
// the columns as the dataset layer shows them, so that a quoted field name reaches its column.
QString FechamentoSubconsulta(const QString& alias, const QStringList& campos);

// Puts "WHERE <coluna> <predicado>" at the last "/* Clausula WHERE */" marker (dropping the
// WHERE line of an earlier search) and returns the index of the WHERE line.
int ReescreveWhere(QStringList& linhas, const QString& condicao);

// Sorts by a field: everything from the last "/* Clausula ORDER BY */" marker on is replaced
// by the marker and "ORDER BY" the quoted field.
void ReescreveOrderBy(QStringList& linhas, const QString& campo);

}  // namespace orvex::framework
