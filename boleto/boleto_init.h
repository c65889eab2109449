#pragma once

namespace boleto {

// Registers every bank class under its name ("TblBanco" + three-digit code) in the platform's
// class registry and builds the boleto-API column maps. Runs once, however often it is called;
// the module calls it when it loads.
void InicializaUnidades();

}  // namespace boleto
