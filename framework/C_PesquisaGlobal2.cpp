#include "framework/C_PesquisaGlobal2.h"

#include <QKeyEvent>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_C_PesquisaGlobal2.h"

namespace orvex::framework {

using orvex::ui::RunGuarded;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : orvex::ui::TForm(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal2>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    resize(705, 440);
    SetKeyPreview(true);
    Panel1 = ui_->Panel1;
    B_Pesquisa = ui_->B_Pesquisa;
    ComboBox1 = ui_->ComboBox1;
    ComboBox2 = ui_->ComboBox2;
    Word_Search = ui_->Word_Search;
    RadioMinuscula = ui_->RadioMinuscula;
    RadioMaiuscula = ui_->RadioMaiuscula;
    RadioIdentico = ui_->RadioIdentico;
    B_OK = ui_->B_OK;
    B_Cancela = ui_->B_Cancela;
    B_Tabela = ui_->B_Tabela;
    DBGrid1 = ui_->DBGrid1;
    ComboBox2->addItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"),
                         QStringLiteral("Finalizado"), QStringLiteral("="), QStringLiteral("<"),
                         QStringLiteral("<="), QStringLiteral(">"), QStringLiteral(">="),
                         QStringLiteral("<>")});

    Query = new orvex::db::TQuery(this);
    Query->setObjectName(QStringLiteral("Query"));
    Query->SetDatabaseName(QStringLiteral("Data_Base"));
    DataSource1 = new orvex::db::TDataSource(this);
    DataSource1->SetDataSet(Query);
    DBGrid1->SetDataSource(DataSource1);
    DBGrid1->SetReadOnly(true);
    DBGrid1->OnTitleClick = [this](orvex::ui::TColumn* c) { DBGrid1TitleClick(c); };
    DBGrid1->OnDblClick = [this] { B_OK->click(); };

    PopupMenu1 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Pesquisar1 = PopupMenu1->AddItem(QStringLiteral("Pesquisar1"), QStringLiteral("&Pesquisar"),
                                     QKeySequence(Qt::Key_F3), [this] { B_Pesquisa->click(); });
    OK1 = PopupMenu1->AddItem(QStringLiteral("OK1"), QStringLiteral("OK"),
                              QKeySequence(Qt::Key_Return), [this] { B_OK->click(); });
    Cancela1 = PopupMenu1->AddItem(QStringLiteral("Cancela1"), QStringLiteral("Cancela"),
                                   QKeySequence(Qt::Key_Escape), [this] { B_Cancela->click(); });
    orvex::ui::SetPopupMenu(this, PopupMenu1);
    PopupMenu2 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu2"), this);
    Localizar1 = PopupMenu2->AddItem(QStringLiteral("Localizar1"), QStringLiteral("&Localizar"),
                                     QKeySequence(Qt::Key_Return), [this] {
                                         B_PesquisaClick();
                                         DBGrid1->setFocus();
                                     });
    orvex::ui::SetPopupMenu(Panel1, PopupMenu2);

    connect(B_OK, &QToolButton::clicked, this, [this] { SetModalResult(orvex::ui::mrOk); });
    connect(B_Cancela, &QToolButton::clicked, this,
            [this] { SetModalResult(orvex::ui::mrCancel); });
    connect(B_Pesquisa, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_PesquisaClick(); }); });
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField_, int DefaultField,
                                  int DefaultOperator, pgStyle Style) {
    ResultField = ResultField_;
    Query->Close();
    struct Fecha {
        orvex::db::TQuery* q;
        ~Fecha() { q->Close(); }
    } fecha{Query};
    const QStringList campos = CamposDaConsulta(SQL);
    Query->SetSQL(
        {QStringLiteral("SELECT * FROM ("), SQL, FechamentoSubconsulta(QStringLiteral("X"), campos),
         QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */")});
    Query->Open();
    WordSearch = Style == pgStyle::pgWordSearch;
    if (WordSearch) {
        B_Pesquisa->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(campos);
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    } else {
        B_Pesquisa->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
    }
    if (ShowModal() != orvex::ui::mrOk) return {};
    if (!Query->Active() || ResultField < 1 || ResultField > Query->FieldCount()) return {};
    return Query->Fields(ResultField - 1).Value();
}

void TF_PesquisaGlobal2::FormShow() {
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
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

void TF_PesquisaGlobal2::DBGrid1TitleClick(orvex::ui::TColumn* Column) {
    orvex::ui::THourGlass ampulheta;
    QStringList linhas = Query->SQL();
    ReescreveOrderBy(linhas, Column->FieldName());
    Query->Close();
    Query->SetSQL(linhas);
    Query->Open();
}

}  // namespace orvex::framework
