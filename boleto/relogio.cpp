/*
 * Keeps one replaceable clock behind a mutex; Agora reads it, and RelogioFixo swaps in a fixed one
 * and puts the previous back when destroyed.
 */
#include "boleto/relogio.h"

#include <mutex>

namespace boleto {

namespace {
std::mutex gTrava;
TRelogio gRelogio;
}  // namespace

QDateTime Agora() {
    // Copied so that the clock runs with gTrava released and may itself call DefinirRelogio
    // without deadlock.
    TRelogio relogio;
    {
        std::lock_guard guard(gTrava);
        relogio = gRelogio;
    }
    return relogio ? relogio() : QDateTime::currentDateTime();
}

TRelogio DefinirRelogio(TRelogio ARelogio) {
    std::lock_guard guard(gTrava);
    TRelogio anterior = std::move(gRelogio);
    gRelogio = std::move(ARelogio);
    return anterior;
}

RelogioFixo::RelogioFixo(const QDateTime& AMomento)
    : anterior_(DefinirRelogio([AMomento] { return AMomento; })) {}

RelogioFixo::~RelogioFixo() { DefinirRelogio(std::move(anterior_)); }

}  // namespace boleto
