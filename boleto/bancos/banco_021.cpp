#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco021 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("BANESTES"); }

    // The account and its digit share eleven places in the free field.
    static TLarguras Larguras(const TDados& d) {
        return {.A = 4, .C = std::max(0, 11 - int(d.c.size())), .B = 11, .K = 2, .N = 8};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const QString n8 = Z(ATitulo.NossoNumero(), 8);
        const QString d1 = M11_9(n8);
        return d1 + Modulo11(n8 + d1, 10, false);
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // The first 11 characters of C + c, once a longer one has lost its padding zeros.
        const TNaPilha conta(d.C + d.c);
        QStringView contaDigito = conta.Vista();
        if (contaDigito.size() > 11) {
            CampoCortado(&d.C, std::max(0, 11 - int(d.c.size())), false);
            contaDigito = SemZerosAMais(contaDigito, 11);
            if (contaDigito.size() > 11) contaDigito = contaDigito.first(11);
        }
        const TNaPilha base(Z(d.N, 8) + Z(contaDigito, 11, d.C) + u"4" + u"021");
        // The base and its two ASBACE digits.
        int primeiro = PrimeiroDigitoAsbace(base.Vista());
        const int segundo = SegundoDigitoAsbace(base.Vista(), primeiro);
        return base.Vista() + QChar(u'0' + primeiro) + QChar(u'0' + segundo);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 11) + "-" + d.b;
        ANossoNumero = Z(d.N, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }

private:
    // Digits from the right times 2, 1, 2, 1 ..., a product above 9 less 9; 10 - sum mod 10.
    static int PrimeiroDigitoAsbace(QStringView ABase) {
        int soma = 0, peso = 2;
        for (qsizetype i = ABase.size() - 1; i >= 0; --i) {
            int produto = ValorDigito(ABase[i]) * peso;
            if (produto > 9) produto -= 9;
            soma += produto;
            peso = peso == 2 ? 1 : 2;
        }
        return soma % 10 == 0 ? 0 : 10 - soma % 10;
    }

    // Modulo 11 (weights 2 to 7) of the base and the first digit; a remainder of 1 moves the
    // first digit on by one and tries again.
    static int SegundoDigitoAsbace(QStringView ABase, int& APrimeiro) {
        for (;;) {
            const int r = RestoModulo11(TNaPilha(ABase + QChar(u'0' + APrimeiro)).Vista(), 7);
            if (r == 0) return 0;
            if (r > 1) return 11 - r;
            APrimeiro = (APrimeiro + 1) % 10;
        }
    }
};

}  // namespace

void Registrar021() { RegistrarBancoSemArquivos<TblBanco021>("021"); }

}  // namespace boleto::bancos
