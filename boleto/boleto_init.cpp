/*
 * Enters the bank classes one by one and then builds the API column maps, all inside one guarded
 * lambda. A thread that calls while another is still registering waits for it to finish, so no
 * caller returns to a half-filled registry.
 */
#include "boleto/boleto_init.h"

#include <mutex>

#include "boleto/bancos/regras.h"
#include "boleto/campos_api.h"

namespace boleto {

void InicializaUnidades() {
    static std::once_flag unica;
    // If a registration throws, the flag stays unset and the next call starts again from the first
    // bank.
    std::call_once(unica, [] {
        using namespace bancos;
        // The units' order.
        Registrar707();
        Registrar237();
        Registrar001();
        Registrar004();
        Registrar275();
        Registrar356();
        Registrar033();
        Registrar341();
        Registrar453();
        Registrar422();
        Registrar399();
        Registrar479();
        Registrar409();
        Registrar347();
        Registrar653();
        Registrar745();
        Registrar748();
        Registrar756();
        Registrar104();
        Registrar246();
        Registrar212();
        Registrar643();
        Registrar224();
        Registrar021();
        Registrar604();
        Registrar329();
        Registrar457();
        Registrar094();
        Registrar274();
        Registrar594();
        Registrar133();
        Registrar336();
        Registrar208();
        Registrar637();
        // The boleto-API column maps.
        InicializaCamposAPI();
    });
}

}  // namespace boleto
