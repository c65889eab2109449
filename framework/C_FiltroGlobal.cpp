/*
 * Builds a condition and a sort over a browse query, tries them on the server and hands back new
 * SQL with its parameter values. Filtro is the entry: it records the base SQL and parameters, has
 * LeCampos read the fields, fills the lists, then shows the window or runs B_OKClick at once. The
 * buttons edit the text in MemoWhere and the two sort lists, and B_OKClick compiles both,
 * test-opens the result and publishes ParametersValues and ResultCommand. Formatting, Base and
 * compiling share the field lists, so LeCampos must have run before them.
 */
#include "framework/C_FiltroGlobal.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDate>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <map>

#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/format.h"
#include "ui_C_FiltroGlobal.h"

namespace orvex::framework {

using orvex::db::QuoteIdent;
using orvex::db::TFieldType;
using orvex::ui::MessageDlg;
using orvex::ui::TMsgDlgBtn;
using orvex::ui::TMsgDlgType;

namespace {

// Common head of the error messages for unreadable columns, an invalid criterion and a failed
// test. It ends in a line break because the specific reason is appended to it.
const QString kErroFiltro =
    QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");

}  // namespace

// A list holding one empty item is written as a pair of quotes, since joining it would give the
// same empty text as an empty list. Example: the items NOME and DATA desc become NOME,"DATA desc".
QString CommaText(const QStringList& itens) {
    if (itens.size() == 1 && itens[0].isEmpty()) return QStringLiteral("\"\"");
    QStringList out;
    for (const QString& s : itens) {
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= u' ' || c == u',' || c == u'"') quote = true;
        // Quoted as an identifier is: in double quotes, a quote inside doubled.
        out << (quote ? QuoteIdent(s) : s);
    }
    return out.join(QLatin1Char(','));
}

