#pragma once
// The edit window of one bordereau. It has no bordereau dataset of its own: its data-aware
// controls bind the data sources of the list window that owns it, and its code reaches that
// window's Q_Bordero and Q_Titulo_Receber through Owner() (never through another window's
// datasets). A bordereau is a bank bordereau ("Banco": bank, account and financial product)
// or a factoring one ("Factoring").

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVariant>
#include <memory>

#include "framework/C_DetailGrid2.h"
#include "platform/db/db.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/grid.h"

namespace Ui {
class TF_Bordero_Detalhe;
}

namespace orvex::receivables {

class TF_Bordero;
class TAcoesBordero;

enum class TModoBordero { Banco, Factoring };

class TF_Bordero_Detalhe : public orvex::framework::TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_Bordero_Detalhe(TF_Bordero* owner);
    ~TF_Bordero_Detalhe() override;

    TF_Bordero* Owner() const { return owner_; }

    // The mode the radio pair shows, and setting it as a click on the button would.
    TModoBordero Modo() const;
    void DefineModo(TModoBordero modo);
    // The mode of the list's current row: a bank when it names one, a factoring company when
    // it names one, else a bank bordereau.
    TModoBordero ModoDaLinha() const;

    // The financial parameters of the row's company, opened (again when the company changed).
    orvex::db::TQuery* AbreParametroFinanceiro();
    // The release makes a bank movement for this bordereau (parameter on, date reached).
    bool LiberacaoEmVigor() const;
    // The bordereau's credit was released.
    bool Liberado() const;
    // Shows the release tab (when visible) and focuses the edit when it can take the focus.
    void MostraLiberacao(QWidget* edit);

    // Recomputes the bordereau's money fields from its titles and charges.
    void Atualiza_Total();
    // The checks before the credit release (their messages shown); false: no release.
    bool validacaoLiberacaoCredito();
    // The titles tab's and the release button's actions, and the totals (owned by the window).
    TAcoesBordero* Acoes = nullptr;
    void AtualizaEstadoCampos();

    // Toolbar.
    QToolButton* B_Liberacao = nullptr;
    // Header.
    orvex::ui::TDBText* txtBordero = nullptr;
    orvex::ui::TDBEdit* edtEmpresa = nullptr;
    QToolButton* b_empresa2 = nullptr;
    QLabel* Label42 = nullptr;
    orvex::ui::TDBDateEdit* DBDateEdit1 = nullptr;
    orvex::ui::TDBEdit* edtCarteiraFac = nullptr;
    QToolButton* b_carteira = nullptr;
    QLabel* Label6 = nullptr;
    orvex::ui::TDBEdit* edtNumBorderoBanco = nullptr;
    orvex::ui::TDBText* edtTotalTitulos = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* tbsNegociacoes = nullptr;
    QWidget* tbsTitulos = nullptr;
    QWidget* tbsLiberacaoCredito = nullptr;
    // "Negociações".
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QGroupBox* grbGrupoBanco = nullptr;
    orvex::ui::TDBEdit* edtBanco = nullptr;
    QToolButton* b_banco = nullptr;
    QLabel* Label8 = nullptr;
    orvex::ui::TDBEdit* edtContaCorrente = nullptr;
    QToolButton* btnCC = nullptr;
    orvex::ui::TDBText* txtCC = nullptr;
    orvex::ui::TDBEdit* NumEditProdutoFinanceiro = nullptr;
    QToolButton* BtnBuscaProdutoFinanceiro = nullptr;
    QLabel* LabelProdutoFinanceiro = nullptr;
    QGroupBox* grbFactoring = nullptr;
    orvex::ui::TDBEdit* DBEdit7 = nullptr;
    QToolButton* b_factoring = nullptr;
    QLabel* Label10 = nullptr;
    orvex::ui::TcxDBCalcEdit* edtValorBruto = nullptr;
    orvex::ui::TcxDBCalcEdit* edtTaxaFac = nullptr;
    orvex::ui::TcxDBCalcEdit* edtCustoFac = nullptr;
    orvex::ui::TcxDBCalcEdit* edtJuros = nullptr;
    orvex::ui::TcxDBCalcEdit* edtTarifa = nullptr;
    orvex::ui::TcxDBCalcEdit* edtRecompra = nullptr;
    orvex::ui::TcxDBCalcEdit* edtOutrasTaxas = nullptr;
    orvex::ui::TDBEdit* edtJustificativa = nullptr;
    orvex::ui::TDBText* txtValorLiquidoFactoring = nullptr;
    // "Títulos".
    QGroupBox* rgpOpcao = nullptr;
    QButtonGroup* rgpOpcaoItens = nullptr;
    QLabel* lblTitulo = nullptr;
    QLineEdit* edtTitulo = nullptr;
    QToolButton* b_titulo = nullptr;
    QLabel* lblRemessa = nullptr;
    QLineEdit* edtRemessa = nullptr;
    QToolButton* b_remessa = nullptr;
    QLabel* lblInstrucao = nullptr;
    QLineEdit* edtInstrucao = nullptr;
    QToolButton* b_instrucao = nullptr;
    QPushButton* b_adiciona = nullptr;
    QPushButton* b_exclui = nullptr;
    QWidget* grdTitulos = nullptr;
    orvex::ui::TcxGridDBBandedTableView* grdTitulosDBBandedTableView1 = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    orvex::ui::TDBText* DBText1 = nullptr;
    // "Liberação Crédito".
    orvex::ui::TDBEdit* edtBancoMovimento = nullptr;
    QToolButton* b_banco_movimento = nullptr;
    QLabel* lblBancoMovimento = nullptr;
    orvex::ui::TDBEdit* edtContaMovimento = nullptr;
    QToolButton* btnCCmovimento = nullptr;
    orvex::ui::TDBEdit* edtDescContaCorrenteMovimento = nullptr;
    orvex::ui::TDBEdit* edtHistorico = nullptr;
    QToolButton* b_historico = nullptr;
    orvex::ui::TDBEdit* edtDescHistorico = nullptr;
    orvex::ui::TDBDateEdit* edtDataLiberacao = nullptr;
    QLabel* txtTaxasMovimento = nullptr;
    QLabel* Lbl_Juros = nullptr;
    QLabel* Lbl_Tarifa = nullptr;
    QLabel* Lbl_Recompra = nullptr;
    QLabel* Lbl_OutrasTaxas = nullptr;
    QLabel* Lbl_CustoRegistro = nullptr;

