/*
 * Builds bank 212 wholly from shared rules; bank 224 calls the same digit and free field
 * functions.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco212 =
    TBancoPorRegras<u" Banco Original S/A", DigitoAgenciaCarteira, CampoLivreAgenciaCarteira,
                    TextosAgenciaCarteira, LargurasAgenciaCarteira>;

void Registrar212() { RegistrarBancoSemArquivos<TblBanco212>("212"); }

}  // namespace boleto::bancos
