/*
 * Gives bank 637 its own boleto texts and widths on top of the shared agency-and-portfolio digit
 * and free field.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + "/" + B7Mais(d.B) + d.b;
    ANossoNumero = Z(d.A, 4) + "/" + Z(d.K, 3) + "/" + Primeiros(d.N, 10) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    // Leaves the caller's text untouched when the field is blank.
    UsoSeDefinido(d.U, 7, AUsoBanco);
}

// The beneficiary code has no entry, so the width check does not limit it.
TLarguras Larguras(const TDados&) { return {.A = 4, .V = 7, .K = 3, .N = 10, .U = 7}; }

}  // namespace

using TblBanco637 = TBancoPorRegras<u"Banco Sofisa S.A.", DigitoAgenciaCarteira,
                                    CampoLivreAgenciaCarteira, Textos, Larguras>;

void Registrar637() { RegistrarBancoSemArquivos<TblBanco637>("637"); }

}  // namespace boleto::bancos
