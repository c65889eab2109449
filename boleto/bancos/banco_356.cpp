/*
 * Gives bank 356 its digits, free field and boleto texts. Three digits are computed over number,
 * agency and account, differing in the width of the number: 15 places in
 * CalcularDigitoNossoNumero, 13 inside the free field and 7 on the boleto.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco356 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Real ABN AMRO"); }

    // The number 15 for its digit, 13 in the free field, 7 on the boleto.
    static TLarguras Larguras(const TDados&) { return {.A = 4, .C = 7, .K = 2, .N = 15}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoNossoNumeroAgenciaConta(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return CampoLivreNossoNumero13(d, d.C);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        // This digit covers the number at the same 7 places in which the boleto prints it, so it
        // is not taken from CalcularDigitoNossoNumero.
        AAgenciaCodigoCedente =
            Z(d.A, 4) + "/" + Z(d.C, 7) + "-" + M10(Z(d.N, 7) + Z(d.A, 4) + Z(d.C, 7));
        ANossoNumero = Z(d.N, 7);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar356() { RegistrarBancoSemArquivos<TblBanco356>("356"); }

}  // namespace boleto::bancos
