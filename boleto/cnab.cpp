/*
 * Writes and reads the fixed-width text files exchanged with banks, chiefly those with 400-column
 * records. For sending, TRegistro fills a preallocated line from left to right, and Fechar
 * releases it only when the widths add up; GerarRemessa400 frames the bank's header and detail
 * callbacks with numbering and a trailer. For reading, TLinha cuts fields by 1-based inclusive
 * columns and converts them, its failures naming the line and columns. LerRetorno400 checks header
 * and trailer before any detail is parsed, then lets the bank's callback fill one title per detail
 * line. Bad data is reported by exceptions, not by return values.
 */
#include "boleto/cnab.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "boleto/larguras.h"
#include "boleto/rotinas.h"
#include "pix/pix_util.h"

namespace boleto::cnab {

const QString kOcorrenciaInvalida =
    QStringLiteral("Ocorrência inválida em remessa - Nosso número: %s / Seu número: %s");
const QString kRetornoVazio = QStringLiteral("O retorno está vazio. Não há dados para processar");
const QString kRetornoOutroBanco =
    QStringLiteral("Este não é um retorno de cobrança do banco %s - %s");

namespace {

// Three placeholders, the amount first; the two numbers of the title follow in the order
// FalhaTitulo uses.
const QString kValorInvalido =
    QStringLiteral("Valor inválido em remessa: %s - Nosso número: %s / Seu número: %s");

// A missing or invalid date becomes 30/12/1899, the zero date. Data6 therefore writes 301299 for
// an empty date and Data8 writes 30121899, not blanks or zeros.
QDate DataOuZero(const QDateTime& d) {
    return d.isValid() && d.date().isValid() ? d.date() : QDate(1899, 12, 30);
}

}  // namespace

// The message must have two %s places, Nosso número first and Seu número second.
void FalhaTitulo(const QString& AMensagem, const TblTitulo& ATitulo) {
    throw Exception(Formatar(AMensagem, {ATitulo.NossoNumero(), ATitulo.SeuNumero()}));
}

// ---------------------------------------------------------------------------------------------

TRegistro::TRegistro(int ATamanho)
    : fLinha(ATamanho > 0 ? ATamanho : 0, Qt::Uninitialized), fTamanho(ATamanho) {
    // The buffer starts uninitialized, so every position must be written by some field; Fechar's
    // width check is what ensures it. The raw pointer stays valid only while fLinha is neither
    // resized nor moved, which is why nothing touches fLinha before Fechar.
    fInicio = fLinha.data();
}

// Advances the count even when the field no longer fits, and then returns null so that nothing is
// written past the end. With 395 of 400 places used, a field of 10 brings the count to 405; later
// fields get null too, and Fechar reports the real total.
QChar* TRegistro::Reservar(int ALargura) {
    if (ALargura < 1) return nullptr;
    const int inicio = fUsado;
    fUsado += ALargura;
    return fUsado <= fTamanho ? fInicio + inicio : nullptr;
}

void TRegistro::Digitos(qint64 AValor, int ALargura) {
    // Right-justified with zeros; the caller guarantees 0 <= AValor < 10^ALargura.
    QChar* out = Reservar(ALargura);
    if (!out) return;
    // Fills from the last digit backwards: 42 in 5 places gives 00042.
    for (int i = ALargura - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + AValor % 10));
        AValor /= 10;
    }
}

TRegistro& TRegistro::Literal(QStringView ATexto) {
    // The width is the literal's own length, so changing its text shifts every field after it; an
    // empty literal takes no place.
    if (QChar* out = Reservar(int(ATexto.size()))) std::copy_n(ATexto.data(), ATexto.size(), out);
    return *this;
}

TRegistro& TRegistro::Texto(const QString& AValor, int ALargura) {
    // Only a value longer than its field goes through CampoCortado first; one that fits is written
    // directly.
    if (AValor.size() > ALargura) CampoCortado(&AValor, ALargura, true);
    if (QChar* out = Reservar(ALargura))
        EscreverCampo(out, AValor, ALargura, true, QLatin1Char(' '));
    return *this;
}

