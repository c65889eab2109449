#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

// The portfolio 3 on the boleto (2 for the digit and in the free field); B7+ alone limits
// nothing.
TLarguras Larguras(const TDados&) { return {.A = 4, .C = 7, .K = 3, .N = 11, .U = 7}; }

}  // namespace

using TblBanco329 = TBancoPorRegras<u"QI SCD", DigitoCarteiraP, CampoLivreCarteiraConta,
                                    TextosNossoNumero11, Larguras>;

void Registrar329() { RegistrarBancoArquivosFalse<TblBanco329>("329"); }

}  // namespace boleto::bancos
