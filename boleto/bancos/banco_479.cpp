#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco479 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Bank Boston"); }

    // The boleto shows the agency and the code as they stand; the number 14 in the free field
    // and on the boleto, 8 for its digit.
    static TLarguras Larguras(const TDados&) { return {.K = 3, .N = 14}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M11_9(Z(ATitulo.NossoNumero(), 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return Z(d.B, 9) + Z(d.N, 14) + CalcularDigitoNossoNumero(ATitulo) + "8";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = d.A + "/" + d.B;
        ANossoNumero = Br(d.N, 14) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Esq(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar479() { RegistrarBancoSemArquivos<TblBanco479>("479"); }

}  // namespace boleto::bancos