TRegistro& TRegistro::Numero(const QString& AValor, int ALargura) {
    if (AValor.size() > ALargura) CampoCortado(&AValor, ALargura, false);
    if (QChar* out = Reservar(ALargura))
        EscreverCampo(out, AValor, ALargura, false, QLatin1Char('0'));
    return *this;
}

// Punctuation is removed before the width is judged, so a formatted document is measured by its
// digits alone. The error still shows the text as it was entered, trimmed.
TRegistro& TRegistro::Documento(const QString& AValor, int ALargura) {
    const QString digitos = pix::SoNumeros(AValor);
    if (CorteSignificativo(digitos, ALargura, false))
        throw ECampoLongo(Trim(AValor), ALargura, &AValor);
    if (QChar* out = Reservar(ALargura))
        EscreverCampo(out, digitos, ALargura, false, QLatin1Char('0'));
    return *this;
}

TRegistro& TRegistro::Numero(qint64 AValor, int ALargura) {
    return Numero(AValor, ALargura, QString());
}

TRegistro& TRegistro::Numero(qint64 AValor, int ALargura, const QString& ACampo) {
    // Negative numbers and unusual widths take the text route. The limit of 18 keeps the power of
    // ten below within qint64: 10^18 fits, 10^19 does not.
    if (AValor < 0 || ALargura < 1 || ALargura > 18)
        return Numero(QString::number(AValor), ALargura);
    // A sequence or a count that passes its places is refused like any number: the bank would
    // read the record under another number.
    qint64 limite = 1;
    // For 6 places the limit is 1000000: 999999 is written and 1000000 is refused.
    for (int i = 0; i < ALargura; ++i) limite *= 10;
    if (AValor >= limite) throw ECampoLongo(QString::number(AValor), ALargura, nullptr, ACampo);
    Digitos(AValor, ALargura);
    return *this;
}

TRegistro& TRegistro::Brancos(int ALargura) {
    if (QChar* out = Reservar(ALargura)) std::fill_n(out, ALargura, QLatin1Char(' '));
    return *this;
}

TRegistro& TRegistro::Zeros(int ALargura) {
    if (QChar* out = Reservar(ALargura)) std::fill_n(out, ALargura, QLatin1Char('0'));
    return *this;
}

TRegistro& TRegistro::Data6(const QDateTime& AData) {
    int ano = 0, mes = 0, dia = 0;
    DataOuZero(AData).getDate(&ano, &mes, &dia);
    Digitos(dia, 2);
    Digitos(mes, 2);
    // The second modulo keeps the result between 0 and 99 for negative years as well, since %
    // keeps the sign: -44 gives 56. Digitos needs a value that is not negative.
    Digitos(((ano % 100) + 100) % 100, 2);
    return *this;
}

TRegistro& TRegistro::Data8(const QDateTime& AData) {
    int ano = 0, mes = 0, dia = 0;
    DataOuZero(AData).getDate(&ano, &mes, &dia);
    Digitos(dia, 2);
    Digitos(mes, 2);
    Digitos(((ano % 10000) + 10000) % 10000, 4);
    return *this;
}

// An invalid date-time is written as 000000; fractions of a second are dropped.
TRegistro& TRegistro::Hora(const QDateTime& AData) {
    const QTime t = AData.isValid() ? AData.time() : QTime(0, 0);
    Digitos(t.hour(), 2);
    Digitos(t.minute(), 2);
    Digitos(t.second(), 2);
    return *this;
}

// Writes the amount in cents without a separator: 1234,56 in 13 places gives 0000000123456. Zero
// is accepted; a negative amount or one too large for the field raises an error naming the title.
TRegistro& TRegistro::Valor(Currency AValor, int ALargura, const TblTitulo& ATitulo) {
    const qint64 centavos = AValor.RoundToCents();
    qint64 limite = 1;
    // Stops multiplying before qint64 overflows, so fields of 18 places or more share the limit of
    // 10^18.
    for (int i = 0; i < ALargura && limite <= INT64_MAX / 10; ++i) limite *= 10;
    if (centavos < 0 || centavos >= limite)
        throw Exception(
            Formatar(kValorInvalido, {QString::fromStdString(AValor.ToString(2, ',', '.')),
                                      ATitulo.NossoNumero(), ATitulo.SeuNumero()}));
    Digitos(centavos, ALargura);
    return *this;
}

