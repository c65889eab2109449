#include "boleto/bancos/regras.h"

namespace boleto::bancos {

using TblBanco329 =
    TBancoPorRegras<u"QI SCD", DigitoCarteiraP, CampoLivreCarteiraConta, TextosNossoNumero11>;

void Registrar329() { RegistrarBancoArquivosFalse<TblBanco329>("329"); }

}  // namespace boleto::bancos
