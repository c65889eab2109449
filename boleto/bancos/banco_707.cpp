#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco707 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("DAYCOVAL"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoAgenciaCarteira(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        return CampoLivreAgenciaCarteira(TDados(ATitulo));
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + Z(d.B, 7) + "-" + d.b;
        ANossoNumero = Z(d.A, 4) + d.a + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" +
                       CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = d.U;
    }
};

}  // namespace

void Registrar707() { RegistrarBancoArquivosFalse<TblBanco707>("707"); }

}  // namespace boleto::bancos
