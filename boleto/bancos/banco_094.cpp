/*
 * Gives bank 094 its number digit, free field and boleto texts. The digit goes into the printed
 * number but not into the free field, which holds the number alone.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco094 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco FINAXIS"); }

    // B 12 in the free field (B7+ on the boleto).
    static TLarguras Larguras(const TDados&) { return {.A = 4, .B = 12, .K = 2, .N = 10, .U = 7}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // The digit covers K in two places followed by the number in ten, so the same number under
        // another K can get another digit.
        return RegraP(Z(d.K, 2) + Z(d.N, 10));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // 12 + 10 + 2 and the fixed 3 make 25 places.
        return Z(d.B, 12) + Z(d.N, 10) + Z(d.K, 2) + "3";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
        ANossoNumero = Primeiros(d.N, 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        UsoSeDefinido(d.U, 7, AUsoBanco);
    }
};

}  // namespace

void Registrar094() { RegistrarBancoArquivosFalse<TblBanco094>("094"); }

}  // namespace boleto::bancos
