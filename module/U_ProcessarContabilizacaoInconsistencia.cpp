/*
 * Builds the window that lists accounting inconsistencies and prints them. One query feeds both
 * the grid, through a data source, and the report, so the two share its rows and order. The
 * constructor creates and connects everything; FormCreate then prepares the company and period
 * texts, which RelatorioBeforePrint copies into the report's header. The print button leads to
 * B_ImprimeClick, and the detail band is resized to fit each description.
 */
#include "module/U_ProcessarContabilizacaoInconsistencia.h"

#include <QFontMetricsF>
#include <QVBoxLayout>

#include "platform/ui/application.h"
#include "platform/ui/format.h"
#include "suite/U_ORVEX.h"
#include "ui_U_ProcessarContabilizacaoInconsistencia.h"

// The report layout is a resource of this static library.
static void CarregaRecursos() { Q_INIT_RESOURCE(U_ProcessarContabilizacaoInconsistencia); }

namespace orvex::module {

using orvex::ui::TColumn;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : orvex::framework::TF_Single_Form5(parent),
      ui_(std::make_unique<Ui::TF_ProcessarContabilizacaoInconsistencia>()) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    SetCaption(QStringLiteral("Inconsistências Contábeis"));
    // Resizable, with minimize and maximize buttons.
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    // This hint asks Windows for a thin frame that cannot be resized, so it has to be off for the
    // size grip and the maximize button to make sense.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setSizeGripEnabled(true);
    resize(885, 560);

