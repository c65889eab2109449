#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco336 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("C6 BANK"); }

    // B 12 in the free field (B7+ on the boleto); the portfolio 3 for the digit and on the
    // boleto, 2 in the free field.
    static TLarguras Larguras(const TDados&) { return {.A = 4, .B = 12, .K = 3, .N = 10}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return RegraP(Z(d.K, 3) + Z(d.N, 10));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return Z(d.B, 12) + Z(d.N, 10) + Z(d.K, 2) +
               (ATitulo.TipoImpressaoBoleto() != 0 ? "4" : "3");
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
        ANossoNumero = Z(d.K, 3) + Z(d.N, 10) + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = d.U;
    }
};

}  // namespace

void Registrar336() { RegistrarBancoArquivosFalse<TblBanco336>("336"); }

}  // namespace boleto::bancos
