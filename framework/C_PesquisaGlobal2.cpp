/*
 * Wraps the caller's SQL in an outer SELECT, opens it, and lets the user pick a row from the
 * result. Open does the wrapping and fills the field and operator lists before showing the dialog,
 * so an SQL error surfaces before any window appears. Searches and title clicks then go to the
 * base class, which works on the same Query. The accepted row is read only after the dialog has
 * closed.
 */
#include "framework/C_PesquisaGlobal2.h"

#include <QKeyEvent>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_C_PesquisaGlobal2.h"

namespace orvex::framework {

using orvex::ui::RunGuarded;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent)
    : TF_PesquisaBase(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal2>()) {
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
    DBGrid1 = ui_->DBGrid1;
    // DefaultOperator in Open is a position in this list, so reordering the operators changes what
    // callers select.
    ComboBox2->addItems(OperadoresPesquisa2());
    MontaComponentes(ui_->B_OK, ui_->B_Cancela, ui_->B_Tabela, B_Pesquisa,
                     QStringLiteral("&Pesquisar"));
    LigaGrade(DBGrid1, [this](orvex::ui::TColumn* c) { DBGrid1TitleClick(c); });
    Localizar1 = MontaMenuPesquisa(Panel1, QStringLiteral("Localizar1"),
                                   QStringLiteral("&Localizar"), [this] {
                                       B_PesquisaClick();
                                       DBGrid1->setFocus();
                                   });
    connect(B_Pesquisa, &QPushButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_PesquisaClick(); }); });
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField_, int DefaultField,
                                  int DefaultOperator, pgStyle Style) {
    ResultField = ResultField_;
    Query->Close();
    // Created before the query is opened, so its destructor also runs when opening the query or
    // showing the dialog throws.
    TFechaConsulta fecha{Query};
    const QStringList campos = CamposDaConsulta(SQL);
    Query->SetSQL(
        LinhasDaConsulta(QStringLiteral("SELECT * FROM ("), SQL, QStringLiteral("X"), campos));
    orvex::db::OpenReadOnly(*Query);
    WordSearch = Style == pgStyle::pgWordSearch;
    if (WordSearch) {
        B_Pesquisa->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);
        ComboBox1->clear();
        ComboBox1->addItems(campos);
        // Callers count from 1 and the combo box from 0: DefaultField 1 selects the first field,
        // and 0 becomes -1, which selects nothing.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    } else {
        B_Pesquisa->hide();
        Panel1->hide();
        Pesquisar1->setEnabled(false);
    }
    if (ShowModal() != orvex::ui::mrOk) return {};
    return CampoDaLinha(ResultField);
}

void TF_PesquisaGlobal2::FormShow() {
    // isVisibleTo ignores whether the dialog itself is on screen yet and only asks if something
    // inside it hides the field, as happens when the search panel is hidden.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled()) Word_Search->setFocus();
}

void TF_PesquisaGlobal2::B_PesquisaClick() {
    orvex::ui::THourGlass ampulheta;
    Reabre(LinhasComPesquisa(RadioMaiuscula, RadioMinuscula, ComboBox1, ComboBox2,
                             Word_Search->text()));
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(orvex::ui::TColumn* Column) { OrdenaPorTitulo(Column); }

}  // namespace orvex::framework
