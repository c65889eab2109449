#include "boleto/codigo_barra.h"

#include <QGuiApplication>
#include <QPainter>

#include "boleto/cobranca.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/rotinas.h"

namespace boleto {

namespace {

// Every character a digit; the conversion error names the first one that is not.
void ExigirDigitos(const QString& texto) {
    for (QChar ch : texto) ValorDigito(ch);
}

// The general check digit of the 43 digits: 11 - (sum weighted 2 to 9 from the right mod 11);
// never 0 (10 and 11 become 1).
QChar DigitoGeral(const QString& codigo43) {
    const int digito = 11 - Modulo11(codigo43, 9, true).toInt();
    return digito > 9 ? QLatin1Char('1') : QChar(u'0' + digito);
}

QString DataTexto(const QDateTime& data) { return data.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

QString TblCobCodBar::LinhaDigitavel() const {
    ExigirDigitos(fCodigo);
    if (fCodigo.size() != 44)
        throw Exception(
            Formatar(QStringLiteral("O código de barras deve ter 44 dígitos: %s"), fCodigo));
    // C(i, n): n characters from position i (1-based).
    auto C = [this](int i, int n) { return fCodigo.mid(i - 1, n); };
    const QString campo1 = C(1, 4) + C(20, 5);
    const QString campo2 = C(25, 10);
    const QString campo3 = C(35, 10);
    const QString d1 = campo1 + Modulo10(campo1);
    const QString d2 = campo2 + Modulo10(campo2);
    const QString d3 = campo3 + Modulo10(campo3);
    return d1.left(5) + QLatin1Char('.') + d1.mid(5) + QLatin1Char(' ') + d2.left(5) +
           QLatin1Char('.') + d2.mid(5) + QLatin1Char(' ') + d3.left(5) + QLatin1Char('.') +
           d3.mid(5) + QLatin1Char(' ') + C(5, 1) + QLatin1Char(' ') + C(6, 14);
}

QString TblCobCodBar::GerarPadraoBarras() const {
    static const char* const kPadroes[10] = {"00110", "10001", "01001", "11000", "00101",
                                             "10100", "01100", "00011", "10010", "01010"};
    QString digitos = fCodigo;
    for (QChar ch : digitos) {
        const char16_t u = ch.unicode();
        if (u < u'0' || u > u'9') return QStringLiteral("Erro");
    }
    if (digitos.size() % 2 != 0) digitos.prepend(QLatin1Char('0'));

    QString padrao = QStringLiteral("0000");
    padrao.reserve(4 + digitos.size() * 5 + 3);
    for (qsizetype i = 0; i < digitos.size(); i += 2) {
        const char* barras = kPadroes[digitos[i].unicode() - u'0'];
        const char* espacos = kPadroes[digitos[i + 1].unicode() - u'0'];
        for (int k = 0; k < 5; ++k) {
            padrao += QLatin1Char(barras[k]);
            padrao += QLatin1Char(espacos[k]);
        }
    }
    padrao += QStringLiteral("100");
    return padrao;
}

QImage TblCobCodBar::Imagem() const {
    const QString padrao = GerarPadraoBarras();
    if (padrao == QLatin1String("Erro")) {
        // A bar image cannot be made: show the word where the bars would be.
        QImage imagem(40, kAlturaImagem, QImage::Format_RGB32);
        imagem.fill(Qt::white);
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QPainter pintor(&imagem);
            pintor.setPen(Qt::black);
            pintor.drawText(QRect(0, 0, imagem.width(), imagem.height()),
                            Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Erro"));
        }
        return imagem;
    }
    int largura = 0;
    for (QChar ch : padrao) largura += ch == QLatin1Char('0') ? 1 : 3;
    QImage imagem(largura, kAlturaImagem, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QPainter pintor(&imagem);
    int x = 0;
    for (qsizetype i = 0; i < padrao.size(); ++i) {
        const int w = padrao[i] == QLatin1Char('0') ? 1 : 3;
        if (i % 2 == 0) pintor.fillRect(x, 0, w, kAlturaImagem, Qt::black);
        x += w;
    }
    return imagem;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TblCobCodBar> TblTitulo::CodigoBarra() {
    auto resultado = std::make_unique<TblCobCodBar>();
    const QString conta = Cedente().ContaBancaria().Banco().Codigo();
    const QString banco = CodigoBancoClasse(conta);
    const QString fator = CalcularFatorVencimento(DataVencimento());
    const qint64 centavos = ValorDocumento().RoundToCents();

    TMetodoBanco m = LocalizarMetodoBanco(
        banco, QStringLiteral("GetCampoLivreCodigoBarra"),
        QStringLiteral("Os boletos para o banco %s não estão disponíveis"),
        QStringLiteral(
            "A geração de código de barras para títulos do banco %s não está disponível"),
        conta == QLatin1String("229") ? QStringLiteral("237") : banco);
    const QString campoLivre = m.Chamar<TSigCampoLivre>(*this);
    SetChaveASBACE(banco == QLatin1String("021") ? campoLivre : QString());

    // Each part must keep its width, or every later position of the code would shift.
    if (!DataVencimento().isValid())
        throw Exception(QStringLiteral("A data de vencimento do título não foi informada"));
    const qint64 valorFator = fator.toLongLong();
    if (valorFator < 0 || valorFator > 9999)
        throw Exception(Formatar(
            QStringLiteral("A data de vencimento %s está fora do período do fator de vencimento "
                           "do código de barras (07/10/1997 a 13/10/2049)"),
            DataTexto(DataVencimento())));
    if (centavos < 0)
        throw Exception(Formatar(
            QStringLiteral("O valor do documento %s é negativo e não pode ir no código de barras"),
            QString::fromStdString(ValorDocumento().ToString(2, ','))));
    if (centavos > Q_INT64_C(9999999999))
        throw Exception(Formatar(
            QStringLiteral("O valor do documento %s excede o máximo de 99.999.999,99 do código "
                           "de barras"),
            QString::fromStdString(ValorDocumento().ToString(2, ','))));
    if (campoLivre.size() != 25)
        throw Exception(
            Formatar(QStringLiteral(
                         "O campo livre do banco %s tem %d posições; o código de barras exige 25"),
                     {banco, QString::number(campoLivre.size())}));

    const QString codigo43 = banco + QLatin1Char('9') + fator.rightJustified(4, QLatin1Char('0')) +
                             QString::number(centavos).rightJustified(10, QLatin1Char('0')) +
                             campoLivre;
    ExigirDigitos(codigo43);
    resultado->SetCodigo(codigo43.left(4) + DigitoGeral(codigo43) + codigo43.mid(4));
    return resultado;
}

}  // namespace boleto