    B_Imprime = new QToolButton(ToolBar1);
    B_Imprime->setObjectName(QStringLiteral("B_Imprime"));
    B_Imprime->setText(QStringLiteral("&Imprime"));
    B_Imprime->setFixedSize(70, 26);
    B_Imprime->setAutoRaise(true);
    QFont negrito = B_Imprime->font();
    negrito.setBold(true);
    B_Imprime->setFont(negrito);
    // Only the enabled state is coloured, so a disabled button keeps its usual look.
    B_Imprime->setStyleSheet(QStringLiteral(":enabled { color: navy; }"));
    AddToolButton(B_Imprime);
    // Qt does not support exceptions leaving a slot, hence the click handler runs inside
    // RunGuarded.
    connect(B_Imprime, &QToolButton::clicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_ImprimeClick(); }); });

    // The designer's content goes into a child of ClientArea, and the layout without margins makes
    // it fill that area and follow its size.
    auto* conteudo = new QWidget(ClientArea);
    ui_->setupUi(conteudo);
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(conteudo);

    Q_Inconsistencia = new orvex::db::TQuery(this);
    Q_Inconsistencia->setObjectName(QStringLiteral("Q_Inconsistencia"));
    Q_Inconsistencia->SetDatabaseName(QStringLiteral("Data_Base"));
    // i.* brings the whole descricao_erro, which the detail band measures, while the alias
    // descricao holds its first 250 characters for the grid. Both names are used below, so a
    // change to the query must keep them.
    Q_Inconsistencia->SetSQL({QStringLiteral("select i.*,"),
                              QStringLiteral("substr(i.descricao_erro, 1, 250) descricao"),
                              QStringLiteral("from orvex_fis.inconsistencia_contabilizacao i"),
                              QStringLiteral("order by i.data,"), QStringLiteral("i.especie")});
    DS_Inconsistencia = new orvex::db::TDataSource(this);
    DS_Inconsistencia->setObjectName(QStringLiteral("DS_Inconsistencia"));
    DS_Inconsistencia->SetDataSet(Q_Inconsistencia);

    cxGrid1DBTableView1 = ui_->cxGrid1DBTableView1;
    cxGrid1DBTableView1->SetDataSource(DS_Inconsistencia);
    cxGrid1DBTableView1->SetReadOnly(true);
    // Field, title and width of each column, in display order. The fields must be columns of the
    // query above; DESCRICAO is its alias.
    const struct {
        const char* campo;
        const char* titulo;
        int largura;
    } colunas[] = {{"CODIGO_EMPRESA", "Empresa", 60}, {"DATA", "Data", 80},
                   {"CHAVE", "Chave", 120},           {"ESPECIE", "Espécie", 90},
                   {"DOCUMENTO", "Documento", 110},   {"DESCRICAO", "Descrição", 400}};
    for (const auto& c : colunas) {
        TColumn* col = cxGrid1DBTableView1->AddColumn(QString::fromUtf8(c.campo),
                                                      QString::fromUtf8(c.titulo), c.largura);
        col->setObjectName(QStringLiteral("cxGrid1DBTableView1") + QString::fromUtf8(c.campo));
    }
    // The count hangs on the first column by position, so reordering the table above moves it to
    // another column.
    cxGrid1DBTableView1->Columns(0)->SetSummary(orvex::ui::TSummaryKind::skCount,
                                                QStringLiteral("Total:,0"));
    cxGrid1DBTableView1->SetFooterVisible(true);

    // Resources in a static library must be registered explicitly, or the layout path below may
    // not be found. The helper stands outside the namespace because Q_INIT_RESOURCE cannot be used
    // inside one.
    CarregaRecursos();
    Relatorio = std::make_unique<orvex::report::TQuickRep>();
    Relatorio->setObjectName(QStringLiteral("Relatorio"));
    Relatorio->LoadLayout(
        QStringLiteral(":/forms/U_ProcessarContabilizacaoInconsistencia.qrl.json"));
    // The report only borrows the query. As a member it is destroyed before the form's QObject
    // children, so it never outlives the query.
    Relatorio->DataSet = Q_Inconsistencia;
    Relatorio->BeforePrint = [this](orvex::report::TQuickRep* s, bool& p) {
        RelatorioBeforePrint(s, p);
    };
    // The description grows with its text.
    orvex::report::TQRBand* detalhe = Relatorio->FindBand(QStringLiteral("ppDetailBand1"));
    // Works on the query's current record, so the height is set anew whenever the band is about to
    // print.
    detalhe->BeforePrint = [this](orvex::report::TQRBand* band, bool&) {
        auto& memo = Relatorio->Component<orvex::report::TQRDBText>(QStringLiteral("ppDBMemo1"));
        const QString texto =
            Q_Inconsistencia->FieldByName(QStringLiteral("DESCRICAO_ERRO")).AsString();
        // Measured with the memo's own font and width; 1e6 merely leaves the height unbounded for
        // the word wrap.
        const QFontMetricsF fm(memo.Font);
        const QRectF r =
            fm.boundingRect(QRectF(0, 0, memo.Width, 1e6), Qt::TextWordWrap | Qt::AlignLeft, texto);
        // A text 40 high gives a memo of 42 and, with Top at 3, a band of 3 + 42 + 2 = 47. An
        // empty text keeps the minimum of 16.
        memo.Height = std::max<qreal>(16, r.height() + 2);
        band->Height = memo.Top + memo.Height + 2;
    };
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TF_ProcessarContabilizacaoInconsistencia::~TF_ProcessarContabilizacaoInconsistencia() = default;

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = BuscaNomeEmpresa(EmpresaAtual().toDouble());
    // The server's date, read twice.
    const QString inicio = orvex::ui::DateToStr(DataHoraServidor().date());
    // Both ends are normally the same day; they differ only if midnight passes between the two
    // readings.
    const QString fim = orvex::ui::DateToStr(DataHoraServidor().date());
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow() { TF_Single_Form5::FormShow(); }

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // Straight to the printer, without preview.
    Relatorio->PrinterSettings.PrinterIndex = -1;
    Relatorio->Print();
}

// The label names must match those in the layout resource. The second argument is left as it came.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(orvex::report::TQuickRep*,
                                                                    bool&) {
    Relatorio->Component<orvex::report::TQRLabel>(QStringLiteral("pplbEmpresa")).Caption =
        sEmpresaContabil;
    Relatorio->Component<orvex::report::TQRLabel>(QStringLiteral("pplbPeriodo")).Caption =
        sPeriodoContabil;
}

}  // namespace orvex::module
