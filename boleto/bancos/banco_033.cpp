/*
 * Builds bank 033's number digit, free field and boleto texts in two forms, chosen by whether the
 * number is longer than seven characters. Widths, digit, free field and printed text each repeat
 * that test, so a new limit has to reach them all; otherwise the digit could cover a different
 * text from the one shown.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco033 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Santander"); }

    // B 9 on the boleto when it is longer than 7 (7 in the free field); the number 12 when it
    // is longer than 7.
    static TLarguras Larguras(const TDados& d) {
        return {.A = 4, .B = d.B.size() > 7 ? 9 : 7, .K = 3, .N = d.N.size() > 7 ? 12 : 7};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const QString& N = ATitulo.NossoNumero();
        return M11_9(N.size() > 7 ? Z(N, 12) : Z(N, 7));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        const QString D = CalcularDigitoNossoNumero(ATitulo);
        // Either branch gives 25 places: 1 + 7 + 12 + 1 + 1 + 3 here, while the short form puts
        // five zeros before its seven places. A number of eight characters already takes this one.
        if (d.N.size() > 7) return u"9" + Z(d.B, 7) + Z(d.N, 12) + D + u"0" + Z(d.K, 3);
        return u"9" + Z(d.B, 7) + u"00000" + Z(d.N, 7) + D + u"0" + Z(d.K, 3);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + (d.B.size() > 7 ? Z(d.B, 9) : Z(d.B, 7));
        ANossoNumero =
            (d.N.size() > 7 ? Z(d.N, 12) : Z(d.N, 7)) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar033() { RegistrarBancoSemArquivos<TblBanco033>("033"); }

}  // namespace boleto::bancos
