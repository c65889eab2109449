/*
 * Shows a modal lookup over a query whose SQL the caller has already put in Query, then hands back
 * the accepted row. ResultField, WordSearch and the SQL have to be set before Open, because the
 * query is opened by FormShow while the dialog comes up. With WordSearch set, FormShow goes
 * through B_PesquisaClick, which binds the typed word as a pattern; otherwise the SQL runs as it
 * stands. A click on a column title rewrites the ORDER BY of that same SQL and carries the bound
 * values over, so a later search keeps the sort.
 */
#include "framework/C_PesquisaGlobal.h"

#include "framework/C_Pesquisa.h"
#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_C_PesquisaGlobal.h"

namespace orvex::framework {

using orvex::ui::RunGuarded;

namespace {

// The name a quoted field takes on this server: names shown in capitals are the server's
// unquoted (lower-case) names.
QString NomeNoServidor(const QString& campo) {
    // "CODIGO" becomes "codigo", while a mixed-case name such as "Codigo" is kept as it is.
    return campo == campo.toUpper() ? campo.toLower() : campo;
}

}  // namespace

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent)
    : TF_PesquisaBase(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    resize(426, 336);
    Panel1 = ui_->Panel1;
    B_Pesquisa = ui_->B_Pesquisa;
    Word_Search = ui_->Word_Search;
    RadioButton1 = ui_->RadioButton1;
    RadioButton2 = ui_->RadioButton2;
    RadioButton3 = ui_->RadioButton3;
    DBGrid1 = ui_->DBGrid1;
    MontaComponentes(ui_->B_OK, ui_->B_Cancela, ui_->B_Tabela, B_Pesquisa,
                     QStringLiteral("&Pesquisar"));
    LigaGrade(DBGrid1, [this](orvex::ui::TColumn* c) { DBGrid1TitleClick(c); });
    Pesquisar2 = MontaMenuPesquisa(Panel1, QStringLiteral("Pesquisar2"),
                                   QStringLiteral("&Localizar"), [this] {
                                       B_PesquisaClick();
                                       DBGrid1->setFocus();
                                   });
    connect(B_Pesquisa, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_PesquisaClick(); }); });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

QVariant TF_PesquisaGlobal::Open() {
    TFechaConsulta fecha{Query};
    if (ShowModal() != orvex::ui::mrOk) return {};
    const QVariant resultado = CampoDaLinha(ResultField);
    // Reached only after OK, so a cancelled dialog leaves the values of the previously accepted
    // row in place.
    Results.clear();
    for (int i = 0; i < Query->FieldCount(); ++i) Results << Query->Fields(i).Value();
    return resultado;
}

QVariant TF_PesquisaGlobal::GetResults(int index) const {
    // Results counts from 0 and callers from 1: index 1 reads Results[0], and an index outside the
    // row gives a null QVariant.
    return index >= 1 && index <= Results.size() ? Results.at(index - 1) : QVariant();
}

void TF_PesquisaGlobal::FormShow() {
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    if (WordSearch) {
        Panel1->show();
        Word_Search->setFocus();
        B_PesquisaClick();
        return;
    }
    Panel1->hide();
    Query->Close();
    orvex::db::OpenReadOnly(*Query);
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    orvex::ui::THourGlass ampulheta;
    const QString w = Word_Search->text().trimmed().toUpper();
    QString padrao;
    // Typing "ana " gives "%ANA%", "ANA%" or "%ANA", depending on the button. The word is always
    // upper case, so under a case-sensitive LIKE the caller's SQL has to compare it with
    // upper-case text.
    if (RadioButton1->isChecked())
        padrao = QLatin1Char('%') + w + QLatin1Char('%');
    else if (RadioButton2->isChecked())
        padrao = w + QLatin1Char('%');
    else
        padrao = QLatin1Char('%') + w;
    Query->Close();
    if (auto* p = Query->Params().FindParam(QStringLiteral("WordSearch"))) p->SetAsString(padrao);
    orvex::db::OpenReadOnly(*Query);
}

