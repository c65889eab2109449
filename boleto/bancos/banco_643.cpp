/*
 * Gives bank 643 its own boleto texts and widths on top of the shared agency-and-portfolio digit
 * and free field.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 7);
    // The digit follows the number directly, with no hyphen.
    ANossoNumero = Z(d.A, 4) + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = d.U;
}

// The bank-use text has no entry because the boleto shows it whole.
TLarguras Larguras(const TDados&) { return {.A = 4, .B = 7, .V = 7, .K = 3, .N = 10}; }

}  // namespace

using TblBanco643 = TBancoPorRegras<u"Banco Pine S/A", DigitoAgenciaCarteira,
                                    CampoLivreAgenciaCarteira, Textos, Larguras>;

void Registrar643() { RegistrarBancoSemArquivos<TblBanco643>("643"); }

}  // namespace boleto::bancos
