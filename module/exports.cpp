// The module's exported entry points, with the host's argument positions, and what runs when
// the host loads and unloads the module.

#include <libpq-fe.h>

#include <cstdio>
#include <exception>

#include "module/U_Modulo.h"

#ifdef ORVEX_COM_BOLETO
#include "boleto/boleto_init.h"
#include "platform/registry/registry.h"
#endif
#ifdef ORVEX_COM_SERVICOS
#include "platform/soap/registry.h"
#include "services/services_init.h"
#endif

#define ORVEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#ifdef ORVEX_COM_SERVICOS
// The contracts register with the SOAP run time when it is first used: nothing in the module's
// windows calls a service, and their thousands of registrations would double the load.
bool servicosRegistrados = false;
void RegistraServicos() {
    services::InicializaUnidades();
    servicosRegistrados = true;
}
#endif

// Load: the libraries' units first, then the module's start-up block. Nothing may escape into
// the loader; the exports report a module that did not start. The bank classes register with
// the class registry when it is first read, not here: most sessions never look a bank up.
__attribute__((constructor)) void CarregaModulo() {
    try {
#ifdef ORVEX_COM_BOLETO
        orvex::registry::RegisterOnFirstUse(boleto::InicializaUnidades);
#endif
#ifdef ORVEX_COM_SERVICOS
        soap::RegisterOnFirstUse(RegistraServicos);
#endif
        orvex::module::InicializaModulo();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex_receivables: falha ao iniciar o módulo: %s\n", e.what());
    }
}

// Unload: what the module still owns, then the units' finalization.
__attribute__((destructor)) void DescarregaModulo() {
    try {
        orvex::module::FinalizaModulo();
#ifdef ORVEX_COM_SERVICOS
        if (servicosRegistrados) services::FinalizaUnidades();
#endif
    } catch (...) {
    }
}

}  // namespace

ORVEX_EXPORT void DBSync(void* aplicacao, PGconn* HandleBanco, void* reservado) {
    orvex::module::DBSync(aplicacao, HandleBanco, reservado);
}

ORVEX_EXPORT void ex_bordero(void* aplicacao, unsigned char Modal) {
    orvex::module::ex_bordero(aplicacao, Modal);
}

ORVEX_EXPORT void ex_remessa_custodia_cheque_bradesco(orvex::host::IRemessaCustodiaCheque** form) {
    orvex::module::ex_remessa_custodia_cheque_bradesco(form);
}

ORVEX_EXPORT void ex_retorno_custodia_cheque_bradesco(orvex::host::IRetornoCustodiaCheque* form) {
    orvex::module::ex_retorno_custodia_cheque_bradesco(form);
}

ORVEX_EXPORT void LibExit() { orvex::module::LibExit(); }