TRegistro& TRegistro::CEP(const QString& ACEP, int ALargura) {
    // A postal code's leading zero is a digit of it: every digit must fit.
    const QString digitos = pix::SoNumeros(ACEP);
    // Counts every digit, leading zeros included, unlike Documento, which asks CorteSignificativo
    // whether the cut matters. Nine digits for 8 places are refused even if the first is a zero.
    if (digitos.size() > ALargura) throw ECampoLongo(Trim(ACEP), ALargura, &ACEP);
    if (QChar* out = Reservar(ALargura))
        EscreverCampo(out, digitos, ALargura, true, QLatin1Char('0'));
    return *this;
}

TRegistro& TRegistro::Estado(const QString& AEstado) {
    if (QChar* out = Reservar(2)) EscreverCampo(out, AEstado, 2, false, QLatin1Char(' '));
    return *this;
}

// Appends five consecutive fields: address in 40 places, bairro in the given width, CEP in its
// default width, city in 15 and state in 2. The calls follow the column order of the record and
// cannot be swapped.
TRegistro& TRegistro::Endereco(const TblPessoa& APessoa, int ALarguraBairro) {
    const TblEndereco& e = APessoa.Endereco();
    return Texto(EnderecoCompleto(APessoa), 40)
        .Texto(e.Bairro(), ALarguraBairro)
        .CEP(e.CEP())
        .Texto(e.Cidade(), 15)
        .Estado(e.Estado());
}

// A wrong total means that the layout code is wrong, not the title's data, hence logic_error
// instead of Exception. The line is moved out, so the record must not be used afterwards.
QString TRegistro::Fechar() {
    if (fUsado != fTamanho)
        throw std::logic_error("bank file record of " + std::to_string(fUsado) +
                               " characters instead of " + std::to_string(fTamanho));
    return std::move(fLinha);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Making or comparing local date-times asks the time zone (a file system look-up) each time;
// the zero date is made once, and the local fields of two local date-times more than a day
// apart order them as their instants do.
const QDateTime& ZeroDataHora() {
    static const QDateTime kZero(QDate(1899, 12, 30), QTime(0, 0));
    return kZero;
}

// Returns a reference to the argument or to the shared zero date, so the result must not outlive
// the argument.
const QDateTime& DataHoraOuZero(const QDateTime& d) {
    return d.isValid() && d.date().isValid() ? d : ZeroDataHora();
}

}  // namespace

// Null, invalid and 30/12/1899 at midnight all count as no date; 30/12/1899 at 08:00 does not.
bool DataZero(const QDateTime& AData) {
    if (!AData.isValid() || !AData.date().isValid()) return true;
    if (AData.timeSpec() == Qt::LocalTime)
        return AData.date() == QDate(1899, 12, 30) && AData.time() == QTime(0, 0);
    return AData == ZeroDataHora();
}

// Strictly later: equal moments give false. An empty date counts as 30/12/1899, so any present-day
// date is later than an empty one.
bool Posterior(const QDateTime& ADepois, const QDateTime& AAntes) {
    const QDateTime& depois = DataHoraOuZero(ADepois);
    const QDateTime& antes = DataHoraOuZero(AAntes);
    if (depois.timeSpec() == Qt::LocalTime && antes.timeSpec() == Qt::LocalTime) {
        const qint64 dias = antes.date().daysTo(depois.date());
        // Two or more calendar days apart, the dates alone decide; same-day and neighbouring dates
        // need the full comparison below.
        if (dias > 1 || dias < -1) return dias > 0;
    }
    return depois > antes;
}

