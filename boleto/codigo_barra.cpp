#include "boleto/codigo_barra.h"

#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "boleto/cobranca.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/larguras.h"
#include "boleto/rotinas.h"
#include "boleto/titulo_arquivo.h"

namespace boleto {

namespace {

// Every character a digit; the conversion error names the first one that is not.
void ExigirDigitos(const QString& texto) {
    for (QChar ch : texto)
        if (ch.unicode() < u'0' || ch.unicode() > u'9') ValorDigito(ch);
}

QString DataTexto(const QDateTime& data) { return data.toString(QStringLiteral("dd/MM/yyyy")); }

// The 44 positions of a code read eight at a time: five loads, then a sixth of the last eight,
// whose first four were read already.
constexpr int kInicioLeitura[6] = {0, 8, 16, 24, 32, 36};

// The weights 2 to 9 from the right over the 43 positions other than the general digit (the
// fifth, weighing nothing), in the order of the six loads above.
constexpr auto kPesosGeral = [] {
    std::array<std::int16_t, 44> porPosicao{};
    for (int i = 43, peso = 2; i >= 0; --i) {
        if (i == 4) continue;
        porPosicao[std::size_t(i)] = std::int16_t(peso);
        peso = peso == 9 ? 2 : peso + 1;
    }
    std::array<std::int16_t, 48> p{};
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 8; ++j) {
            const int i = kInicioLeitura[k] + j;
            // The overlap of the last load is counted once, in the fifth.
            p[std::size_t(8 * k + j)] = k == 5 && j < 4 ? 0 : porPosicao[std::size_t(i)];
        }
    return p;
}();

// The 44 characters at c: whether they are all digits, and the sum of the digits times their
// weights (meaningful only when they are).
int SomaPonderada44(const char16_t* c, const std::array<std::int16_t, 48>& pesos, bool& digitos) {
#ifdef __SSE2__
    const __m128i zero = _mm_set1_epi16(std::int16_t(u'0'));
    const __m128i nove = _mm_set1_epi16(9);
    __m128i soma = _mm_setzero_si128();
    __m128i fora = _mm_setzero_si128();
    for (int k = 0; k < 6; ++k) {
        const __m128i d = _mm_sub_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + kInicioLeitura[k])), zero);
        fora = _mm_or_si128(fora, _mm_subs_epu16(d, nove));  // above 9, or below "0"
        soma = _mm_add_epi32(
            soma, _mm_madd_epi16(
                      d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pesos.data() + 8 * k))));
    }
    digitos = _mm_movemask_epi8(_mm_cmpeq_epi16(fora, _mm_setzero_si128())) == 0xFFFF;
    soma = _mm_add_epi32(soma, _mm_shuffle_epi32(soma, 0x4E));
    soma = _mm_add_epi32(soma, _mm_shuffle_epi32(soma, 0xB1));
    return _mm_cvtsi128_si32(soma);
#else
    int soma = 0;
    digitos = true;
    for (int k = 0; k < 6; ++k)
        for (int j = 0; j < 8; ++j) {
            const unsigned d = unsigned(c[kInicioLeitura[k] + j]) - u'0';
            digitos &= d <= 9;
            soma += int(d) * pesos[std::size_t(8 * k + j)];
        }
    return soma;
#endif
}

// n digits of v (below 10^10) right-justified at out: two halves of five, worked out side by
// side.
void EscreverNumero(char16_t* out, int n, qint64 v) {
    std::uint32_t alto = std::uint32_t(v / 100000), baixo = std::uint32_t(v % 100000);
    for (int i = n - 1, k = 0; i >= 0; --i, ++k) {
        std::uint32_t& parte = k < 5 ? baixo : alto;
        out[i] = char16_t(u'0' + parte % 10);
        parte /= 10;
    }
}

// The digit sums of the doubled digits 0 to 9 (7 doubled is 14, which adds 5).
constexpr char16_t kDobro[10] = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};

