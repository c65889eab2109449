#pragma once
// The host's cheque-custody windows, declared once for the host and the module: the module's
// custody exports read these members of the host's forms.

#include <QString>
#include <memory>

#include "framework/C_Single_Form5.h"
#include "platform/db/db.h"
#include "platform/ui/form.h"

namespace Ui {
class TF_RemessaCustodiaCheque;
}

namespace orvex::host {

// Sends a custody batch to bank 237: the batch, its cheques and the file to write.
class TF_RemessaCustodiaCheque : public orvex::framework::TF_Single_Form5 {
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

private:
    std::unique_ptr<Ui::TF_RemessaCustodiaCheque> ui_;
};

// Processes the bank's return file of a custody batch: the return header row (MainTable) and
// its items, kept in cached updates until the window saves.
class TF_RetornoCustodiaCheque : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_RetornoCustodiaCheque(QWidget* parent = nullptr);
    ~TF_RetornoCustodiaCheque() override;

    // The return header: NOME_ARQUIVO, CODIGO_AGENCIA, NUMERO_CONTA, ID_CUSTODIA_CHEQUE_RETORNO.
    // (The edit base form's main query once this window is built on it.)
    orvex::db::TQuery* MainTable = nullptr;

    // The return items over ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM, with cached updates.
    orvex::db::TQuery* Q_CustodiaChequeRetornoItem = nullptr;
    orvex::db::TUpdateSQL* Upd_CustodiaChequeRetornoItem = nullptr;
};

}  // namespace orvex::host