// Reads the text in one pass, with i at the next unread character. A blank outside quotes
// separates items just as a comma does, so A B gives two items; this is why CommaText quotes an
// item that holds a blank. Empty text gives an empty list.
QStringList FromCommaText(const QString& texto) {
    QStringList out;
    const int n = texto.size();
    int i = 0;
    auto blank = [&](int k) {
        return k < n && texto[k].unicode() >= 1 && texto[k].unicode() <= u' ';
    };
    while (blank(i)) ++i;
    while (i < n) {
        QString s;
        if (texto[i] == u'"') {
            ++i;
            while (i < n) {
                if (texto[i] == u'"') {
                    // A doubled quote stands for one quote inside the item; a single one closes
                    // it. If no closing quote follows, the item runs to the end of the text.
                    if (i + 1 < n && texto[i + 1] == u'"') {
                        s += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += texto[i++];
            }
        } else {
            const int start = i;
            while (i < n && texto[i].unicode() > u' ' && texto[i] != u',') ++i;
            s = texto.mid(start, i - start);
        }
        out << s;
        while (blank(i)) ++i;
        if (i < n && texto[i] == u',') {
            // A comma at the very end announces one more, empty item: A, gives A and an empty
            // string. The outer loop would stop here without adding it.
            if (i + 1 >= n) out << QString();
            do {
                ++i;
            } while (blank(i));
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The dialog

TF_FiltroGlobal::TF_FiltroGlobal(QWidget* parent)
    : orvex::ui::TForm(parent),
      Query1(std::make_unique<orvex::db::TQuery>()),
      ui_(std::make_unique<Ui::TF_FiltroGlobal>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->SetDatabaseName(QStringLiteral("Data_Base"));
    PageControl1 = ui_->PageControl1;
    TabSheet1 = ui_->TabSheet1;
    TabSheet2 = ui_->TabSheet2;
    ListFieldWhere = ui_->ListFieldWhere;
    MemoWhere = ui_->MemoWhere;
    ListFieldOrder = ui_->ListFieldOrder;
    ListFieldOrderSelect = ui_->ListFieldOrderSelect;
    ckDesc = ui_->ckDesc;
    B_adiciona = ui_->B_adiciona;
    B_Remove = ui_->B_Remove;
    B_OK = ui_->B_OK;
    B_Cancela = ui_->B_Cancela;
    SpeedButton1 = ui_->SpeedButton1;
    SpeedButton2 = ui_->SpeedButton2;
    SpeedButton3 = ui_->SpeedButton3;
    SpeedButton4 = ui_->SpeedButton4;
    SpeedButton5 = ui_->SpeedButton5;
    SpeedButton6 = ui_->SpeedButton6;
    SpeedButton7 = ui_->SpeedButton7;
    SpeedButton8 = ui_->SpeedButton8;
    SpeedButton9 = ui_->SpeedButton9;
    SpeedButton10 = ui_->SpeedButton10;
    SpeedButton11 = ui_->SpeedButton11;
    SpeedButton12 = ui_->SpeedButton12;
    SpeedButton13 = ui_->SpeedButton13;
    SpeedButton14 = ui_->SpeedButton14;
    SpeedButton15 = ui_->SpeedButton15;
    SpeedButton16 = ui_->SpeedButton16;
    // Neither OK nor Cancel takes the role of the dialog's default button, so Enter is not passed
    // on to them that way.
    ui_->B_OK->setDefault(false);
    ui_->B_OK->setAutoDefault(false);
    ui_->B_Cancela->setAutoDefault(false);

    // Connects a button to a handler run through RunGuarded, so that an Abort or the exception of
    // ExpressaoLike reaches that wrapper before it could reach Qt's signal dispatch.
    auto liga = [this](QAbstractButton* b, std::function<void()> f) {
        connect(b, &QAbstractButton::clicked, this,
                [this, f = std::move(f)] { orvex::ui::RunGuarded(this, f); });
    };
    liga(B_OK, [this] { B_OKClick(); });
    liga(B_Cancela, [this] { B_CancelaClick(); });
    liga(B_adiciona, [this] { B_adicionaClick(); });
    liga(B_Remove, [this] { B_RemoveClick(); });
    liga(SpeedButton1, [this] { SpeedButton1Click(); });
    liga(SpeedButton2, [this] { SpeedButton2Click(); });
    liga(SpeedButton12, [this] { SpeedButton12Click(); });
    const std::vector<std::tuple<QAbstractButton*, QString, QString>> comparacoes = {
        {SpeedButton3, QStringLiteral("Valor igual a"), QStringLiteral("=")},
        {SpeedButton6, QStringLiteral("Diferente de"), QStringLiteral("<>")},
        {SpeedButton14, QStringLiteral("Menor que"), QStringLiteral("<")},
        {SpeedButton16, QStringLiteral("Maior que"), QStringLiteral(">")},
        {SpeedButton13, QStringLiteral("Menor ou igual a"), QStringLiteral("<=")},
        {SpeedButton15, QStringLiteral("Maior ou igual a"), QStringLiteral(">=")},
    };
    // The title and operator are captured by copy because the table is local to the constructor,
    // while the handlers run long after it has returned.
    for (const auto& [b, titulo, op] : comparacoes)
        liga(b, [this, titulo, op] { Acrescenta(Expressao(titulo, op)); });
    liga(SpeedButton7, [this] { Acrescenta(ExpressaoLike(1)); });
    liga(SpeedButton11, [this] { Acrescenta(ExpressaoLike(2)); });
    liga(SpeedButton10, [this] { Acrescenta(ExpressaoLike(3)); });
    // The blanks around these words are part of the text: Acrescenta joins pieces without adding a
    // separator.
    liga(SpeedButton9, [this] { Acrescenta(QStringLiteral(" AND ")); });
    liga(SpeedButton8, [this] { Acrescenta(QStringLiteral(" OR ")); });
    liga(SpeedButton4, [this] { Acrescenta(QStringLiteral(" ( ")); });
    liga(SpeedButton5, [this] { Acrescenta(QStringLiteral(" ) ")); });
    connect(ListFieldOrder, &QListWidget::itemDoubleClicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_adicionaClick(); }); });
    connect(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_RemoveClick(); }); });
}

// Defined here, where the generated Ui class is complete; the header only declares it, and
// unique_ptr needs the full type to delete it.
TF_FiltroGlobal::~TF_FiltroGlobal() = default;

QString TF_FiltroGlobal::OrdemCommaText() const { return CommaText(ItensOrdem()); }

