/*
 * Runs a lookup over the caller's SQL wrapped in an outer SELECT, optionally sorted from the
 * start. Open builds and opens the query, prepares the search controls and records in the Tag
 * property which control FormShow should focus. Each search reopens Query through the base class
 * and then tries to settle on a single row, which can end the dialog. QueryAfterOpen is attached
 * to the query rather than called by Open, so the hidden column stays hidden after searches and
 * sorts as well.
 */
#include "framework/C_PesquisaGlobal5.h"

#include <QKeyEvent>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_C_PesquisaGlobal5.h"

namespace orvex::framework {

using orvex::ui::RunGuarded;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : TF_PesquisaBase(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal5>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    resize(540, 438);
    Panel1 = ui_->Panel1;
    ComboBox1 = ui_->ComboBox1;
    ComboBox2 = ui_->ComboBox2;
    Word_Search = ui_->Word_Search;
    RadioMinuscula = ui_->RadioMinuscula;
    RadioMaiuscula = ui_->RadioMaiuscula;
    RadioIdentico = ui_->RadioIdentico;
    B_Localiza = ui_->B_Localiza;
    DBGrid1 = ui_->DBGrid1;
    ComboBox2->addItems(OperadoresPesquisa5());
    MontaComponentes(ui_->B_OK, ui_->B_Cancela, ui_->B_Tabela, B_Localiza,
                     QStringLiteral("&Localizar"));
    Query->AfterOpen = [this](orvex::db::TDataSet* d) { QueryAfterOpen(d); };
    LigaGrade(DBGrid1, [this](orvex::ui::TColumn* c) { DBGrid1TitleClick(c); });
    Localizar1 = MontaMenuPesquisa(Word_Search, QStringLiteral("Localizar1"),
                                   QStringLiteral("Localizar"), [this] {
                                       B_LocalizaClick();
                                       // The search may already have chosen the only row and
                                       // closed the dialog, and a hidden grid should not be given
                                       // the focus.
                                       if (isVisible()) DBGrid1->setFocus();
                                   });
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_LocalizaClick(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField_, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString& OrderField) {
    ResultField = ResultField_;
    Query->Close();
    TFechaConsulta fecha{Query};
    const QStringList campos = CamposDaConsulta(SQL);
    QStringList linhas =
        LinhasDaConsulta(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral("X"), campos);
    const QString ordem = OrderField.trimmed();
    // Blank text adds no line, so the rows keep whatever order the inner SQL gives them.
    if (!ordem.isEmpty()) linhas << QStringLiteral("ORDER BY ") + CampoSQL(ordem);
    Query->SetSQL(linhas);
    orvex::db::OpenReadOnly(*Query);
    WordSearch = Style == pgStyle::pgWordSearch;
    if (WordSearch) {
        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(campos);
        // The default field is counted in the list that still holds ROWID.
        int rowid = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID")) rowid = i;
        // Selected before ROWID is removed, because the combo box keeps its current item when an
        // earlier one goes. With ROWID, CODIGO, NOME and DefaultField 3, index 2 is NOME; after
        // the removal NOME is still current, now at index 1. Swapping the two steps would select
        // the wrong field.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        if (rowid >= 0) ComboBox1->removeItem(rowid);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
        setProperty("Tag", 1);
    } else {
        B_Localiza->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
        setProperty("Tag", 0);
    }
    if (ShowModal() != orvex::ui::mrOk) return {};
    return CampoDaLinha(ResultField);
}

void TF_PesquisaGlobal5::FormShow() {
    if (property("Tag").toInt() == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

void TF_PesquisaGlobal5::Word_SearchChange() {
    // An empty word disables only the button; the Localizar1 menu entry still calls
    // B_LocalizaClick directly.
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::QueryAfterOpen(orvex::db::TDataSet*) {
    for (int i = 0; i < DBGrid1->ColumnCount(); ++i)
        if (DBGrid1->Columns(i)->FieldName().toUpper() == QLatin1String("ROWID"))
            DBGrid1->Columns(i)->SetVisible(false);
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    {
        // The inner block ends the hourglass before EscolheUnica runs, so the wait cursor covers
        // only the reopening of the query.
        orvex::ui::THourGlass ampulheta;
        Reabre(LinhasComPesquisa(RadioMaiuscula, RadioMinuscula, ComboBox1, ComboBox2,
                                 Word_Search->text()));
    }
    // One row found is the row chosen; several leave the user on the first.
    EscolheUnica();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(orvex::ui::TColumn* Column) { OrdenaPorTitulo(Column); }

}  // namespace orvex::framework
