/*
 * Works out bank 004's number digit, free field and boleto texts from fixed widths. The free field
 * and the printed number both call CalcularDigitoNossoNumero, so the barcode and the paper carry
 * the same digit.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco004 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("BANCO DO NORDESTE"); }

    static TLarguras Larguras(const TDados&) {
        return {.A = 4, .C = 7, .c = 1, .B = 7, .K = 2, .N = 7};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M11_9(Z(ATitulo.NossoNumero(), 7));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // The places add up to 25: 4 + 7 + 1 + 7 for the data, 1 for the digit, 2 for K and a
        // closing 000. A changed width must be made up elsewhere.
        return Z(d.A, 4) + Z(d.C, 7) + Z(d.c, 1) + Z(d.N, 7) +
               Z(CalcularDigitoNossoNumero(ATitulo), 1) + Z(d.K, 2) + "000";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + Z(d.B, 7) + "-" + d.b;
        ANossoNumero = Z(d.N, 7) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar004() { RegistrarBancoSemArquivos<TblBanco004>("004"); }

}  // namespace boleto::bancos
