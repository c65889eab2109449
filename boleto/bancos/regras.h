#pragma once
// The notation the bank classes are written in:
//   A agency, a its digit, C account, c its digit (the beneficiary's account);
//   B beneficiary code, b its digit, V agreement code (the beneficiary);
//   K portfolio, N title number (the title); U the account's bank's-use field;
//   Z(x, n) x right-justified to n places with "0"; Br(x, n) the same with blanks;
//   Esq(x, n) left-justified with blanks, EsqZ(x, n) with "0".

#include <QString>
#include <QStringBuilder>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <cstddef>

#include "boleto/cobranca.h"
#include "boleto/larguras.h"
#include "boleto/rotinas.h"
#include "platform/registry/registry.h"

namespace boleto::bancos {

struct TDados {
    explicit TDados(const TblTitulo& ATitulo);

    const TblTitulo& Titulo;
    const TblCedente& Cedente;
    const TblContaBancaria& Conta;
    // The title's own texts, not copies: the title outlives every use.
    const QString &A, &a, &C, &c, &B, &b, &V, &K, &N, &U;
};

// A field as FormatarCampo makes it, not yet written anywhere. Joined with other texts (the
// bank files join with QStringBuilder) it is written straight into the joined text; it becomes
// a string of its own only where one is asked for. It refers to the text it formats, so it is
// used within the expression that makes it. A longer text is cut as the bank's rule says, once
// CampoCortado has let it through (a number longer than every place of its bank is refused), and
// a place that keeps the first characters drops the zeros a number was padded with before it
// cuts.
struct TCampo {
    QStringView Texto;
    const QString* Origem;  // the text itself, when it is a string: a field equal to it shares it
    int Largura;
    bool Esquerda;
    char16_t Preenchimento;
    const QString* De;  // the title's text it comes from, when known

    qsizetype Tamanho() const { return Largura < 1 ? 0 : Largura; }
    void Escrever(QChar*& AOut) const {
        // The usual field, digits that fit right-justified, without the general routine.
        const qsizetype n = Texto.size();
        if (!Esquerda && n <= Largura) {
            const char16_t* t = Texto.utf16();
            bool digitos = true;
            for (qsizetype i = 0; i < n; ++i) digitos &= char16_t(t[i] - u'0') < 10;
            if (digitos) {
                char16_t* out = reinterpret_cast<char16_t*>(AOut);
                std::fill_n(out, Largura - n, Preenchimento);
                std::copy_n(t, n, out + (Largura - n));
                AOut += Largura;
                return;
            }
        }
        EscreverCampo(AOut, Cortado(), Largura, Esquerda, QChar(Preenchimento));
        AOut += Tamanho();
    }
    // The text the place is given: a longer one reported to a measuring test and, when the place
    // keeps its first characters, without the zeros that do not fit (which leaves it what a
    // right-justified place would keep of a padded number).
    QStringView Cortado() const {
        if (Texto.size() <= Largura) return Texto;
        CampoCortado(De, Largura, false);
        return Esquerda ? SemZerosAMais(Texto, Largura) : Texto;
    }
    QString Formatado() const;
    operator QString() const { return Formatado(); }
};

}  // namespace boleto::bancos

template <>
struct QConcatenable<boleto::bancos::TCampo> {
    using type = boleto::bancos::TCampo;
    using ConvertTo = QString;
    enum { ExactSize = true };
    static qsizetype size(const type& c) { return c.Tamanho(); }
    static void appendTo(const type& c, QChar*& out) { c.Escrever(out); }
};

