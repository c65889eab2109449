#pragma once
// The receivables windows (receivables/): what the layer keeps. The bordereau and cheque-custody
// windows sit on framework/, suite/ and platform, and include nothing of module/ or host/; what
// they read of the host's forms comes through suite/host_custodia.h. SQL goes through the
// dataset layer, values always as bound parameters; logic returns refusals, windows show them.
//
// The bordereau list window. It owns the two datasets the bordereau feature works on: the
// bordereaux (Q_Bordero) and the titles of one bordereau (Q_Titulo_Receber); its edit window
// binds their data sources. Every post of a bordereau, whoever posts it, passes the checks of
// Q_BorderoBeforePost here.

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTableView>
#include <memory>

#include "framework/C_EntryGrid2.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"

namespace Ui {
class TF_Bordero;
}

namespace orvex::receivables {

class TF_Bordero_Detalhe;

class TF_Bordero : public orvex::framework::TF_EntryGrid2 {
    Q_OBJECT
public:
    explicit TF_Bordero(QWidget* parent = nullptr);
    ~TF_Bordero() override;

    // True when no remittance was generated from the bordereau (for the one title, or for any
    // title when sequencial_titulo_receber is 0); otherwise shows where it went and is false.
    bool verificaRemessa(double sequencial_bordero, double sequencial_titulo_receber);
    // The current row's financial product is active, of direct discount, of the row's bank and
    // account, and in force on the bordereau's date.
    bool ValidaDataProdutoFinanceiro();

    orvex::db::TQuery* Q_Bordero = nullptr;
    orvex::db::TUpdateSQL* Upd_Bordero = nullptr;
    orvex::db::TDataSource* DS_Bordero = nullptr;
    orvex::db::TQuery* Q_Titulo_Receber = nullptr;
    orvex::db::TUpdateSQL* Upd_Titulo_Receber = nullptr;
    orvex::db::TDataSource* DS_Titulo_Receber = nullptr;
    orvex::db::TQuery* Q_Empresa = nullptr;
    orvex::db::TDataSource* DSEmpresa = nullptr;
    // The company selector: "<Todas>" (0) or one of the companies the user may see.
    QComboBox* DBLookupComboBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* grdBordero = nullptr;
    orvex::ui::TcxGridDBTableView* grdBorderoDBTableView1 = nullptr;
    TF_Bordero_Detalhe* F_Bordero_Detalhe = nullptr;

    // The company the selector shows (0: every company).
    double EmpresaSelecionada() const;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void B_NovoClick() override;
    void B_AlteraClick() override;
    void B_ExcluiClick() override;
    void B_PrintClick() override;
    void DBLookupComboBox1Click();
    void grdBorderoDBTableView1DblClick();

    void Q_BorderoAfterInsert(orvex::db::TDataSet* DataSet);
    void Q_BorderoBeforePost(orvex::db::TDataSet* DataSet);
    void Q_BorderoBeforeDelete(orvex::db::TDataSet* DataSet);
    void Q_BorderoAfterOpen(orvex::db::TDataSet* DataSet);
    void Q_Titulo_ReceberAfterOpen(orvex::db::TDataSet* DataSet);

private:
    void CriaDados();
    void PreencheEmpresas();
    // Shows a warning with OK and aborts the post silently.
    [[noreturn]] void Recusa(const QString& mensagem,
                             orvex::ui::TMsgDlgType tipo = orvex::ui::TMsgDlgType::mtWarning);
    // The account belongs to the bank and the company.
    bool ContaDoBanco(const QVariant& conta, const QVariant& banco, const QVariant& empresa);
    std::unique_ptr<Ui::TF_Bordero> ui_;
};

// The width a grid column needs to show its header (on two lines at most when duasLinhas) and
// a usual value of it, in the grid's fonts.
int LarguraColuna(const QTableView* grade, const QString& titulo, const QString& amostra,
                  bool duasLinhas = false);

// The bordereau window last created by ex_bordero (null once it is freed).
extern QPointer<TF_Bordero> F_Bordero;

}  // namespace orvex::receivables
