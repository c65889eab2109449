#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco133 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("CRESOL"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoCarteiraP(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        return CampoLivreCarteiraConta(TDados(ATitulo));
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        const QString D = CalcularDigitoNossoNumero(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
        ANossoNumero = Z(d.K, 2) + "/" + Z(d.N, 11) + "-" + D;
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = d.U;
    }
};

}  // namespace

void Registrar133() { RegistrarBancoArquivosFalse<TblBanco133>("133"); }

}  // namespace boleto::bancos
