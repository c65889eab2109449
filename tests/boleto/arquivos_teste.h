/*
 * Builds a sample title and collection, and turns the lines of a remittance into the return lines
 * a bank would send for them. Preencher fills a title, Cobranca makes a collection with a fixed
 * number and date, and the code under test writes the remittance. The Retorno functions then copy
 * fields out of it with Pos and lay them into blank records with TLinhaTeste. Values therefore
 * come back from what was really written, while the dates are constants, so results repeat. A
 * remittance must be complete, with its header and trailer lines, before it is passed in.
 */
#pragma once
// Bank-file fixtures: titles with every field the layouts write, lines laid out by position,
// and a stand-in bank that answers a remittance with the return of its titles.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

#include "boleto/boleto_init.h"
#include "boleto/cobranca.h"

namespace boleto::teste {

// Takes day, month, year, the reverse of QDate's own order, so that calls read like a written
// date.
inline QDateTime Dia(int d, int m, int a, int h = 0, int min = 0, int s = 0) {
    return QDateTime(QDate(a, m, d), QTime(h, min, s));
}

inline QString Brancos(int n) { return QString(n, QLatin1Char(' ')); }
inline QString Zeros(int n) { return QString(n, QLatin1Char('0')); }

// A record of n blanks with fields put in at their positions (counted from 1).
class TLinhaTeste {
public:
    explicit TLinhaTeste(int n) : fTexto(n, QLatin1Char(' ')) {}
    TLinhaTeste& Em(int APosicao, const QString& AValor) {
        // Position 1 is index 0. As many characters are replaced as are put in, so the record
        // keeps its length as long as the value ends within it; a longer one would push the length
        // past n.
        fTexto.replace(APosicao - 1, AValor.size(), AValor);
        return *this;
    }
    operator QString() const { return fTexto; }
    const QString& Texto() const { return fTexto; }

private:
    QString fTexto;
};

// The beneficiary, the payer and the amounts shared by the fixtures; bank and account vary.
inline void Preencher(TblTitulo& t, const char* banco, const char* agencia, const char* digAgencia,
                      const char* conta, const char* digConta) {
    TblCedente& ced = t.Cedente();
    ced.SetTipoInscricao(tiPessoaJuridica);
    ced.SetNumeroCPFCGC("12345678000195");
    ced.SetNome("Empresa Exemplo Ltda");
    ced.SetCodigoCedente("123456");
    ced.SetDigitoCodigoCedente("0");
    TblContaBancaria& c = ced.ContaBancaria();
    // The bank code goes in through the account, and it is what selects the bank's rules for the
    // title.
    c.Banco().SetCodigo(banco);
    c.SetCodigoAgencia(agencia);
    c.SetDigitoAgencia(digAgencia);
    c.SetNumeroConta(conta);
    c.SetDigitoConta(digConta);

    t.SetSeuNumero("1001");
    // A sample number; a caller that needs several titles sets this one and the other number again
    // for each.
    t.SetNossoNumero("12345678");
    t.SetCarteira("109");
    t.SetNumeroDocumento("NF 1001");
    t.SetEspecieDocumento(edDuplicataMercantil);
    t.SetDataDocumento(Dia(10, 3, 2025));
    t.SetDataVencimento(Dia(15, 4, 2025));
    // Parsed from text so that the cents are exact, which a binary fraction would not guarantee.
    t.SetValorDocumento(orvex::Currency::Parse("123.45"));
    t.SetValorMoraJuros(orvex::Currency::Parse("0.41"));

    TblPessoa& s = t.Sacado();
    s.SetTipoInscricao(tiPessoaFisica);
    s.SetNumeroCPFCGC("12345678909");
    // The accented letters make the fixtures pass through the file's character encoding as well.
    s.SetNome("José da Silva Gonçalves");
    TblEndereco& e = s.Endereco();
    e.SetRua("Rua das Flores");
    e.SetNumero("100");
    e.SetComplemento("Apto 12");
    e.SetBairro("Centro");
    e.SetCEP("01310100");
    e.SetCidade("São Paulo");
    e.SetEstado("SP");
}

inline std::unique_ptr<TblCobranca> Cobranca(int ANumero = 7) {
    // Runs before the collection is created, so the library's units are ready for it.
    InicializaUnidades();
    auto c = std::make_unique<TblCobranca>();
    c->SetNumeroArquivo(ANumero);
    c->SetDataArquivo(Dia(15, 3, 2025, 10, 20, 30));
    return c;
}

// ------------------------------------------------------------------------------------------
// The stand-in bank: each title of a remittance comes back as registered (occurrence 02 for
// 341/653, 02 for CNAB 240, 01 for bank 104's CNAB 400), credited on ACredito.

inline QString Pos(const QString& linha, int ini, int fim) {
    // Both ends are included, as in layout tables: Pos(h, 47, 76) takes 30 characters from index
    // 46.
    return linha.mid(ini - 1, fim - ini + 1);
}

inline QStringList RetornoItau(const QStringList& remessa, const QString& ACredito = "160425") {
    QStringList r;
    const QString& h = remessa.first();
    r << TLinhaTeste(400)
             .Em(1, "02RETORNO01COBRANCA")
             .Em(47, Pos(h, 47, 76))
             .Em(77, Pos(h, 77, 79))
             .Em(95, Pos(h, 95, 100))
             .Em(109, "00042");
    for (int i = 1; i < remessa.size() - 1; ++i) {
        const QString& d = remessa[i];
        // Fields change place between the two layouts, for example 127 to 139 of the remittance
        // goes to 153 of the return. Positions not written stay blank.
        r << TLinhaTeste(400)
                 .Em(1, "1")
                 .Em(2, Pos(d, 2, 17))
                 .Em(18, Pos(d, 18, 21))
                 .Em(24, Pos(d, 24, 29))
                 .Em(38, Pos(d, 38, 62))
                 .Em(63, Pos(d, 63, 70))
                 .Em(83, Pos(d, 84, 86))
                 .Em(109, "02")
                 .Em(153, Pos(d, 127, 139))
                 .Em(174, Pos(d, 148, 149))
                 .Em(176, "0000000000250")
                 .Em(215, Pos(d, 193, 205))
                 .Em(228, Pos(d, 206, 218))
                 .Em(241, Pos(d, 180, 192))
                 .Em(267, Pos(d, 161, 173))
                 .Em(280, Zeros(13))
                 .Em(296, ACredito)
                 .Em(325, Pos(d, 235, 264))
                 .Em(395, QString::number(i + 1).rightJustified(6, '0'));
    }
    // The trailer's number is the remittance's line count, since the return has as many lines: one
    // title gives 000003.
    r << TLinhaTeste(400).Em(1, "9").Em(395,
                                        QString::number(remessa.size()).rightJustified(6, '0'));
    return r;
}

inline QStringList Retorno240Caixa(const QStringList& remessa,
                                   const QString& ACredito = "16042025") {
    QStringList r;
    const QString& h = remessa.first();
    r << TLinhaTeste(240)
             .Em(1, "10400000")
             .Em(18, Pos(h, 18, 72))
             .Em(73, Pos(h, 73, 102))
             .Em(143, "2")
             .Em(144, Pos(h, 144, 157));
    r << TLinhaTeste(240).Em(1, "10400011T01").Em(184, "00000042").Em(192, Pos(h, 144, 151));
    int n = 0;
    // Details start after the file and batch headers and come in pairs, and the last two lines are
    // trailers. With one title there are six lines: i = 2 passes as 3 < 4, and i = 4 stops as 5 <
    // 4.
    for (int i = 2; i + 1 < remessa.size() - 2; i += 2) {
        const QString& p = remessa[i];
        const QString& q = remessa[i + 1];
        // The first record of the answer draws on both lines of the pair: title data from p, payer
        // data from q.
        r << TLinhaTeste(240)
                 .Em(1, "10400013")
                 .Em(9, QString::number(++n).rightJustified(5, '0'))
                 .Em(14, "T 02")
                 .Em(47, Pos(p, 48, 57))
                 .Em(59, Pos(p, 63, 73))
                 .Em(74, Pos(p, 78, 85))
                 .Em(82, Pos(p, 86, 100))
                 .Em(133, Pos(q, 18, 33))
                 .Em(149, Pos(q, 34, 73))
                 .Em(199, "000000000000250");
        // The second record takes its amounts from p. n goes on counting across both records, so
        // one title uses 00001 and 00002.
        r << TLinhaTeste(240)
                 .Em(1, "10400013")
                 .Em(9, QString::number(++n).rightJustified(5, '0'))
                 .Em(14, "U 02")
                 .Em(18, Pos(p, 127, 141))
                 .Em(33, Pos(p, 151, 165))
                 .Em(48, Pos(p, 181, 195))
                 .Em(63, Pos(p, 166, 180))
                 .Em(108, Zeros(15))
                 .Em(123, Zeros(15))
                 .Em(146, ACredito);
    }
    r << TLinhaTeste(240)
             .Em(1, "10400015")
             .Em(18, QString::number(r.size() + 1).rightJustified(6, '0'));
    // The size is read before this line is added, hence the + 1 that counts the trailer itself:
    // one title gives 000006.
    r << TLinhaTeste(240)
             .Em(1, "10499999")
             .Em(18, "000001")
             .Em(24, QString::number(r.size() + 1).rightJustified(6, '0'));
    return r;
}

inline QStringList Retorno400Caixa(const QStringList& remessa, const QString& ACredito = "160425") {
    QStringList r;
    const QString& h = remessa.first();
    r << TLinhaTeste(400)
             .Em(1, "02RETORNO01COBRANCA")
             .Em(47, Pos(h, 47, 76))
             .Em(77, "104")
             .Em(95, Pos(h, 95, 100))
             .Em(390, "00042");
    for (int i = 1; i < remessa.size() - 1; ++i) {
        const QString& d = remessa[i];
        // This layout copies ten characters from position 63, where RetornoItau copies eight, and
        // the amounts it does not need are laid down as runs of zeros 13 places wide.
        r << TLinhaTeste(400)
                 .Em(1, "1")
                 .Em(2, Pos(d, 2, 33))
                 .Em(38, Pos(d, 38, 62))
                 .Em(63, Pos(d, 63, 72))
                 .Em(80, "001")
                 .Em(107, Pos(d, 107, 108))
                 .Em(153, Pos(d, 127, 139))
                 .Em(176, "0000000000250")
                 .Em(215, Zeros(13 * 3))
                 .Em(267, Zeros(13 * 2))
                 .Em(294, ACredito)
                 .Em(325, Pos(d, 235, 264));
    }
    r << TLinhaTeste(400).Em(1, "9");
    return r;
}

}  // namespace boleto::teste
