#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

// The number 11 on the boleto (N11), 10 for the digit and in the free field.
TLarguras Larguras(const TDados&) { return {.A = 4, .V = 7, .K = 3, .N = 11, .U = 7}; }

}  // namespace

using TblBanco594 = TBancoPorRegras<u"ASA SCD.", DigitoAgenciaCarteira, CampoLivreAgenciaCarteira,
                                    TextosNossoNumero11, Larguras>;

void Registrar594() { RegistrarBancoSemArquivos<TblBanco594>("594"); }

}  // namespace boleto::bancos
