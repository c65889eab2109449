/*
 * Builds bank 347's free field and boleto texts around two different digits. The one from
 * CalcularDigitoNossoNumero covers portfolio and number and enters neither; the one over number,
 * agency and beneficiary code goes into both.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco347 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("SUDAMERIS"); }

    static TLarguras Larguras(const TDados&) { return {.A = 4, .B = 7, .K = 2, .N = 13}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // The number takes 6 places here, though the width table admits 13.
        return M11_9(Z(d.K, 2) + Z(d.N, 6));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // The beneficiary code fills the 7 places that bank 356 gives to the account.
        return CampoLivreNossoNumero13(d, d.B);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        // The last digit has the same inputs as the one inside the free field, so print and
        // barcode agree.
        AAgenciaCodigoCedente =
            Z(d.A, 4) + "." + Z(d.B, 7) + "." + M10(Z(d.N, 13) + Z(d.A, 4) + Z(d.B, 7));
        ANossoNumero = Z(d.N, 13);
        ACarteira = Esq(d.K, 2);
        // The two mercantile kinds share a code, as do the two service kinds; a kind not listed
        // clears the text.
        switch (ATitulo.EspecieDocumento()) {
            case edDuplicataMercantil:
            case edDuplicataMercantialIndicacao:
                AEspecieDocumento = "01";
                break;
            case edDuplicataServico:
            case edDuplicataServicoIndicacao:
                AEspecieDocumento = "08";
                break;
            case edNotaSeguro:
                AEspecieDocumento = "03";
                break;
            case edRecibo:
                AEspecieDocumento = "05";
                break;
            default:
                AEspecieDocumento = QString();
                break;
        }
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar347() { RegistrarBancoSemArquivos<TblBanco347>("347", true); }

}  // namespace boleto::bancos
