#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco745 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("CITIBANK"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return Modulo11Base9(Z(ATitulo.NossoNumero(), 11));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return "3" + Z(d.K, 3) + Z(Trim(d.V), 9) + Z(d.N, 11) + CalcularDigitoNossoNumero(ATitulo);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& /*ACarteira*/, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(Trim(d.V), 9);
        ANossoNumero = Z(d.N, 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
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
