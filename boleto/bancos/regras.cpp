/*
 * Holds the digit, free-field and text rules that several banks share, and checks that a title's
 * fields fit their bank's widths. Registration stores one width function per bank code. While a
 * TConferenciaCampos is alive, its title is the one checked on that thread: CampoCortado gets a
 * field's address, asks the bank's function for the widths, finds the field by that address and
 * raises ECampoLongo when a significant part would be lost. Without such a title the check is
 * skipped.
 */
#include "boleto/bancos/regras.h"

#include "boleto/boleto_init.h"
#include "boleto/erros.h"
#include "boleto/relogio.h"

namespace boleto::bancos {

// Cedente and Conta feed the later initialisers, and C++ runs them in declaration order, so both
// must stay declared ahead of the one-letter members.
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
    const QStringView texto = Cortado();
    // An untouched field is formatted from its original string; a trimmed or shortened view has
    // other bounds and is written into a new one.
    if (Origem && texto.data() == Origem->data() && texto.size() == Origem->size())
        return FormatarCampo(*Origem, Largura, Esquerda, QChar(Preenchimento));
    // The buffer starts uninitialised, so EscreverCampo has to fill all Tamanho() places.
    QString s(Tamanho(), Qt::Uninitialized);
    EscreverCampo(s.data(), texto, Largura, Esquerda, QChar(Preenchimento));
    return s;
}

// ---------------------------------------------------------------------------------------------
// Widest places

namespace {

// Filled by the bank units' registration, before any lookup of a bank returns.
TFuncaoLarguras gLarguras[1000] = {};

void Conferir(const QString& AValor, TLargura ALargura) {
    // No limit, or a text that fits, ends the check; a longer one raises only if
    // CorteSignificativo finds that the cut loses something that counts.
    if (ALargura.Posicoes == TLargura::Sem || AValor.size() <= ALargura.Posicoes) return;
    if (CorteSignificativo(AValor, ALargura.Posicoes, ALargura.Esquerda))
        throw ECampoLongo(Trim(AValor), ALargura.Posicoes, &AValor);
}

}  // namespace

}  // namespace boleto::bancos

namespace boleto {

void RegistrarLarguras(int ABanco, TFuncaoLarguras AFuncao) {
    if (ABanco >= 0 && ABanco < 1000) bancos::gLarguras[ABanco] = AFuncao;
}

TFuncaoLarguras LargurasDoBanco(const TblTitulo& ATitulo) {
    const QString& codigo = ATitulo.Cedente().ContaBancaria().Banco().Codigo();
    // Exactly three ASCII digits keep the index within 0 to 999: 341 grows as 3, 34, 341. Other
    // codes yield null.
    if (codigo.size() != 3) return nullptr;
    int numero = 0;
    for (const QChar ch : codigo) {
        const char16_t u = ch.unicode();
        if (u < u'0' || u > u'9') return nullptr;
        numero = numero * 10 + (u - u'0');
    }
    // Registration fills the table, so it has to run before the read; a bank that registered no
    // widths yields null.
    InicializaUnidades();
    return bancos::gLarguras[numero];
}

namespace {

// The title whose numbers are checked on this thread.
thread_local const TblTitulo* tTitulo = nullptr;

// The widest place of the title's text ADe, when it is one of the numbers the table covers.
const TLargura* LarguraDe(const TLarguras& l, const bancos::TDados& d, const QString* ADe) {
    const TblContaBancaria& conta = d.Conta;
    const std::pair<const QString*, const TLargura*> campos[] = {
        {&d.A, &l.A},
        {&d.a, &l.a},
        {&d.C, &l.C},
        {&d.c, &l.c},
        {&d.B, &l.B},
        {&d.b, &l.b},
        {&d.V, &l.V},
        {&d.K, &l.K},
        {&d.N, &l.N},
        {&d.U, &l.U},
        {&conta.PostoAgencia(), &l.PostoAgencia},
        {&conta.TipoConta(), &l.TipoConta},
        {&conta.TipoContrato(), &l.TipoContrato},
        {&conta.NumeroContrato(), &l.NumeroContrato},
        {&conta.DigitoContrato(), &l.DigitoContrato},
        {&d.Cedente.CodigoEmpresaBanco(), &l.CodigoEmpresaBanco},
        {&conta.CodigoAgenciaCorrespondente(), &l.CodigoAgenciaCorrespondente},
        {&d.Titulo.Parcela(), &l.Parcela},
        {&d.Titulo.DataJuliana(), &l.DataJuliana},
        {&d.Titulo.SeuNumero(), &l.SeuNumero},
    };
    // Compared by address, not by text, so equal texts in two fields are not confused. This relies
    // on TDados referring to the title's own strings.
    for (const auto& [texto, largura] : campos)
        if (texto == ADe) return largura;
    return nullptr;
}

}  // namespace

// Keeps the previous title so that checks can nest. Only a pointer is stored, so the title must
// outlive this object.
TConferenciaCampos::TConferenciaCampos(const TblTitulo& ATitulo) : fAnterior(tTitulo) {
    tTitulo = &ATitulo;
}

TConferenciaCampos::~TConferenciaCampos() { tTitulo = fAnterior; }

// The limit is the bank's widest place, not ALargura. Bank 356 prints its number in 7 places but
// its table allows 15, so a number of 12 passes even when ALargura is 7.
void CampoCortado(const QString* ADe, int ALargura, bool AEsquerda) {
    if (!ADe) return;
    // Measuring takes the place of checking.
    if (TMedidorCampos* medidor = MedidorCampos()) {
        medidor->Medir(ADe, ALargura, AEsquerda);
        return;
    }
    const TblTitulo* titulo = tTitulo;
    if (!titulo) return;
    const TFuncaoLarguras funcao = LargurasDoBanco(*titulo);
    if (!funcao) return;
    // A table may format a field to decide (bank 748's zero code): that cut is not checked.
    tTitulo = nullptr;
    // Restores the title on exit, also when the table or Conferir throws; otherwise later fields
    // would go unchecked.
    struct TDevolve {
        const TblTitulo* t;
        ~TDevolve() { tTitulo = t; }
    } devolve{titulo};
    const TLarguras l = funcao(*titulo);
    if (const TLargura* largura = LarguraDe(l, bancos::TDados(*titulo), ADe))
        bancos::Conferir(*ADe, *largura);
}

}  // namespace boleto

