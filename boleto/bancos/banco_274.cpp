/*
 * Builds bank 274 from the shared portfolio-and-account rules, whose check digit can be the letter
 * P.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco274 = TBancoPorRegras<u"Banco BMP", DigitoCarteiraP, CampoLivreCarteiraConta,
                                    TextosCarteiraNossoNumero, LargurasCarteiraConta>;

void Registrar274() { RegistrarBancoArquivosFalse<TblBanco274>("274"); }

}  // namespace boleto::bancos