// Counts whole 24-hour days, cut towards zero. From 1 March 18:00 to 3 March 09:00 the dates
// differ by 2, but the earlier hour makes it 1; swapping the arguments gives -1.
qint64 DiasEntre(const QDateTime& ADe, const QDateTime& AAte) {
    const QDate de = DataOuZero(ADe), ate = DataOuZero(AAte);
    const QTime hDe = ADe.isValid() ? ADe.time() : QTime(0, 0);
    const QTime hAte = AAte.isValid() ? AAte.time() : QTime(0, 0);
    qint64 dias = de.daysTo(ate);
    if (dias > 0 && hAte < hDe) --dias;
    if (dias < 0 && hAte > hDe) ++dias;
    return dias;
}

QString EnderecoCompleto(const TblPessoa& APessoa) {
    const TblEndereco& e = APessoa.Endereco();
    // The separators are added even around empty parts, so an address without a number has two
    // spaces in a row.
    return e.Rua() + QLatin1Char(' ') + e.Numero() + QLatin1Char(' ') + e.Complemento();
}

QString CodigoBancoTitulo(const TblTitulo& ATitulo) {
    // Brought to three places with zero as the filler, so that it can be compared with a bank's
    // three-digit code.
    return FormatarCampo(ATitulo.Cedente().ContaBancaria().Banco().Codigo(), 3, false,
                         QLatin1Char('0'));
}

QString CodigoInscricao400(TTipoInscricao ATipo) {
    switch (ATipo) {
        case tiPessoaFisica:
            return QStringLiteral("01");
        case tiPessoaJuridica:
            return QStringLiteral("02");
        default:
            return QStringLiteral("03");
    }
}

// Lines are numbered from 1: with 3 titles the header is 1, the details are 2 to 4 and the trailer
// is 5. The collection must hold at least one title, because the header is built from Items(0).
// Remessa is cleared first, so an exception leaves it without its former content.
bool GerarRemessa400(TblCobranca& ACobranca, QStringList& Remessa, const QString& ACodigo,
                     const QString& ANome,
                     const std::function<QString(TblCobranca&, const TblTitulo&)>& ACabecalho,
                     const std::function<QString(TblTitulo&, int)>& ADetalhe) {
    Remessa.clear();
    const TblTituloList& titulos = ACobranca.Titulos();
    Remessa.reserve(titulos.Count() + 2);
    // The header always shows the first title's account and bank.
    {
        // Declared in its own block so that it covers the header callback and ends before the
        // details start; each detail below gets one for its own title.
        const TConferenciaCampos conferencia(titulos.Items(0));
        Remessa.append(ACabecalho(ACobranca, titulos.Items(0)));
    }
    EscreverDetalhes(Remessa, 1, titulos.Count(), 1, [&](int i, QString* ADestino) {
        // Asks for titles ahead of the current one before the current one is used.
        titulos.PreCarregar(i + kAntecipacao);
        TblTitulo& t = titulos.Items(i);
        // Tested before the detail is built: a single title of another bank stops the whole file.
        if (CodigoBancoTitulo(t) != ACodigo)
            throw Exception(
                Formatar(QStringLiteral("Titulo não pertence ao banco %s - %s"), {ACodigo, ANome}));
        const TConferenciaCampos conferencia(t);
        *ADestino = ADetalhe(t, i + 2);
    });
    // The widths are 1 + 393 + 6 = 400; the last number counts header and trailer too.
    Remessa.append(TRegistro(400)
                       .Literal(u"9")
                       .Brancos(393)
                       .Numero(titulos.Count() + 2, 6, kNumeroRegistro)
                       .Fechar());
    return true;
}

// ---------------------------------------------------------------------------------------------

int LinhasUteis(const QStringList& ARetorno) {
    // Only blank lines at the end are dropped; one in the middle still counts, so line numbers
    // match the file. An entirely blank file gives 0.
    int n = int(ARetorno.size());
    while (n > 0 && Trim(ARetorno[n - 1]).isEmpty()) --n;
    return n;
}