namespace boleto::bancos {

TLarguras LargurasAgenciaCarteira(const TDados&) {
    // The agency is 5 for the boleto's text, though digit and free field take 4.
    return {.A = 5, .a = 1, .B = 8, .V = 7, .K = 3, .N = 10};
}

TLarguras LargurasCarteiraConta(const TDados&) { return {.A = 4, .C = 7, .K = 2, .N = 11}; }

// Follows the correspondent cases of DigitoCorrespondente and CampoLivreCorrespondente, so a new
// case may need a width here too.
TLarguras LargurasCorrespondente(const TDados& d) {
    const QString correspondente = Trim(d.Conta.BancoCorrespondente());
    const bool codigoCedente = correspondente == u"229" || correspondente == u"707";
    TLarguras l{.A = 4, .K = 2, .N = 11};
    // The free field takes the beneficiary code in place of the account with these two.
    (codigoCedente ? l.B : l.C) = 7;
    if (correspondente == u"320") l.CodigoAgenciaCorrespondente = 2;
    return l;
}

const QString& TextoDigito(int ADigito) {
    static const QString kDigitos[10] = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
        QStringLiteral("8"), QStringLiteral("9")};
    // ADigito must be 0 to 9, as the index is not checked.
    return kDigitos[ADigito];
}

QString RegraP(QStringView ATexto) {
    const int r = Modulo11(ATexto, 7, true).toInt();
    // A remainder of 1 would give 10, which has no single digit, hence P; 4 gives 7, and 0 gives
    // 0.
    if (r == 1) return QStringLiteral("P");
    return TextoDigito(r == 0 ? 0 : 11 - r);
}

QString DigitoAgenciaCarteira(const TDados& d) { return M10(Z(d.A, 4) + Z(d.K, 3) + Z(d.N, 10)); }

QString CampoLivreAgenciaCarteira(const TDados& d) {
    // Places 4 + 3 + 7 + 10 + 1 make 25.
    return Z(d.A, 4) + Z(d.K, 3) + Z(d.V, 7) + Z(d.N, 10) + DigitoAgenciaCarteira(d);
}

QString DigitoCarteiraP(const TDados& d) { return RegraP(Z(d.K, 2) + Z(d.N, 11)); }

QString CampoLivreCarteiraConta(const TDados& d) {
    // Places 4 + 2 + 11 + 7 + 1 make 25; the number's digit is not among them.
    return Z(d.A, 4) + Z(d.K, 2) + Z(d.N, 11) + Z(d.C, 7) + u"0";
}

QString DigitoSafraCorrespondente(const TDados& d) { return Modulo11Safra(Z(d.N, 8), 9, false); }

// Each branch feeds 13 places to RegraP: 2 + 2 + 9 for 320, 2 + 2 + 8 + 1 for 422, otherwise 2 +
// 11.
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
    // The year comes from the clock, not the title, so this field and DigitoCorrespondente use the
    // same one only when both run in the same year.
    if (correspondente == QLatin1String("422"))
        return Z(d.A, 4) + Z(d.K, 2) + AnoCorrente2() + Z(d.N, 8) + DigitoSafraCorrespondente(d) +
               Z(d.C, 7) + u"0";
    return Z(d.A, 4) + Z(d.K, 2) + Z(d.N, 11) + Z(d.C, 7) + u"0";
}

QString DigitoNossoNumeroAgenciaConta(const TDados& d) {
    return M10(Z(d.N, 15) + Z(d.A, 4) + Z(d.C, 7));
}

QString CampoLivreNossoNumero13(const TDados& d, const QString& X) {
    // X is the beneficiary code for bank 347 and the account for bank 356; the same 7 places enter
    // the digit and the field.
    return Z(d.A, 4) + Z(X, 7) + M10(Z(d.N, 13) + Z(d.A, 4) + Z(X, 7)) + Z(d.N, 13);
}

void TextosCarteiraNossoNumero(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                               QString& ANossoNumero, QString& ACarteira,
                               QString& AEspecieDocumento, QString& AUsoBanco) {
    AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
    // With portfolio 9, number 123 and digit P this reads 09/00000000123-P.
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
    // The year 2007 leaves 7, which is padded to 07.
    return QString::number(Agora().date().year() % 100).rightJustified(2, QLatin1Char('0'));
}

void UsoSeDefinido(const QString& U, int n, QString& AUsoBanco) {
    // A blank text leaves AUsoBanco as the caller had it.
    if (!Trim(U).isEmpty()) AUsoBanco = Z(U, n);
}

// Ends in an exception, so callers get no result to test.
void RemessaIndisponivel(const QString& ACodigo, const QString& ANome) {
    throw Exception(Formatar(
        QStringLiteral("Geração de arquivo remessa não está disponível para o banco %s - %s"),
        {ACodigo, ANome}));
}

// APalavraRemessa changes only the wording of the message; both cases raise.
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
