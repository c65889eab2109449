/*
 * Builds and drives the window that edits one bordereau. The edits are bound to the row that the
 * list window holds in Q_Bordero, and the titles grid shows that window's Q_Titulo_Receber, so
 * both windows work on the same data. A lookup button puts its result in the row and then calls
 * the exit handler of the matching edit, which refreshes labels and dependent data just as typing
 * does. What may be changed follows from three things: bank or factoring mode, whether the
 * bordereau has titles, and whether its credit is released. FormShow must run for each row shown,
 * because it loads the titles, the labels and the financial parameters on which the release tab
 * depends. Totals and the release checks are passed on to the TAcoesBordero object.
 */
#include "receivables/U_Bordero_Detalhe.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_Bordero_Acoes.h"
#include "receivables/U_Bordero_Dados.h"
#include "suite/U_Globais.h"
#include "suite/U_ORVEX.h"
#include "ui_U_Bordero_Detalhe.h"

namespace orvex::receivables {

using orvex::db::TDataSet;
using orvex::db::TDataSetState;
using orvex::db::TField;
using orvex::db::TQuery;
using orvex::module::BuscaValor;
using orvex::ui::RunGuarded;

namespace {

// On: enabled on the window colour; off: disabled on the button-face colour.
void Liga(QWidget* w, bool on) {
    w->setEnabled(on);
    QPalette p = w->palette();
    const QColor cor = on ? QColor(Qt::white) : p.color(QPalette::Button);
    // All three colour groups are set because Qt paints a disabled widget from the Disabled group;
    // with Active and Inactive alone, the button-face colour would not show when the widget is
    // switched off.
    p.setColor(QPalette::Active, QPalette::Base, cor);
    p.setColor(QPalette::Inactive, QPalette::Base, cor);
    p.setColor(QPalette::Disabled, QPalette::Base, cor);
    w->setPalette(p);
}

// Editable on the window colour, or read-only on the button-face colour.
void Edita(QLineEdit* e, bool on) {
    // Read-only is not disabled: the edit can still take the focus and its text can be selected.
    // That is why the Disabled colour group needs no change here.
    e->setReadOnly(!on);
    QPalette p = e->palette();
    const QColor cor = on ? QColor(Qt::white) : p.color(QPalette::Button);
    p.setColor(QPalette::Active, QPalette::Base, cor);
    p.setColor(QPalette::Inactive, QPalette::Base, cor);
    e->setPalette(p);
}

// An overload that has nothing to do with enabling: it binds an edit to one field of a data
// source. The argument types decide which Liga runs.
void Liga(orvex::ui::TDBEdit* e, const QString& campo, orvex::db::TDataSource* ds) {
    e->SetDataSource(ds);
    e->SetDataField(campo);
}

}  // namespace

TF_Bordero_Detalhe::TF_Bordero_Detalhe(TF_Bordero* owner)
    : orvex::framework::TF_DetailGrid2(owner),
      owner_(owner),
      ui_(std::make_unique<Ui::TF_Bordero_Detalhe>()) {
    setObjectName(QStringLiteral("F_Bordero_Detalhe"));
    SetCaption(QStringLiteral("Detalhes Borderô"));
    auto* corpo = new QWidget(ClientArea);
    ui_->setupUi(corpo);
    auto* l = new QVBoxLayout(ClientArea);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(corpo);

    MontaBarra();
    // This must come before LigaDados, MontaGradeTitulos and LigaEventos, which all use the
    // pointers filled in here. It needs setupUi to have run, since that creates the controls.
    PegaControles();
    orvex::module::AplicaSomenteLeitura(this);
    LigaDados();
    MontaGradeTitulos();
    LigaEventos();
    // The actions object is made last, when the window it receives is complete. acoes_ owns it and
    // Acoes only points to it. A handler that fires earlier in the constructor can still find
    // Acoes unset, which is why Atualiza_Total tests it.
    acoes_ = std::make_unique<TAcoesBordero>(this);
    Acoes = acoes_.get();
    PageControl1->setCurrentWidget(tbsTitulos);
    // The width is the sum of the column widths, so the grid must already have its columns.
    AjustaTamanho();
}

// The release button in the base form's tool bar, before "&Sair".
void TF_Bordero_Detalhe::MontaBarra() {
    B_Liberacao = new QToolButton(ToolBar1);
    B_Liberacao->setObjectName(QStringLiteral("B_Liberacao"));
    B_Liberacao->setText(QStringLiteral("&Liberação Crédito"));
    B_Liberacao->setToolTip(QStringLiteral("Liberação Crédito"));
    B_Liberacao->setFont(B_Grava->font());
    B_Liberacao->setStyleSheet(B_Grava->styleSheet());
    B_Liberacao->setAutoRaise(true);
    B_Liberacao->setMinimumHeight(B_Grava->minimumHeight());
    // If B_Sair were not in the layout, indexOf would give -1, and insertWidget then appends the
    // button at the end. A tool bar whose layout is not a box layout gets no placement at all.
    if (auto* lb = qobject_cast<QBoxLayout*>(ToolBar1->layout()))
        lb->insertWidget(lb->indexOf(B_Sair), B_Liberacao);
    // Hidden until a company's parameters show that the release applies; VisibilidadeLiberacao and
    // AtualizaEstadoCampos decide that later.
    B_Liberacao->hide();
}

// The form's controls under the names the code uses.
void TF_Bordero_Detalhe::PegaControles() {
    // These members are only aliases: the widgets belong to the form's widget tree, so nothing
    // here may be deleted through them.
    auto& u = *ui_;
    txtBordero = u.txtBordero;
    edtEmpresa = u.edtEmpresa;
    b_empresa2 = u.b_empresa2;
    Label42 = u.Label42;
    DBDateEdit1 = u.DBDateEdit1;
    edtCarteiraFac = u.edtCarteiraFac;
    b_carteira = u.b_carteira;
    Label6 = u.Label6;
    edtNumBorderoBanco = u.edtNumBorderoBanco;
    edtTotalTitulos = u.edtTotalTitulos;
    PageControl1 = u.PageControl1;
    tbsNegociacoes = u.tbsNegociacoes;
    tbsTitulos = u.tbsTitulos;
    tbsLiberacaoCredito = u.tbsLiberacaoCredito;
    RadioButton2 = u.RadioButton2;
    RadioButton3 = u.RadioButton3;
    grbGrupoBanco = u.grbGrupoBanco;
    edtBanco = u.edtBanco;
    b_banco = u.b_banco;
    Label8 = u.Label8;
    edtContaCorrente = u.edtContaCorrente;
    btnCC = u.btnCC;
    txtCC = u.txtCC;
    NumEditProdutoFinanceiro = u.NumEditProdutoFinanceiro;
    BtnBuscaProdutoFinanceiro = u.BtnBuscaProdutoFinanceiro;
    LabelProdutoFinanceiro = u.LabelProdutoFinanceiro;
    grbFactoring = u.grbFactoring;
    DBEdit7 = u.DBEdit7;
    b_factoring = u.b_factoring;
    Label10 = u.Label10;
    edtValorBruto = u.edtValorBruto;
    edtTaxaFac = u.edtTaxaFac;
    edtCustoFac = u.edtCustoFac;
    edtJuros = u.edtJuros;
    edtTarifa = u.edtTarifa;
    edtRecompra = u.edtRecompra;
    edtOutrasTaxas = u.edtOutrasTaxas;
    edtJustificativa = u.edtJustificativa;
    txtValorLiquidoFactoring = u.txtValorLiquidoFactoring;
    rgpOpcao = u.rgpOpcao;
    lblTitulo = u.lblTitulo;
    edtTitulo = u.edtTitulo;
    b_titulo = u.b_titulo;
    lblRemessa = u.lblRemessa;
    edtRemessa = u.edtRemessa;
    b_remessa = u.b_remessa;
    lblInstrucao = u.lblInstrucao;
    edtInstrucao = u.edtInstrucao;
    b_instrucao = u.b_instrucao;
    b_adiciona = u.b_adiciona;
    b_exclui = u.b_exclui;
    grdTitulos = u.grdTitulos;
    grdTitulosDBBandedTableView1 = u.grdTitulosDBBandedTableView1;
    b_SelecionarTodos = u.b_SelecionarTodos;
    b_DesmarcarTodos = u.b_DesmarcarTodos;
    b_InverterSelecao = u.b_InverterSelecao;
    DBText1 = u.DBText1;
    edtBancoMovimento = u.edtBancoMovimento;
    b_banco_movimento = u.b_banco_movimento;
    lblBancoMovimento = u.lblBancoMovimento;
    edtContaMovimento = u.edtContaMovimento;
    btnCCmovimento = u.btnCCmovimento;
    edtDescContaCorrenteMovimento = u.edtDescContaCorrenteMovimento;
    edtHistorico = u.edtHistorico;
    b_historico = u.b_historico;
    edtDescHistorico = u.edtDescHistorico;
    edtDataLiberacao = u.edtDataLiberacao;
    txtTaxasMovimento = u.txtTaxasMovimento;
    Lbl_Juros = u.Lbl_Juros;
    Lbl_Tarifa = u.Lbl_Tarifa;
    Lbl_Recompra = u.Lbl_Recompra;
    Lbl_OutrasTaxas = u.Lbl_OutrasTaxas;
    Lbl_CustoRegistro = u.Lbl_CustoRegistro;

    // The ids carry meaning: 0 is title, 1 remittance and 2 instruction. rgpOpcaoPropertiesChange
    // reads them through checkedId, while FormShow and PageControl1Change fetch buttons by id, so
    // a new number here must be changed there as well.
    rgpOpcaoItens = new QButtonGroup(this);
    rgpOpcaoItens->addButton(u.rgpOpcaoTitulo, 0);
    rgpOpcaoItens->addButton(u.rgpOpcaoRemessa, 1);
    rgpOpcaoItens->addButton(u.rgpOpcaoInstrucao, 2);
    // Only the title controls start visible, matching option 0; rgpOpcaoPropertiesChange swaps the
    // three sets from then on.
    edtRemessa->hide();
    lblRemessa->hide();
    b_remessa->hide();
    edtInstrucao->hide();
    lblInstrucao->hide();
    b_instrucao->hide();
}

// The controls bound to the list window's bordereau row, and the window's own datasets.
void TF_Bordero_Detalhe::LigaDados() {
    auto& u = *ui_;
    // The bordereau row of the list window.
    orvex::db::TDataSource* ds = owner_->DS_Bordero;
    Liga(edtEmpresa, QStringLiteral("CODIGO_EMPRESA"), ds);
    Liga(edtCarteiraFac, QStringLiteral("CODIGO_CARTEIRA"), ds);
    Liga(edtNumBorderoBanco, QStringLiteral("NUMERO_BORDERO_BANCO"), ds);
    Liga(edtBanco, QStringLiteral("CODIGO_BANCO"), ds);
    Liga(edtContaCorrente, QStringLiteral("NUMERO_CONTA"), ds);
    Liga(NumEditProdutoFinanceiro, QStringLiteral("ID_PRODUTO_FINANCEIRO"), ds);
    Liga(DBEdit7, QStringLiteral("CODIGO_FACTORING"), ds);
    Liga(edtValorBruto, QStringLiteral("VALOR_BRUTO"), ds);
    Liga(edtTaxaFac, QStringLiteral("TAXA"), ds);
    Liga(edtCustoFac, QStringLiteral("CUSTO_REGISTRO"), ds);
    Liga(edtJuros, QStringLiteral("VALOR_JUROS"), ds);
    Liga(edtTarifa, QStringLiteral("VALOR_TARIFA"), ds);
    Liga(edtRecompra, QStringLiteral("RECOMPRA"), ds);
    Liga(edtOutrasTaxas, QStringLiteral("OUTRAS_TAXAS"), ds);
    Liga(edtJustificativa, QStringLiteral("JUSTIFICATIVA"), ds);
    Liga(edtBancoMovimento, QStringLiteral("CODIGO_BANCO_MOVIMENTO"), ds);
    Liga(edtContaMovimento, QStringLiteral("NUMERO_CONTA_MOVIMENTO"), ds);
    Liga(edtDescContaCorrenteMovimento, QStringLiteral("NOME_CONTA_MOVIMENTO"), ds);
    Liga(edtHistorico, QStringLiteral("CODIGO_HISTORICO"), ds);
    Liga(edtDescHistorico, QStringLiteral("DESCRICAO_HISTORICO"), ds);
    for (orvex::ui::TDBText* t : std::initializer_list<orvex::ui::TDBText*>{
             txtBordero, edtTotalTitulos, txtCC, txtValorLiquidoFactoring, u.txtValorBrutoMovimento,
             u.txtValorLiquidoMovimento})
        t->SetDataSource(ds);
    txtBordero->SetDataField(QStringLiteral("SEQUENCIAL_BORDERO"));
    edtTotalTitulos->SetDataField(QStringLiteral("QTD_TITULOS"));
    txtCC->SetDataField(QStringLiteral("NOME_CONTA"));
    txtValorLiquidoFactoring->SetDataField(QStringLiteral("VALOR_LIQUIDO"));
    // VALOR_BRUTO and VALOR_LIQUIDO are each bound twice, here for the release tab and above for
    // the negotiation. Both places read the same field and so cannot differ.
    u.txtValorBrutoMovimento->SetDataField(QStringLiteral("VALOR_BRUTO"));
    u.txtValorLiquidoMovimento->SetDataField(QStringLiteral("VALOR_LIQUIDO"));
    DBDateEdit1->SetDataSource(ds);
    DBDateEdit1->SetDataField(QStringLiteral("DATA"));
    edtDataLiberacao->SetDataSource(ds);
    edtDataLiberacao->SetDataField(QStringLiteral("DATA_LIBERACAO_MOVIMENTO"));

    // The queries get the window as parent, so Qt deletes them with it. They are only prepared
    // here and stay closed until a handler opens them.
    auto cria = [this](const char* nome, const QStringList& sql) {
        auto* q = new TQuery(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->SetDatabaseName(QStringLiteral("Data_Base"));
        q->SetSQL(sql);
        return q;
    };
    Q_ParametroFinanceiro = cria("Q_ParametroFinanceiro", sql::ParametroFinanceiro());
    // The company is bound at each opening, from the row current at that moment, so whoever opens
    // this query need not set the parameter.
    Q_ParametroFinanceiro->BeforeOpen = [this](TDataSet* d) { Q_ParametroFinanceiroBeforeOpen(d); };
    Q_Conta = cria("Q_Conta", sql::Conta());
    Q_ProdutoFinanceiro = cria("Q_ProdutoFinanceiro", sql::ProdutoFinanceiro());
    Q_Total = cria("Q_Total", sql::Total());
    // The format belongs to a field of the opened result, so it is set again after each opening
    // instead of once here.
    Q_Total->AfterOpen = [](TDataSet* d) {
        d->FieldByName(QStringLiteral("VALOR_TOTAL"))
            .SetDisplayFormat(QStringLiteral("#,###,###,##0.00"));
    };
    DS_Total = new orvex::db::TDataSource(this);
    DS_Total->SetDataSet(Q_Total);
    DBText1->SetDataSource(DS_Total);
    DBText1->SetDataField(QStringLiteral("VALOR_TOTAL"));

    // The release tab's amounts follow the row whenever it changes, as the bound texts beside
    // them do.
    connect(ds, &orvex::db::TDataSource::recordChanged, this, [this] { ValoresLiberacao(); });
    connect(ds, &orvex::db::TDataSource::dataChanged, this, [this] { ValoresLiberacao(); });
    connect(ds, &orvex::db::TDataSource::scrolled, this, [this] { ValoresLiberacao(); });
}

void TF_Bordero_Detalhe::AjustaTamanho() {
    // The window opens wide enough for every column of the titles grid.
    int grade = 0;
    for (int i = 0; i < grdTitulosDBBandedTableView1->ColumnCount(); ++i)
        if (grdTitulosDBBandedTableView1->Columns(i)->Visible())
            grade += grdTitulosDBBandedTableView1->Columns(i)->Width();
    const QTableView* site = grdTitulosDBBandedTableView1->Site();
    // Frame on both sides, a vertical scroll bar and 30 spare pixels are added to the columns.
    // With columns of 1000, a frame of 1 and a bar of 16, the width is 1000 + 2 + 16 + 30 = 1048.
    // Hidden columns were left out of the sum.
    resize(grade + 2 * site->frameWidth() +
               site->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 30,
           600);
}

// The destructor is defined here, where the form class and TAcoesBordero are complete types,
// because unique_ptr needs the full type to delete what it holds.
TF_Bordero_Detalhe::~TF_Bordero_Detalhe() = default;

// Builds the titles grid in two bands: the title's own columns, then the data on its return from
// the collection portfolio. It is called once, from the constructor, since each call would add the
// bands and columns again.
void TF_Bordero_Detalhe::MontaGradeTitulos() {
    auto* g = grdTitulosDBBandedTableView1;
    g->SetDataSource(owner_->DS_Titulo_Receber);
    const int titulo = g->AddBand(QStringLiteral("Título"));
    const int retorno = g->AddBand(QStringLiteral("Retorno Carteira Cobrança"));
    // Each column as wide as its header, on two lines, and a usual value.
    struct Coluna {
        const char* campo;
        const char* titulo;
        const char* amostra;
    };
    // The last text of each entry is never shown; it only serves to measure the width. An empty
    // sample leaves the header to decide. To add a column, give its field name, its header and a
    // typical long value.
    const Coluna colunas[] = {
        {"SELECAO", "Sel.", ""},
        {"NUMERO_REMESSA", "Remessa Registro", "99999"},
        {"CODIGO_ESPECIE", "Esp.", "DM"},
        {"NUMERO_TITULO", "Título", "999999-9"},
        {"SEQUENCIAL_TITULO_RECEBER", "Chave", "999999"},
        {"CODIGO_CLIENTE", "Cliente", "999999"},
        {"DESCRICAO_TITULO", "Sacado", "Mercado Bom Preço Ltda"},
        {"CODIGO_EMPENHO", "Conta Contábil", "1.1.01.02"},
        {"VALOR", "Valor", "999.999,99"},
        {"CODIGO_EMPRESA", "Emp.", "999"},
        {"DATA_REMESSA", "Data Remessa", "00/00/0000"},
        {"DATA_VENCIMENTO", "Vencimento", "00/00/0000"},
        {"ANTECIPACAO_DIAS_UTEIS", "Dias Antecipação", "999"},
        {"VALOR_JUROS", "Juros", "99.999,99"},
        {"VALOR_LIQUIDO", "Valor Líquido", "999.999,99"},
    };
    QHeaderView* cabecalho = g->Site()->horizontalHeader();
    cabecalho->setTextElideMode(Qt::ElideNone);
    // Room for two lines of header text plus 8 pixels: with a line spacing of 15 the header is at
    // least 38 high. Together with the word wrap in the alignment below, this lets long headers
    // break instead of being cut.
    cabecalho->setMinimumHeight(2 * QFontMetrics(cabecalho->font()).lineSpacing() + 8);
    const Qt::Alignment quebra =
        Qt::AlignLeft | Qt::AlignVCenter | Qt::Alignment::fromInt(Qt::TextWordWrap);
    for (const Coluna& c : colunas) {
        const QString texto = QString::fromUtf8(c.titulo);
        // CODIGO_EMPENHO has two possible captions. Its width is measured with the longer "Conta
        // Contábil" while it first appears as "Empenho", so the column still fits when FormShow
        // picks the caption from the configuration.
        orvex::ui::TColumn* col = g->AddColumn(
            QString::fromLatin1(c.campo), texto == u"Conta Contábil" ? QStringLiteral("Empenho") : texto,
            LarguraColuna(g->Site(), texto, QString::fromUtf8(c.amostra), true));
        col->setObjectName(QStringLiteral("grdTitulosDBBandedTableView1") +
                           QString::fromLatin1(c.campo));
        col->SetBand(titulo);
        col->SetReadOnly(true);
        col->SetTitleAlignment(quebra);
    }
    orvex::ui::TColumn* selecao = g->ColumnByFieldName(QStringLiteral("SELECAO"));
    // The tick is stored as the texts "1" and "0". SELECAO is the one column made editable again
    // after the loop set them all read-only.
    selecao->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    selecao->SetReadOnly(false);
    for (const auto& [campo, texto, amostra] :
         {std::tuple{"USUARIO_RETORNO_CARTEIRA", "Usuário", "ORVEX_DEMO"},
          std::tuple{"DATA_RETORNO_CARTEIRA", "Data", "00/00/0000 00:00"},
          std::tuple{"RETORNADO_CARTEIRA_COBRANCA", "Retornado", ""}}) {
        orvex::ui::TColumn* col = g->AddColumn(
            QString::fromLatin1(campo), QString::fromUtf8(texto),
            LarguraColuna(g->Site(), QString::fromUtf8(texto), QString::fromUtf8(amostra), true));
        col->SetBand(retorno);
        col->SetReadOnly(true);
        col->SetTitleAlignment(quebra);
    }
    // The column is hidden but must stay in the grid: the drawing handler below reads its text to
    // choose the colour.
    g->ColumnByFieldName(QStringLiteral("RETORNADO_CARTEIRA_COBRANCA"))->SetVisible(false);
    // A title returned to the collection portfolio is drawn in red.
    g->OnCustomDrawCell = [g](orvex::ui::TCellDraw& cell) {
        orvex::ui::TColumn* r = g->ColumnByFieldName(QStringLiteral("RETORNADO_CARTEIRA_COBRANCA"));
        if (!r) return;
        const int row = g->RowOfRecNo(cell.recNo);
        if (row >= 0 && g->DisplayText(row, r) == QLatin1String("1")) cell.textColor = Qt::red;
    };
}

void TF_Bordero_Detalhe::LigaEventos() {
    // Each button click goes through RunGuarded with a member function of this window, so the
    // handlers themselves need no wrapper.
    auto clique = [this](QAbstractButton* b, void (TF_Bordero_Detalhe::*h)()) {
        connect(b, &QAbstractButton::clicked, this,
                [this, h] { RunGuarded(this, [this, h] { (this->*h)(); }); });
    };
    clique(RadioButton2, &TF_Bordero_Detalhe::RadioButton2Click);
    clique(RadioButton3, &TF_Bordero_Detalhe::RadioButton3Click);
    clique(b_empresa2, &TF_Bordero_Detalhe::b_empresa2Click);
    clique(b_carteira, &TF_Bordero_Detalhe::b_carteiraClick);
    clique(b_banco, &TF_Bordero_Detalhe::b_bancoClick);
    clique(b_factoring, &TF_Bordero_Detalhe::b_factoringClick);
    clique(b_banco_movimento, &TF_Bordero_Detalhe::b_banco_movimentoClick);
    clique(b_historico, &TF_Bordero_Detalhe::b_historicoClick);
    clique(btnCC, &TF_Bordero_Detalhe::btnCCClick);
    clique(btnCCmovimento, &TF_Bordero_Detalhe::btnCCmovimentoClick);
    clique(BtnBuscaProdutoFinanceiro, &TF_Bordero_Detalhe::BtnBuscaProdutoFinanceiroClick);

    // These are plain assignments to OnExit. They must be made before the loop further down, which
    // wraps whatever handler an edit has by then.
    auto saida = [this](orvex::ui::TDBEdit* e, void (TF_Bordero_Detalhe::*h)()) {
        e->OnExit = [this, h](QObject*) { (this->*h)(); };
    };
    saida(edtEmpresa, &TF_Bordero_Detalhe::edtEmpresaExit);
    saida(edtCarteiraFac, &TF_Bordero_Detalhe::edtCarteiraFacExit);
    saida(edtBanco, &TF_Bordero_Detalhe::edtBancoExit);
    saida(DBEdit7, &TF_Bordero_Detalhe::DBEdit7Exit);
    saida(edtBancoMovimento, &TF_Bordero_Detalhe::edtBancoMovimentoExit);
    saida(edtHistorico, &TF_Bordero_Detalhe::edtHistoricoExit);
    saida(edtContaCorrente, &TF_Bordero_Detalhe::edtContaCorrenteExit);
    saida(edtContaMovimento, &TF_Bordero_Detalhe::edtContaMovimentoExit);
    saida(NumEditProdutoFinanceiro, &TF_Bordero_Detalhe::NumEditProdutoFinanceiroExit);
    // Both dates: run once the date is written, and only when the user leaves the edit.
    for (orvex::ui::TDBDateEdit* d : {DBDateEdit1, edtDataLiberacao})
        d->OnExit = [this](QObject*) { DBDateEdit1Exit(); };
    // The charges: the totals follow them; "Outras Taxas" also decides the justification.
    for (orvex::ui::TDBEdit* e : std::initializer_list<orvex::ui::TDBEdit*>{
             static_cast<orvex::ui::TDBEdit*>(edtTaxaFac), edtCustoFac, edtValorBruto, edtJuros,
             edtTarifa, edtRecompra})
        e->OnExit = [this, e](QObject*) {
            // An emptied interest, tariff or repurchase becomes 0, but only while the row is being
            // edited. Rate, registration cost and gross value are exempt and keep their empty
            // value. So clearing VALOR_JUROS stores 0, while clearing TAXA stores nothing here.
            // The totals are recalculated in both cases.
            if (e != edtTaxaFac && e != edtCustoFac && e != edtValorBruto && Editando() &&
                e->text().trimmed().isEmpty() && e->Field())
                e->Field()->SetAsFloat(0);
            Atualiza_Total();
        };
    edtOutrasTaxas->OnExit = [this](QObject*) {
        // The order matters: the state must be refreshed first, because that is what enables the
        // justification when OUTRAS_TAXAS is above 0. With 12.50 the focus then moves to the
        // justification; with 0 it is disabled and the focus goes on as usual.
        AtualizaEstadoCampos();
        Atualiza_Total();
        if (edtJustificativa->isEnabled()) edtJustificativa->setFocus();
    };

    // A control is left when the focus moves to another control of the window, not when a
    // dialog or another window takes it for a while: the focus comes back to the same control.
    for (orvex::ui::TDBEdit* e : findChildren<orvex::ui::TDBEdit*>()) {
        if (!e->OnExit) continue;
        e->installEventFilter(this);
        e->OnExit = [this, h = e->OnExit](QObject* Sender) {
            // The event filter sees the focus-out before the edit does, so the flag is already set
            // when OnExit runs. exchange reads and clears it in one step, so one departure from
            // the window skips one handler call and no more.
            if (std::exchange(saidaDaJanela_, false)) return;
            h(Sender);
        };
    }

    // Qt sends textEdited only for what the user types, not for text set by the program. Showing
    // another row therefore does not raise these flags.
    connect(edtBanco, &QLineEdit::textEdited, this, [this] { PesquisarConta = true; });
    connect(edtBancoMovimento, &QLineEdit::textEdited, this,
            [this] { PesquisarContaMovimento = true; });
    connect(edtContaCorrente, &QLineEdit::textEdited, this,
            [this] { edtContaCorrenteChange(edtContaCorrente); });
    connect(edtContaMovimento, &QLineEdit::textEdited, this,
            [this] { edtContaCorrenteChange(edtContaMovimento); });
    // idClicked comes only from a user's click. Code that calls setChecked on an option must call
    // rgpOpcaoPropertiesChange itself, as FormShow and PageControl1Change do.
    connect(rgpOpcaoItens, &QButtonGroup::idClicked, this,
            [this] { RunGuarded(this, [this] { rgpOpcaoPropertiesChange(); }); });
    // Unlike idClicked, currentChanged also fires when the code switches the tab, so each
    // setCurrentWidget that really changes the page runs PageControl1Change too.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this] { RunGuarded(this, [this] { PageControl1Change(); }); });

    // Enter of the account edits and F3 go through the window's filter.
    for (QWidget* w : std::initializer_list<QWidget*>{
             static_cast<QWidget*>(edtEmpresa), edtCarteiraFac, edtBanco, DBEdit7,
             edtBancoMovimento, edtHistorico, edtContaCorrente, edtContaMovimento,
             NumEditProdutoFinanceiro, edtTitulo, edtRemessa, edtInstrucao})
        w->installEventFilter(this);
}

// Handles F3 as a click on the lookup button beside the edit, tells a real exit from a window
// switch, and runs the enter handlers of the two account edits. Apart from F3 on a listed edit,
// events are only observed and go on to the base class.
bool TF_Bordero_Detalhe::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F3) {
        struct Atalho {
            QObject* edit;
            QAbstractButton* botao;
        };
        // An edit answers F3 only if it is in this table and also has the filter installed in
        // LigaEventos; a new one needs both.
        const Atalho atalhos[] = {
            {edtEmpresa, b_empresa2},
            {edtCarteiraFac, b_carteira},
            {edtBanco, b_banco},
            {DBEdit7, b_factoring},
            {edtBancoMovimento, b_banco_movimento},
            {edtHistorico, b_historico},
            {edtContaCorrente, btnCC},
            {edtContaMovimento, btnCCmovimento},
            {NumEditProdutoFinanceiro, BtnBuscaProdutoFinanceiro},
            {edtTitulo, b_titulo},
            {edtRemessa, b_remessa},
            {edtInstrucao, b_instrucao},
        };
        for (const Atalho& a : atalhos)
            if (a.edit == watched) {
                // The key is consumed even when the button is disabled, so a locked field does not
                // pass F3 on to other handlers.
                if (a.botao->isEnabled()) a.botao->click();
                return true;
            }
    }
    if (e->type() == QEvent::FocusIn) {
        // Clears a flag left by an edit that has the filter but no wrapped exit handler. Otherwise
        // that old mark would swallow the next real exit of another edit.
        saidaDaJanela_ = false;
        if (watched == edtContaCorrente) RunGuarded(this, [this] { edtContaCorrenteEnter(); });
        if (watched == edtContaMovimento) RunGuarded(this, [this] { edtContaMovimentoEnter(); });
    }
    if (e->type() == QEvent::FocusOut) {
        // Switching to another window or opening a popup, such as a context menu, gives one of
        // these two reasons. Tab, a mouse click or a setFocus call gives another, and counts as
        // leaving the edit.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(e)->reason();
        saidaDaJanela_ =
            motivo == Qt::ActiveWindowFocusReason || motivo == Qt::PopupFocusReason;
    }
    return TF_DetailGrid2::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------------------------
// The row

TQuery* TF_Bordero_Detalhe::Bordero() const { return owner_->Q_Bordero; }
TQuery* TF_Bordero_Detalhe::Titulos() const { return owner_->Q_Titulo_Receber; }
// Returns a reference into the current record of the list's query, so it reads and writes whatever
// row is current when it is called.
TField& TF_Bordero_Detalhe::Campo(const char* nome) const {
    return Bordero()->FieldByName(QString::fromLatin1(nome));
}

// A new row counts as being edited too, so the handlers that fill or clear fields work for inserts
// as well as for changes.
bool TF_Bordero_Detalhe::Editando() const {
    const TQuery* b = Bordero();
    return b->State() == TDataSetState::dsEdit || b->State() == TDataSetState::dsInsert;
}

void TF_Bordero_Detalhe::EmEdicao() {
    // Lookups call this before writing a field. It does nothing on a closed query, nor when the
    // row is already in edit or insert, so pending changes are left alone.
    if (Bordero()->Active() && !Editando()) Bordero()->Edit();
}

void TF_Bordero_Detalhe::Foca(QWidget* w) {
    // Controls on a tab that is not current are not visible and are skipped. Switch to the tab
    // first, as MostraLiberacao does.
    if (w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus) w->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Modes

TModoBordero TF_Bordero_Detalhe::Modo() const {
    // The mode as chosen on the screen. ModoDaLinha gives the mode that the stored codes imply,
    // and the two can differ until DefineModo is called.
    return RadioButton3->isChecked() ? TModoBordero::Factoring : TModoBordero::Banco;
}

TModoBordero TF_Bordero_Detalhe::ModoDaLinha() const {
    const TQuery* b = Bordero();
    if (!b->Active() || b->IsEmpty()) return TModoBordero::Banco;
    // The bank is tested first and wins: a row with bank 1 and factoring 5 is a bank bordereau. A
    // row with neither code counts as one too, as does a closed or empty query.
    if (!Campo("CODIGO_BANCO").IsNull()) return TModoBordero::Banco;
    if (!Campo("CODIGO_FACTORING").IsNull()) return TModoBordero::Factoring;
    return TModoBordero::Banco;
}

// setChecked does not send clicked, so the handler is called directly. Without that call the radio
// button would change but the fields and controls would keep the old mode.
void TF_Bordero_Detalhe::DefineModo(TModoBordero modo) {
    if (modo == TModoBordero::Banco) {
        RadioButton2->setChecked(true);
        RadioButton2Click();
    } else {
        RadioButton3->setChecked(true);
        RadioButton3Click();
    }
}

void TF_Bordero_Detalhe::RadioButton2Click() {
    if (Bordero()->Active() && Editando()) {
        // The release account is copied from the bordereau's own account only if a bank is filled
        // in and the release is in force; otherwise all four fields become null. They are written
        // as a set, so that the bank, number, key and name never describe different accounts.
        const bool proprio = Campo("CODIGO_BANCO").AsFloat() > 0 && LiberacaoEmVigor();
        Campo("CODIGO_BANCO_MOVIMENTO")
            .SetValue(proprio ? Campo("CODIGO_BANCO").Value() : QVariant());
        Campo("NUMERO_CONTA_MOVIMENTO")
            .SetValue(proprio ? Campo("NUMERO_CONTA").Value() : QVariant());
        // This field takes the account's sequential key, not the number the user sees, which goes
        // to NUMERO_CONTA_MOVIMENTO.
        Campo("CONTA_CORRENTE_MOVIMENTO")
            .SetValue(proprio ? Campo("SEQUENCIAL_CONTA_CORRENTE").Value() : QVariant());
        Campo("NOME_CONTA_MOVIMENTO").SetValue(proprio ? Campo("NOME_CONTA").Value() : QVariant());
    }
    AtualizaEstadoCampos();
}

void TF_Bordero_Detalhe::RadioButton3Click() {
    // A factoring bordereau has no bank account of its own to copy, so the release account starts
    // empty and is typed on the release tab. The bordereau's own bank fields are cleared by
    // AtualizaEstadoCampos below.
    if (Bordero()->Active() && Editando())
        for (const char* c : {"CODIGO_BANCO_MOVIMENTO", "NUMERO_CONTA_MOVIMENTO",
                              "CONTA_CORRENTE_MOVIMENTO", "NOME_CONTA_MOVIMENTO"})
            Campo(c).Clear();
    AtualizaEstadoCampos();
}

// ---------------------------------------------------------------------------------------------
// Financial parameters and the release

void TF_Bordero_Detalhe::Q_ParametroFinanceiroBeforeOpen(TDataSet*) {
    orvex::db::TParam& p = Q_ParametroFinanceiro->ParamByName(QStringLiteral("codigo_empresa"));
    // The type is stated because the value may be null, and a null carries no number type of its
    // own.
    p.SetDataType(orvex::db::TFieldType::ftFloat);
    p.SetValue(Bordero()->Active() ? Campo("CODIGO_EMPRESA").Value() : QVariant());
}

// Opens the parameters only if they are closed or were opened for another company. If they are
// open for company 1 and the row now has 2, the texts "1" and "2" differ and the query is
// reopened, which binds the new company in BeforeOpen.
TQuery* TF_Bordero_Detalhe::AbreParametroFinanceiro() {
    const QVariant empresa = Bordero()->Active() ? Campo("CODIGO_EMPRESA").Value() : QVariant();
    const QVariant aberta =
        Q_ParametroFinanceiro->Params().FindParam(QStringLiteral("codigo_empresa"))
            ? Q_ParametroFinanceiro->ParamByName(QStringLiteral("codigo_empresa")).Value()
            : QVariant();
    if (!Q_ParametroFinanceiro->Active() ||
        orvex::db::VarToStr(aberta) != orvex::db::VarToStr(empresa)) {
        Q_ParametroFinanceiro->Close();
        Q_ParametroFinanceiro->Open();
    }
    return Q_ParametroFinanceiro;
}

bool TF_Bordero_Detalhe::LiberacaoEmVigor() const {
    // This only looks at the query and does not open it, so the answer is false until
    // edtEmpresaExit or AbreParametroFinanceiro has opened it for the row's company.
    if (!Q_ParametroFinanceiro->Active() || Q_ParametroFinanceiro->IsEmpty() ||
        !Bordero()->Active())
        return false;
    if (Q_ParametroFinanceiro->FieldByName(QStringLiteral("GERA_MOVIMENTOBANC_LIB_CREDITO"))
            .AsInteger() != 1)
        return false;
    const TField& inicio =
        Q_ParametroFinanceiro->FieldByName(QStringLiteral("DATA_INCIO_MOVI_LIB_CREDITO"));
    const TField& data = Campo("DATA");
    // Without a start date the release applies to any bordereau, even one with no date. With a
    // start of 10 March, a bordereau of 9 March is out, one of 10 March is in, and one with no
    // date is out.
    return inicio.IsNull() || (!data.IsNull() && inicio.AsDate() <= data.AsDate());
}

bool TF_Bordero_Detalhe::Liberado() const {
    // The mark of a release is DATA_LIBERACAO_USUARIO. DATA_LIBERACAO_MOVIMENTO is the date edited
    // on the release tab and may be filled in before any release.
    return Bordero()->Active() && !Campo("DATA_LIBERACAO_USUARIO").IsNull();
}

void TF_Bordero_Detalhe::MostraLiberacao(QWidget* edit) {
    const int i = PageControl1->indexOf(tbsLiberacaoCredito);
    if (PageControl1->isTabVisible(i)) {
        // The tab is switched before Foca, which ignores controls that are not visible.
        PageControl1->setCurrentIndex(i);
        Foca(edit);
    }
}

void TF_Bordero_Detalhe::VisibilidadeLiberacao() {
    // Tab and button follow the same test, so neither appears without the other. Call this after
    // the parameters were reopened or the date changed, since both feed the test.
    const bool vigor = LiberacaoEmVigor();
    PageControl1->setTabVisible(PageControl1->indexOf(tbsLiberacaoCredito), vigor);
    B_Liberacao->setVisible(vigor);
}

void TF_Bordero_Detalhe::PageControl1Change() {
    if (PageControl1->currentWidget() == tbsTitulos && Modo() == TModoBordero::Banco &&
        !Liberado()) {
        // The titles tab of an unreleased bank bordereau opens on the remittance option, whichever
        // option was used before. The explicit call is needed because setChecked alone does not
        // swap the visible controls.
        rgpOpcaoItens->button(1)->setChecked(true);
        rgpOpcaoPropertiesChange();
    }
    if (PageControl1->currentWidget() != tbsLiberacaoCredito || !Bordero()->Active()) return;
    const bool banco = Modo() == TModoBordero::Banco;
    // In bank mode the credit goes to the bordereau's own account, so the copy is renewed each
    // time the tab is opened and picks up later changes of bank or account. A released row is left
    // out and keeps the account it was released to.
    if (banco && Editando() && !Liberado()) {
        Campo("CODIGO_BANCO_MOVIMENTO").SetValue(Campo("CODIGO_BANCO").Value());
        lblBancoMovimento->setText(Label8->text());
        Campo("NUMERO_CONTA_MOVIMENTO").SetValue(Campo("NUMERO_CONTA").Value());
        Campo("NOME_CONTA_MOVIMENTO").SetValue(Campo("NOME_CONTA").Value());
        Campo("CONTA_CORRENTE_MOVIMENTO").SetValue(Campo("SEQUENCIAL_CONTA_CORRENTE").Value());
    }
    EstadoContaLiberacao();
    // Called for its effect, not because an edit was left: it shows the name of the bank that is
    // now in the row.
    edtBancoMovimentoExit();
    ValoresLiberacao();
}

void TF_Bordero_Detalhe::ValoresLiberacao() {
    const TQuery* b = Bordero();
    const bool linha = b->Active() && !b->IsEmpty();
    // Formats in the Brazilian way whatever the system's locale: 1234.5 becomes "1.234,50".
    // Without a current row the labels are blank instead of showing zeros.
    auto moeda = [this, linha](const char* c) {
        if (!linha) return QString();
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(Campo(c).AsFloat(), 'f', 2);
    };
    txtTaxasMovimento->setText(moeda("TAXA"));
    Lbl_CustoRegistro->setText(moeda("CUSTO_REGISTRO"));
    Lbl_Juros->setText(moeda("VALOR_JUROS"));
    Lbl_Tarifa->setText(moeda("VALOR_TARIFA"));
    Lbl_Recompra->setText(moeda("RECOMPRA"));
    Lbl_OutrasTaxas->setText(moeda("OUTRAS_TAXAS"));
}

// ---------------------------------------------------------------------------------------------
// Control state

void TF_Bordero_Detalhe::AtualizaEstadoCampos() {
    const bool aberto = Bordero()->Active();
    const bool liberado = aberto && Liberado();
    // A released bordereau is locked as one with titles is (it has them), and its date too.
    const bool titulos = (Titulos()->Active() && !Titulos()->IsEmpty()) || liberado;
    const bool banco = Modo() == TModoBordero::Banco;
    // Fields are cleared only in the row being edited: a browsing row is never changed.
    const bool limpa = aberto && Editando() && !titulos;

    // The gross value is locked in every state; it cannot be typed in this window.
    Liga(edtValorBruto, false);
    for (QWidget* w : std::initializer_list<QWidget*>{
             static_cast<QWidget*>(RadioButton2), static_cast<QWidget*>(RadioButton3),
             static_cast<QWidget*>(b_empresa2), static_cast<QWidget*>(b_carteira)})
        w->setEnabled(!titulos);
    // The company is made read-only, not disabled, so FormShow can still use it as the first field
    // to receive the focus.
    Edita(edtEmpresa, !titulos);
    Liga(edtCarteiraFac, !titulos);
    Liga(edtNumBorderoBanco, !titulos);
    for (QWidget* w : std::initializer_list<QWidget*>{
             static_cast<QWidget*>(edtTaxaFac), static_cast<QWidget*>(edtCustoFac),
             static_cast<QWidget*>(edtJuros), static_cast<QWidget*>(edtTarifa),
             static_cast<QWidget*>(edtRecompra), static_cast<QWidget*>(edtOutrasTaxas)})
        Liga(w, !titulos);
    // A justification is only asked for when there are other charges. Without them the edit is
    // locked, and further down the text is cleared if the row is being edited.
    const bool outras = aberto && Campo("OUTRAS_TAXAS").AsFloat() > 0;
    Liga(edtJustificativa, !titulos && outras);
    Liga(edtBanco, !titulos && banco);
    Liga(edtContaCorrente, !titulos && banco);
    Liga(NumEditProdutoFinanceiro, !titulos && banco);
    for (QWidget* w : std::initializer_list<QWidget*>{
             static_cast<QWidget*>(BtnBuscaProdutoFinanceiro), static_cast<QWidget*>(b_banco),
             static_cast<QWidget*>(btnCC)})
        w->setEnabled(!titulos && banco);
    Liga(DBEdit7, !titulos && !banco);
    b_factoring->setEnabled(!titulos && !banco);

    if (limpa && !outras) Campo("JUSTIFICATIVA").Clear();
    // Neither of these two blocks runs once there are titles, so the codes of a bordereau in use
    // stay as they are. The labels are cleared even while browsing, since they are only screen
    // text; the fields need limpa.
    if (!titulos && banco) {
        Label10->clear();
        if (limpa) Campo("CODIGO_FACTORING").Clear();
    }
    if (!titulos && !banco) {
        LabelProdutoFinanceiro->clear();
        Label8->clear();
        if (limpa) {
            for (const char* c : {"ID_PRODUTO_FINANCEIRO", "CODIGO_BANCO", "NUMERO_CONTA",
                                  "SEQUENCIAL_CONTA_CORRENTE", "NOME_CONTA"})
                Campo(c).Clear();
        }
    }

    // The date depends on the release alone: a bordereau with titles can still have its date
    // changed.
    orvex::module::HabilitaDBEdit(DBDateEdit1, !liberado);

    // Hidden first, so that the early return below, taken with closed parameters or no open row,
    // leaves no release button from an earlier row.
    B_Liberacao->hide();
    if (!Q_ParametroFinanceiro->Active() || !aberto) return;
    if (LiberacaoEmVigor()) {
        B_Liberacao->show();
        orvex::module::HabilitaControles(tbsTitulos, liberado ? 0 : 1);
        orvex::module::HabilitaControles(tbsLiberacaoCredito, liberado ? 0 : 1);
        // Must follow HabilitaControles, which acts on the whole release tab. In bank mode the
        // account edits there have to be locked again.
        EstadoContaLiberacao();
        B_Liberacao->setText(liberado ? QStringLiteral("Desfazer Liberação")
                                      : QStringLiteral("Liberação Crédito"));
    } else {
        // A bordereau released before the company stopped releasing stays locked.
        orvex::module::HabilitaControles(tbsTitulos, liberado ? 0 : 1);
    }
    grdTitulos->setEnabled(!liberado);
    rgpOpcao->setEnabled(!liberado);
}

void TF_Bordero_Detalhe::EstadoContaLiberacao() {
    // In "Banco" mode the release goes to the bordereau's own account: nothing to type there.
    const bool pode = !Liberado() && Modo() == TModoBordero::Factoring;
    // Bank, account and both lookup buttons share one condition, so that F3 cannot open a lookup
    // for a field that is locked.
    orvex::module::HabilitaDBEdit(edtBancoMovimento, pode);
    orvex::module::HabilitaDBEdit(edtContaMovimento, pode);
    b_banco_movimento->setEnabled(pode);
    btnCCmovimento->setEnabled(pode);
    if (!Liberado()) edtBancoMovimento->setEnabled(pode);
}

// ---------------------------------------------------------------------------------------------
// Show and "&Novo"

void TF_Bordero_Detalhe::FormShow() {
    // The product, its routine and the routine's validity are read afresh for this opening.
    Q_ProdutoFinanceiro->Close();
    if (Acoes) Acoes->NovaAbertura();
    FirstTabField = edtEmpresa;
    TF_DetailGrid2::FormShow();
    vMensagem = false;
    // The titles are fetched again with this bordereau's number. The query is closed first because
    // the new parameter only takes effect at the next opening.
    TQuery* t = Titulos();
    t->Close();
    t->ParamByName(QStringLiteral("BORDERO")).SetAsInteger(Campo("SEQUENCIAL_BORDERO").AsInteger());
    t->Open();
    // The exit handlers are run by hand to fill the labels from the row, since the user has left
    // no edit yet. edtEmpresaExit also opens the financial parameters, so it must come before
    // AtualizaEstadoCampos, which returns early while they are closed.
    edtCarteiraFacExit();
    edtBancoExit();
    DBEdit7Exit();
    edtEmpresaExit();
    edtTitulo->clear();
    Atualiza_Total();
    PageControl1->setCurrentWidget(tbsNegociacoes);
    plano_contas_unificado =
        orvex::module::ValorConfiguracao(QStringLiteral("plano_contas_unificado")).toInt();
    if (auto* c = grdTitulosDBBandedTableView1->ColumnByFieldName(QStringLiteral("CODIGO_EMPENHO")))
        c->SetCaption(plano_contas_unificado == 1 ? QStringLiteral("Conta Contábil")
                                                  : QStringLiteral("Empenho"));
    // Each opening starts on the title option. The controls are swapped by the call to
    // rgpOpcaoPropertiesChange below, after the state refresh.
    rgpOpcaoItens->button(0)->setChecked(true);
    AtualizaEstadoCampos();
    rgpOpcaoPropertiesChange();
    // The account numbers are remembered as numbers. An empty text, or one with a dash such as
    // "1234-5", does not convert and gives 0.
    vOldConta = Campo("NUMERO_CONTA").AsString().toDouble();
    vOldContaMovimento = Campo("NUMERO_CONTA_MOVIMENTO").AsString().toDouble();
    NumEditProdutoFinanceiroExit();
}

void TF_Bordero_Detalhe::B_NovoClick() {
    // The current row is saved before the new one is inserted, so what the user typed is not
    // carried into the new bordereau.
    Grava();
    // Like the list's "&Novo": a new bordereau starts as a bank bordereau.
    DefineModo(TModoBordero::Banco);
    Novo();
    // The window is already on the screen and will not be shown again, so FormShow is called
    // directly to load titles, labels and totals for the new row.
    if (ShowHandlerAttached()) FormShow();
    Label6->clear();
    Label8->clear();
    Label10->clear();
    PageControl1->setCurrentWidget(tbsNegociacoes);
}

void TF_Bordero_Detalhe::rgpOpcaoPropertiesChange() {
    if (Liberado()) return;
    // With no option checked the id is -1 and all three sets of controls are hidden. On a released
    // bordereau nothing is switched.
    const int opcao = rgpOpcaoItens->checkedId();
    const bool titulo = opcao == 0, remessa = opcao == 1, instrucao = opcao == 2;
    for (QWidget* w : std::initializer_list<QWidget*>{static_cast<QWidget*>(lblTitulo),
                                                      static_cast<QWidget*>(edtTitulo),
                                                      static_cast<QWidget*>(b_titulo)})
        w->setVisible(titulo);
    for (QWidget* w : std::initializer_list<QWidget*>{static_cast<QWidget*>(lblRemessa),
                                                      static_cast<QWidget*>(edtRemessa),
                                                      static_cast<QWidget*>(b_remessa)})
        w->setVisible(remessa);
    for (QWidget* w : std::initializer_list<QWidget*>{static_cast<QWidget*>(lblInstrucao),
                                                      static_cast<QWidget*>(edtInstrucao),
                                                      static_cast<QWidget*>(b_instrucao)})
        w->setVisible(instrucao);
    if (titulo) edtRemessa->clear();
    if (remessa) edtTitulo->clear();
    if (instrucao) edtInstrucao->clear();
}

// ---------------------------------------------------------------------------------------------
// Totals

void TF_Bordero_Detalhe::Atualiza_Total() {
    // Signals may arrive while the constructor is still running, before the actions object exists;
    // the total is then simply left for later.
    if (Acoes) Acoes->Atualiza_Total();
}

bool TF_Bordero_Detalhe::validacaoLiberacaoCredito() { return Acoes->validacaoLiberacaoCredito(); }

// ---------------------------------------------------------------------------------------------
// Simple lookups and the labels on exit

QVariant TF_Bordero_Detalhe::Pesquisa(const QString& sql, bool wordSearch) {
    // The dialog is one shared object, so the SQL, the result field and the search style are set
    // on each call; otherwise it would keep those of its last use. A null result means nothing was
    // chosen, and the callers then leave the row untouched.
    orvex::framework::TF_PesquisaGlobal* p = orvex::module::F_PesquisaGlobal;
    p->Query->Close();
    p->Query->SetSQLText(sql);
    p->ResultField = 2;
    p->WordSearch = wordSearch;
    return p->Open();
}

// The pattern of the simple lookups: the null test comes before EmEdicao, so a cancelled search
// does not put the row in edit. The exit handler is then called directly, because the focus is
// still in the edit and its label would otherwise keep the old text.
void TF_Bordero_Detalhe::b_empresa2Click() {
    Foca(edtEmpresa);
    const QVariant r = Pesquisa(sql::PesquisaEmpresa(), false);
    if (r.isNull()) return;
    EmEdicao();
    Campo("CODIGO_EMPRESA").SetValue(r);
    edtEmpresaExit();
}

void TF_Bordero_Detalhe::b_carteiraClick() {
    Foca(edtCarteiraFac);
    const QVariant r = Pesquisa(sql::PesquisaCarteira(), true);
    if (r.isNull()) return;
    EmEdicao();
    Campo("CODIGO_CARTEIRA").SetValue(r);
    edtCarteiraFacExit();
}

void TF_Bordero_Detalhe::b_bancoClick() {
    Foca(edtBanco);
    const QVariant r = Pesquisa(sql::PesquisaBanco(), true);
    if (r.isNull()) return;
    EmEdicao();
    Campo("CODIGO_BANCO").SetValue(r);
    // Besides the label, this reloads the financial product and the totals, which must happen for
    // a chosen bank just as for a typed one.
    edtBancoExit();
    PesquisarConta = true;
}

void TF_Bordero_Detalhe::b_banco_movimentoClick() {
    Foca(edtBancoMovimento);
    const QVariant r = Pesquisa(sql::PesquisaBanco(), true);
    if (r.isNull()) return;
    EmEdicao();
    Campo("CODIGO_BANCO_MOVIMENTO").SetValue(r);
    edtBancoMovimentoExit();
    PesquisarContaMovimento = true;
}

void TF_Bordero_Detalhe::b_factoringClick() {
    Foca(DBEdit7);
    const QVariant r = Pesquisa(sql::PesquisaFactoring(), true);
    if (r.isNull()) return;
    EmEdicao();
    Campo("CODIGO_FACTORING").SetValue(r);
    DBEdit7Exit();
}

void TF_Bordero_Detalhe::b_historicoClick() {
    // This lookup uses the other shared dialog, which receives its SQL and options in the call
    // itself, so nothing has to be set on it beforehand.
    const QVariant r = orvex::module::F_PesquisaGlobal5->Open(
        sql::PesquisaHistorico(), 1, 1, 1, orvex::framework::pgStyle::pgWordSearch, QString());
    if (r.isNull()) return;
    EmEdicao();
    Campo("CODIGO_HISTORICO").SetValue(r);
    edtHistoricoExit();
}

void TF_Bordero_Detalhe::edtEmpresaExit() {
    const QVariant empresa = Campo("CODIGO_EMPRESA").Value();
    // Only a company the user may work in is taken, as in the list's selector.
    if (!empresa.isNull()) {
        TQuery q;
        q.SetDatabaseName(QStringLiteral("Data_Base"));
        q.SetSQLText(sql::PermissaoEmpresa());
        q.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa.toDouble());
        q.Open();
        // Only the value 1 grants access. On refusal the row loses the company and the focus
        // returns to the edit.
        if (q.Fields(0).AsInteger() != 1) {
            Label42->clear();
            orvex::ui::MessageDlg(kEmpresaSemPermissao, orvex::ui::TMsgDlgType::mtWarning,
                                  {orvex::ui::TMsgDlgBtn::mbOK});
            EmEdicao();
            Campo("CODIGO_EMPRESA").Clear();
            Foca(edtEmpresa);
            // The company is now null and differs from the one the parameters were opened for, so
            // they are reopened and the release tab follows. This must happen before Abort, which
            // ends the handler here.
            AbreParametroFinanceiro();
            VisibilidadeLiberacao();
            orvex::Abort();
        }
    }
    Label42->setText(BuscaValor(QStringLiteral("ORVEX_FIS.Empresa"), QStringLiteral("Razao_Social"),
                                QStringLiteral("codigo_empresa"), QString(), empresa)
                         .toString());
    // Reopened without comparing companies, unlike in AbreParametroFinanceiro, so a changed
    // setting is seen even when the company is the same.
    Q_ParametroFinanceiro->Close();
    Q_ParametroFinanceiro->Open();
    VisibilidadeLiberacao();
}

void TF_Bordero_Detalhe::edtCarteiraFacExit() {
    Label6->setText(BuscaValor(QStringLiteral("ORVEX_FIN.Carteira"), QStringLiteral("Descricao"),
                               QStringLiteral("Codigo_Carteira"), QString(),
                               Campo("CODIGO_CARTEIRA").Value())
                        .toString());
}

void TF_Bordero_Detalhe::edtBancoExit() {
    Label8->setText(BuscaValor(QStringLiteral("ORVEX_FIN.Banco"), QStringLiteral("Nome"),
                               QStringLiteral("Codigo_Banco"), QString(),
                               Campo("CODIGO_BANCO").Value())
                        .toString());
    // The financial product depends on the bank, so it is loaded before the totals are
    // recalculated.
    CarregaProdutoFinanceiro();
    Atualiza_Total();
    PesquisarConta = true;
}

void TF_Bordero_Detalhe::DBEdit7Exit() {
    Label10->setText(BuscaValor(QStringLiteral("ORVEX_FIN.Factoring"),
                                QStringLiteral("Razao_Social"), QStringLiteral("Codigo_Factoring"),
                                QString(), Campo("CODIGO_FACTORING").Value())
                         .toString());
}

void TF_Bordero_Detalhe::edtBancoMovimentoExit() {
    lblBancoMovimento->setText(BuscaValor(QStringLiteral("ORVEX_FIN.Banco"), QStringLiteral("Nome"),
                                          QStringLiteral("Codigo_Banco"), QString(),
                                          Campo("CODIGO_BANCO_MOVIMENTO").Value())
                                   .toString());
    // The account belongs to a bank, so it is marked to be looked up again whenever this handler
    // runs, even if the bank is unchanged.
    PesquisarContaMovimento = true;
}

void TF_Bordero_Detalhe::edtHistoricoExit() {
    const QVariant d = BuscaValor(
        QStringLiteral("orvex_fin.historico_bancario"), QStringLiteral("descricao"),
        QStringLiteral("codigo_historico_bancario"), QString(), Campo("CODIGO_HISTORICO").Value());
    // Stops when the row already holds this description, so passing through the edit does not put
    // a browsed row in edit. If the code is cleared, the looked-up text is empty and differs from
    // the old one, and null is stored.
    if (orvex::db::VarToStr(d) == Campo("DESCRICAO_HISTORICO").AsString()) return;
    EmEdicao();
    Campo("DESCRICAO_HISTORICO").SetValue(d.toString().isEmpty() ? QVariant() : d);
}

// Serves both date edits. A changed bordereau date can move the row into or out of the release
// period: with a start of 10 March, going from 9 to 10 March makes the release tab appear. The
// visibility is therefore checked again at the end.
void TF_Bordero_Detalhe::DBDateEdit1Exit() {
    CarregaProdutoFinanceiro();
    vMensagem = false;
    Atualiza_Total();
    VisibilidadeLiberacao();
}

}  // namespace orvex::receivables
