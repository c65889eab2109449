/*
 * Searches and sorts a query by rewriting its SQL text. The free functions turn a field, an
 * operator and a typed value into a condition, and place it at marker lines that stay in the text
 * from one search to the next. TF_PesquisaBase holds the query and the buttons: LinhasComPesquisa
 * builds the new lines on a copy and Reabre runs them. MontaComponentes has to come first, because
 * the other methods use the query, data source and buttons it sets.
 */
#include "framework/C_Pesquisa.h"

#include <QDate>
#include <QDateTime>

#include "platform/ui/dialogs.h"
#include "platform/ui/format.h"
#include "platform/ui/services.h"

namespace orvex::framework {

namespace {
// The markers are SQL comments, so the query runs unchanged while no search or sort has been made.
const QString kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
const QString kMarcaOrdem = QStringLiteral("/* Clausula ORDER BY */");

// Looks from the end because the caller's SQL stands earlier in the list and may contain the same
// marker text; its own marker must not be taken. Gives -1 when there is none.
int UltimaCom(const QStringList& linhas, const QString& marca) {
    for (int i = linhas.size() - 1; i >= 0; --i)
        if (linhas[i].contains(marca)) return i;
    return -1;
}
}  // namespace

// These texts are values as well as captions: OperadorLike and PredicadoPesquisa compare them
// letter by letter, so a changed word here must change there too.
QStringList OperadoresPesquisa2() {
    return {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
            QStringLiteral("="),        QStringLiteral("<"),        QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),       QStringLiteral("<>")};
}

QStringList OperadoresPesquisa5() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

namespace {

// A text literal with each single quote doubled. A backslash makes it an escape-string literal
// with the backslash doubled too, so it means the same whatever the server's
// standard_conforming_strings says.
QString LiteralTexto(QString v) {
    // Examples: d'agua becomes 'd''agua', and a\b becomes E'a\\b'.
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!v.contains(QLatin1Char('\\'))) return QLatin1Char('\'') + v + QLatin1Char('\'');
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("E'") + v + QLatin1Char('\'');
}

}  // namespace

QString PredicadoPesquisa(const QString& operador, const QString& valor) {
    // Trimmed before the wildcards are added, so " abc " under "Contendo" gives LIKE '%abc%' and
    // not a search for the blanks.
    const QString v = valor.trimmed();
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE ") + LiteralTexto("%" + v + "%") + QLatin1Char(' ');
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE ") + LiteralTexto(v + "%") + QLatin1Char(' ');
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE ") + LiteralTexto("%" + v) + QLatin1Char(' ');
    // The operator is written into the statement: only the dialogs' own comparisons pass.
    static const QStringList comparacoes = {"=", "<", "<=", ">", ">=", "<>"};
    if (!comparacoes.contains(operador))
        throw orvex::db::EDatabaseError(
            QStringLiteral("Operador de pesquisa inválido: \"%1\"").arg(operador));
    return operador + QLatin1Char(' ') + LiteralTexto(v) + QLatin1Char(' ');
}

