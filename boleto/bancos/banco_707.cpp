/*
 * Gives bank 707 its own boleto texts and widths on top of the shared agency-and-portfolio digit
 * and free field.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    // The agency and beneficiary digits are shown as they stand, so the table below gives them no
    // width.
    AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + Z(d.B, 7) + "-" + d.b;
    ANossoNumero = Z(d.A, 4) + d.a + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = d.U;
}

TLarguras Larguras(const TDados&) { return {.A = 4, .B = 7, .V = 7, .K = 3, .N = 10}; }

}  // namespace

using TblBanco707 = TBancoPorRegras<u"DAYCOVAL", DigitoAgenciaCarteira, CampoLivreAgenciaCarteira,
                                    Textos, Larguras>;

void Registrar707() { RegistrarBancoArquivosFalse<TblBanco707>("707"); }

}  // namespace boleto::bancos