// A field of the typed line from n digits already checked (nine, or ten): the digits and their
// modulo-10 digit (weights 2, 1, 2 ... from the right), written as five, a point and the rest.
char16_t* CampoLinha(char16_t* out, const char16_t* digitos, int n) {
    int soma = 0;
    int i = n - 1;
    for (; i >= 1; i -= 2) soma += kDobro[digitos[i] - u'0'] + (digitos[i - 1] - u'0');
    if (i == 0) soma += kDobro[digitos[0] - u'0'];
    std::copy_n(digitos, 5, out);
    out[5] = u'.';
    std::copy_n(digitos + 5, n - 5, out + 6);
    out[n + 1] = char16_t(u'0' + (10 - soma % 10) % 10);
    return out + n + 2;
}

}  // namespace

QString TblCobCodBar::LinhaDigitavel() const {
    bool digitos = false;
    if (fCodigo.size() == 44)
        SomaPonderada44(reinterpret_cast<const char16_t*>(fCodigo.utf16()), kPesosGeral, digitos);
    if (!digitos) ExigirDigitos(fCodigo);
    if (fCodigo.size() != 44)
        throw Exception(
            Formatar(QStringLiteral("O código de barras deve ter 44 dígitos: %s"), fCodigo));
    const char16_t* c = reinterpret_cast<const char16_t*>(fCodigo.utf16());
    // Positions as counted from 1: C(i) is c[i - 1].
    QString linha(54, Qt::Uninitialized);
    char16_t* const inicio = reinterpret_cast<char16_t*>(linha.data());
    const char16_t campo1[9] = {c[0], c[1], c[2], c[3], c[19], c[20], c[21], c[22], c[23]};
    char16_t* p = CampoLinha(inicio, campo1, 9);
    *p++ = u' ';
    p = CampoLinha(p, c + 24, 10);
    *p++ = u' ';
    p = CampoLinha(p, c + 34, 10);
    *p++ = u' ';
    *p++ = c[4];
    *p++ = u' ';
    std::copy_n(c + 5, 14, p);
    return linha;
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

namespace {

// The fields the barcode reads, from the beneficiary's account to the title's own (they lie
// together: see the layout of TblTitulo), and the texts among them; the bank rules read more
// of the same stretch.
struct TTrecho {
    const char* Inicio;
    const char* Fim;
};

// Asks for the lines of the stretch together, ahead of their use.
void PedirAdiante(const TTrecho& t) {
    for (const char* p = t.Inicio; p < t.Fim; p += 64) __builtin_prefetch(p);
}

// Reads the title's texts together at the start: a pass over many titles would otherwise wait on
// memory once for every text, one after another.
void LerTextosAdiante(const TblTitulo& t) {
    const TblContaBancaria& conta = t.Cedente().ContaBancaria();
    const QString* const textos[] = {&conta.Banco().Codigo(),
                                     &conta.CodigoAgencia(),
                                     &conta.NumeroConta(),
                                     &conta.DigitoConta(),
                                     &t.Cedente().CodigoCedente(),
                                     &t.Cedente().DigitoCodigoCedente(),
                                     &t.Carteira(),
                                     &t.NossoNumero()};
    char16_t x = 0;
    for (const QString* texto : textos)
        if (!texto->isEmpty()) x ^= *reinterpret_cast<const volatile char16_t*>(texto->constData());
    (void)x;
}

// The three-digit bank code as a number, or -1 for any other text.
int NumeroBanco(const QString& codigo) {
    if (codigo.size() != 3) return -1;
    const char16_t* c = reinterpret_cast<const char16_t*>(codigo.utf16());
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const unsigned d = unsigned(c[i]) - u'0';
        if (d > 9) return -1;
        n = n * 10 + int(d);
    }
    return n;
}

// The free-field rule of a bank as this thread last found it, kept while the registry stays as
// it was: the lookup by name and its texts are then skipped for the next title of that bank.
// The instance is the one the lookup keeps for this thread.
struct TRegraCampoLivre {
    int Banco = -1;
    std::uint64_t Geracao = 0;
    const orvex::registry::TPublishedMethod* Metodo = nullptr;
    orvex::TPersistent* Instancia = nullptr;
};

// This thread's rules, one place for each three-digit code. Nothing to destroy at the thread's
// end, so a thread that used them does not keep the library loaded.
TRegraCampoLivre& RegraGuardada(int banco) {
    thread_local TRegraCampoLivre regras[1000];
    return regras[banco];
}

}  // namespace

