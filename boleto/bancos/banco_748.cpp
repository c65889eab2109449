#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco748 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("SICREDI"); }

    // The account stands in for a beneficiary code of zero; the boleto shows the post as it
    // stands.
    static TLarguras Larguras(const TDados& d) {
        TLarguras l{.A = 4, .B = 5, .K = 3, .N = 8, .U = 7};
        if (TNaPilha(Z(d.B, 5)).Vista() == u"00000") l.C = 5;
        return l;
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return M11_9(Z(d.A, 4) + Z(d.Conta.PostoAgencia(), 2) + X(d) + Z(d.N, 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        const TNaPilha campo(
            QChar(ATitulo.CobrancaRegistrada() == 1 ? u'1' : u'3') + Z(d.K, 1) +
            Z(TNaPilha(NoMaximo(d.N, 8) + CalcularDigitoNossoNumero(ATitulo)).Vista(), 9, d.N) +
            Z(d.A, 4) + Z(d.Conta.PostoAgencia(), 2) + X(d) + u"10");
        return campo.Vista() + M11_9(campo.Vista());
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "." + d.Conta.PostoAgencia() + "." + Z(d.B, 5);
        // Its first eight characters, shown as two and six.
        const QStringView n = NoMaximo(d.N, 8);
        ANossoNumero = Z(n.mid(0, 2), 2, d.N) + "/" + Z(n.mid(2, 6), 6, d.N) + "-" +
                       CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        UsoSeDefinido(d.U, 7, AUsoBanco);
    }

private:
    // The beneficiary code to 5 places, or the account when the code is zero.
    static TCampo X(const TDados& d) {
        return TNaPilha(Z(d.B, 5)).Vista() == u"00000" ? Z(d.C, 5) : Z(d.B, 5);
    }
};

}  // namespace

void Registrar748() { RegistrarBancoArquivosFalse<TblBanco748>("748"); }

}  // namespace boleto::bancos
