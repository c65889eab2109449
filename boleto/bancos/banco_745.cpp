/*
 * Builds bank 745's digit, free field and boleto texts around the agreement code and the number.
 * The digit covers 11 places of the number, though the boleto prints 10 beside it. The portfolio
 * argument stays as the caller passed it.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco745 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("CITIBANK"); }

    // The number 11 for its digit and in the free field, 10 on the boleto; the boleto shows the
    // portfolio as it stands.
    static TLarguras Larguras(const TDados&) { return {.A = 4, .V = 9, .N = 11}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return Modulo11Base9(Z(ATitulo.NossoNumero(), 11));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Places 1 + 3 + 9 + 11 + 1 make 25. The code is trimmed before it is padded, and d.V goes
        // along so that a cut can still be traced to its field.
        return "3" + Z(d.K, 3) + Z(Trim(QStringView(d.V)), 9, d.V) + Z(d.N, 11) + CalcularDigitoNossoNumero(ATitulo);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& /*ACarteira*/, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(Trim(QStringView(d.V)), 9, d.V);
        ANossoNumero = Z(d.N, 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
        // Other kinds keep the text the caller passed in.
        if (ATitulo.EspecieDocumento() == edDuplicataMercantil)
            AEspecieDocumento = "DM";
        else if (ATitulo.EspecieDocumento() == edDuplicataMercantialIndicacao)
            AEspecieDocumento = "DMI";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar745() { RegistrarBancoSemArquivos<TblBanco745>("745"); }

}  // namespace boleto::bancos
