#pragma once
// Registration of the service contract units with the SOAP run time.

namespace services {

// Runs each contract unit's registration once, in the units' order. The module calls it when it
// loads, before any export can be called.
void InicializaUnidades();
// Gives each unit's run-once count back, in reverse order; registrations are never undone.
void FinalizaUnidades();

}  // namespace services