namespace boleto::bancos {

inline TCampo Z(const QString& x, int n) { return {x, &x, n, false, u'0', &x}; }
inline TCampo Z(QStringView x, int n) { return {x, nullptr, n, false, u'0', nullptr}; }
// A part of the title's text ADe.
inline TCampo Z(QStringView x, int n, const QString& ADe) {
    return {x, nullptr, n, false, u'0', &ADe};
}
inline TCampo Br(const QString& x, int n) { return {x, &x, n, false, u' ', &x}; }
inline TCampo Esq(const QString& x, int n) { return {x, &x, n, true, u' ', &x}; }
inline TCampo EsqZ(const QString& x, int n) { return {x, &x, n, true, u'0', &x}; }

// B formatted to 7 places, or to its own length when it is longer.
inline TCampo B7Mais(const QString& B) { return Z(B, B.size() > 7 ? int(B.size()) : 7); }

// x as a rule that takes its first n characters reads it: x itself, or, when it is longer, x
// without the zeros it was padded with on the left, then its first n characters.
inline QStringView NoMaximo(const QString& x, int n) {
    if (x.size() <= n) return x;
    CampoCortado(&x, n, false);
    const QStringView t = SemZerosAMais(x, n);
    return t.size() > n ? t.first(n) : t;
}

// N10, N11: the first n characters of x, formatted to n places.
inline TCampo Primeiros(const QString& x, int n) { return Z(NoMaximo(x, n), n, x); }

// A joined text (the input of a check digit) put together on the stack rather than in a new
// string; a long one, which no rule makes, still goes to a string.
class TNaPilha {
public:
    template <class T>
    explicit TNaPilha(const T& x) {
        using C = QConcatenable<T>;
        if (C::size(x) <= kMaximo) {
            QChar* out = reinterpret_cast<QChar*>(fTexto);
            C::appendTo(x, out);
            fVista = QStringView(fTexto, out - reinterpret_cast<QChar*>(fTexto));
        } else {
            fLongo = x;
            fVista = fLongo;
        }
    }
    TNaPilha(const TNaPilha&) = delete;
    QStringView Vista() const { return fVista; }

private:
    static constexpr qsizetype kMaximo = 64;
    char16_t fTexto[kMaximo];
    QString fLongo;
    QStringView fVista;
};

inline QString M10(const QString& x) { return Modulo10(x); }
inline QString M11_9(const QString& x) { return Modulo11(x, 9, false); }
inline QString M11_7(const QString& x) { return Modulo11(x, 7, false); }
inline QString M10(QStringView x) { return Modulo10(x); }
inline QString M11_9(QStringView x) { return Modulo11(x, 9, false); }
inline QString M11_7(QStringView x) { return Modulo11(x, 7, false); }
template <class T>
QString M10(const T& x) {
    return Modulo10(TNaPilha(x).Vista());
}
template <class T>
QString M11_9(const T& x) {
    return Modulo11(TNaPilha(x).Vista(), 9, false);
}
template <class T>
QString M11_7(const T& x) {
    return Modulo11(TNaPilha(x).Vista(), 7, false);
}

// The text of a digit 0 to 9, shared rather than made anew.
const QString& TextoDigito(int ADigito);

// r = remainder mod 11 of the text weighted 2 to 7 from the right: 1 gives "P", 0 gives "0",
// any other r gives 11 - r.
QString RegraP(QStringView ATexto);
inline QString RegraP(const QString& ATexto) { return RegraP(QStringView(ATexto)); }
template <class T>
QString RegraP(const T& ATexto) {
    return RegraP(TNaPilha(ATexto).Vista());
}

// Widest places of the shared rules below, for the banks that take them whole.
// Digit and free field of banks 212 ... 707 with the texts of 212 and 246.
TLarguras LargurasAgenciaCarteira(const TDados& d);
// Digit and free field of banks 133, 274, 329, 457 with the texts of 133, 274 and 457.
TLarguras LargurasCarteiraConta(const TDados& d);
// Bank 208: the correspondent's digit and free field with the texts of 133.
TLarguras LargurasCorrespondente(const TDados& d);

// Banks 212, 224, 246, 594, 604, 637, 643 and 707: the digit M10[A(4) + K(3) + N(10)] and the
// free field A(4) + K(3) + V(7) + N(10) + that digit.
QString DigitoAgenciaCarteira(const TDados& d);
QString CampoLivreAgenciaCarteira(const TDados& d);

// Banks 133, 274, 329 and 457: the P rule of K(2) + N(11) and the free field
// A(4) + K(2) + N(11) + C(7) + "0".
QString DigitoCarteiraP(const TDados& d);
QString CampoLivreCarteiraConta(const TDados& d);

// Banks 237 and 208, which branch on the account's correspondent bank.
QString DigitoCorrespondente(const TDados& d);
QString CampoLivreCorrespondente(const TDados& d);
// S: the Safra digit of N(8) used with correspondent 422.
QString DigitoSafraCorrespondente(const TDados& d);

// Banks 275 and 356: M10[N(15) + A(4) + C(7)].
QString DigitoNossoNumeroAgenciaConta(const TDados& d);

// Banks 347 and 356: A(4) + X(7) + M10[N(13) + A(4) + X(7)] + N(13), X being the beneficiary
// code (347) or the account (356).
QString CampoLivreNossoNumero13(const TDados& d, const QString& X);

// The last two digits of the current year (the settable clock).
QString AnoCorrente2();

// U(n) when U trimmed is not empty; otherwise the output keeps the caller's value.
void UsoSeDefinido(const QString& U, int n, QString& AUsoBanco);

// The five texts of a boleto (FormatarBoleto), D being the bank's own check digit.
using TRegraTextos = void (*)(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                              QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                              QString& AUsoBanco);

// Banks 133, 208, 274 and 457 (and 237 without a rule of its own): A(4)-a/B7+-b, K(2)/N(11)-D,
// K(2), "DM" and U as is.
void TextosCarteiraNossoNumero(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                               QString& ANossoNumero, QString& ACarteira,
                               QString& AEspecieDocumento, QString& AUsoBanco);
// Banks 329 and 594: A(4)/B7+-b, N11-D, K(3), "DM" and U(7) when set.
void TextosNossoNumero11(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                         QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                         QString& AUsoBanco);
// Banks 212 and 246: A(5)/B(8)b, A(4)a(1)/K(3)/N(10)-D, K(3), "DM" and U trimmed.
void TextosAgenciaCarteira(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
                           QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                           QString& AUsoBanco);

// A bank's name given as a template argument (u"CRESOL").
template <std::size_t N>
struct TNomeBanco {
    char16_t Texto[N];
    constexpr TNomeBanco(const char16_t (&ATexto)[N]) { std::copy_n(ATexto, N, Texto); }
    QString Nome() const { return QString::fromUtf16(Texto, N - 1); }
};

// A bank class made of rules it shares with other banks: its name, and which digit, free field
// and boleto texts it takes, are all that is its own.
template <TNomeBanco ANome, QString (*ADigito)(const TDados&),
          QString (*ACampoLivre)(const TDados&), TRegraTextos ATextos,
          TLarguras (*ALarguras)(const TDados&)>
class TBancoPorRegras : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return ANome.Nome(); }

    static TLarguras Larguras(const TDados& d) { return ALarguras(d); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) { return ADigito(TDados(ATitulo)); }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) { return ACampoLivre(TDados(ATitulo)); }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        ATextos(d, ADigito(d), AAgenciaCodigoCedente, ANossoNumero, ACarteira, AEspecieDocumento,
                AUsoBanco);
    }
};

