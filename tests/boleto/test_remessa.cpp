// Remittance files of banks 341, 653 and 104, compared byte for byte with lines worked out by
// hand from the layouts, field by field.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "arquivos_teste.h"
#include "boleto/cnab.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "titulos.h"

using namespace boleto;
using namespace boleto::teste;
using orvex::Currency;

namespace {

// Calls the bank class's published GerarRemessa, as the collection does.
bool Remessa(const char* banco, TblCobranca& c, QStringList& linhas) {
    // The method is looked up by its published name and called through the signature
    // TSigGerarRemessa, so the lookup is exercised too. There are three outcomes to tell apart:
    // True with the records in `linhas`, False for a layout the bank does not write, and a raised
    // Exception when a title or the collection is refused.
    const auto* classe = ClasseBanco(banco);
    auto instancia = classe->Create();
    return classe->MethodAddress("GerarRemessa")->Invoke<TSigGerarRemessa>(*instancia, c, linhas);
}

// The list is thrown away here. A test that also checks what a refused remittance leaves in the
// list has to call Remessa itself inside a try.
QString Mensagem(const char* banco, TblCobranca& c) {
    QStringList linhas;
    return MensagemDe([&] { Remessa(banco, c, linhas); });
}

// Compares two records position by position, so that a failure names the first column that
// differs.
void MesmoRegistro(const QString& obtido, const QString& esperado, int linha) {
    // The size check comes first because the loop below indexes both strings up to the expected
    // size. ASSERT leaves only this function, so the caller still goes on to the next record.
    ASSERT_EQ(esperado.size(), obtido.size()) << "hand-made line " << linha << " has a wrong width";
    for (qsizetype i = 0; i < esperado.size(); ++i)
        if (obtido[i] != esperado[i]) {
            // Shows 30 characters of each side from the first difference and stops there, since
            // one shifted field would make most of what follows differ too. The position is i + 1
            // because bank layouts count columns from 1.
            ADD_FAILURE() << "line " << linha << " differs at position " << i + 1
                          << ":\n  got      " << obtido.mid(i, 30).toStdString() << "\n  expected "
                          << esperado.mid(i, 30).toStdString();
            return;
        }
}

void MesmasLinhas(const QStringList& obtidas, const QStringList& esperadas) {
    // With equal counts the loop can index both lists. When the counts differ the comparison ends
    // here, before any record is looked at.
    ASSERT_EQ(obtidas.size(), esperadas.size());
    for (int i = 0; i < esperadas.size(); ++i) MesmoRegistro(obtidas[i], esperadas[i], i + 1);
}

// A second 341 title: other codes, a discount date, cut fields.
void SegundoTitulo(TblTitulo& t) {
    // Runs on a title that Preencher has already filled; what is not set here, such as the account
    // and the due date, stays the fixture's. The expected record is detalhe2 in
    // Bank341WholeFileByHand, so a value changed here has to change there as well.
    t.Cedente().SetTipoInscricao(tiPessoaJuridica);
    t.SetTipoOcorrencia(toRemessaDispensarJuros);
    t.SetEspecieDocumento(edNotaDebito);
    t.SetAceiteDocumento(adSim);
    // Text goes out in capitals, and the ordinal sign is replaced by a blank: the field holds
    // "PEDIDO N  77/B", with two blanks where the sign and the space stood.
    t.SetSeuNumero("Pedido nº 77/B");
    t.SetNossoNumero("023456789");  // padded: the eight places keep the number
    // Eleven characters for a field of ten: the last one is dropped, giving NF-000002X. Text is
    // cut on the right, while the number above loses its digit on the left.
    t.SetNumeroDocumento("NF-000002X1");
    t.SetDataDesconto(Dia(5, 4, 2025));
    t.SetValorDesconto(Currency::Parse("1.5"));
    t.SetValorIOF(Currency::Parse("0.38"));
    t.SetValorAbatimento(Currency::Parse("10"));
    t.SetValorMoraJuros(Currency());
    // Amounts are written in cents without a separator: 98765432.10 becomes 0009876543210 in 13
    // digits.
    t.SetValorDocumento(Currency::Parse("98765432.10"));
    t.Sacado().SetTipoInscricao(tiOutro);
    t.Sacado().SetNumeroCPFCGC("987");
    t.Sacado().SetNome("Companhia Brasileira de Exemplos SA");  // 35 characters
    // A short postal code is filled with zeros on the right, 12345000, unlike the payer's number
    // above, which is filled on the left: 987 becomes 00000000000987.
    t.Sacado().Endereco().SetCEP("12345");
    t.Sacado().Endereco().SetEstado("rj");
    t.Sacado().Endereco().SetComplemento("");
}

// The CNAB 400 header of banks 341 and 653 for the fixture's beneficiary, worked out by hand.
QString CabecalhoItau(const QString& agencia, const QString& conta, const QString& digito,
                      const QString& banco, const QString& nomeBanco) {
    // The arguments are inserted as they stand, so each must already have its full width: 4 for
    // `agencia`, 5 for `conta`, 1 for `digito`, 3 for `banco` and 15 for `nomeBanco`, as in "BANCO
    // INDUSVAL " with its final blank. Any other width gives a line that is not 400 wide, which
    // MesmoRegistro reports as a hand-made line of the wrong width.
    return "01REMESSA01"
           "COBRANCA       " +
           agencia + "00" + conta + digito + Brancos(8) + "EMPRESA EXEMPLO LTDA          " + banco +
           nomeBanco + "150325" + Brancos(294) + "000001";
}

// The detail of the fixture's title (Preencher) worked out by hand, with what the tests change:
// account, occurrence, bank, species and sequence number.
QString DetalheItau(const QString& agencia, const QString& conta, const QString& digito,
                    const QString& ocorrencia, const QString& banco, const QString& especie,
                    const QString& sequencia) {
    // The arguments must have their full width here too. Counting from 1, the occurrence falls at
    // 109-110, the amount at 127-139, the species at 148-149 and the sequence number at 395-400.
    // Other tests below read those columns directly, so a change of layout has to reach them as
    // well.
    return "1"
           "02"
           "12345678000195" +
           agencia + "00" + conta + digito + Brancos(8) +
           "1001                     "
           "12345678" +
           Zeros(13) + "109" + Brancos(21) + "I" + ocorrencia +
           "NF 1001   "
           "150425"
           "0000000012345" +
           banco + "00000" + especie +
           "N"
           "100325" +
           Brancos(4) +
           "0000000000041"
           "000000"
           "0000000000000"
           "0000000000000"
           "0000000000000"
           "01"
           "00012345678909"
           "JOSE DA SILVA GONCALVES       " +
           Brancos(10) +
           "RUA DAS FLORES 100 APTO 12              "
           "CENTRO      "
           "01310100"
           "SAO PAULO      "
           "SP" +
           Brancos(43) + sequencia;
}

}  // namespace