    // Datasets of the window.
    orvex::db::TQuery* Q_ParametroFinanceiro = nullptr;
    orvex::db::TQuery* Q_Conta = nullptr;
    orvex::db::TQuery* Q_ProdutoFinanceiro = nullptr;
    orvex::db::TQuery* Q_Total = nullptr;
    orvex::db::TDataSource* DS_Total = nullptr;

    // Window state (see the account and product routines).
    bool PesquisarConta = false;
    bool v_conta_duplicada = false;
    bool v_conta_duplicada_movimento = false;
    bool vMensagem = false;
    bool PesquisarContaMovimento = false;
    double vOldConta = 0;
    double vOldContaMovimento = 0;
    int plano_contas_unificado = 0;
    QVariant Result2;

    // Mode handlers.
    void RadioButton2Click();
    void RadioButton3Click();
    // Lookups.
    void b_empresa2Click();
    void b_carteiraClick();
    void b_bancoClick();
    void b_factoringClick();
    void b_banco_movimentoClick();
    void b_historicoClick();
    // Labels on exit.
    void edtEmpresaExit();
    void edtCarteiraFacExit();
    void edtBancoExit();
    void DBEdit7Exit();
    void edtBancoMovimentoExit();
    void edtHistoricoExit();
    void DBDateEdit1Exit();
    // Account and financial product.
    void btnCCClick();
    void btnCCmovimentoClick();
    void edtContaCorrenteEnter();
    void edtContaMovimentoEnter();
    void edtContaCorrenteExit();
    void edtContaMovimentoExit();
    void edtContaCorrenteChange(QObject* Sender);
    void BtnBuscaProdutoFinanceiroClick();
    void NumEditProdutoFinanceiroExit();
    // Titles tab: the entry option.
    void rgpOpcaoPropertiesChange();

protected:
    void FormShow() override;
    void B_NovoClick() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The account pair or the release account pair (the table of the two roles).
    struct TContaPar;
    TContaPar Par(bool movimento);
    void ContaLookup(bool movimento);
    void ContaEnter(bool movimento);
    void ContaExit(bool movimento);
    void CarregaProdutoFinanceiro();
    void LimpaProdutoFinanceiro();
    bool ValidaFiltroProdutoFinanceiro();
    void Q_ParametroFinanceiroBeforeOpen(orvex::db::TDataSet* DataSet);
    void PageControl1Change();
    // The release tab's amounts, from the row as it is now.
    void ValoresLiberacao();
    // The release bank and account: typed only in "Factoring" mode, before the release.
    void EstadoContaLiberacao();
    void VisibilidadeLiberacao();
    // The constructor's wiring, in this order.
    void MontaBarra();
    void PegaControles();
    void LigaDados();
    void MontaGradeTitulos();
    void LigaEventos();
    void AjustaTamanho();

    // The list's bordereau row and titles.
    orvex::db::TQuery* Bordero() const;
    orvex::db::TQuery* Titulos() const;
    orvex::db::TField& Campo(const char* nome) const;
    // Puts the bordereau row in edit state when it is open and not editing.
    void EmEdicao();
    bool Editando() const;
    // A simple lookup of the TF_PesquisaGlobal kind: the result (column 2) or null.
    QVariant Pesquisa(const QString& sql, bool wordSearch);
    void Foca(QWidget* w);

    TF_Bordero* owner_;
    std::unique_ptr<Ui::TF_Bordero_Detalhe> ui_;
    // The last focus loss was a dialog or another window taking the focus, not an exit.
    bool saidaDaJanela_ = false;
    // Last member, so the first to go: the actions watch the window's controls, which go only
    // when the window's base destroys its children.
    std::unique_ptr<TAcoesBordero> acoes_;
};

}  // namespace orvex::receivables
