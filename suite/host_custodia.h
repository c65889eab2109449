#pragma once
// What the module reads of the host's cheque-custody forms. The host's forms implement these
// two interfaces and hand them to the custody exports; the module knows nothing else of the host.
// Both sides are built against this header, so its layout is the contract between them.

#include <QString>

namespace orvex::db {
class TDataSet;
class TQuery;
}  // namespace orvex::db

namespace orvex::host {

// The remittance form (a single-record form): the batch being sent, its cheques and the file.
class IRemessaCustodiaCheque {
public:
    // The custody batches; the current row is the batch being sent (DATA_ENVIO).
    virtual orvex::db::TDataSet* LoteCustodia() const = 0;
    // The batch's cheques.
    virtual orvex::db::TDataSet* ChequesCustodia() const = 0;
    // Full path of the file to write.
    virtual QString CaminhoRemessa() const = 0;

protected:
    ~IRemessaCustodiaCheque() = default;
};

// The return form (an edit form): the return header row and its items with cached updates.
class IRetornoCustodiaCheque {
public:
    // The return header: NOME_ARQUIVO, CODIGO_AGENCIA, NUMERO_CONTA, ID_CUSTODIA_CHEQUE_RETORNO.
    virtual orvex::db::TDataSet* CabecalhoRetorno() const = 0;
    // The return items over ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM, opened with cached updates.
    virtual orvex::db::TQuery* ItensRetorno() const = 0;

protected:
    ~IRetornoCustodiaCheque() = default;
};

}  // namespace orvex::host
