#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.B, 8) + Z(d.b, 1);
    ANossoNumero = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = Trim(d.U);
}

}  // namespace

using TblBanco604 = TBancoPorRegras<u"BANCO INDUSTRIAL DO BRASIL", DigitoAgenciaCarteira,
                                    CampoLivreAgenciaCarteira, Textos>;

void Registrar604() { RegistrarBancoSemArquivos<TblBanco604>("604", true); }

}  // namespace boleto::bancos
