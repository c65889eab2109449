#include "boleto/codigo_barra.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>

#include "boleto/cobranca.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/rotinas.h"

namespace boleto {

namespace {

// Every character a digit; the conversion error names the first one that is not.
void ExigirDigitos(const QString& texto) {
    for (QChar ch : texto)
        if (ch.unicode() < u'0' || ch.unicode() > u'9') ValorDigito(ch);
}

QString DataTexto(const QDateTime& data) { return data.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

namespace {

// The modulo-10 digit of digits already checked (weights 2, 1, 2 ... from the right).
char16_t DigitoModulo10(const char16_t* digitos, int n) {
    int soma = 0;
    int peso = 2;
    for (int i = n - 1; i >= 0; --i) {
        const int produto = (digitos[i] - u'0') * peso;
        soma += produto > 9 ? produto - 9 : produto;  // the sum of its two digits
        peso = 3 - peso;
    }
    const int digito = 10 - soma % 10;
    return char16_t(u'0' + (digito == 10 ? 0 : digito));
}

// A field of the typed line: ten digits (nine and their digit, or ten and their digit less
// the last) written as five, a point and the rest.
char16_t* CampoLinha(char16_t* out, const char16_t* digitos, int n) {
    char16_t campo[11];
    std::copy_n(digitos, n, campo);
    campo[n] = DigitoModulo10(campo, n);
    out = std::copy_n(campo, 5, out);
    *out++ = u'.';
    return std::copy_n(campo + 5, n + 1 - 5, out);
}

}  // namespace

QString TblCobCodBar::LinhaDigitavel() const {
    ExigirDigitos(fCodigo);
    if (fCodigo.size() != 44)
        throw Exception(
            Formatar(QStringLiteral("O código de barras deve ter 44 dígitos: %s"), fCodigo));
    const char16_t* c = reinterpret_cast<const char16_t*>(fCodigo.utf16());
    // Positions as counted from 1: C(i) is c[i - 1].
    char16_t linha[54];
    char16_t campo1[9];
    std::copy_n(c, 4, campo1);
    std::copy_n(c + 19, 5, campo1 + 4);
    char16_t* p = CampoLinha(linha, campo1, 9);
    *p++ = u' ';
    p = CampoLinha(p, c + 24, 10);
    *p++ = u' ';
    p = CampoLinha(p, c + 34, 10);
    *p++ = u' ';
    *p++ = c[4];
    *p++ = u' ';
    p = std::copy_n(c + 5, 14, p);
    return QString(reinterpret_cast<const QChar*>(linha), p - linha);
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
    const qint64 valorFator = FatorVencimento(DataVencimento());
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

    // Bank, currency, factor, amount and free field, then the general digit after the fourth.
    char16_t codigo[44];
    char16_t* p = codigo;
    const auto texto = [&p](const QString& t) {
        p = std::copy_n(reinterpret_cast<const char16_t*>(t.utf16()), t.size(), p);
    };
    const auto numero = [&p](qint64 valor, int largura) {
        for (int i = largura - 1; i >= 0; --i, valor /= 10) p[i] = char16_t(u'0' + valor % 10);
        p += largura;
    };
    texto(banco);
    *p++ = u'9';
    p++;  // the general digit
    numero(valorFator, 4);
    numero(centavos, 10);
    texto(campoLivre);
    // Every character a digit; the conversion error names the first one that is not.
    int soma = 0;
    int peso = 2;
    for (int i = 43; i >= 0; --i) {
        if (i == 4) continue;
        const char16_t u = codigo[i];
        if (u < u'0' || u > u'9') {
            for (int k = 0; k < 44; ++k)
                if (k != 4) ValorDigito(QChar(codigo[k]));
        }
        soma += (u - u'0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int digito = 11 - soma % 11;
    codigo[4] = digito > 9 ? u'1' : char16_t(u'0' + digito);
    resultado->SetCodigo(QString(reinterpret_cast<const QChar*>(codigo), 44));
    return resultado;
}

}  // namespace boleto