// A record is made at its width and filled in place: fields that pass the width or fall short
// of it are a mistake in the layout, never a shifted line.
TEST(Registro, FieldsMustAddUpToTheWidth) {
    using boleto::cnab::TRegistro;
    const QDateTime data(QDate(2026, 3, 9), QTime(7, 5, 4));
    // The widths are 1 + 10 + 4 + 3 + 6 + 6 + 0 + 1 = 31. The text loses its leading blank and its
    // accents, goes to capitals and is filled on the right; "123456" in four places keeps its last
    // digits, 3456; 42 in three places becomes 042.
    EXPECT_EQ(TRegistro(31)
                  .Literal(u"1")
                  .Texto(QStringLiteral(" são joão "), 10)
                  .Numero(QStringLiteral("123456"), 4)
                  .Numero(42, 3)
                  .Data6(data)
                  .Hora(data)
                  .Brancos(0)
                  .Zeros(1)
                  .Fechar(),
              QStringLiteral("1SAO JOAO  3456042090326070504") + "0");
    // Fechar is the call that checks the width, by throwing std::logic_error. The text "(no
    // error)" makes a missing throw show up in the comparison as an ordinary mismatch.
    const auto mensagem = [](TRegistro& r) {
        try {
            r.Fechar();
        } catch (const std::logic_error& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    TRegistro longo(5);
    // 3 + 4 + 2 = 9: the count goes on past the five places, so the message gives the whole width
    // asked for, and the calls before Fechar must not throw.
    longo.Literal(u"123").Brancos(4).Numero(7, 2);
    EXPECT_EQ(mensagem(longo), "bank file record of 9 characters instead of 5");
    TRegistro curto(5);
    curto.Literal(u"12");
    EXPECT_EQ(mensagem(curto), "bank file record of 2 characters instead of 5");
}

TEST(RemessaCNAB400Itau, Bank341WholeFileByHand) {
    auto c = Cobranca();
    TblTitulo t1;
    Preencher(t1, "341", "0057", "", "12345", "6");
    c->Titulos().Add(t1);
    TblTitulo t2;
    Preencher(t2, "341", "0057", "", "12345", "6");
    SegundoTitulo(t2);
    c->Titulos().Add(t2);

    QStringList linhas;
    ASSERT_TRUE(Remessa("341", *c, linhas));

    const QString header = CabecalhoItau("0057", "12345", "6", "341", "BANCO ITAU S.A.");
    const QString detalhe1 = DetalheItau("0057", "12345", "6", "01", "341", "01", "000002");
    // Spelled out instead of built with DetalheItau, because SegundoTitulo changes fields that the
    // helper holds fixed, such as the accepted mark, the discount, the tax and the payer.
    const QString detalhe2 = QString(
                                 "1"
                                 "02"
                                 "12345678000195"
                                 "0057"
                                 "00"
                                 "12345"
                                 "6") +
                             Brancos(8) +
                             "PEDIDO N  77/B           "
                             "23456789" +
                             Zeros(13) + "109" + Brancos(21) +
                             "I"
                             "47" +
                             "NF-000002X"
                             "150425"
                             "0009876543210"
                             "341"
                             "00000"
                             "13"
                             "A"
                             "100325" +
                             Brancos(4) +
                             "0000000000000"
                             "050425"
                             "0000000000150"
                             "0000000000038"
                             "0000000001000" +
                             "03"
                             "00000000000987"
                             "COMPANHIA BRASILEIRA DE EXEMPL" +
                             Brancos(10) +
                             "RUA DAS FLORES 100                      "
                             "CENTRO      "
                             "12345000"
                             "SAO PAULO      "
                             "RJ" +
                             Brancos(43) + "000003";
    // The trailer takes part in the same numbering as the other records: header 1, details 2 and
    // 3, trailer 4.
    const QString trailer = "9" + Brancos(393) + "000004";
    MesmasLinhas(linhas, {header, detalhe1, detalhe2, trailer});

    // The collection is not changed by writing.
    EXPECT_EQ(c->Titulos().Count(), 2);
    // The fixture's collection is marked as a return, and bank 341 writes a remittance from it all
    // the same: the movement is neither required to be a remittance nor altered.
    EXPECT_EQ(c->TipoMovimento(), tmRetorno);
}

TEST(RemessaCNAB400Itau, Bank653SharesTheLayoutWithItsOwnCodeAndName) {
    auto c = Cobranca();
    TblTitulo t;
    // None of these values fits its field as given: agency 12 is filled to 0012, account 087654
    // keeps its last five digits, 87654, and the digit x becomes a capital.
    Preencher(t, "653", "12", "", "087654", "x");
    t.SetTipoOcorrencia(toRemessaBaixar);
    // This species has no code of its own in the layout and goes out as 99.
    t.SetEspecieDocumento(edAluguel);
    c->Titulos().Add(t);
    QStringList linhas;
    ASSERT_TRUE(Remessa("653", *c, linhas));

    const QString header = CabecalhoItau("0012", "87654", "X", "653", "BANCO INDUSVAL ");
    const QString detalhe = DetalheItau("0012", "87654", "X", "02", "653", "99", "000002");
    MesmasLinhas(linhas, {header, detalhe, "9" + Brancos(393) + "000003"});
}

TEST(RemessaCNAB400Itau, AmountsThatDoNotFitAreRefused) {
    // An amount that would not fit its 13 digits, or a negative one, would shift the line.
    for (const char* valor : {"100000000000.00", "-1.50"}) {
        // In cents 100000000000.00 is 10000000000000, fourteen digits for a field of thirteen. The
        // other value has few digits, but the field has no place for its sign.
        auto c2 = Cobranca();
        TblTitulo t2;
        Preencher(t2, "341", "0057", "", "12345", "6");
        t2.SetValorAbatimento(Currency::Parse(valor));
        c2->Titulos().Add(t2);
        // The message is compared at its two ends, leaving open what lies between them. The end
        // must name the title by both of its numbers, so that it can be found in a large
        // collection.
        EXPECT_TRUE(Mensagem("341", *c2).startsWith("Valor inválido em remessa: ")) << valor;
        EXPECT_TRUE(Mensagem("341", *c2).endsWith(" - Nosso número: 12345678 / Seu número: 1001"));
    }
    // The largest amount that fits.
    auto c3 = Cobranca();
    TblTitulo t3;
    Preencher(t3, "341", "0057", "", "12345", "6");
    // Thirteen nines in cents; one cent more gives the amount refused above.
    t3.SetValorDocumento(Currency::Parse("99999999999.99"));
    c3->Titulos().Add(t3);
    QStringList l3;
    ASSERT_TRUE(Remessa("341", *c3, l3));
    // `mid` counts from 0, so 126 is column 127, where the title's amount starts.
    EXPECT_EQ(l3[1].mid(126, 13), "9999999999999");
}

// ---------------------------------------------------------------------------------------------

namespace {

// Bank 104 writes both CNAB 240 and CNAB 400, and the collection's layout chooses between them.
// The plain remittance movement keeps the test mark out of the CNAB 240 header.
std::unique_ptr<TblCobranca> Cobranca104(TLayoutArquivo layout) {
    auto c = Cobranca();
    c->SetLayoutArquivo(layout);
    c->SetTipoMovimento(tmRemessa);
    return c;
}

// Bank 104 gives the portfolio two places everywhere; the number has 17 on the boleto, of which
// CNAB 240 writes the last 11 and CNAB 400 the last 10.
void Preencher104(TblTitulo& t) {
    // The two setters after this call replace the fixture's eight-digit number and its three-digit
    // portfolio 109, so they have to follow it. Eleven digits fill the CNAB 240 field exactly,
    // while CNAB 400 would write only the last ten, 2345678901.
    Preencher(t, "104", "1234", "5", "123456", "7");
    t.SetNossoNumero("12345678901");
    t.SetCarteira("09");
}

}  // namespace

// Two titles give eight records: file header, batch header, segments P and Q for each title, batch
// trailer and file trailer. The second title takes the other branch of most codes: issue, species,
// acceptance, discount, protest, write-off and kind of payer.
TEST(RemessaCNAB240Caixa, WholeFileByHand) {
    auto c = Cobranca104(laCNAB240);
    TblTitulo t1;
    Preencher104(t1);
    // Written as 000000000123456: amounts have 15 digits in this layout, against 13 in CNAB 400.
    t1.SetValorDocumento(Currency::Parse("1234.56"));
    t1.SetValorMoraJuros(Currency::Parse("1.50"));
    t1.SetDataProtesto(Dia(15, 5, 2025));  // 30 days after the due date
    t1.SetDataBaixa(Dia(15, 4, 2025));     // on the due date: no write-off term
    c->Titulos().Add(t1);

    TblTitulo t2;
    Preencher104(t2);
    // A one-digit number is filled with zeros to its 11 places, 00000000009. The title's other
    // number, 2002, is written twice in segment P: with zeros in 11 places and as text, filled
    // with blanks, in 25.
    t2.SetNossoNumero("9");
    t2.SetSeuNumero("2002");
    t2.SetTipoOcorrencia(toRemessaBaixar);
    t2.SetEmissaoBoleto(ebBancoReemite);
    t2.SetEspecieDocumento(edParcelaConsorcio);
    t2.SetAceiteDocumento(adSim);
    // Both titles charge interest and get code 1. This one also has its date written, while the
    // first, which has none, gets eight zeros in that place.
    t2.SetDataMoraJuros(Dia(16, 4, 2025));
    t2.SetValorMoraJuros(Currency::Parse("0.10"));
    // A discount turns the code from 0 to 1 and fills the date and the amount, where the first
    // title has 0 followed by 23 zeros.
    t2.SetDataDesconto(Dia(5, 4, 2025));
    t2.SetValorDesconto(Currency::Parse("5"));
    t2.SetValorIOF(Currency::Parse("0.38"));
    t2.SetValorAbatimento(Currency::Parse("2"));
    t2.SetDataBaixa(Dia(25, 4, 2025, 12));  // 10 days and a half after the due date
    // The payer's kind goes out as 9, while its number is still written in full, filled to 15
    // digits.
    t2.Sacado().SetTipoInscricao(tiOutro);
    t2.Sacado().SetNumeroCPFCGC("12345678000195");
    t2.Sacado().SetNome("Comércio de Exemplos Reunidos do Brasil Ltda");  // 44 characters
    c->Titulos().Add(t2);

    QStringList linhas;
    ASSERT_TRUE(Remessa("104", *c, linhas));

    // Account digit: modulo 11, weights 2-9 from the right, over 01234 000000123456:
    // 6*2+5*3+4*4+3*5+2*6+1*7+4*6+3*7+2*8+1*9 = 147, remainder 4, digit 7.
    const QString conta =
        "01234"
        "5"
        "000000123456"
        "7"
        "7";
    // The file header belongs to batch 0000 and the file trailer to 9999; the records between them
    // are of batch 0001. `conta` is 20 columns wide and comes back in the batch header and in both
    // P segments, so a wrong check digit fails four records at once.
    const QString headerArquivo =
        "104"
        "0000"
        "0" +
        Brancos(9) +
        "2"
        "12345678000195"
        "0000000000123456" +
        Brancos(4) + conta +
        "EMPRESA EXEMPLO LTDA          "
        "CAIXA ECONOMICA FEDERAL       " +
        Brancos(10) +
        "1"
        "15032025"
        "102030"
        "000007"
        "030"
        "00000" +
        Brancos(20) + Brancos(20) + Brancos(29);
    // The same data takes other widths than in the file header: the beneficiary's number has 15
    // places instead of 14, hence its leading zero, and the file number 8 instead of 6.
    const QString headerLote =
        "104"
        "0001"
        "1"
        "R"
        "01"
        "00"
        "020"
        " "
        "2"
        "012345678000195"
        "0000000000123456" +
        Brancos(4) + conta + "EMPRESA EXEMPLO LTDA          " + Brancos(80) +
        "00000007"
        "15032025" +
        Brancos(41);
    // The record numbers 00001 to 00004 run through the segments of the batch and do not restart
    // at the second title. Near the end, 130 is protest code 1 with 30 days, and 2000 is write-off
    // code 2 with no days, because that date equals the due date.
    const QString p1 =
        "104"
        "0001"
        "3"
        "00001"
        "P"
        " "
        "01" +
        conta + Brancos(9) +
        "12345678901"
        "111"
        "22"
        "00000001001" +
        Brancos(4) +
        "15042025"
        "000000000123456"
        "00000"
        " "
        "02"
        "N"
        "10032025" +
        "1"
        "00000000"
        "000000000000150" +
        "0" + Zeros(23) +
        "000000000000000"
        "000000000000000"
        "1001                     "
        "130"
        "2000"
        "09" +
        Brancos(11);
    // Segment Q repeats the occurrence of its P segment and carries the payer. The name has 40
    // places and the district 15, against 30 and 12 in the CNAB 400 record of bank 341.
    const QString q1 =
        "104"
        "0001"
        "3"
        "00002"
        "Q"
        " "
        "01"
        "1"
        "000012345678909"
        "JOSE DA SILVA GONCALVES                 "
        "RUA DAS FLORES 100 APTO 12              "
        "CENTRO         "
        "01310100"
        "SAO PAULO      "
        "SP"
        "0" +
        Zeros(15) + Brancos(71);
    // Here 300 stands for no protest, and 1010 is write-off code 1 with 10 days: the date is ten
    // days and a half after the due date, and the half day is dropped.
    const QString p2 =
        "104"
        "0001"
        "3"
        "00003"
        "P"
        " "
        "02" +
        conta + Brancos(9) +
        "00000000009"
        "111"
        "41"
        "00000002002" +
        Brancos(4) +
        "15042025"
        "000000000012345"
        "00000"
        " "
        "22"
        "A"
        "10032025" +
        "1"
        "16042025"
        "000000000000010" +
        "1"
        "05042025"
        "000000000000500" +
        "000000000000038"
        "000000000000200"
        "2002                     "
        "300"
        "1010"
        "09" +
        Brancos(11);
    const QString q2 =
        "104"
        "0001"
        "3"
        "00004"
        "Q"
        " "
        "02"
        "9"
        "012345678000195"
        "COMERCIO DE EXEMPLOS REUNIDOS DO BRASIL "
        "RUA DAS FLORES 100 APTO 12              "
        "CENTRO         "
        "01310100"
        "SAO PAULO      "
        "SP"
        "0" +
        Zeros(15) + Brancos(71);
    // 000006 counts the batch's own header and trailer as well as its segments: 1 + 4 + 1.
    const QString trailerLote =
        "104"
        "0001"
        "5" +
        Brancos(9) + "000006" + Zeros(23) + Brancos(23) + Zeros(23) + Brancos(148);
    // 000001 is the number of batches and 000008 the number of records in the file: the six of the
    // batch plus the file header and this trailer.
    const QString trailerArquivo =
        "104"
        "9999"
        "9" +
        Brancos(9) +
        "000001"
        "000008" +
        Brancos(211);
    MesmasLinhas(linhas, {headerArquivo, headerLote, p1, q1, p2, q2, trailerLote, trailerArquivo});
}

TEST(RemessaCNAB240Caixa, TestRemittanceAndNoInterest) {
    // The parameter is a plain function pointer, so only lambdas without captures can be passed,
    // and nullptr leaves the fixture unchanged. The adjustment runs after Preencher104, so it
    // overrides the fixture's values.
    auto titulo = [](void (*ajuste)(TblTitulo&)) {
        auto c = Cobranca104(laCNAB240);
        TblTitulo t;
        Preencher104(t);
        if (ajuste) ajuste(t);
        c->Titulos().Add(t);
        return c;
    };
    QStringList l;

    // "REMESSA-TESTE" only on a test remittance.
    auto c = titulo(nullptr);
    c->SetTipoMovimento(tmRemessaTeste);
    ASSERT_TRUE(Remessa("104", *c, l));
    // These are columns 192 to 211 of the file header. Below, the same collection is written again
    // as tmRetorno, which is not refused and leaves the field blank.
    EXPECT_EQ(l[0].mid(191, 20), "REMESSA-TESTE       ");
    c->SetTipoMovimento(tmRetorno);
    ASSERT_TRUE(Remessa("104", *c, l));
    EXPECT_EQ(l[0].mid(191, 20), Brancos(20));

    // No interest: "4" and 23 zeros; a beneficiary without CNPJ kind "3".
    c = titulo([](TblTitulo& t) {
        t.SetValorMoraJuros(Currency());
        t.Cedente().SetTipoInscricao(tiOutro);
    });
    ASSERT_TRUE(Remessa("104", *c, l));
    // Columns 118 to 141 of segment P, the third record: one digit of code, eight of date and
    // fifteen of amount.
    EXPECT_EQ(l[2].mid(117, 24), "4" + Zeros(23));
    // Both headers write tiOutro as 3, whereas segment Q writes the payer's tiOutro as 9, as in
    // WholeFileByHand.
    EXPECT_EQ(l[0].mid(17, 1), "3");
    EXPECT_EQ(l[1].mid(17, 1), "3");
}

TEST(RemessaCNAB240Caixa, Refusals) {
    auto vazia = Cobranca104(laCNAB240);
    // The old entry shows that the list is cleared even when an empty collection is refused.
    // Mensagem works on a list of its own, so the call is repeated below to look at this one.
    QStringList l{"old"};
    EXPECT_EQ(Mensagem("104", *vazia), "Não há títulos para gerar remessa");
    try {
        Remessa("104", *vazia, l);
    } catch (const Exception&) {
    }
    EXPECT_TRUE(l.isEmpty());

    TblTitulo t;
    Preencher104(t);
    // laOutro: False, the list untouched.
    auto c3 = Cobranca104(laOutro);
    c3->Titulos().Add(t);
    l = QStringList{"untouched"};
    // A layout the bank does not write is told by the result and not by an exception, and it is
    // found out before the list is cleared, unlike the refusal above.
    EXPECT_FALSE(Remessa("104", *c3, l));
    EXPECT_EQ(l, QStringList{"untouched"});
}

TEST(RemessaCNAB400Caixa, WholeFileByHand) {
    auto c = Cobranca104(laCNAB400);
    TblTitulo t;
    Preencher104(t);
    // 17 digits: the rightmost 10 are written, the check digit is of all 17:
    // 6*2+4*3+3*4+2*5+1*6+4*9+1*2 = 90, remainder 2, digit 9.
    t.SetNossoNumero("14000000000012346");
    // A single digit is filled to the two places of the portfolio, 01.
    t.SetCarteira("1");
    // Both instructions share one field of 30 characters, joined with two blanks and then cut: the
    // first takes 22, which leaves six for the second, "NAO RE".
    t.SetInstrucoes({"PAGAR ATE O VENCIMENTO", "NAO RECEBER APOS"});
    t.SetEspecieDocumento(edRecibo);  // ignored: always "09"
    t.SetAceiteDocumento(adSim);      // ignored: always "N"
    c->Titulos().Add(t);

    QStringList linhas;
    ASSERT_TRUE(Remessa("104", *c, linhas));
    // Bank 104 writes the file number, 00007, just before the sequence number, so 289 blanks stand
    // where the header of bank 341 has 294.
    const QString header =
        "01REMESSA01"
        "COBRANCA       "
        "1234"
        "00000123456"
        "7" +
        Brancos(4) +
        "EMPRESA EXEMPLO LTDA          "
        "104"
        "C ECON FEDERAL "
        "150325" +
        Brancos(289) +
        "00007"
        "000001";
    // Over the ten written digits alone the sum would be 52, the remainder 8 and the check digit
    // 3, so the 9 after 0000012346 shows that the whole number was used. The 58 zeros fill columns
    // 161 to 218, where bank 341 writes interest, discount, tax and rebate.
    const QString detalhe = QString(
                                "1"
                                "02"
                                "12345678000195"
                                "1234"
                                "00000123456"
                                "7") +
                            Brancos(2) + "00" +
                            "1001                     "
                            "0000012346"
                            "9" +
                            Brancos(3) +
                            "PAGAR ATE O VENCIMENTO  NAO RE"
                            "01"
                            "01"
                            "1001      "
                            "150425"
                            "0000000012345"
                            "104"
                            "00000"
                            "09"
                            "N"
                            "100325" +
                            Brancos(4) + Zeros(58) +
                            "01"
                            "00012345678909"
                            "JOSE DA SILVA GONCALVES                 "
                            "RUA DAS FLORES 100 APTO 12              "
                            "CENTRO      "
                            "01310100"
                            "SAO PAULO      "
                            "SP" +
                            Zeros(16) + Brancos(22) +
                            "0000"
                            "1"
                            "000002";
    MesmasLinhas(linhas, {header, detalhe, "9" + Brancos(393) + "000003"});
}

// ---------------------------------------------------------------------------------------------
// What every layout writes for a title's codes, and the titles every layout refuses

namespace {

// A collection of one fixture title of the bank, changed by `ajuste`, for the layout.
std::unique_ptr<TblCobranca> UmTitulo(const char* banco, TLayoutArquivo layout,
                                      const std::function<void(TblTitulo&)>& ajuste) {
    // `layout` takes effect only for bank 104. Another bank gets the fixture's collection as it
    // is, which these tests read as CNAB 400.
    auto c = QLatin1String(banco) == QLatin1String("104") ? Cobranca104(layout) : Cobranca();
    TblTitulo t;
    if (QLatin1String(banco) == QLatin1String("104"))
        Preencher104(t);
    else
        Preencher(t, banco, "0057", "", "12345", "6");
    // Runs after the fixture, so that it can override it and can read the due date, as Prazos
    // does. It must hold a function, because calling an empty std::function throws; a case with
    // nothing to change passes an empty lambda.
    ajuste(t);
    c->Titulos().Add(t);
    return c;
}

// Where a code is written: record (from 1), position (from 1) and width.
struct Campo {
    // Records and positions are counted as a layout description counts them; the loop in
    // CodesOfEveryLayout takes one off each before it indexes.
    int registro, posicao, tamanho;
};

std::function<void(TblTitulo&)> Ocorrencia(TTipoOcorrencia o) {
    // The value is captured by copy because the returned function is kept in a table and called
    // after this one has returned.
    return [o](TblTitulo& t) { t.SetTipoOcorrencia(o); };
}
std::function<void(TblTitulo&)> Especie(TTipoOcorrencia o, TEspecieDocumento e) {
    return [o, e](TblTitulo& t) {
        t.SetTipoOcorrencia(o);
        t.SetEspecieDocumento(e);
    };
}
// Sets two codes at once because the cases read both fields as one string: 11 for the issue and 01
// for the species give 1101.
std::function<void(TblTitulo&)> Emissao(TEmissaoBoleto em, TEspecieDocumento e) {
    return [em, e](TblTitulo& t) {
        t.SetEmissaoBoleto(em);
        t.SetEspecieDocumento(e);
    };
}
// Protest and write-off so many days after the due date (0: none; negative: before it).
std::function<void(TblTitulo&)> Prazos(int protesto, int baixa) {
    return [protesto, baixa](TblTitulo& t) {
        // The term is added to the due date the title has when this runs, so the fixture must have
        // set it already. Zero leaves the date as the fixture has it, so a term ending on the due
        // date itself cannot be asked for here.
        if (protesto) t.SetDataProtesto(t.DataVencimento().addDays(protesto));
        if (baixa) t.SetDataBaixa(t.DataVencimento().addDays(baixa));
    };
}

}  // namespace

// Each title's codes where its layout puts them, or the refusal of what the layout cannot carry.
TEST(Remessa, CodesOfEveryLayout) {
    // A refusal names the title by both of its numbers. The texts differ between the banks because
    // Preencher104 gives an eleven-digit number instead of the fixture's eight digits.
    const char* invalida341 =
        "Ocorrência inválida em remessa - Nosso número: 12345678 / Seu número: 1001";
    const char* invalida104 =
        "Ocorrência inválida em remessa - Nosso número: 12345678901 / Seu número: 1001";
    const char* sufixo104 = " - Nosso número: 12345678901 / Seu número: 1001";
    const std::vector<Campo> ocorrencia341{{2, 109, 2}}, especie341{{2, 148, 2}};
    const std::vector<Campo> emissaoEspecie240{{3, 61, 2}, {3, 107, 2}};
    // The code is read from two records, so each expected text holds it twice, such as 0202 for
    // 02. A segment Q that did not follow its P segment would fail.
    const std::vector<Campo> ocorrencia240{{3, 16, 2}, {4, 16, 2}};  // segments P and Q
    // Seven columns hold both terms: 1991999 is protest code 1 with 99 days followed by write-off
    // code 1 with 999. Without terms they hold 300 and 2000.
    const std::vector<Campo> prazos240{{3, 221, 7}};  // protest code and days, write-off
    // For a refusal `campos` stays empty and `esperado` is the message. `recusa` decides how a row
    // is read, and a row that leaves it out expects records.
    struct Caso {
        const char* banco;
        TLayoutArquivo layout;
        std::function<void(TblTitulo&)> ajuste;
        std::vector<Campo> campos;
        QString esperado;  // the fields one after the other, or the refusal
        bool recusa = false;
    };
    // Several values may share a code, and the rows fix that: for bank 341 an indication species
    // takes the code of the plain one, 01 or 08, and for bank 104 waiving interest and changing
    // the payer's name and address both give 31. The terms are tried at the last value that fits
    // and the first that does not: 99 and 100 days, 999 and 1000.
    const Caso casos[] = {
        // Bank 341: occurrences, and what it has no code for.
        {"341", laCNAB400, Ocorrencia(toRemessaRegistrar), ocorrencia341, "01"},
        {"341", laCNAB400, Ocorrencia(toRemessaBaixar), ocorrencia341, "02"},
        {"341", laCNAB400, Ocorrencia(toRemessaConcederAbatimento), ocorrencia341, "04"},
        {"341", laCNAB400, Ocorrencia(toRemessaCancelarAbatimento), ocorrencia341, "05"},
        {"341", laCNAB400, Ocorrencia(toRemessaAlterarVencimento), ocorrencia341, "06"},
        {"341", laCNAB400, Ocorrencia(toRemessaAlterarNumeroControle), ocorrencia341, "08"},
        {"341", laCNAB400, Ocorrencia(toRemessaProtestar), ocorrencia341, "09"},
        {"341", laCNAB400, Ocorrencia(toRemessaCancelarInstrucaoProtesto), ocorrencia341, "18"},
        {"341", laCNAB400, Ocorrencia(toRemessaDispensarJuros), ocorrencia341, "47"},
        {"341", laCNAB400, Ocorrencia(toRemessaDebitarEmConta), {}, invalida341, true},
        {"341", laCNAB400, Ocorrencia(toRemessaConcederDesconto), {}, invalida341, true},
        {"341", laCNAB400, Ocorrencia(toRemessaOutrasOcorrencias), {}, invalida341, true},
        {"341", laCNAB400, Ocorrencia(toRetornoLiquidado), {}, invalida341, true},
        // Bank 341: species.
        {"341", laCNAB400, Especie(toRemessaRegistrar, edDuplicataMercantil), especie341, "01"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edDuplicataMercantialIndicacao), especie341,
         "01"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edNotaPromissoria), especie341, "02"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edNotaPromissoriaRural), especie341, "02"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edNotaSeguro), especie341, "03"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edMensalidadeEscolar), especie341, "04"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edRecibo), especie341, "05"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edContrato), especie341, "06"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edCosseguros), especie341, "07"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edDuplicataServico), especie341, "08"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edDuplicataServicoIndicacao), especie341,
         "08"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edLetraCambio), especie341, "09"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edNotaDebito), especie341, "13"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edCheque), especie341, "99"},
        {"341", laCNAB400, Especie(toRemessaRegistrar, edWarrant), especie341, "99"},
        // Bank 104, CNAB 240: who issues the boleto and the species, in segment P.
        {"104", laCNAB240, Emissao(ebBancoEmite, edCheque), emissaoEspecie240, "1101"},
        {"104", laCNAB240, Emissao(ebClienteEmite, edDuplicataMercantialIndicacao),
         emissaoEspecie240, "2203"},
        {"104", laCNAB240, Emissao(ebBancoNaoReemite, edNotaPromissoria), emissaoEspecie240,
         "5212"},
        {"104", laCNAB240, Emissao(ebBancoReemite, edMensalidadeEscolar), emissaoEspecie240,
         "4121"},
        {"104", laCNAB240, Emissao(ebBancoEmite, edAluguel), emissaoEspecie240, "1199"},
        {"104", laCNAB240, Emissao(ebBancoEmite, edOutros), emissaoEspecie240, "1199"},
        // Bank 104, CNAB 240: occurrences, in segments P and Q.
        {"104", laCNAB240, Ocorrencia(toRemessaRegistrar), ocorrencia240, "0101"},
        {"104", laCNAB240, Ocorrencia(toRemessaBaixar), ocorrencia240, "0202"},
        {"104", laCNAB240, Ocorrencia(toRemessaConcederAbatimento), ocorrencia240, "0404"},
        {"104", laCNAB240, Ocorrencia(toRemessaCancelarAbatimento), ocorrencia240, "0505"},
        {"104", laCNAB240, Ocorrencia(toRemessaAlterarVencimento), ocorrencia240, "0606"},
        {"104", laCNAB240, Ocorrencia(toRemessaConcederDesconto), ocorrencia240, "0707"},
        {"104", laCNAB240, Ocorrencia(toRemessaCancelarDesconto), ocorrencia240, "0808"},
        {"104", laCNAB240, Ocorrencia(toRemessaProtestar), ocorrencia240, "0909"},
        {"104", laCNAB240, Ocorrencia(toRemessaCancelarInstrucaoProtesto), ocorrencia240, "1010"},
        {"104", laCNAB240, Ocorrencia(toRemessaDispensarJuros), ocorrencia240, "3131"},
        {"104", laCNAB240, Ocorrencia(toRemessaAlterarNomeEnderecoSacado), ocorrencia240, "3131"},
        {"104", laCNAB240, Ocorrencia(toRemessaAlterarNumeroControle), {}, invalida104, true},
        {"104", laCNAB240, Ocorrencia(toRemessaDebitarEmConta), {}, invalida104, true},
        // Bank 104, CNAB 240: protest and write-off terms, and those that do not fit.
        {"104", laCNAB240, Prazos(0, 0), prazos240, "3002000"},
        {"104", laCNAB240, Prazos(1, 1), prazos240, "1011001"},
        {"104", laCNAB240, Prazos(99, 999), prazos240, "1991999"},
        {"104", laCNAB240, Prazos(-3, 0), {{3, 221, 3}}, "300"},  // before the due date: none
        {"104",
         laCNAB240,
         Prazos(100, 0),
         {},
         QStringLiteral("Prazo de protesto de 100 dias não cabe no arquivo remessa (máximo de 99 "
                        "dias)") +
             sufixo104,
         true},
        {"104",
         laCNAB240,
         Prazos(105, 0),
         {},
         QStringLiteral("Prazo de protesto de 105 dias não cabe no arquivo remessa (máximo de 99 "
                        "dias)") +
             sufixo104,
         true},
        {"104",
         laCNAB240,
         Prazos(0, 1000),
         {},
         QStringLiteral("Prazo de baixa de 1000 dias não cabe no arquivo remessa (máximo de 999 "
                        "dias)") +
             sufixo104,
         true},
        // Bank 104, CNAB 400 only registers titles: another instruction is refused rather than
        // sent to the bank as a registration.
        {"104", laCNAB400, Ocorrencia(toRemessaBaixar), {}, invalida104, true},
        {"104", laCNAB400, Ocorrencia(toRemessaProtestar), {}, invalida104, true},
        {"104", laCNAB400, Ocorrencia(toRemessaAlterarVencimento), {}, invalida104, true},
    };
    int n = 0;
    for (const Caso& k : casos) {
        // The rows share the same checks, so the bank, the layout, the running number and the
        // expected text are what tell which row failed.
        SCOPED_TRACE(std::string(k.banco) + (k.layout == laCNAB240 ? " 240" : " 400") + ", case " +
                     std::to_string(++n) + ": " + k.esperado.toStdString());
        auto c = UmTitulo(k.banco, k.layout, k.ajuste);
        if (k.recusa) {
            EXPECT_EQ(Mensagem(k.banco, *c), k.esperado);
            continue;
        }
        QStringList l;
        // Without records there is nothing to index below. ASSERT ends the whole test, so the rows
        // after a failed one are not tried.
        ASSERT_TRUE(Remessa(k.banco, *c, l));
        QString obtido;
        // Joins the fields in the order the row lists them. For {3, 221, 7} this reads
        // l[2].mid(220, 7).
        for (const Campo& f : k.campos) obtido += l[f.registro - 1].mid(f.posicao - 1, f.tamanho);
        EXPECT_EQ(obtido, k.esperado);
    }
}

