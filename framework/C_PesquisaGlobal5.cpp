#include "framework/C_PesquisaGlobal5.h"

#include <QKeyEvent>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_C_PesquisaGlobal5.h"

namespace orvex::framework {

using orvex::ui::RunGuarded;

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent)
    : orvex::ui::TForm(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal5>()) {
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
    B_OK = ui_->B_OK;
    B_Cancela = ui_->B_Cancela;
    B_Tabela = ui_->B_Tabela;
    B_Localiza = ui_->B_Localiza;
    DBGrid1 = ui_->DBGrid1;
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("Contendo"), QStringLiteral("="), QStringLiteral("<"),
                         QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                         QStringLiteral("<>")});

    Query = new orvex::db::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->SetDatabaseName(QStringLiteral("Data_Base"));
    Query->AfterOpen = [this](orvex::db::TDataSet* d) { QueryAfterOpen(d); };
    DataSource1 = new orvex::db::TDataSource(this);
    DataSource1->SetDataSet(Query);
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->OnTitleClick = [this](orvex::ui::TColumn* c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = [this] { B_OK->click(); };

    PopupMenu1 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Pesquisar1 = PopupMenu1->AddItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Localizar"),
                                     QKeySequence(Qt::Key_F3), [this] { B_Localiza->click(); });
    OK1 = PopupMenu1->AddItem(QStringLiteral("OK1"), QStringLiteral("OK"),
                              QKeySequence(Qt::Key_Return), [this] { B_OK->click(); });
    Cancela1 = PopupMenu1->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape), [this] { B_Cancela->click(); });
    orvex::ui::SetPopupMenu(this, PopupMenu1);
    PopupMenu2 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu2"), this);
    Localizar1 = PopupMenu2->AddItem(QStringLiteral("Localizar1"), QStringLiteral("Localizar"),
                                     QKeySequence(Qt::Key_Return), [this] {
                                         B_LocalizaClick();
                                         if (isVisible()) DBGrid1->setFocus();
                                     });
    orvex::ui::SetPopupMenu(Word_Search, PopupMenu2);

    connect(B_OK, &QToolButton::clicked, this, [this] { SetModalResult(orvex::ui::mrOk); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { SetModalResult(orvex::ui::mrCancel); });
    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_LocalizaClick(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this, [this] { Word_SearchChange(); });
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() = default;

QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField_, int DefaultField,
                                  int DefaultOperator, pgStyle Style, const QString& OrderField) {
    ResultField = ResultField_;
    Query->Close();
    struct Fecha {
        orvex::db::TQuery* q;
        ~Fecha() { q->Close(); }
    } fecha{Query};
    const QStringList campos = CamposDaConsulta(SQL);
    QStringList linhas{
        QStringLiteral("SELECT * FROM ("), SQL, FechamentoSubconsulta(QStringLiteral("X"), campos),
        QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */")};
    const QString ordem = OrderField.trimmed();
    if (!ordem.isEmpty()) linhas << QStringLiteral("ORDER BY ") + CampoSQL(ordem);
    Query->SetSQL(linhas);
    Query->Open();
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
    if (!Query->Active() || ResultField < 1 || ResultField > Query->FieldCount()) return {};
    return Query->Fields(ResultField - 1).Value();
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
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

void TF_PesquisaGlobal5::QueryAfterOpen(orvex::db::TDataSet*) {
    for (int i = 0; i < DBGrid1->ColumnCount(); ++i)
        if (DBGrid1->Columns(i)->FieldName().toUpper() == QLatin1String("ROWID"))
            DBGrid1->Columns(i)->SetVisible(false);
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    {
        orvex::ui::THourGlass ampulheta;
        const TCaixaPesquisa caixa = RadioMaiuscula->isChecked()   ? TCaixaPesquisa::Maiusculas
                                     : RadioMinuscula->isChecked() ? TCaixaPesquisa::Minusculas
                                                                   : TCaixaPesquisa::Identico;
        QString valor = Word_Search->text();
        if (caixa == TCaixaPesquisa::Maiusculas) valor = valor.toUpper();
        if (caixa == TCaixaPesquisa::Minusculas) valor = valor.toLower();
        const QString operador = ComboBox2->currentText();
        QStringList linhas = Query->SQL();
        ReescreveWhere(linhas, ColunaPesquisa(ComboBox1->currentText(), caixa, operador) +
                                   QLatin1Char(' ') + Predicado(operador, valor));
        Query->Close();
        Query->SetSQL(linhas);
        Query->Open();
    }
    // One row found is the row chosen; several leave the user on the first.
    if (Query->RecordCount() == 1)
        B_OK->click();
    else if (Query->RecordCount() > 1)
        Query->First();
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(orvex::ui::TColumn* Column) {
    orvex::ui::THourGlass ampulheta;
    QStringList linhas = Query->SQL();
    ReescreveOrderBy(linhas, Column->FieldName());
    Query->Close();
    Query->SetSQL(linhas);
    Query->Open();
}

}  // namespace orvex::framework
