#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco604 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("BANCO INDUSTRIAL DO BRASIL"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoAgenciaCarteira(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        return CampoLivreAgenciaCarteira(TDados(ATitulo));
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.B, 8) + Z(d.b, 1);
        ANossoNumero = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" +
                       CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar604() { RegistrarBancoSemArquivos<TblBanco604>("604", true); }

}  // namespace boleto::bancos
