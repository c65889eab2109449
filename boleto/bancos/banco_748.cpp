#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco748 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("SICREDI"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return M11_9(Z(d.A, 4) + Z(d.Conta.PostoAgencia(), 2) + X(d) + Z(d.N, 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        const QString campo = (ATitulo.CobrancaRegistrada() == 1 ? "1" : "3") + Z(d.K, 1) +
                              Z(d.N + CalcularDigitoNossoNumero(ATitulo), 9) + Z(d.A, 4) +
                              Z(d.Conta.PostoAgencia(), 2) + X(d) + "10";
        return campo + M11_9(campo);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "." + d.Conta.PostoAgencia() + "." + Z(d.B, 5);
        ANossoNumero = Z(d.N.mid(0, 2), 2) + "/" + Z(d.N.mid(2, 6), 6) + "-" +
                       CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        UsoSeDefinido(d.U, 7, AUsoBanco);
    }

private:
    // The beneficiary code to 5 places, or the account when the code is zero.
    static QString X(const TDados& d) {
        const QString b5 = Z(d.B, 5);
        return b5 == "00000" ? Z(d.C, 5) : b5;
    }
};

}  // namespace

void Registrar748() { RegistrarBancoArquivosFalse<TblBanco748>("748"); }

}  // namespace boleto::bancos