std::unique_ptr<TblCobCodBar> TblTitulo::CodigoBarra() {
    const TTrecho trecho{reinterpret_cast<const char*>(&fCedente.ContaBancaria()),
                         reinterpret_cast<const char*>(&fTemChaveASBACE + 1)};
    PedirAdiante(trecho);
    LerTextosAdiante(*this);

    const QString& conta = Cedente().ContaBancaria().Banco().Codigo();
    const int numero = NumeroBanco(conta);
    // A three-digit code is already the class's code (the usual case): no copy of it is made.
    QString classe;
    const QString& banco = numero >= 0 ? conta : (classe = CodigoBancoClasse(conta));
    const qint64 valorFator = FatorVencimento(DataVencimento());
    const qint64 centavos = ValorDocumento().RoundToCents();

    QString campoLivre;
    TRegraCampoLivre* regra = numero >= 0 ? &RegraGuardada(numero) : nullptr;
    const std::uint64_t geracao = orvex::registry::Generation();
    try {
        const TConferenciaCampos conferencia(*this);
        if (regra && regra->Banco == numero && regra->Geracao == geracao) {
            campoLivre = regra->Metodo->Invoke<TSigCampoLivre>(*regra->Instancia, *this);
        } else {
            TMetodoBanco m = LocalizarMetodoBanco(
                banco, QStringLiteral("GetCampoLivreCodigoBarra"),
                QStringLiteral("Os boletos para o banco %s não estão disponíveis"),
                QStringLiteral(
                    "A geração de código de barras para títulos do banco %s não está disponível"),
                conta == u"229" ? QStringLiteral("237") : banco);
            if (regra && m.Compartilhada) *regra = {numero, geracao, m.Metodo, m.Compartilhada};
            campoLivre = m.Chamar<TSigCampoLivre>(*this);
        }
    } catch (const ECampoLongo& e) {
        FalhaCampoLongo(*this, e);
    }
    // Other banks leave it empty: an empty key is not written where there is none yet.
    if (numero == 21 || (numero < 0 && banco == u"021"))
        SetChaveASBACE(campoLivre);
    else if (fTemChaveASBACE)
        SetChaveASBACE(QString());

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
    QString codigo(44, Qt::Uninitialized);
    char16_t* const c = reinterpret_cast<char16_t*>(codigo.data());
    std::copy_n(banco.utf16(), 3, c);
    c[3] = u'9';
    c[4] = u'0';  // the general digit, weighing nothing in its own sum
    EscreverNumero(c + 5, 4, valorFator);
    EscreverNumero(c + 9, 10, centavos);
    std::copy_n(campoLivre.utf16(), 25, c + 19);
    bool digitos = false;
    const int soma = SomaPonderada44(c, kPesosGeral, digitos);
    // Every character a digit; the conversion error names the first one that is not.
    if (!digitos)
        for (int k = 0; k < 44; ++k)
            if (k != 4) ValorDigito(QChar(c[k]));
    const int digito = 11 - soma % 11;
    c[4] = digito > 9 ? u'1' : char16_t(u'0' + digito);
    auto resultado = std::make_unique<TblCobCodBar>();
    resultado->SetCodigo(std::move(codigo));
    return resultado;
}

}  // namespace boleto
