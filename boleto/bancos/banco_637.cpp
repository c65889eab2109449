#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco637 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Sofisa S.A."); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoAgenciaCarteira(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        return CampoLivreAgenciaCarteira(TDados(ATitulo));
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + B7Mais(d.B) + d.b;
        ANossoNumero = Z(d.A, 4) + "/" + Z(d.K, 3) + "/" + Primeiros(d.N, 10) + "-" +
                       CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        UsoSeDefinido(d.U, 7, AUsoBanco);
    }
};

}  // namespace

void Registrar637() { RegistrarBancoSemArquivos<TblBanco637>("637"); }

}  // namespace boleto::bancos
