/*
 * Builds bank 756's digit, free field and boleto texts. The beneficiary code enters the digit at
 * nine places, but the free field and the boleto at six, without its leading zeros. An account
 * setting decides whether the boleto prints the number's digit.
 */
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco756 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("SICOOB"); }

    // B 9 for the digit (6 without its zeros elsewhere); the portfolio 2 in the free field.
    static TLarguras Larguras(const TDados&) {
        return {.A = 4, .B = 9, .K = 2, .N = 7, .Parcela = 3};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return CalcularDigitoSicoob(TDados(ATitulo));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Places 1 + 4 + 2 + 6 + 1 + 7 + 1 + 3 make 25. A code 000012345 is stripped first and
        // then padded to 012345, so its own zeros do not use up the six places.
        return Z(d.K, 1) + Z(d.A, 4) + Z(d.K, 2) +
               Z(LimparZerosEsquerda(QStringView(d.B)), 6, d.B) + Z(d.b, 1) + Z(d.N, 7) +
               Z(CalcularDigitoNossoNumero(ATitulo), 1) + EsqZ(ATitulo.Parcela(), 3);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente =
            Z(d.A, 4) + "/" + Z(LimparZerosEsquerda(QStringView(d.B)), 6, d.B) + d.b;
        ANossoNumero = Z(d.N, 7);
        if (d.Conta.ImprimirDigitoBoleto() == 1)
            ANossoNumero += "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 1);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }

private:
    // A(4) + B(9) + b(1) + N(7) weighted 3, 1, 9, 7 ... from the left; 11 - sum mod 11, with 0
    // for a remainder of 0 or 1.
    static QString CalcularDigitoSicoob(const TDados& d) {
        static const int kPesos[4] = {3, 1, 9, 7};
        const TNaPilha digitos(Z(d.A, 4) + Z(d.B, 9) + Z(d.b, 1) + Z(d.N, 7));
        int soma = 0;
        for (qsizetype i = 0; i < digitos.Vista().size(); ++i)
            soma += ValorDigito(digitos.Vista()[i]) * kPesos[i % 4];
        const int r = soma % 11;
        // Agency 0001, code 000000002, digit 5 and number 0000012 sum to 7 + 6 + 5 + 7 + 6 = 31;
        // 31 mod 11 is 9, so the result is 2. Remainders 0 and 1 would give 11 and 10, which
        // TextoDigito cannot hold.
        return TextoDigito(r <= 1 ? 0 : 11 - r);
    }
};

}  // namespace

void Registrar756() { RegistrarBancoArquivosFalse<TblBanco756>("756"); }

}  // namespace boleto::bancos
