/*
 * Takes bank 224's digit and free field from shared rules, which bank 212 uses too, and words its
 * own boleto texts.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco224 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("BANCO FIBRA"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return DigitoAgenciaCarteira(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        return CampoLivreAgenciaCarteira(TDados(ATitulo));
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        // b follows the nine places of B with no hyphen between them.
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 9) + d.b;
        // With A 1234, K 112 and N 0000000345 this reads 1234/112/0000000345- and then the digit.
        ANossoNumero = Z(d.A, 4) + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" +
                       CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = d.U;
    }
};

}  // namespace

void Registrar224() { RegistrarBancoArquivosFalse<TblBanco224>("224"); }

}  // namespace boleto::bancos