void ExigirTrailer400(const QStringList& ARetorno, int ALinhas) {
    // Needs ALinhas of at least 1; LerRetorno400 has already rejected 0.
    const TLinha trailer(ARetorno[ALinhas - 1], ALinhas - 1);
    // With a single line the header would also be the last line, so that case is refused whatever
    // its first character.
    if (ALinhas < 2 || trailer.Posicao(1) != QLatin1Char('9'))
        trailer.Falha(
            Formatar(QStringLiteral("Linha %d do arquivo retorno: o arquivo termina sem o registro "
                                    "trailer (tipo 9); pode estar incompleto"),
                     QString::number(ALinhas)));
}

TTipoInscricao TipoInscricaoRetorno(QStringView ACodigo) {
    return ACodigo == QLatin1String("01")   ? tiPessoaFisica
           : ACodigo == QLatin1String("02") ? tiPessoaJuridica
                                            : tiOutro;
}

// Columns are 1-based and both ends are included, as in the banks' layouts: Campo(4, 17) takes 14
// characters starting at index 3.
QString TLinha::Campo(int AInicio, int AFim) const {
    const int tamanho = AFim - AInicio + 1;
    // Only a part strictly inside the line: out of range, or the whole line, mid differs.
    if (AInicio < 1 || tamanho < 1 || AFim > fTexto.size() || tamanho == fTexto.size())
        return fTexto.mid(AInicio - 1, tamanho);
    return CampoRecente(QStringView(fTexto).sliced(AInicio - 1, tamanho), AInicio, AFim);
}

QString TLinha::Aparado(int AInicio, int AFim) const { return Trim(Campo(AInicio, AFim)); }

// Outside the line this gives a null character, which equals no record type, so callers can test
// the type without checking the length first.
QChar TLinha::Posicao(int APosicao) const {
    return APosicao >= 1 && APosicao <= fTexto.size() ? fTexto[APosicao - 1] : QChar();
}

// A line too short for the range yields a shorter piece and compares as different, with no error.
bool TLinha::Igual(int AInicio, int AFim, QStringView AEsperado) const {
    return QStringView(fTexto).mid(AInicio - 1, AFim - AInicio + 1) == AEsperado;
}

void TLinha::Falha(const QString& AMensagem) const { throw ELinhaRetorno(fNumero, AMensagem); }

void TLinha::ExigirTamanho(int ATamanho) const {
    // The length must match exactly; a longer line is refused like a shorter one.
    if (fTexto.size() != ATamanho)
        Falha(Formatar(
            QStringLiteral("Linha %d do arquivo retorno: registro com %d caracteres; "
                           "o layout pede %d"),
            {QString::number(fNumero), QString::number(fTexto.size()), QString::number(ATamanho)}));
}

void TLinha::FalhaCampo(int AInicio, int AFim, const char* ANome, const QString& AErro) const {
    Falha(Formatar(QStringLiteral("Linha %d do arquivo retorno, posições %d a %d (%s): %s"),
                   {QString::number(fNumero), QString::number(AInicio), QString::number(AFim),
                    QString::fromUtf8(ANome), AErro}));
}

namespace {

// The value of a text of ASCII digits, or -1.
qint64 ValorDigitos(QStringView texto) {
    // Eighteen digits fit in qint64, so the sum below cannot overflow. Valid results are never
    // negative, which leaves -1 free to mean failure.
    if (texto.isEmpty() || texto.size() > 18) return -1;
    qint64 v = 0;
    for (QChar ch : texto) {
        const char16_t u = ch.unicode();
        if (u < u'0' || u > u'9') return -1;
        v = v * 10 + (u - u'0');
    }
    return v;
}

}  // namespace

QStringView TLinha::Vista(int AInicio, int AFim) const {
    // A view without a copy, usable only while the line's text exists; Campo is the one that
    // returns a string.
    return QStringView(fTexto).mid(AInicio - 1, AFim - AInicio + 1);
}

bool TLinha::EmBranco(int AInicio, int AFim) const { return Trim(Vista(AInicio, AFim)).isEmpty(); }

