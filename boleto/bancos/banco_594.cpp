#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco594 = TBancoPorRegras<u"ASA SCD.", DigitoAgenciaCarteira, CampoLivreAgenciaCarteira,
                                    TextosNossoNumero11>;

void Registrar594() { RegistrarBancoSemArquivos<TblBanco594>("594"); }

}  // namespace boleto::bancos
