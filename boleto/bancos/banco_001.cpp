/*
 * Gives bank 001 its number check digit, its 25-place free field and its boleto texts, then
 * registers the class under its code. The length of V picks the form throughout: an agreement of
 * seven characters brings a 17-place number, else 11 places, so the methods must all test it
 * alike.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco001 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco do Brasil SA"); }

    // A 4, B 8 and K 2 on the boleto; the number 17 with an agreement of seven, else 11.
    static TLarguras Larguras(const TDados& d) {
        return {.A = 4, .B = 8, .K = 2, .N = d.V.size() == 7 ? 17 : 11};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return M11_9(d.V.size() == 7 ? Z(d.N, 17) : Z(d.N, 11));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Both forms fill 25 places: 6 + 17 + 2 here, where A and B give way to the longer number,
        // and 11 + 4 + 8 + 2 below.
        if (d.V.size() == 7) return u"000000" + Z(d.N, 17) + Z(d.K, 2);
        return Z(d.N, 11) + Z(d.A, 4) + Z(d.B, 8) + Z(d.K, 2);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + Z(d.B, 8) + "-" + d.b;
        ANossoNumero = d.V.size() == 7 ? Z(d.N, 17) : Z(d.N, 11);
        if (d.Conta.ImprimirDigitoBoleto() == 1)
            ANossoNumero += "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar001() { RegistrarBancoSemArquivos<TblBanco001>("001"); }

}  // namespace boleto::bancos
