#pragma once
// The module's start-up, exports and shutdown. The exported C functions of the shared library
// call these. The globals they set live beneath the windows (suite/U_Globais.h, and F_Bordero
// with its window).

#include <libpq-fe.h>

#include <QDateTime>
#include <QPointer>
#include <functional>

#include "receivables/U_Bordero.h"
#include "suite/U_Globais.h"

namespace orvex::host {
class IRemessaCustodiaCheque;
class IRetornoCustodiaCheque;
}  // namespace orvex::host

namespace orvex::module {

using orvex::receivables::F_Bordero;

// The clocks compared by ex_bordero: the server's (DataHoraServidor) and the local one. Tests
// replace them; an empty function puts the real clock back.
extern std::function<QDateTime()> RelogioServidor;
extern std::function<QDateTime()> RelogioLocal;

// True when the two clocks differ by at most 0.125 day (three hours).
bool RelogiosCompativeis(const QDateTime& servidor, const QDateTime& local);

// Start-up block: runs once when the module is loaded, after the units' initialization.
void InicializaModulo();
// What unloading the module does: frees the application object and all it still owns.
void FinalizaModulo();

void DBSync(void* aplicacao, PGconn* HandleBanco, void* reservado);
void ex_bordero(void* aplicacao, unsigned char Modal);
void ex_remessa_custodia_cheque_bradesco(orvex::host::IRemessaCustodiaCheque** form);
void ex_retorno_custodia_cheque_bradesco(orvex::host::IRetornoCustodiaCheque* form);
void LibExit();

}  // namespace orvex::module
