#pragma once
// Fixed-width records of the bank files (CNAB 240 and CNAB 400): the field kinds the remittance
// writers build a line from, and the reading of a return line's fields. Positions are counted
// from 1 and both ends are included.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <initializer_list>
#include <type_traits>

#include "boleto/cnab_trechos.h"
#include "boleto/cobranca.h"
#include "boleto/erros.h"
#include "platform/core/currency.h"

namespace boleto::cnab {

using orvex::Currency;

// A return line that cannot be read. The message names the line (counted from 1).
class ELinhaRetorno : public Exception {
public:
    ELinhaRetorno(int ALinha, const QString& AMensagem) : Exception(AMensagem), fLinha(ALinha) {}
    int Linha() const { return fLinha; }

private:
    int fLinha;
};

// Messages shared by the bank writers and readers.
extern const QString kOcorrenciaInvalida;  // "Ocorrência inválida em remessa - ..."
extern const QString kRetornoVazio;        // "O retorno está vazio. ..."
extern const QString kRetornoOutroBanco;  // "Este não é um retorno de cobrança do banco %s - %s"

// One row of a layout's code table: the keys that all stand for one value.
template <class K, class V>
struct TCodigos {
    std::initializer_list<K> Chaves;
    V Valor;
};

// The value of the row that lists AChave; AOutro when no row does.
template <class K, class V>
V Tabela(
    K AChave, V AOutro,
    std::initializer_list<TCodigos<std::type_identity_t<K>, std::type_identity_t<V>>> ALinhas) {
    for (const auto& linha : ALinhas)
        for (const K& chave : linha.Chaves)
            if (chave == AChave) return linha.Valor;
    return AOutro;
}

// How many titles ahead a remittance writer asks for the title it will write.
inline constexpr int kAntecipacao = 6;

// Raises kOcorrenciaInvalida (or another message with the same two placeholders) for a title.
[[noreturn]] void FalhaTitulo(const QString& AMensagem, const TblTitulo& ATitulo);

// ------------------------------------------------------------------------------------------
// Writing

// The names a refused record number or count goes by in its message.
inline const QString kNumeroRegistro = QStringLiteral("Número sequencial do registro");
inline const QString kQuantidadeRegistros = QStringLiteral("Quantidade de registros");

// One record being built. Close() checks that the fields add up to the record's width, so a
// mistake in a layout can never shift the fields of a file.
class TRegistro {
public:
    explicit TRegistro(int ATamanho);
    TRegistro(const TRegistro&) = delete;
    TRegistro& operator=(const TRegistro&) = delete;

    TRegistro& Literal(QStringView ATexto);
    // Left-justified, blank fill (upper case, accents folded).
    TRegistro& Texto(const QString& AValor, int ALargura);
    // Right-justified, "0" fill: the rightmost characters are kept (a title's numbers were
    // checked against their bank's widest places before). A number of the file's own (a count,
    // a sequence, the collection's file number) wider than its places raises ECampoLongo named
    // by ACampo: the bank would read the record under another number.
    TRegistro& Numero(const QString& AValor, int ALargura);
    TRegistro& Numero(qint64 AValor, int ALargura);
    TRegistro& Numero(qint64 AValor, int ALargura, const QString& ACampo);
    // A CPF or CNPJ: its digits only (typed with its punctuation or not), right-justified with
    // "0" fill. More significant digits than the field raises ECampoLongo (its Origem AValor).
    TRegistro& Documento(const QString& AValor, int ALargura);
    TRegistro& Brancos(int ALargura);
    TRegistro& Zeros(int ALargura);
    // "ddmmyy", "ddmmyyyy" and "hhmmss" of a date (a null date is the zero date 30/12/1899).
    TRegistro& Data6(const QDateTime& AData);
    TRegistro& Data8(const QDateTime& AData);
    TRegistro& Hora(const QDateTime& AData);
    // Whole cents, zeros on the left. An amount that is negative or has more digits than the
    // field would shift every later field of the line: it is refused, naming the title.
    TRegistro& Valor(Currency AValor, int ALargura, const TblTitulo& ATitulo);
    // The postal code's digits left-justified with "0" fill (ECampoLongo for more digits than
    // the field); the state right-justified with blanks.
    TRegistro& CEP(const QString& ACEP, int ALargura = 8);
    TRegistro& Estado(const QString& AEstado);
    // The payer's address as every layout writes it: street, number and complement (40), the
    // district (ALarguraBairro), postal code, city (15) and state.
    TRegistro& Endereco(const TblPessoa& APessoa, int ALarguraBairro);

    QString Fechar();

private:
    // Where the next ALargura characters go; null once the fields pass the record's width
    // (they are still counted, for Fechar's message).
    QChar* Reservar(int ALargura);
    void Digitos(qint64 AValor, int ALargura);

