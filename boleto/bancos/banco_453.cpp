/*
 * Builds bank 453's digit, free field and boleto texts. Contrato joins the three contract fields
 * into one block of ten places, which the digit and the free field both use; the account number
 * and its type appear only on the boleto.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco453 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("BANCO RURAL"); }

    // The agency 4 for the digit (3 in the free field).
    static TLarguras Larguras(const TDados&) {
        return {.A = 4,
                .C = 7,
                .N = 7,
                .U = 10,
                .TipoConta = 2,
                .TipoContrato = 2,
                .NumeroContrato = 7,
                .DigitoContrato = 1};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Turns the weighted remainder into its complement to ten: 3 gives 7, and 0 stays 0
        // because 10 would need two places. The input has 4 + 10 + 7 = 21 places.
        const int r = Modulo10Pesos1973(Z(d.A, 4) + Contrato(d) + Z(d.N, 7)).toInt();
        return QString::number(r == 0 ? 0 : 10 - r);
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Places 1 + 3 + 10 + 7 + 1 + 3 make 25.
        return "0" + Z(d.A, 3) + Contrato(d) + Z(d.N, 7) +
               Z(CalcularDigitoNossoNumero(ATitulo), 1) + "000";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente =
            Z(d.A, 4) + " " + Z(d.Conta.TipoConta(), 2) + "." + Z(d.C, 7) + "-" + d.c;
        ANossoNumero = Z(d.N, 7) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = "CV";
        AEspecieDocumento = "DM";
        AUsoBanco = Z(d.U, 10);
    }

private:
    // TipoContrato(2) + NumeroContrato(7) + DigitoContrato(1).
    static QString Contrato(const TDados& d) {
        return Z(d.Conta.TipoContrato(), 2) + Z(d.Conta.NumeroContrato(), 7) +
               Z(d.Conta.DigitoContrato(), 1);
    }
};

}  // namespace

void Registrar453() { RegistrarBancoSemArquivos<TblBanco453>("453"); }

}  // namespace boleto::bancos
