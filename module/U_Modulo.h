#pragma once
// The module's start-up, exports and shutdown, and its globals. The exported C functions of the
// shared library call these.

#include <libpq-fe.h>

#include <QDateTime>
#include <QPointer>
#include <functional>

namespace orvex::framework {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
}  // namespace orvex::framework
namespace orvex::receivables {
class TF_Bordero;
}
namespace orvex::host {
class TF_RemessaCustodiaCheque;
class TF_RetornoCustodiaCheque;
}  // namespace orvex::host

namespace orvex::module {

class TF_Erro;
class TDataModule_Library;

// Globals, owned by the module's application object.
extern orvex::framework::TF_PesquisaGlobal* F_PesquisaGlobal;
extern orvex::framework::TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern orvex::framework::TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern orvex::framework::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
extern TF_Erro* F_Erro;
extern TDataModule_Library* DataModule_Library;
// The bordereau window last created by ex_bordero (null once it is freed).
extern QPointer<orvex::receivables::TF_Bordero> F_Bordero;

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
void ex_remessa_custodia_cheque_bradesco(orvex::host::TF_RemessaCustodiaCheque** form);
void ex_retorno_custodia_cheque_bradesco(orvex::host::TF_RetornoCustodiaCheque* form);
void LibExit();

}  // namespace orvex::module
