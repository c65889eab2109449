#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco341 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Itaú S.A."); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return M10(Z(d.A, 4) + Z(d.C, 5) + Z(d.K, 3) + Z(d.N, 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return Z(d.K, 3) + Z(d.N, 8) + CalcularDigitoNossoNumero(ATitulo) + Z(d.A, 4) + Z(d.C, 5) +
               M10(Z(d.A, 4) + Z(d.C, 5)) + "000";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 5) + "-" + d.b;
        ANossoNumero = Z(d.K, 3) + "/" + Z(d.N, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar341() { RegistrarBanco<TblBanco341>("341"); }

}  // namespace boleto::bancos