// Signs, inner spaces and blank fields are refused. Blank padding passes only with AAparar, and
// even then an entirely blank field fails, because nothing is left after trimming.
int TLinha::Inteiro(int AInicio, int AFim, const char* ANome, bool AAparar) const {
    const QStringView texto = AAparar ? Trim(Vista(AInicio, AFim)) : Vista(AInicio, AFim);
    const qint64 v = ValorDigitos(texto);
    if (v < 0 || v > INT32_MAX)
        FalhaCampo(AInicio, AFim, ANome,
                   Formatar(QStringLiteral("'%s' is not a valid integer value"), texto.toString()));
    return int(v);
}

// The last two digits are cents: 0000000012345 is read as 123,45.
Currency TLinha::Valor(int AInicio, int AFim, const char* ANome, bool AAparar) const {
    const QStringView texto = AAparar ? Trim(Vista(AInicio, AFim)) : Vista(AInicio, AFim);
    const qint64 v = ValorDigitos(texto);
    // Beyond plain conversion failures, this refuses amounts that could not be multiplied by 100
    // within qint64.
    if (v < 0 || v > INT64_MAX / 100)
        FalhaCampo(
            AInicio, AFim, ANome,
            Formatar(QStringLiteral("'%s' is not a valid floating point value"), texto.toString()));
    return Currency::FromCents(v);
}

QDateTime TLinha::Data(int AInicio, int AFim, const char* ANome, bool AAno4) const {
    const QStringView texto = Vista(AInicio, AFim);
    bool vazio = true;
    for (QChar ch : texto)
        if (ch != QLatin1Char('0') && ch != QLatin1Char(' ')) vazio = false;
    // A field of zeros, blanks or both means no date and gives a null value. An empty piece, as
    // when the line ends before the column, is not taken for that and fails below.
    if (vazio && !texto.isEmpty()) return QDateTime();

    QDate data;
    if (ValorDigitos(texto) >= 0 && texto.size() == (AAno4 ? 8 : 6)) {
        auto dois = [&](int i) {
            return (texto[i].unicode() - u'0') * 10 + texto[i + 1].unicode() - u'0';
        };
        // Day, month, year: 150324 gives 15/03/2024, and 15032024 builds the year as 20 * 100 +
        // 24. Two-digit years up to 69 belong to 2000 and those from 70 to 1900, so 69 is 2069 and
        // 70 is 1970.
        int ano = AAno4 ? dois(4) * 100 + dois(6) : dois(4);
        if (!AAno4) ano += ano > 69 ? 1900 : 2000;
        data = QDate(ano, dois(2), dois(0));
    }
    // Catches wrong lengths and non-digits, for which data was never set, as well as impossible
    // dates such as 310224.
    if (!data.isValid())
        FalhaCampo(AInicio, AFim, ANome,
                   Formatar(QStringLiteral("'%s' is not a valid date"), texto.toString()));
    return Meianoite(data);
}

QDateTime TLinha::Data6(int AInicio, int AFim, const char* ANome) const {
    return Data(AInicio, AFim, ANome, false);
}

QDateTime TLinha::Data8(int AInicio, int AFim, const char* ANome) const {
    return Data(AInicio, AFim, ANome, true);
}

// ---------------------------------------------------------------------------------------------

void LerCedente400(const TLinha& ALinha, TblTitulo& ATitulo) {
    TblCedente& cedente = ATitulo.Cedente();
    // The two columns are compared as they stand: anything other than exactly 01 or 02 becomes
    // tiOutro.
    cedente.SetTipoInscricao(TipoInscricaoRetorno(ALinha.Vista(2, 3)));
    cedente.SetNumeroCPFCGC(ALinha.Campo(4, 17));
    cedente.ContaBancaria().SetCodigoAgencia(ALinha.Campo(18, 21));
}

void LerValores400(const TLinha& ALinha, TblTitulo& ATitulo) {
    ATitulo.SetValorDespesaCobranca(ALinha.Valor(176, 188, "tarifa de cobrança"));
    ATitulo.SetValorIOF(ALinha.Valor(215, 227, "valor do IOF"));
    ATitulo.SetValorAbatimento(ALinha.Valor(228, 240, "valor do abatimento"));
    ATitulo.SetValorDesconto(ALinha.Valor(241, 253, "valor do desconto"));
    ATitulo.SetValorMoraJuros(ALinha.Valor(267, 279, "valor de juros"));
    // The only amount read with trimming, so blank padding around its digits is accepted; the
    // others must fill all 13 columns with digits.
    ATitulo.SetValorOutrosCreditos(ALinha.Valor(280, 292, "outros créditos", true));
}