// The file operations of banks without files.
[[noreturn]] void RemessaIndisponivel(const QString& ACodigo, const QString& ANome);
[[noreturn]] void RetornoIndisponivel(const QString& ACodigo, const QString& ANome,
                                      bool APalavraRemessa = false);

// Publishes the four methods every bank class has, and keeps its table of widest places
// (C::Larguras).
template <class C>
orvex::registry::TClassRegistration<C> RegistrarBanco(const QString& ACodigo) {
    static_assert(sizeof(C) == sizeof(orvex::TPersistent),
                  "a bank class keeps no state: the lookups share one instance per thread");
    RegistrarLarguras(ACodigo.toInt(),
                      [](const TblTitulo& ATitulo) { return C::Larguras(TDados(ATitulo)); });
    return orvex::registry::RegisterClass<C>(QStringLiteral("TblBanco") + ACodigo)
        .Publish("GetNomeBanco", &C::GetNomeBanco)
        .Publish("CalcularDigitoNossoNumero", &C::CalcularDigitoNossoNumero)
        .Publish("GetCampoLivreCodigoBarra", &C::GetCampoLivreCodigoBarra)
        .Publish("FormatarBoleto", &C::FormatarBoleto);
}

// ...and the two file operations, for a bank without files ("not available" messages).
template <class C>
orvex::registry::TClassRegistration<C> RegistrarBancoSemArquivos(const QString& ACodigo,
                                                                 bool ARetornoDizRemessa = false) {
    auto r = RegistrarBanco<C>(ACodigo);
    r.Class().AddMethod(
        QStringLiteral("GerarRemessa"),
        std::function<bool(orvex::TPersistent&, TblCobranca&, QStringList&)>(
            [ACodigo](orvex::TPersistent& self, TblCobranca&, QStringList&) -> bool {
                RemessaIndisponivel(ACodigo, dynamic_cast<C&>(self).GetNomeBanco());
            }));
    r.Class().AddMethod(QStringLiteral("LerRetorno"),
                        std::function<bool(orvex::TPersistent&, TblCobranca&, QStringList&)>(
                            [ACodigo, ARetornoDizRemessa](orvex::TPersistent& self, TblCobranca&,
                                                          QStringList&) -> bool {
                                RetornoIndisponivel(ACodigo, dynamic_cast<C&>(self).GetNomeBanco(),
                                                    ARetornoDizRemessa);
                            }));
    return r;
}

// ...and the two file operations doing nothing and returning False.
template <class C>
orvex::registry::TClassRegistration<C> RegistrarBancoArquivosFalse(const QString& ACodigo) {
    auto r = RegistrarBanco<C>(ACodigo);
    const std::function<bool(orvex::TPersistent&, TblCobranca&, QStringList&)> nada =
        [](orvex::TPersistent&, TblCobranca&, QStringList&) { return false; };
    r.Class().AddMethod(QStringLiteral("GerarRemessa"), nada);
    r.Class().AddMethod(QStringLiteral("LerRetorno"), nada);
    return r;
}

// Registration of each bank class, called once at load in the units' order.
void Registrar707();
void Registrar237();
void Registrar001();
void Registrar004();
void Registrar275();
void Registrar356();
void Registrar033();
void Registrar341();
void Registrar453();
void Registrar422();
void Registrar399();
void Registrar479();
void Registrar409();
void Registrar347();
void Registrar653();
void Registrar745();
void Registrar748();
void Registrar756();
void Registrar104();
void Registrar246();
void Registrar212();
void Registrar643();
void Registrar224();
void Registrar021();
void Registrar604();
void Registrar329();
void Registrar457();
void Registrar094();
void Registrar274();
void Registrar594();
void Registrar133();
void Registrar336();
void Registrar208();
void Registrar637();

}  // namespace boleto::bancos