    // The record is made at its full width and filled in place.
    QString fLinha;
    QChar* fInicio;
    int fUsado = 0;
    int fTamanho;
};

// A date that is 0: null, invalid or 30/12/1899 00:00.
bool DataZero(const QDateTime& AData);

// ADepois is later than AAntes (a null date counts as the zero date).
bool Posterior(const QDateTime& ADepois, const QDateTime& AAntes);

// Whole days from ADe to AAte (the later one), the difference of the two date-times truncated.
qint64 DiasEntre(const QDateTime& ADe, const QDateTime& AAte);

// The payer's street, number and complement joined by blanks.
QString EnderecoCompleto(const TblPessoa& APessoa);

// The bank code of a title's beneficiary as a 3-character number field.
QString CodigoBancoTitulo(const TblTitulo& ATitulo);

// The registration code of a CNAB 400 record: "01" person, "02" company, "03" other.
QString CodigoInscricao400(TTipoInscricao ATipo);

// A CNAB 400 remittance: the header built from the collection and its first title, one detail
// per title in list order with sequence numbers from 2 (a title of another bank is refused
// with "Titulo não pertence ao banco %s - %s"), and the trailer.
bool GerarRemessa400(TblCobranca& ACobranca, QStringList& Remessa, const QString& ACodigo,
                     const QString& ANome,
                     const std::function<QString(TblCobranca&, const TblTitulo&)>& ACabecalho,
                     const std::function<QString(TblTitulo&, int)>& ADetalhe);

// ------------------------------------------------------------------------------------------
// Reading

// The lines of a return that carry data: trailing lines that hold nothing but blanks or
// control characters (an empty last line, an end-of-file mark) are not records.
int LinhasUteis(const QStringList& ARetorno);

// A CNAB 400 return must end with its trailer (type 9): a file cut short would otherwise lose
// its last titles without a word.
void ExigirTrailer400(const QStringList& ARetorno, int ALinhas);

// The registration type of a return's "01"/"02" code.
TTipoInscricao TipoInscricaoRetorno(QStringView ACodigo);

// One line of a return, read field by field. Every conversion failure names the line, the
// positions and the field.
class TLinha {
public:
    TLinha(const QString& ATexto, int AIndice) : fTexto(ATexto), fNumero(AIndice + 1) {}

    const QString& Texto() const { return fTexto; }
    int Numero() const { return fNumero; }

    // The characters at those positions as they stand (fewer at the end of a short line).
    QString Campo(int AInicio, int AFim) const;
    QString Aparado(int AInicio, int AFim) const;
    // The same characters without a copy, for a field that is only looked at.
    QStringView Vista(int AInicio, int AFim) const;
    // Nothing but blanks and control characters there (as Trim would leave nothing).
    bool EmBranco(int AInicio, int AFim) const;
    QChar Posicao(int APosicao) const;
    bool Igual(int AInicio, int AFim, QStringView AEsperado) const;

    // Refuses a line that is not exactly ATamanho characters long.
    void ExigirTamanho(int ATamanho) const;

    // Digits only (after trimming blanks when AAparar).
    int Inteiro(int AInicio, int AFim, const char* ANome, bool AAparar = false) const;
    // Digits of whole cents, divided by 100.
    Currency Valor(int AInicio, int AFim, const char* ANome, bool AAparar = false) const;
    // "ddmmyy" (a two-digit year above 69 is 19yy, else 20yy) or "ddmmyyyy". A field of
    // zeros or blanks is no date: the null date.
    QDateTime Data6(int AInicio, int AFim, const char* ANome) const;
    QDateTime Data8(int AInicio, int AFim, const char* ANome) const;

    [[noreturn]] void Falha(const QString& AMensagem) const;

private:
    [[noreturn]] void FalhaCampo(int AInicio, int AFim, const char* ANome,
                                 const QString& AErro) const;
    QDateTime Data(int AInicio, int AFim, const char* ANome, bool AAno4) const;

    const QString& fTexto;
    int fNumero;
};

// A copy of the text with characters of its own.
QString CopiaPropria(const QString& ATexto);

// What sets one bank's CNAB 400 return apart from another's.
struct TRetorno400 {
    QString Codigo;            // checked at positions 77-79 of the header
    QString Nome;              // the bank's name, in the message of another bank's return
    QString NaoERetorno;       // follows NomeArquivo when the first line is no return header
    int PosicaoNumeroArquivo;  // the first of the header's five positions of the file number
    bool DefineLayout;         // the collection's LayoutArquivo becomes CNAB 400
};

// The fields of a CNAB 400 return detail that every bank has at the same places: the
// beneficiary's registration (2-17) and agency (18-21); the collection cost, IOF, rebate,
// discount, interest and other credits (176-292).
void LerCedente400(const TLinha& ALinha, TblTitulo& ATitulo);
void LerValores400(const TLinha& ALinha, TblTitulo& ATitulo);

// A CNAB 400 return: the header checked and its file date and number taken, the trailer
// required, and each detail (type 1) read by ALerDetalhe into the one working title, which then
// gets the header's beneficiary name and bank code and is added to the collection.
bool LerRetorno400(TblCobranca& ACobranca, const QStringList& Retorno, const TRetorno400& ABanco,
                   const std::function<void(const TLinha&, TblTitulo&)>& ALerDetalhe);

}  // namespace boleto::cnab
