/*
 * Builds bank 133 wholly from shared rules; its text rule also serves bank 208, so changes reach
 * both.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco133 = TBancoPorRegras<u"CRESOL", DigitoCarteiraP, CampoLivreCarteiraConta,
                                    TextosCarteiraNossoNumero, LargurasCarteiraConta>;

void Registrar133() { RegistrarBancoArquivosFalse<TblBanco133>("133"); }

}  // namespace boleto::bancos
