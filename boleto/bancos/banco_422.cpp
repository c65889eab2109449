/*
 * Builds bank 422's digit, free field and boleto texts. The free field carries the account number,
 * but the boleto prints the beneficiary code; the beneficiary's digit follows in both.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco422 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Safra"); }

    static TLarguras Larguras(const TDados&) {
        return {.A = 5, .C = 8, .B = 8, .b = 1, .K = 2, .N = 8};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        // The same rule as DigitoSafraCorrespondente, which the correspondent rules apply for 422,
        // so the two must stay equal.
        return Modulo11Safra(Z(ATitulo.NossoNumero(), 8), 9, false);
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Places 1 + 5 + 8 + 1 + 8 + 1 + 1 make 25.
        return "7" + Z(d.A, 5) + Z(d.C, 8) + Z(d.b, 1) + Z(d.N, 8) +
               Z(CalcularDigitoNossoNumero(ATitulo), 1) + "2";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 5) + "/" + Z(d.B, 8) + "-" + Z(d.b, 1);
        ANossoNumero = Z(d.N, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar422() { RegistrarBancoSemArquivos<TblBanco422>("422"); }

}  // namespace boleto::bancos
