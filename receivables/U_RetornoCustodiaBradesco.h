#pragma once
// The Bradesco (237) cheque-custody return file, read into the host's return window: the file
// must belong to the header's agency and account; every cheque line names the custody item it
// answers (by the item number or by the cheque's magnetic-ink text); items returned before are
// refused; one row per returned cheque is appended to the window's items and the items' cached
// updates are applied (the host's save commits them).

#include <QString>

namespace orvex::host {
class IRetornoCustodiaCheque;
}

namespace orvex::receivables {

void LeRetornoCustodiaBradesco(const orvex::host::IRetornoCustodiaCheque& form);

// The text from its first character that is not "0"; empty when it holds only zeros.
QString RemoveZerosEsquerda(const QString& texto);

}  // namespace orvex::receivables