// A quoted name keeps its upper and lower case on the server, so it must match the column exactly.
// A quote inside is doubled: a"b becomes "a""b".
QString CampoSQL(const QString& nome) {
    QString n = nome;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

namespace {

bool OperadorLike(const QString& operador) {
    return operador == QLatin1String("Contendo") || operador == QLatin1String("Iniciado") ||
           operador == QLatin1String("Finalizado");
}

bool TipoData(orvex::db::TFieldType tipo) {
    return tipo == orvex::db::TFieldType::ftDate || tipo == orvex::db::TFieldType::ftDateTime;
}

}  // namespace

QString ColunaPesquisa(const QString& campo, TCaixaPesquisa caixa, const QString& operador,
                       orvex::db::TFieldType tipo) {
    const bool like = OperadorLike(operador);
    const QString c = CampoSQL(campo);
    // Dates return before the switch below, so the choice of case has no effect on them.
    if (TipoData(tipo)) {
        // A date is searched as the user sees it: a part of "15/03/2024" is found in that text,
        // a comparison compares dates.
        if (!like) return c;
        const QString formato = tipo == orvex::db::TFieldType::ftDate
                                    ? QStringLiteral("'DD/MM/YYYY'")
                                    : QStringLiteral("'DD/MM/YYYY HH24:MI:SS'");
        return QStringLiteral("TO_CHAR(") + c + QStringLiteral(", ") + formato +
               QLatin1Char(')');
    }
    // The cast lets Upper and Lower take a column that is not text, at the price of comparing as
    // text: a numeric 9 is then not less than '10'.
    switch (caixa) {
        case TCaixaPesquisa::Maiusculas:
            return QStringLiteral("Upper(") + c + QStringLiteral("::text)");
        case TCaixaPesquisa::Minusculas:
            return QStringLiteral("Lower(") + c + QStringLiteral("::text)");
        case TCaixaPesquisa::Identico:
            break;
    }
    // Left bare for a comparison, the column keeps its own type and the server reads the literal
    // as that type, so a numeric 9 is less than '10'. LIKE needs text, hence the cast.
    return like ? c + QStringLiteral("::text") : c;
}

QString ValorPesquisa(const QString& valor, const QString& operador, orvex::db::TFieldType tipo) {
    // Like operators keep the typed text, because ColunaPesquisa turns the date column into text
    // for them. For the others "15/03/2024" becomes "2024-03-15".
    if (!TipoData(tipo) || OperadorLike(operador)) return valor;
    // The same text a date edit takes ("05/08/2024", "05082024", "5/8/24"...).
    if (tipo == orvex::db::TFieldType::ftDateTime) {
        QDateTime d;
        if (orvex::ui::TryStrToDateTime(valor, d))
            return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        QDate d;
        if (orvex::ui::TryStrToDate(valor, d)) return d.toString(QStringLiteral("yyyy-MM-dd"));
    }
    throw orvex::ui::EConvertError(orvex::ui::InvalidDateMessage(valor));
}

QStringList CamposDaConsulta(const QString& sql, orvex::db::TDatabase* banco) {
    orvex::db::TQuery q;
    if (banco)
        q.SetDatabase(banco);
    else
        q.SetDatabaseName(QStringLiteral("Data_Base"));
    // The condition is false for every row, so the result is empty but still describes its
    // columns.
    q.SetSQL({QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") X WHERE 1 = 0")});
    orvex::db::OpenReadOnly(q);
    QStringList campos;
    for (int i = 0; i < q.FieldCount(); ++i) campos << q.Fields(i).FieldName();
    return campos;
}

// For alias X and fields A and B the line is ) X ("A", "B"). The names rename the subquery's
// columns by position, so they must come in the order of its select list.
QString FechamentoSubconsulta(const QString& alias, const QStringList& campos) {
    QStringList q;
    for (const QString& c : campos) q << CampoSQL(c);
    return QStringLiteral(") ") + alias + QStringLiteral(" (") + q.join(QStringLiteral(", ")) +
           QStringLiteral(") ");
}

QStringList LinhasDaConsulta(const QString& abertura, const QString& sql, const QString& alias,
                             const QStringList& campos) {
    return {abertura, sql, FechamentoSubconsulta(alias, campos), kMarcaWhere, kMarcaOrdem};
}

int ReescreveWhere(QStringList& linhas, const QString& condicao) {
    const int w = UltimaCom(linhas, kMarcaWhere);
    const int o = UltimaCom(linhas, kMarcaOrdem);
    if (w < 0) {
        linhas << kMarcaWhere << QStringLiteral("WHERE ") + condicao;
        return linhas.size() - 1;
    }
    // The WHERE marker and the WHERE line of an earlier search go.
    if (o > w)
        for (int i = 0; i < o - w; ++i) linhas.removeAt(w);
    linhas.insert(w, kMarcaWhere);
    linhas.insert(w + 1, QStringLiteral("WHERE ") + condicao);
    return w + 1;
}

// The ORDER BY part has to be the last of the query, since all lines from its marker on are
// dropped. The WHERE line stands before it and survives a new sort.
void ReescreveOrderBy(QStringList& linhas, const QString& campo) {
    const int o = UltimaCom(linhas, kMarcaOrdem);
    if (o >= 0)
        while (linhas.size() > o) linhas.removeLast();
    linhas << kMarcaOrdem << QStringLiteral("ORDER BY ") + CampoSQL(campo);
}

// ---------------------------------------------------------------------------------------------
// TF_PesquisaBase

TF_PesquisaBase::TF_PesquisaBase(QWidget* parent) : orvex::ui::TForm(parent) {}

TF_PesquisaBase::~TF_PesquisaBase() = default;

