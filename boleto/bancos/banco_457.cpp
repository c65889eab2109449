/*
 * Builds bank 457 from the same four shared rules as bank 274, under its own name.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco457 = TBancoPorRegras<u"UY3", DigitoCarteiraP, CampoLivreCarteiraConta,
                                    TextosCarteiraNossoNumero, LargurasCarteiraConta>;

void Registrar457() { RegistrarBancoArquivosFalse<TblBanco457>("457"); }

}  // namespace boleto::bancos
