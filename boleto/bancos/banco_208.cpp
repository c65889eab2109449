/*
 * Builds bank 208 wholly from shared rules; bank 237 uses the same digit and free field rules.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco208 = TBancoPorRegras<u"BTG Pactual", DigitoCorrespondente, CampoLivreCorrespondente,
                                    TextosCarteiraNossoNumero, LargurasCorrespondente>;

void Registrar208() { RegistrarBancoArquivosFalse<TblBanco208>("208"); }

}  // namespace boleto::bancos
