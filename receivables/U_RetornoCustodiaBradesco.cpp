#include "receivables/U_RetornoCustodiaBradesco.h"

#include <stdexcept>

#include "host/U_CustodiaCheque.h"

namespace orvex::receivables {

void LeRetornoCustodiaBradesco(orvex::host::TF_RetornoCustodiaCheque& form) {
    (void)form;
    throw std::runtime_error(
        "A leitura do retorno de custódia Bradesco ainda não está disponível.");
}

}  // namespace orvex::receivables
