/*
 * Gives bank 275 its number digit, free field and boleto texts from the title's fields. The digit
 * covers number, agency and account through a rule shared with bank 356; the boleto computes it
 * again for the printed number, while the free field leaves it out.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco275 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Real S.A."); }

    // The number 15 for its digit and on the boleto, 13 in the free field.
    static TLarguras Larguras(const TDados&) { return {.A = 4, .C = 7, .K = 1, .N = 15}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoNossoNumeroAgenciaConta(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Places 4 + 7 + 1 + 13 make the 25 of a barcode's free field; the single one is the
        // account digit.
        return Z(d.A, 4) + Z(d.C, 7) + Z(d.c, 1) + Z(d.N, 13);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.C, 7) + "-" + d.c;
        ANossoNumero = Z(d.N, 15) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 1);
        AEspecieDocumento = QString();
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar275() { RegistrarBancoSemArquivos<TblBanco275>("275"); }

}  // namespace boleto::bancos
