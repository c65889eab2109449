#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco653 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Indusval S. A. - Voiter"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M10(Z(ATitulo.NossoNumero(), 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return "30000" + Z(d.N, 8) + Z(d.Cedente.CodigoEmpresaBanco(), 8) + "0000";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 9) + "-" + d.b;
        ANossoNumero = Z(d.N, 8);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar653() { RegistrarBanco<TblBanco653>("653"); }

}  // namespace boleto::bancos