void TF_PesquisaGlobal::DBGrid1TitleClick(orvex::ui::TColumn* Column) { OrdenaGridTitulo(Column); }

void TF_PesquisaGlobal::OrdenaGridTitulo(orvex::ui::TColumn* Column) {
    orvex::ui::THourGlass ampulheta;
    auto* q = qobject_cast<orvex::db::TQuery*>(Column ? Column->Grid()->DataSet() : nullptr);
    if (!q) return;
    // The added line break gives the text a known last character; the lengths below subtract it
    // again, as does the restore after a failure.
    const QString antigo = q->SQLText() + QLatin1Char('\n');
    std::vector<std::pair<QString, QVariant>> parametros;
    std::vector<orvex::db::TFieldType> tipos;
    for (int i = 0; i < q->Params().Count(); ++i) {
        parametros.emplace_back(q->Params()[i].Name(), q->Params()[i].Value());
        tipos.push_back(q->Params()[i].DataType());
    }
    const QString baixo = antigo.toLower();
    const int pw = baixo.indexOf(QStringLiteral("where"));
    const int po = baixo.indexOf(QStringLiteral("order by"));
    QString base = pw >= 0 ? antigo.left(pw) : po >= 0 ? antigo.left(po) : antigo;
    QString onde;
    if (pw >= 0) {
        const int fim = po >= 0 ? po : antigo.size() - 1;
        // Takes what lies between "where" and "order by", or the end. For "select a from t where
        // x=1", pw is 16 and fim is 25, so 4 characters from position 21 are copied: " x=1".
        onde = antigo.mid(pw + 1 + 4, fim - pw - 5);
    }
    QString ordem;
    if (po >= 0) ordem = antigo.mid(po + 1 + 7, antigo.size() - 1 - po - 8);
    const QString campo = CampoSQL(NomeNoServidor(Column->FieldName()));
    // The comment inside the SQL marks a sort written by this method. A first click on a column
    // writes ASC, a second finds that exact text and writes DESC, and a third no longer finds it
    // and returns to ASC.
    const QString direcao = antigo.contains(QStringLiteral(" order by ") + campo +
                                            QStringLiteral(" ASC /* ORDER ASC */"))
                                ? QStringLiteral(" DESC /* ORDER DESC */")
                                : QStringLiteral(" ASC /* ORDER ASC */");
    QString novo = base;
    if (!onde.trimmed().isEmpty()) novo += QStringLiteral(" where ") + onde.trimmed();
    if (ordem != campo) novo += QStringLiteral(" order by ") + campo + direcao;
    q->Close();
    q->SetSQLText(novo);
    // Parameters are looked up by name in the new text, and any that it no longer has are skipped.
    for (size_t i = 0; i < parametros.size(); ++i)
        if (auto* p = q->Params().FindParam(parametros[i].first)) {
            p->SetDataType(tipos[i]);
            p->SetValue(parametros[i].second);
        }
    try {
        orvex::db::OpenReadOnly(*q);
    } catch (const std::exception&) {
        orvex::ui::MessageDlg(QStringLiteral("Erro no filtro!"), orvex::ui::TMsgDlgType::mtError,
                              {orvex::ui::TMsgDlgBtn::mbOK});
        // Puts back the previous SQL and its values so the grid shows rows again. If this second
        // open fails too, its exception leaves the method before Abort is reached.
        q->Close();
        q->SetSQLText(antigo.left(antigo.size() - 1));
        for (size_t i = 0; i < parametros.size(); ++i)
            if (auto* p = q->Params().FindParam(parametros[i].first)) {
                p->SetDataType(tipos[i]);
                p->SetValue(parametros[i].second);
            }
        orvex::db::OpenReadOnly(*q);
        orvex::Abort();
    }
}

}  // namespace orvex::framework