// Building from pointer and length copies the characters, whereas a plain QString copy would share
// the same counted buffer. A null string stays null instead of becoming an empty one.
QString CopiaPropria(const QString& ATexto) {
    return ATexto.isNull() ? QString() : QString(ATexto.constData(), ATexto.size());
}

bool LerRetorno400(TblCobranca& ACobranca, const QStringList& Retorno, const TRetorno400& ABanco,
                   const std::function<void(const TLinha&, TblTitulo&)>& ALerDetalhe) {
    const TDatasRetorno datas;
    TblTituloList& titulos = ACobranca.Titulos();
    // Cleared before any check, so a refused file does not leave the previous file's titles in the
    // collection.
    titulos.Clear();
    const int linhas = LinhasUteis(Retorno);
    if (linhas == 0) throw Exception(kRetornoVazio);
    if (ABanco.DefineLayout) ACobranca.SetLayoutArquivo(laCNAB400);

    const TLinha cabecalho(Retorno[0], 0);
    // The checks run from general to specific: file kind, bank, then length. A file from another
    // bank is thus reported as such and not as a line of the wrong size; Igual tolerates short
    // lines here.
    if (!cabecalho.Igual(1, 19, u"02RETORNO01COBRANCA"))
        throw Exception(ACobranca.NomeArquivo() + ABanco.NaoERetorno);
    if (!cabecalho.Igual(77, 79, ABanco.Codigo))
        throw Exception(Formatar(kRetornoOutroBanco, {ABanco.Codigo, ABanco.Nome}));
    cabecalho.ExigirTamanho(400);

    const QString nomeCedente = cabecalho.Aparado(47, 76);
    const QString codigoBanco = cabecalho.Campo(77, 79);
    ACobranca.SetDataArquivo(cabecalho.Data6(95, 100, "data do arquivo"));
    // The number takes five columns from a position that varies by bank, and it may be padded with
    // blanks.
    ACobranca.SetNumeroArquivo(cabecalho.Inteiro(
        ABanco.PosicaoNumeroArquivo, ABanco.PosicaoNumeroArquivo + 4, "número do arquivo", true));

    // Comes before the details, so a file cut short is refused before any title is read from it.
    ExigirTrailer400(Retorno, linhas);

    // Each detail fills a title of its own, which the collection then takes over: the reader
    // sets only what a copy would keep, so the collection holds what copies would hold.
    std::vector<int> detalhes;
    // Skips the header at index 0 and the trailer at linhas - 1. The kept indexes are those of the
    // file, which the reader below uses to number its errors.
    for (int i = 1; i < linhas - 1; ++i)
        if (TLinha(Retorno[i], i).Posicao(1) == QLatin1Char('1'))  // other types carry no title
            detalhes.push_back(i);
    // The outer function makes readers, each with its own unshared copies of the name and bank
    // code. All else is captured by reference, so the readers may be used only during this call.
    LerDetalhes(titulos, int(detalhes.size()), [&]() -> TLeitorDetalhe {
        return [&, nome = CopiaPropria(nomeCedente), codigo = CopiaPropria(codigoBanco)](
                   int k, TblTitulo& t) {
            // k counts detail lines and i is the line's place in the file; they differ once a line
            // of another type comes in between.
            const int i = detalhes[std::size_t(k)];
            const TLinha l(Retorno[i], i);
            l.ExigirTamanho(400);
            ALerDetalhe(l, t);
            // Set after the bank's callback, so the header's name and bank code prevail over
            // anything the callback stored there.
            t.Cedente().SetNome(nome);
            t.Cedente().ContaBancaria().Banco().SetCodigo(codigo);
        };
    });
    return true;
}

}  // namespace boleto::cnab
