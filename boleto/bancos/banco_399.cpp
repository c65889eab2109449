#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco399 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("HSBC"); }

    // Registered: A 4, the account part and N 10. Unregistered: B 7 and the Julian date 4 in the
    // free field, but the boleto shows the number and the code as they stand. The portfolio is
    // shown as it stands.
    static TLarguras Larguras(const TDados& d) {
        const int registrada = d.Titulo.CobrancaRegistrada();
        if (registrada == 0) return {.DataJuliana = 4};
        const bool seis = Trim(d.Conta.BancoCorrespondente()) == u"637" && d.c.size() == 1;
        TLarguras l{.A = 4, .C = seis ? 6 : 5, .c = seis ? 1 : 2, .N = 10};
        if (registrada != 1) l.N = TLargura();  // the boleto keeps the number as given
        return l;
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const QString& N = ATitulo.NossoNumero();
        return ATitulo.CobrancaRegistrada() != 0 ? M11_7(Z(N, 10)) : M11_9(N);
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        if (ATitulo.CobrancaRegistrada() != 0)
            return Z(d.N, 10) + M11_7(Z(d.N, 10)) + Z(d.A, 4) + ParteConta(d, false) + "001";
        return Z(d.B, 7) + Z(QStringView(d.N).left(d.N.size() > 3 ? d.N.size() - 3 : 0), 13, d.N) +
               Z(ATitulo.DataJuliana(), 4) + "2";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& /*ACarteira*/, QString& AEspecieDocumento, QString& AUsoBanco) {
        AEspecieDocumento = QString();
        if (ATitulo.CobrancaRegistrada() == 1) {
            const TDados d(ATitulo);
            AAgenciaCodigoCedente = Z(d.A, 4) + "/" + ParteConta(d, true);
            ANossoNumero = Z(d.N, 10) + "-" + CalcularDigitoNossoNumero(ATitulo);
            AUsoBanco = Trim(d.U);
        }
    }

    // The Julian form of a date: its day of the year followed by the last digit of its year.
    int DataJuliano(const QDateTime& DT) {
        const QDate data = DT.date();
        return data.isValid() ? data.dayOfYear() * 10 + data.year() % 10 : 0;
    }

private:
    // C(6) + c with correspondent 637 and a one-character account digit, else C(5) + c(2).
    static QString ParteConta(const TDados& d, bool AHifen) {
        const QString hifen = AHifen ? QStringLiteral("-") : QString();
        if (Trim(d.Conta.BancoCorrespondente()) == "637" && d.c.size() == 1)
            return Z(d.C, 6) + hifen + d.c;
        return Z(d.C, 5) + hifen + Z(d.c, 2);
    }
};

}  // namespace

void Registrar399() {
    RegistrarBancoSemArquivos<TblBanco399>("399").Publish("DataJuliano", &TblBanco399::DataJuliano);
}

}  // namespace boleto::bancos
