/*
 * Builds bank 409's free field and boleto texts around two chained digits. The first covers the
 * number; the second covers a leading 1, the number and the first digit, so the first must be
 * known before it. Free field and boleto repeat the same formula and have to change together.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco409 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("UNIBANCO"); }

    static TLarguras Larguras(const TDados&) {
        return {.A = 4, .a = 1, .B = 6, .b = 1, .K = 3, .N = 10};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M11_9(Z(ATitulo.NossoNumero(), 10));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        const QString D = CalcularDigitoNossoNumero(ATitulo);
        // Places 2 + 6 + 4 + 1 + 10 + 1 + 1 make 25.
        return "04" + DataVencimentoAAMMDD(ATitulo) + Z(d.A, 4) + Z(d.a, 1) + Z(d.N, 10) + D +
               M11_9("1" + Z(d.N, 10) + D);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        const QString D = CalcularDigitoNossoNumero(ATitulo);
        AAgenciaCodigoCedente = Br(d.A, 4) + "-" + Z(d.a, 1) + "/" + Z(d.B, 6) + "-" + Z(d.b, 1);
        ANossoNumero = "1/" + Z(d.N, 10) + D + "/" + M11_9("1" + Z(d.N, 10) + D);
        ACarteira = Esq(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }

private:
    static QString DataVencimentoAAMMDD(const TblTitulo& ATitulo) {
        const QDateTime data = ATitulo.DataVencimento();
        // A due date of 5 March 2024 gives 240305; an invalid one gives a fixed text that still
        // fills the six places.
        return data.isValid() ? data.toString(QStringLiteral("yyMMdd")) : QStringLiteral("991230");
    }
};

}  // namespace

void Registrar409() { RegistrarBancoSemArquivos<TblBanco409>("409"); }

}  // namespace boleto::bancos
