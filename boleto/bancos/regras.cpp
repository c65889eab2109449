#include "boleto/bancos/regras.h"

#include "boleto/erros.h"
#include "boleto/relogio.h"

namespace boleto::bancos {

TDados::TDados(const TblTitulo& ATitulo)
    : Titulo(ATitulo),
      Cedente(ATitulo.Cedente()),
      Conta(ATitulo.Cedente().ContaBancaria()),
      A(Conta.CodigoAgencia()),
      a(Conta.DigitoAgencia()),
      C(Conta.NumeroConta()),
      c(Conta.DigitoConta()),
      B(Cedente.CodigoCedente()),
      b(Cedente.DigitoCodigoCedente()),
      V(Cedente.CodigoConvenio()),
      K(ATitulo.Carteira()),
      N(ATitulo.NossoNumero()),
      U(Conta.UsoBanco()) {}

QString TCampo::Formatado() const {
    if (Texto.size() > Largura && tEntradaDigito == 0) ExigirCabe(Texto, Largura, Esquerda, De);
    if (Origem) return FormatarCampo(*Origem, Largura, Esquerda, QChar(Preenchimento));
    QString s(Tamanho(), Qt::Uninitialized);
    EscreverCampo(s.data(), Texto, Largura, Esquerda, QChar(Preenchimento));
    return s;
}

QString NoMaximo(const QString& x, int n) { return x.size() > n ? Z(x, n).Formatado() : x; }

const QString& TextoDigito(int ADigito) {
    static const QString kDigitos[10] = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9")};
    return kDigitos[ADigito];
}

QString RegraP(QStringView ATexto) {
    const int r = Modulo11(ATexto, 7, true).toInt();
    if (r == 1) return QStringLiteral("P");
    return TextoDigito(r == 0 ? 0 : 11 - r);
}

QString DigitoAgenciaCarteira(const TDados& d) { return M10(Z(d.A, 4) + Z(d.K, 3) + Z(d.N, 10)); }

QString CampoLivreAgenciaCarteira(const TDados& d) {
    return Z(d.A, 4) + Z(d.K, 3) + Z(d.V, 7) + Z(d.N, 10) + DigitoAgenciaCarteira(d);
}

QString DigitoCarteiraP(const TDados& d) { return RegraP(Z(d.K, 2) + Z(d.N, 11)); }

QString CampoLivreCarteiraConta(const TDados& d) {
    return Z(d.A, 4) + Z(d.K, 2) + Z(d.N, 11) + Z(d.C, 7) + u"0";
}

QString DigitoSafraCorrespondente(const TDados& d) { return Modulo11Safra(Z(d.N, 8), 9, false); }

QString DigitoCorrespondente(const TDados& d) {
    const QString correspondente = Trim(d.Conta.BancoCorrespondente());
    if (correspondente == QLatin1String("320"))
        return RegraP(Z(d.K, 2) + Z(d.Conta.CodigoAgenciaCorrespondente(), 2) + Z(d.N, 9));
    if (correspondente == QLatin1String("422"))
        return RegraP(Z(d.K, 2) + AnoCorrente2() + Z(d.N, 8) + DigitoSafraCorrespondente(d));
    return RegraP(Z(d.K, 2) + Z(d.N, 11));
}

QString CampoLivreCorrespondente(const TDados& d) {
    const QString correspondente = Trim(d.Conta.BancoCorrespondente());
    if (correspondente == QLatin1String("229") || correspondente == QLatin1String("707"))
        return Z(d.A, 4) + Z(d.K, 2) + Z(d.N, 11) + Z(d.B, 7) + u"0";
    if (correspondente == QLatin1String("422"))
        return Z(d.A, 4) + Z(d.K, 2) + AnoCorrente2() + Z(d.N, 8) + DigitoSafraCorrespondente(d) +
               Z(d.C, 7) + u"0";
    return Z(d.A, 4) + Z(d.K, 2) + Z(d.N, 11) + Z(d.C, 7) + u"0";
}

QString DigitoNossoNumeroAgenciaConta(const TDados& d) {
    return M10(Z(d.N, 15) + Z(d.A, 4) + Z(d.C, 7));
}

QString CampoLivreNossoNumero13(const TDados& d, const QString& X) {
    return Z(d.A, 4) + Z(X, 7) + M10(Z(d.N, 13) + Z(d.A, 4) + Z(X, 7)) + Z(d.N, 13);
}

void TextosCarteiraNossoNumero(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                               QString& ANossoNumero, QString& ACarteira,
                               QString& AEspecieDocumento, QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
    ANossoNumero = Z(d.K, 2) + "/" + Z(d.N, 11) + "-" + D;
    ACarteira = Z(d.K, 2);
    AEspecieDocumento = "DM";
    AUsoBanco = d.U;
}

void TextosNossoNumero11(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                         QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                         QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + "/" + B7Mais(d.B) + "-" + d.b;
    ANossoNumero = Primeiros(d.N, 11) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    UsoSeDefinido(d.U, 7, AUsoBanco);
}

void TextosAgenciaCarteira(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                           QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                           QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 5) + "/" + Z(d.B, 8) + d.b;
    ANossoNumero = Z(d.A, 4) + Z(d.a, 1) + "/" + Z(d.K, 3) + "/" + Z(d.N, 10) + "-" + D;
    ACarteira = Z(d.K, 3);
    AEspecieDocumento = "DM";
    AUsoBanco = Trim(d.U);
}

QString AnoCorrente2() {
    return QString::number(Agora().date().year() % 100).rightJustified(2, QLatin1Char('0'));
}

void UsoSeDefinido(const QString& U, int n, QString& AUsoBanco) {
    if (!Trim(U).isEmpty()) AUsoBanco = Z(U, n);
}

void RemessaIndisponivel(const QString& ACodigo, const QString& ANome) {
    throw Exception(Formatar(
        QStringLiteral("Geração de arquivo remessa não está disponível para o banco %s - %s"),
        {ACodigo, ANome}));
}

void RetornoIndisponivel(const QString& ACodigo, const QString& ANome, bool APalavraRemessa) {
    throw Exception(Formatar(
        APalavraRemessa
            ? QStringLiteral(
                  "Processamento de arquivo remessa não está disponível para o banco %s - %s")
            : QStringLiteral(
                  "Processamento de arquivo retorno não está disponível para o banco %s - %s"),
        {ACodigo, ANome}));
}

}  // namespace boleto::bancos
