/*
 * Builds bank 246 entirely from the shared agency-and-portfolio rules; only its name and
 * registration are its own.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco246 =
    TBancoPorRegras<u"ABC do Brasil", DigitoAgenciaCarteira, CampoLivreAgenciaCarteira,
                    TextosAgenciaCarteira, LargurasAgenciaCarteira>;

void Registrar246() { RegistrarBancoSemArquivos<TblBanco246>("246"); }

}  // namespace boleto::bancos