// Replaces the chosen sort items only. The list of fields still on offer is worked out from them
// in Filtro, so this has to be called before Filtro.
void TF_FiltroGlobal::SetOrdemCommaText(const QString& texto) {
    ListFieldOrderSelect->clear();
    for (const QString& s : FromCommaText(texto)) ListFieldOrderSelect->addItem(s);
}

QStringList TF_FiltroGlobal::ItensOrdem() const {
    QStringList out;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i)
        out << ListFieldOrderSelect->item(i)->text();
    return out;
}

// Adds at the end of the criterion, wherever the cursor stands. Empty text is ignored because
// Expressao and ExpressaoLike return it when there is nothing to add. Setting the text puts the
// cursor back at the start, hence the move to the end.
void TF_FiltroGlobal::Acrescenta(const QString& texto) {
    if (texto.isEmpty()) return;
    MemoWhere->setPlainText(MemoWhere->toPlainText() + texto);
    MemoWhere->moveCursor(QTextCursor::End);
}

// A list can keep a current item that is no longer selected, so both are tested. An empty result
// means that no field is chosen.
QString TF_FiltroGlobal::CampoSelecionado() const {
    QListWidgetItem* item = ListFieldWhere->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// Refills every field list from the base query, either from the open query itself or from a probe.
// Filtro must already have set MTable, SQL_MAINTABLE and parametrosBase_.
void TF_FiltroGlobal::LeCampos() {
    campos_.clear();
    tipos_.clear();
    camposFiltro_.clear();
    colunas_.clear();
    copias_ = false;
    // Example: origins ID, NOME, ID give three entries in colunas_ and camposFiltro_, the third
    // under its FieldName, but only two in campos_ and tipos_. copias_ then tells Base to rename
    // the columns.
    auto le = [this](const orvex::db::TDataSet& ds) {
        QStringList origens;
        for (int i = 0; i < ds.FieldCount(); ++i) {
            const orvex::db::TField& f = ds.Fields(i);
            // A column the server names twice (the same column of two joined tables) is one
            // field to the criterion: its name means the first. The copy is renamed in the
            // wrapper, so that the name stays unambiguous there, and is not listed.
            const bool copia = origens.contains(f.Origin());
            origens << f.Origin();
            const QString coluna = copia ? f.FieldName() : f.Origin();
            colunas_ << coluna;
            camposFiltro_.push_back({f.FieldName(), coluna, f.DataType()});
            if (copia) {
                copias_ = true;
                continue;
            }
            // campos_ and tipos_ grow together, one entry each per listed field; FormataValor uses
            // an index found in the first to read the second.
            campos_ << f.FieldName();
            tipos_.push_back(f.DataType());
        }
    };
    // An open query on the base itself has its columns; a filtered one has renamed them.
    if (MTable->Active() && MTable->SQLText() == SQL_MAINTABLE) {
        le(*MTable);
        return;
    }
    // The base's columns, read without fetching a row.
    orvex::db::TQuery probe;
    probe.SetDatabase(MTable->Database());
    probe.SetSQLText(QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE +
                     QStringLiteral(") X where 1 = 0"));
    // The base may hold parameters in its inner SQL, so the probe needs their types and values
    // before it can be opened.
    for (const auto& p : parametrosBase_)
        if (auto* qp = probe.Params().FindParam(p.Nome)) {
            qp->SetDataType(p.Tipo);
            qp->SetValue(p.Valor);
        }
    AbreSomenteLeitura(probe);
    le(probe);
}

// The column list is added only when a name occurs twice. It renames by position, so colunas_ must
// hold exactly one name per base column, in the order of the select. Three columns might give X
// ("ID", "NOME", "ID_1").
QString TF_FiltroGlobal::Base() const {
    QString base = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE + QStringLiteral(") X");
    if (!copias_) return base;
    QStringList colunas;
    for (const QString& c : colunas_) colunas << QuoteIdent(c);
    return base + QStringLiteral(" (") + colunas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The order of steps matters: the base text comes first, then its parameters, then the fields,
// which may need those parameters for the probe. The lists and the hidden or shown run come last.
QString TF_FiltroGlobal::Filtro(orvex::db::TQuery*& MainTable, bool Oculto) {
    MTable = MainTable;
    // A base text that is already set is kept. Taking the query's current text each time would
    // wrap an earlier filter inside the next one.
    if (SQL_MAINTABLE.isEmpty()) SQL_MAINTABLE = MTable->SQLText();
    Query1->SetDatabase(MTable->Database());

    // The base query's parameters, with the values the filter query holds (parameters of an
    // earlier filter's condition are left behind).
    parametrosBase_.clear();
    // Never opened: it serves only to get the parameter names out of the base text. A name the
    // filter query does not have is kept with a null value and an unknown type.
    orvex::db::TQuery nomes;
    nomes.SetSQLText(SQL_MAINTABLE);
    for (int i = 0; i < nomes.Params().Count(); ++i) {
        const QString nome = nomes.Params()[i].Name();
        if (const auto* p = MTable->Params().FindParam(nome))
            parametrosBase_.push_back({p->Value(), p->Name(), p->DataType()});
        else
            parametrosBase_.push_back({QVariant(), nome, TFieldType::ftUnknown});
    }
    ParametersValues = parametrosBase_;
    ParametersCount = static_cast<int>(ParametersValues.size());

    try {
        LeCampos();
    } catch (const orvex::db::EDatabaseError& e) {
        MessageDlg(kErroFiltro + e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        orvex::Abort();
    }
    ListFieldWhere->clear();
    ListFieldWhere->addItems(campos_);
    ListFieldOrder->clear();
    // A field already in the sort list, plain or with " desc", is not offered again. With NOME
    // desc chosen, NOME is left out; the comparison ignores case.
    const QStringList ordem = ItensOrdem();
    for (const QString& c : campos_) {
        const bool usado = ordem.contains(c, Qt::CaseInsensitive) ||
                           ordem.contains(c + QStringLiteral(" desc"), Qt::CaseInsensitive);
        if (!usado) ListFieldOrder->addItem(c);
    }
    // Kept as the text that SpeedButton2Click puts back, whatever is edited in the meantime.
    StrWhere = MemoWhere->toPlainText();

    // B_OKClick either sets ResultCommand or leaves by Abort, so the text returned here belongs to
    // this run and not to an earlier one.
    if (Oculto) {
        B_OKClick();
        return ResultCommand;
    }
    if (ShowModal() == orvex::ui::mrOk) return ResultCommand;
    return MTable->SQLText();
}

// Writes the value as a literal by the selected field's type. Text is quoted with inner quotes
// doubled, so COPO D'AGUA becomes 'COPO D''AGUA'. A date becomes a TO_DATE call, and other types
// pass as typed, to be judged when B_OKClick compiles the criterion.
QString TF_FiltroGlobal::FormataValor(const QString& valor) {
    const int k = campos_.indexOf(CampoSelecionado());
    const TFieldType tipo = k >= 0 ? tipos_[k] : TFieldType::ftUnknown;
    switch (tipo) {
        case TFieldType::ftString:
            return QLatin1Char('\'') + QString(valor).replace(u'\'', QStringLiteral("''")) +
                   QLatin1Char('\'');
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: {
            // The same text a date edit takes.
            QDate d;
            if (!orvex::ui::TryStrToDate(valor, d)) {
                MessageDlg(QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
                // Leaves the whole click handler, so no half-built comparison reaches MemoWhere.
                orvex::Abort();
            }
            return QStringLiteral("TO_DATE('") + d.toString(QStringLiteral("dd/MM/yyyy")) +
                   QStringLiteral("', 'DD-MM-YYYY')");
        }
        default:
            return valor;
    }
}

// The value is asked for before the field is checked. Field QTD, operator > and value 10 give
// "QTD" > 10 with a leading blank, which keeps it apart from the text it is appended to.
QString TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador) {
    QString valor;
    orvex::ui::InputQuery(titulo, QString(), valor);
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) {
        MessageDlg(QStringLiteral("Selecione um campo disponível!"), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        return {};
    }
    if (valor.isEmpty()) return {};
    return QLatin1Char(' ') + QuoteIdent(campo) + QLatin1Char(' ') + operador.trimmed() +
           QLatin1Char(' ') + FormataValor(valor);
}

// Here the field is checked before the value is asked for, and its absence is thrown rather than
// shown. The value is always written as quoted text, whatever the field's type: option 1 with sal
// gives 'sal%', option 2 '%sal%' and option 3 '%sal'.
QString TF_FiltroGlobal::ExpressaoLike(int opcao) {
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) throw std::runtime_error("Nenhum campo foi selecionado !");
    const QString titulo = opcao == 1   ? QStringLiteral("Iniciado por")
                           : opcao == 2 ? QStringLiteral("Contendo")
                                        : QStringLiteral("Finalizado por");
    QString valor;
    orvex::ui::InputQuery(titulo, QString(), valor);
    if (valor.isEmpty()) return {};
    const QString v = valor.trimmed().replace(u'\'', QStringLiteral("''"));
    QString padrao;
    switch (opcao) {
        case 1:
            padrao = "'" + v + "%'";
            break;
        case 2:
            padrao = "'%" + v + "%'";
            break;
        default:
            padrao = "'%" + v + "'";
            break;
    }
    return QLatin1Char(' ') + QuoteIdent(campo) + QStringLiteral(" like ") + padrao;
}

void TF_FiltroGlobal::SpeedButton1Click() { MemoWhere->clear(); }

void TF_FiltroGlobal::SpeedButton2Click() { MemoWhere->setPlainText(StrWhere); }

void TF_FiltroGlobal::SpeedButton12Click() {
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) {
        MessageDlg(QStringLiteral("Selecione um campo disponível!"), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        return;
    }
    // Both limits are formatted before anything is appended, so an invalid date in either one
    // leaves the criterion as it was.
    const QString inicial =
        FormataValor(orvex::ui::InputBox(QStringLiteral("Valor Inicial"), QString(), QString()));
    const QString final =
        FormataValor(orvex::ui::InputBox(QStringLiteral("Valor Final"), QString(), QString()));
    Acrescenta(QLatin1Char(' ') + QuoteIdent(campo) + QStringLiteral(" BETWEEN ") + inicial +
               QStringLiteral(" AND ") + final);
}

void TF_FiltroGlobal::B_adicionaClick() {
    QListWidgetItem* item = ListFieldOrder->currentItem();
    if (!item || !item->isSelected()) return;
    const QString nome = item->text();
    ListFieldOrderSelect->addItem(ckDesc->isChecked() ? nome + QStringLiteral(" desc") : nome);
    // takeItem hands the item over to the caller, so it is deleted here. The name was copied
    // beforehand because the item is gone afterwards.
    std::unique_ptr<QListWidgetItem>(ListFieldOrder->takeItem(ListFieldOrder->row(item))).reset();
}

void TF_FiltroGlobal::B_RemoveClick() {
    QListWidgetItem* item = ListFieldOrderSelect->currentItem();
    if (!item || !item->isSelected()) return;
    QString nome = item->text();
    // Takes off the five characters that B_adicionaClick added for a descending sort, so NOME desc
    // returns as NOME. The field goes to the end of the list, not to its former place.
    if (nome.right(5) == QLatin1String(" desc")) nome.chop(5);
    std::unique_ptr<QListWidgetItem>(
        ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item)))
        .reset();
    ListFieldOrder->addItem(nome);
}

