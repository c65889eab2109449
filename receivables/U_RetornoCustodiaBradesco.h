#pragma once
// The Bradesco (237) cheque-custody return file, read into the host's return window.

namespace orvex::host {
class TF_RetornoCustodiaCheque;
}

namespace orvex::receivables {

void LeRetornoCustodiaBradesco(orvex::host::TF_RetornoCustodiaCheque& form);

}  // namespace orvex::receivables
