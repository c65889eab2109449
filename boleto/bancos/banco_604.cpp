/*
 * Gives bank 604 its own boleto texts and widths, while digit and free field come from the shared
 * agency-and-portfolio rules.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    // The agency and beneficiary digits each get one fixed place, so the table below limits them
    // too.
    AAgenciaCodigoCedente = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.B, 8) + Z(d.b, 1);
    ANossoNumero = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = Trim(d.U);
}

TLarguras Larguras(const TDados&) {
    // V appears in none of the texts above; it is listed for the free field.
    return {.A = 4, .a = 1, .B = 8, .b = 1, .V = 7, .K = 3, .N = 10};
}

}  // namespace

using TblBanco604 = TBancoPorRegras<u"BANCO INDUSTRIAL DO BRASIL", DigitoAgenciaCarteira,
                                    CampoLivreAgenciaCarteira, Textos, Larguras>;

void Registrar604() { RegistrarBancoSemArquivos<TblBanco604>("604", true); }

}  // namespace boleto::bancos