// A title of another bank is refused by every layout, naming the bank; the records built before
// it stay in the list (none when it comes first), and what the list held before is gone.
TEST(Remessa, ATitleOfAnotherBankIsRefused) {
    // `registros` is what the refusal leaves in the list: 2 is the header and the bank's own
    // title, 4 is two headers with segments P and Q. When the other bank's title comes first, bank
    // 653 already has its header in the list, while the CNAB 240 of bank 104 has nothing.
    struct Caso {
        const char* banco;
        TLayoutArquivo layout;
        const char* outroBanco;
        bool outroPrimeiro;
        const char* mensagem;
        int registros;
    } casos[] = {
        {"341", laCNAB400, "237", false, "Titulo não pertence ao banco 341 - Banco Itaú S.A.", 2},
        {"653", laCNAB400, "341", true,
         "Titulo não pertence ao banco 653 - Banco Indusval S. A. - Voiter", 1},
        {"104", laCNAB240, "341", true,
         "O título (Nosso Número: 12345678) não pertence ao banco 104 (Caixa Econ. Federal)", 0},
        {"104", laCNAB240, "341", false,
         "O título (Nosso Número: 12345678) não pertence ao banco 104 (Caixa Econ. Federal)", 4},
        {"104", laCNAB400, "341", false, "Titulo não pertence ao banco 104 - Caixa Econ. Federal",
         2},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.banco) + (k.outroPrimeiro ? ", another bank first" : ""));
        auto c = UmTitulo(k.banco, k.layout, [](TblTitulo&) {});
        TblTitulo outro;
        Preencher(outro, k.outroBanco, "0057", "", "12345", "6");
        // Takes out the bank's own title, so that the refused one is the first and only title.
        if (k.outroPrimeiro) c->Titulos().Clear();
        c->Titulos().Add(outro);
        QStringList linhas{"stale line"};
        try {
            // Called directly and not through Mensagem, because the list is needed below as the
            // refusal left it.
            Remessa(k.banco, *c, linhas);
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(k.mensagem));
        }
        // Has to hold before linhas[0] is read; a row that expects no records skips that reading.
        ASSERT_EQ(linhas.size(), k.registros);
        if (k.registros) {
            // 10400000 is bank 104, batch 0000 and record type 0, which is the file header.
            EXPECT_TRUE(linhas[0].startsWith(k.layout == laCNAB240 ? "10400000" : "01REMESSA01"));
            EXPECT_EQ(linhas[0].size(), k.layout == laCNAB240 ? 240 : 400);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Large remittances, whose records are written in stretches on several threads

namespace {

// `cabecalhos` also serves as the number of trailers, since each of these layouts closes with as
// many records as it opens with. `sequencia` counts columns from 1.
struct LayoutGrande {
    const char* banco;
    TLayoutArquivo layout;
    int cabecalhos;        // records before the first title's
    int porTitulo;         // records of each title
    int sequencia, casas;  // where a record's sequence number is, and its digits
};

// Cobranca104 serves bank 341 here too, because it does no more than set the layout and a
// remittance movement on the fixture's collection.
std::unique_ptr<TblCobranca> Grande(const LayoutGrande& l, int n) {
    auto c = Cobranca104(l.layout);
    TblTitulo t;
    if (QLatin1String(l.banco) == QLatin1String("104"))
        Preencher104(t);
    else
        Preencher(t, l.banco, "0057", "", "12345", "6");
    for (int i = 0; i < n; ++i) {
        // The same local title is changed and added again and again, so the collection has to keep
        // a copy of each. The numbers differ and have eight digits, 10000000 to 10005999 for 6000
        // titles, so a record can be traced back to its title.
        t.SetNossoNumero(QString::number(10000000 + i));
        c->Titulos().Add(t);
    }
    return c;
}

}  // namespace

TEST(RemessaGrande, EveryRecordInItsPlaceAsWrittenInOrder) {
    constexpr int kN = 6000, kEmOrdem = 2000;  // the smaller is written on one thread
    for (const LayoutGrande& l :
         {LayoutGrande{"341", laCNAB400, 1, 1, 395, 6}, LayoutGrande{"104", laCNAB240, 2, 2, 9, 5},
          LayoutGrande{"104", laCNAB400, 1, 1, 395, 6}}) {
        SCOPED_TRACE(std::string(l.banco) + (l.layout == laCNAB240 ? " 240" : " 400"));
        auto grande = Grande(l, kN);
        auto pequena = Grande(l, kEmOrdem);
        QStringList linhas, emOrdem;
        ASSERT_TRUE(Remessa(l.banco, *grande, linhas));
        // Only the headers and the first 2000 titles are compared with this smaller file; its
        // trailers are numbered for fewer records and cannot match.
        ASSERT_TRUE(Remessa(l.banco, *pequena, emOrdem));
        // For 6000 titles this is 1 + 6000 + 1 = 6002 records in CNAB 400 and 2 + 12000 + 2 =
        // 12004 in CNAB 240.
        ASSERT_EQ(linhas.size(), l.cabecalhos + kN * l.porTitulo + l.cabecalhos);
        // The same titles give the same records whichever way they were written.
        for (int i = 0; i < l.cabecalhos + kEmOrdem * l.porTitulo; ++i)
            ASSERT_EQ(linhas[i], emOrdem[i]) << "record " << i + 1;
        // The loop stops after five wrong titles, since a single shift in the order could
        // otherwise report thousands.
        int erradas = 0;
        for (int k = 0; k < kN && erradas < 5; ++k) {
            // The index of the title's first record, and below it the number that record must
            // carry. CNAB 400 counts the header as 1, so title 0 has 2 and title 5999 has 6001.
            // CNAB 240 counts the segments of the batch, two for each title, so title 0 has 1 and
            // title 5999 has 11999.
            const int r = l.cabecalhos + k * l.porTitulo;
            const int seq = l.layout == laCNAB240 ? 2 * k + 1 : k + 2;
            if (!linhas[r].contains(QString::number(10000000 + k)) ||
                linhas[r].mid(l.sequencia - 1, l.casas).toInt() != seq) {
                ++erradas;
                ADD_FAILURE() << "title " << k << ": " << linhas[r].toStdString();
            }
        }
        EXPECT_TRUE(linhas.last().size() == linhas.first().size());

        // Through the collection, the file holds those records, each ended by CR LF.
        QTemporaryDir pasta;
        // The folder and the file in it go away at the end of each turn of the loop, so no layout
        // finds the file of the one before.
        grande->SetNomeArquivo(pasta.filePath("REMESSA.TXT"));
        ASSERT_TRUE(grande->GerarRemessa());
        QFile arquivo(grande->NomeArquivo());
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
        // One byte for each character and CR LF after the last record too: for bank 341 that makes
        // 6002 * 402 = 2412804 bytes. The comparison is made inside EXPECT_TRUE, so a mismatch
        // does not print the contents of both.
        EXPECT_TRUE(arquivo.readAll() == (linhas.join("\r\n") + "\r\n").toLatin1());
    }
}

// Two refused titles far apart: the first is reported, and the lines are those built before
// it, as a writing in order leaves them.
TEST(RemessaGrande, TheFirstRefusedTitleIsReportedWithTheRecordsBeforeIt) {
    TblTitulo outro;
    Preencher(outro, "237", "0057", "", "12345", "6");
    outro.SetNossoNumero("77777777");
    for (const LayoutGrande& l : {LayoutGrande{"341", laCNAB400, 1, 1, 395, 6},
                                  LayoutGrande{"104", laCNAB240, 2, 2, 9, 5}}) {
        auto c = Grande(l, 6000);
        // The later title is replaced first, and neither replacement moves the other titles. Its
        // number, 88888888, would appear in the CNAB 240 message if the later refusal were the one
        // reported.
        c->Titulos().SetItem(5000, [&] {
            auto t = std::make_unique<TblTitulo>();
            t->Assign(outro);
            t->SetNossoNumero("88888888");
            return t;
        }());
        c->Titulos().SetItem(2500, [&] {
            auto t = std::make_unique<TblTitulo>();
            t->Assign(outro);
            return t;
        }());
        QStringList linhas;
        try {
            Remessa(l.banco, *c, linhas);
            ADD_FAILURE();
        } catch (const Exception& e) {
            // The message of bank 341 names no title, so for that bank only the count below shows
            // which refusal ended the writing.
            EXPECT_EQ(e.Message(), l.layout == laCNAB240
                                       ? "O título (Nosso Número: 77777777) não pertence ao "
                                         "banco 104 (Caixa Econ. Federal)"
                                       : "Titulo não pertence ao banco 341 - Banco Itaú S.A.");
        }
        // The titles at indexes 0 to 2499 come before the refused one: 1 + 2500 = 2501 records for
        // bank 341 and 2 + 5000 = 5002 for bank 104. No trailer follows them, and records already
        // built for later titles must not be left in the list.
        EXPECT_EQ(linhas.size(), l.cabecalhos + 2500 * l.porTitulo);
    }
}
