#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco237 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("BRADESCO S.A."); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoCorrespondente(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        return CampoLivreCorrespondente(TDados(ATitulo));
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        const QString D = CalcularDigitoNossoNumero(ATitulo);
        const QString correspondente = Trim(d.Conta.BancoCorrespondente());
        AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
        AEspecieDocumento = "DM";
        if (correspondente.isEmpty() && d.Conta.NossoNumeroRegraPadrao() == 1) {
            ANossoNumero = Z(d.K, 3) + "/" + Z(d.N.left(4), 4) + "/" + Z(d.N, 7) + "-" + D;
            ACarteira = Z(d.K, 3);
            UsoSeDefinido(d.U, 7, AUsoBanco);
        } else if (correspondente == "422") {
            ANossoNumero = Z(d.K, 2) + "/" + Z(AnoCorrente2(), 2) + Z(d.N, 8) +
                           Modulo11Safra(d.N, 9, false) + "-" + D;
            ACarteira = Z(d.K, 2);
            AUsoBanco = Trim(d.U).isEmpty() ? QString("CIP130") : Trim(d.U);
        } else {
            ANossoNumero = Z(d.K, 2) + "/" + Z(d.N, 11) + "-" + D;
            ACarteira = Z(d.K, 2);
            AUsoBanco = d.U;
        }
    }
};

}  // namespace

void Registrar237() { RegistrarBancoArquivosFalse<TblBanco237>("237"); }

}  // namespace boleto::bancos