// Call once, before LigaGrade and any search. The query, data source and menu are children of the
// form, which deletes them. The menu items click the buttons, so a shortcut does exactly what the
// button does. The search button is captured as a pointer and must live as long as the menu.
void TF_PesquisaBase::MontaComponentes(QToolButton* ok, QToolButton* cancela, QToolButton* tabela,
                                       QAbstractButton* pesquisa, const QString& tituloPesquisar) {
    B_OK = ok;
    B_Cancela = cancela;
    B_Tabela = tabela;
    Query = new orvex::db::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->SetDatabaseName(QStringLiteral("Data_Base"));
    DataSource1 = new orvex::db::TDataSource(this);
    DataSource1->SetDataSet(Query);

    PopupMenu1 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Pesquisar1 = PopupMenu1->AddItem(QStringLiteral("Pesquisar1"), tituloPesquisar,
                                     QKeySequence(Qt::Key_F3), [pesquisa] { pesquisa->click(); });
    OK1 = PopupMenu1->AddItem(QStringLiteral("OK1"), QStringLiteral("OK"),
                              QKeySequence(Qt::Key_Return), [this] { B_OK->click(); });
    Cancela1 = PopupMenu1->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape), [this] { B_Cancela->click(); });
    orvex::ui::SetPopupMenu(this, PopupMenu1);

    connect(B_OK, &QToolButton::clicked, this, [this] { SetModalResult(orvex::ui::mrOk); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { SetModalResult(orvex::ui::mrCancel); });
}

// Enter is also the key of OK1 in the form's menu; this menu is attached to dono alone.
orvex::ui::TMenuItem* TF_PesquisaBase::MontaMenuPesquisa(QWidget* dono, const QString& nome,
                                                         const QString& titulo,
                                                         std::function<void()> acao) {
    PopupMenu2 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu2"), this);
    orvex::ui::TMenuItem* item =
        PopupMenu2->AddItem(nome, titulo, QKeySequence(Qt::Key_Return), std::move(acao));
    orvex::ui::SetPopupMenu(dono, PopupMenu2);
    return item;
}

void TF_PesquisaBase::LigaGrade(orvex::ui::TDBGrid* grade,
                                std::function<void(orvex::ui::TColumn*)> titulo) {
    grade->SetDataSource(DataSource1);
    grade->SetReadOnly(true);
    grade->OnTitleClick = std::move(titulo);
    grade->OnDblClick = [this] { B_OK->click(); };
}

QStringList TF_PesquisaBase::LinhasComPesquisa(const QRadioButton* maiusculas,
                                               const QRadioButton* minusculas,
                                               const QComboBox* campos, const QComboBox* operadores,
                                               const QString& texto) const {
    // The value is put in the same case as the column: with Maiusculas, "abc" becomes "ABC" to
    // meet Upper(column). Without this a lower-case entry would find nothing.
    const TCaixaPesquisa caixa = maiusculas->isChecked()   ? TCaixaPesquisa::Maiusculas
                                 : minusculas->isChecked() ? TCaixaPesquisa::Minusculas
                                                           : TCaixaPesquisa::Identico;
    QString valor = texto;
    if (caixa == TCaixaPesquisa::Maiusculas) valor = valor.toUpper();
    if (caixa == TCaixaPesquisa::Minusculas) valor = valor.toLower();
    const QString operador = operadores->currentText();
    // The field's type is known only while the query is open. When it is closed or lacks the
    // field, ftUnknown makes the search treat the column as no date.
    const orvex::db::TField* f = Query->Active() ? Query->FindField(campos->currentText()) : nullptr;
    const orvex::db::TFieldType tipo = f ? f->DataType() : orvex::db::TFieldType::ftUnknown;
    QStringList linhas = Query->SQL();
    // A date that cannot be read raises here, while only the copy of the lines is in hand, so the
    // open query stays as it was.
    ReescreveWhere(linhas, ColunaPesquisa(campos->currentText(), caixa, operador, tipo) +
                               QLatin1Char(' ') +
                               PredicadoPesquisa(operador, ValorPesquisa(valor, operador, tipo)));
    return linhas;
}

void TF_PesquisaBase::Reabre(const QStringList& linhas) {
    Query->Close();
    Query->SetSQL(linhas);
    orvex::db::OpenReadOnly(*Query);
}

void TF_PesquisaBase::OrdenaPorTitulo(orvex::ui::TColumn* Column) {
    // Lives until the end of the method, so it also covers the reopening.
    orvex::ui::THourGlass ampulheta;
    QStringList linhas = Query->SQL();
    ReescreveOrderBy(linhas, Column->FieldName());
    Reabre(linhas);
}

// With no row found nothing happens, and the dialog stays open for another search.
void TF_PesquisaBase::EscolheUnica() {
    if (Query->RecordCount() == 1)
        B_OK->click();
    else if (Query->RecordCount() > 1)
        Query->First();
}

QVariant TF_PesquisaBase::CampoDaLinha(int campo) const {
    // campo counts from 1 and Fields from 0: with three fields, 3 reads Fields(2), while 0 and 4
    // give an invalid QVariant.
    if (!Query->Active() || campo < 1 || campo > Query->FieldCount()) return {};
    return Query->Fields(campo - 1).Value();
}

}  // namespace orvex::framework
