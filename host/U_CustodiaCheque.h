#pragma once
// The host's cheque-custody windows. The module's custody exports read them through the
// contract they implement (suite/host_custodia.h).

#include <QString>
#include <QToolButton>
#include <functional>
#include <memory>

#include "framework/C_DetailGrid2.h"
#include "framework/C_Single_Form5.h"
#include "platform/db/db.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "suite/host_custodia.h"

namespace Ui {
class TF_RemessaCustodiaCheque;
class TF_RetornoCustodiaCheque;
}  // namespace Ui

namespace orvex::host {

// Sends a custody batch to bank 237: the batch, its cheques and the file to write.
class TF_RemessaCustodiaCheque : public orvex::framework::TF_Single_Form5,
                                 public IRemessaCustodiaCheque {
    Q_OBJECT
public:
    explicit TF_RemessaCustodiaCheque(QWidget* parent = nullptr);
    ~TF_RemessaCustodiaCheque() override;

    // Opens the batch and its cheques on the host's database and sets the file to write.
    void AbreRemessa(orvex::db::TDatabase* banco, double idCustodiaCheque,
                     const QString& caminhoArquivo);

    // The custody batches; the current row is the batch being sent (DATA_ENVIO).
    orvex::db::TQuery* Q_CustodiaCheque = nullptr;
    // The batch's cheques, parameter ID_CUSTODIA_CHEQUE.
    orvex::db::TQuery* Q_CustodiaChequeItem = nullptr;
    // Full path of the file to write.
    QString CaminhoArquivo;

    orvex::db::TDataSet* LoteCustodia() const override { return Q_CustodiaCheque; }
    orvex::db::TDataSet* ChequesCustodia() const override { return Q_CustodiaChequeItem; }
    QString CaminhoRemessa() const override { return CaminhoArquivo; }

private:
    std::unique_ptr<Ui::TF_RemessaCustodiaCheque> ui_;
};

// Processes the bank's return file of a custody batch: the return header row (the edit base
// form's MainTable) and its items, kept in cached updates until the window saves. Importing
// hands the window to the module's reader inside a transaction; saving commits it, leaving
// without saving rolls it back.
class TF_RetornoCustodiaCheque : public orvex::framework::TF_DetailGrid2,
                                 public IRetornoCustodiaCheque {
    Q_OBJECT
public:
    explicit TF_RetornoCustodiaCheque(QWidget* parent = nullptr);
    ~TF_RetornoCustodiaCheque() override;

    // Opens a return header and its items on the host's database; the header becomes the
    // window's record.
    void AbreRetorno(orvex::db::TDatabase* banco, double idRetorno);
    // Reads the return file named in the header (NOME_ARQUIVO) through the module.
    void Importa();
    // Saves the header and commits what the import applied.
    void Salva() { Grava(); }
    // The last import was saved (a save that failed, or leaving with "Não", is none).
    bool Gravado() const { return gravado_; }

    // The module's reader (its export), set by the host.
    std::function<void(TF_RetornoCustodiaCheque*)> Importador;

    // The return header: NOME_ARQUIVO, CODIGO_AGENCIA, NUMERO_CONTA, ID_CUSTODIA_CHEQUE_RETORNO.
    orvex::db::TQuery* Q_CustodiaChequeRetorno = nullptr;
    orvex::db::TUpdateSQL* Upd_CustodiaChequeRetorno = nullptr;
    orvex::db::TDataSource* DS_CustodiaChequeRetorno = nullptr;
    // The return items over ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM, with cached updates.
    orvex::db::TQuery* Q_CustodiaChequeRetornoItem = nullptr;
    orvex::db::TUpdateSQL* Upd_CustodiaChequeRetornoItem = nullptr;
    orvex::db::TDataSource* DS_CustodiaChequeRetornoItem = nullptr;

    QToolButton* B_Importa = nullptr;
    orvex::ui::TDBEdit* edtAgencia = nullptr;
    orvex::ui::TDBEdit* edtConta = nullptr;
    orvex::ui::TDBEdit* edtArquivo = nullptr;
    orvex::ui::TDBGrid* grdItens = nullptr;

    orvex::db::TDataSet* CabecalhoRetorno() const override { return MainTable; }
    orvex::db::TQuery* ItensRetorno() const override { return Q_CustodiaChequeRetornoItem; }

protected:
    void Grava() override;
    void FormClose(orvex::ui::TCloseAction& Action) override;

private:
    // Rolls back what was applied and not saved.
    void Desfaz();
    std::unique_ptr<Ui::TF_RetornoCustodiaCheque> ui_;
    bool gravado_ = false;
};

}  // namespace orvex::host
