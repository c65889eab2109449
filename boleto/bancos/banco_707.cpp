#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + Z(d.B, 7) + "-" + d.b;
    ANossoNumero = Z(d.A, 4) + d.a + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = d.U;
}

}  // namespace

using TblBanco707 =
    TBancoPorRegras<u"DAYCOVAL", DigitoAgenciaCarteira, CampoLivreAgenciaCarteira, Textos>;

void Registrar707() { RegistrarBancoArquivosFalse<TblBanco707>("707"); }

}  // namespace boleto::bancos
