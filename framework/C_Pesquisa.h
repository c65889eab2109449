#pragma once
// What the lookup dialogs share: their style, the predicate of a search, the rewriting of the
// WHERE and ORDER BY parts of their query at the marker lines, and the base of the dialogs
// with the components every one of them has.

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QVariant>
#include <functional>

#include "platform/db/db.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/menus.h"

namespace orvex::framework {

// pgSingle: no search panel; pgWordSearch: the search panel is shown.
enum class pgStyle { pgSingle = 0, pgWordSearch = 1 };

// How the typed value meets the column.
enum class TCaixaPesquisa { Maiusculas, Minusculas, Identico };

// The operators of the search lists: the second generation's order ("Contendo" first) and the
// fifth generation's, which the multi-select dialog shares ("Iniciado" first).
QStringList OperadoresPesquisa2();
QStringList OperadoresPesquisa5();

// The comparison that follows a column in the WHERE line; the value is written as an SQL text
// literal (blanks at its ends removed, each single quote doubled). Always ends with a blank.
// An operator that is none of the dialogs' nine raises EDatabaseError.
QString PredicadoPesquisa(const QString& operador, const QString& valor);

// A field name written as an SQL identifier in double quotes.
QString CampoSQL(const QString& nome);

// The column of a search: in upper or lower case, or as it is. Upper, lower and the like
// operators compare text, so the column is read as text (as Oracle converted it). A date
// column is read as the text the user sees ("15/03/2024") for the like operators and compared
// as a date for the others.
QString ColunaPesquisa(const QString& campo, TCaixaPesquisa caixa, const QString& operador,
                       orvex::db::TFieldType tipo = orvex::db::TFieldType::ftUnknown);
// The typed value as the comparison needs it: a date typed as a date edit takes it ("15/03/2024",
// "15032024", "15/3/24"...) compared with a date column goes to the server in ISO form, whatever
// its date style; a text that is no date raises EConvertError with the user's message.
QString ValorPesquisa(const QString& valor, const QString& operador, orvex::db::TFieldType tipo);

// The field names of a query text as the dataset layer shows them (the query is not run for
// its rows).
QStringList CamposDaConsulta(const QString& sql, orvex::db::TDatabase* banco = nullptr);

// The wrapping of a caller's SQL: "SELECT * FROM (", the SQL, and the closing line that names
// the columns as the dataset layer shows them, so that a quoted field name reaches its column.
QString FechamentoSubconsulta(const QString& alias, const QStringList& campos);

// The lines of a lookup's query: the opening line, the caller's SQL, the closing line of the
// subquery `alias` naming `campos`, then the WHERE and ORDER BY markers.
QStringList LinhasDaConsulta(const QString& abertura, const QString& sql, const QString& alias,
                             const QStringList& campos);

// Puts "WHERE <coluna> <predicado>" at the last "/* Clausula WHERE */" marker (dropping the
// WHERE line of an earlier search) and returns the index of the WHERE line.
int ReescreveWhere(QStringList& linhas, const QString& condicao);

// Sorts by a field: everything from the last "/* Clausula ORDER BY */" marker on is replaced
// by the marker and "ORDER BY" the quoted field.
void ReescreveOrderBy(QStringList& linhas, const QString& campo);

// The base of the lookup dialogs: the query on "Data_Base" with its data source, "&OK" and
// "&Cancela" with their modal results, the form's menu (the search on F3, "OK" on Enter,
// "Cancela" on Esc) and the searches that rewrite the query.
class TF_PesquisaBase : public orvex::ui::TForm {
    Q_OBJECT
public:
    ~TF_PesquisaBase() override;

    orvex::db::TQuery* Query = nullptr;
    orvex::db::TDataSource* DataSource1 = nullptr;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QToolButton* B_Tabela = nullptr;
    orvex::ui::TPopupMenu* PopupMenu1 = nullptr;
    orvex::ui::TMenuItem* Pesquisar1 = nullptr;
    orvex::ui::TMenuItem* OK1 = nullptr;
    orvex::ui::TMenuItem* Cancela1 = nullptr;
    // The search panel's menu (its one item searches on Enter).
    orvex::ui::TPopupMenu* PopupMenu2 = nullptr;

protected:
    explicit TF_PesquisaBase(QWidget* parent);

    // Creates the query and the form's menu and binds the buttons; Pesquisar1, captioned
    // `tituloPesquisar`, clicks `pesquisa`.
    void MontaComponentes(QToolButton* ok, QToolButton* cancela, QToolButton* tabela,
                          QAbstractButton* pesquisa, const QString& tituloPesquisar);
    // The menu of `dono` (the search panel or its edit) with its item `nome` on Enter.
    orvex::ui::TMenuItem* MontaMenuPesquisa(QWidget* dono, const QString& nome,
                                            const QString& titulo, std::function<void()> acao);
    // A read-only grid over the query: a title click runs `titulo`, a double click is "&OK".
    void LigaGrade(orvex::ui::TDBGrid* grade, std::function<void(orvex::ui::TColumn*)> titulo);

    // The query's lines with the WHERE line of a search of the field `campos` shows by the
    // operator `operadores` shows, for the typed text in the case the radio buttons choose.
    QStringList LinhasComPesquisa(const QRadioButton* maiusculas, const QRadioButton* minusculas,
                                  const QComboBox* campos, const QComboBox* operadores,
                                  const QString& texto) const;
    // Closes the query, gives it these lines and opens it.
    void Reabre(const QStringList& linhas);
    // Sorts the query by a column's field (the later generations' title click).
    void OrdenaPorTitulo(orvex::ui::TColumn* Column);
    // A search that finds exactly one row chooses it; several leave the user on the first.
    void EscolheUnica();
    // The field at `campo` (from 1) of the current row; Null when there is none.
    QVariant CampoDaLinha(int campo) const;

    // Closes the query when it leaves scope (a lookup closes it on every way out of Open).
    struct TFechaConsulta {
        orvex::db::TQuery* q;
        ~TFechaConsulta() { q->Close(); }
    };
};

}  // namespace orvex::framework