void TF_FiltroGlobal::B_CancelaClick() { SetModalResult(orvex::ui::mrCancel); }

// Compiles the criterion and the sort, tests the SQL and only then publishes it. Every failure
// shows a message and aborts before the results or the modal result are set, so a shown window
// stays open for correction.
void TF_FiltroGlobal::B_OKClick() {
    const QString memo = MemoWhere->toPlainText();
    const bool temMemo = !memo.trimmed().isEmpty();
    const bool temExtra = !CONDICAO_EXTRA.trimmed().isEmpty();

    // The condition's parameters are named after their values, so that the same filter gives
    // the same text and another value another text. Only the user's criterion is read: the
    // extra condition is the calling window's own SQL.
    auto compila = [&](const QString& prefixo) {
        // The result has one element when a criterion was typed and none otherwise; partes[0]
        // below may therefore be read only under temMemo.
        std::vector<TCondicaoFiltro> r;
        if (temMemo) r.push_back(CompilaCondicao(memo, camposFiltro_, prefixo + "A"));
        return r;
    };
    std::vector<TCondicaoFiltro> partes;
    QString ordem;
    try {
        // The first pass only serves to collect the values, under a provisional prefix. Their hash
        // gives the final prefix, with which the criterion is compiled again further down.
        partes = compila(QStringLiteral("F"));
        QCryptographicHash hash(QCryptographicHash::Sha1);
        // Type and value are both hashed, and a separator closes each value; without it the values
        // 1 and 23 could yield the same bytes as 12 and 3.
        for (const auto& c : partes)
            for (const auto& p : c.Parametros)
                hash.addData(QString(QString::number(int(p.Tipo)) + QLatin1Char(':') +
                                     p.Valor.toString() + QLatin1Char('\x1f'))
                                 .toUtf8());
        // Ten hex digits of the hash keep the name short, and the F in front makes it start with a
        // letter even when the hash starts with a digit.
        QString prefixo =
            QStringLiteral("F") + QString::fromLatin1(hash.result().toHex().left(10)).toUpper();
        // Binding goes by name, so a condition parameter must not share one with the base. The
        // prefix grows by an X until no base parameter begins with it, ignoring case.
        for (bool livre = false; !livre;) {
            livre = true;
            for (const auto& p : parametrosBase_)
                if (p.Nome.startsWith(prefixo, Qt::CaseInsensitive)) livre = false;
            if (!livre) prefixo += QLatin1Char('X');
        }
        partes = compila(prefixo);
        ordem = CompilaOrdem(ItensOrdem(), camposFiltro_);
    } catch (const ECriterioInvalido& e) {
        MessageDlg(kErroFiltro + e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        orvex::Abort();
    }

    // Each part gets its own parentheses because AND binds tighter than OR: A = 1 OR B = 2 with
    // the extra C = 3 would otherwise apply C = 3 to the second comparison only.
    QString condicao;
    if (temMemo && temExtra)
        condicao = "(" + partes[0].Sql + ") AND (" + CONDICAO_EXTRA + ")";
    else if (temMemo)
        condicao = "(" + partes[0].Sql + ")";
    else if (temExtra)
        condicao = "(" + CONDICAO_EXTRA + ")";

    const QString base = Base();
    // The marker ends the text even without a sort, so that a title click cuts here and not at
    // a marker of the wrapped base.
    const QString ordenacao = QStringLiteral("/* Clausula ORDER BY */") +
                              (ordem.isEmpty() ? QString() : QStringLiteral(" order by ") + ordem);
    // Same text as the result but with a condition that is never true, so the server checks the
    // columns, criterion and sort without returning rows.
    const QString teste = base +
                          (condicao.isEmpty() ? QStringLiteral(" where 1 = 0")
                                              : " where " + condicao.trimmed() + " and 1 = 0") +
                          ordenacao;
    const QString resultado =
        base + (condicao.isEmpty() ? QString() : " where " + condicao) + ordenacao;

    // Base parameters first, then those of the condition; the same list feeds the test query and
    // is handed to the caller.
    std::vector<TParametroFiltro> parametros = parametrosBase_;
    for (const auto& c : partes)
        parametros.insert(parametros.end(), c.Parametros.begin(), c.Parametros.end());

    Query1->Close();
    Query1->SetSQLText(teste);
    for (const auto& p : parametros)
        if (auto* qp = Query1->Params().FindParam(p.Nome)) {
            qp->SetDataType(p.Tipo);
            qp->SetValue(p.Valor);
        }
    try {
        AbreSomenteLeitura(*Query1);
        Query1->Close();
    } catch (const std::exception& e) {
        Query1->Close();
        MessageDlg(kErroFiltro + QString::fromUtf8(e.what()), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        orvex::Abort();
    }

    // Reached only after the test has opened. The count is read from ParametersValues because the
    // local list has been moved from.
    ParametersValues = std::move(parametros);
    ParametersCount = static_cast<int>(ParametersValues.size());
    ResultCommand = resultado;
    // Ends ShowModal with mrOk, on which Filtro returns ResultCommand.
    SetModalResult(orvex::ui::mrOk);
}

}  // namespace orvex::framework
