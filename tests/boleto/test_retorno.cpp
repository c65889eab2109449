// Return files of banks 341, 653 and 104 read field by field from lines laid out by hand, and
// every refusal of a bad file with its message.

#include <gtest/gtest.h>

#include <QThread>
#include <optional>
#include <vector>

#include "arquivos_teste.h"
#include "boleto/cnab.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "titulos.h"

using namespace boleto;
using namespace boleto::teste;
using orvex::Currency;

namespace {

// Finds the bank's class by its code, makes an instance and calls its LerRetorno by name, so these
// tests reach a reader without including its header. The name and TSigLerRetorno have to match
// what the class registers. linhas is taken by value, so whatever the reader does to the list, the
// caller's lines stay as they were built.
bool Ler(const char* banco, TblCobranca& c, QStringList linhas) {
    const auto* classe = ClasseBanco(banco);
    auto instancia = classe->Create();
    return classe->MethodAddress("LerRetorno")->Invoke<TSigLerRetorno>(*instancia, c, linhas);
}

// The message of the refusal, and the line it names (0 when the error names none).
struct Falha {
    QString mensagem;
    int linha = 0;
};

// Handlers are tried in order, so the one that keeps the line number stands ahead of the general
// one, which has no line to give and answers 0. The True or False of Ler is dropped here, since a
// refusal shows itself as an exception.
Falha Recusa(const char* banco, TblCobranca& c, const QStringList& linhas) {
    try {
        Ler(banco, c, linhas);
    } catch (const cnab::ELinhaRetorno& e) {
        return {e.Message(), e.Linha()};
    } catch (const Exception& e) {
        return {e.Message(), 0};
    }
    // A reading that raises nothing gives a text that no case expects, so a bad file that is
    // accepted fails the comparison of messages instead of passing unnoticed.
    return {"(no error)", 0};
}

// Expected amounts are written as decimal text, while the lines hold cents without a point: the
// field 0000000000038 has to come out equal to R("0.38").
Currency R(const char* v) { return Currency::Parse(v); }

// A bad return: the refusal it gets, the line that the refusal names (0 for none), the titles
// read before it, and the layout the collection is left with (where the case checks it).
struct CasoRecusa {
    QStringList linhas;
    const char* mensagem;
    int linha;
    int titulosLidos = 0;
    std::optional<TLayoutArquivo> layout = std::nullopt;
};

// Runs the cases in order on one collection, so each starts with what the last one left. The
// reading has to clear those titles itself: the count is compared with the titles of this file
// alone.
void ConfereRecusas(const char* banco, TblCobranca& c, const std::vector<CasoRecusa>& casos) {
    for (const CasoRecusa& k : casos) {
        SCOPED_TRACE(k.mensagem);
        // Starts from a layout that none of the cases expects. A case that expects laCNAB400 or
        // laOutro then passes if the reading itself changed the value, not because an earlier case
        // had left it there.
        if (k.layout) c.SetLayoutArquivo(laCNAB240);
        // Guarantees at least one old title before the reading. A case with titulosLidos 0
        // therefore checks that a refused file also drops what was there before.
        c.Titulos().Add(TblTitulo());
        const Falha f = Recusa(banco, c, k.linhas);
        EXPECT_EQ(f.mensagem, QString::fromUtf8(k.mensagem));
        EXPECT_EQ(f.linha, k.linha);
        EXPECT_EQ(c.Titulos().Count(), k.titulosLidos);
        if (k.layout) {
            EXPECT_EQ(c.LayoutArquivo(), *k.layout);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CNAB 400 of banks 341 and 653

TLinhaTeste HeaderItau(const char* banco = "341") {
    // Em puts a text at a position counted from 1, the same count that the messages use, and the
    // rest of the line stays blank. The blanks ahead of the name and of 42 are deliberate: the
    // tests expect "EMPRESA EXEMPLO LTDA" and the number 42. The date 150325 is day, month and
    // two-digit year, 15 March 2025.
    return TLinhaTeste(400)
        .Em(1, "02RETORNO01COBRANCA")
        .Em(47, "  EMPRESA EXEMPLO LTDA")
        .Em(77, banco)
        .Em(95, "150325")
        .Em(109, "   42");
}

TLinhaTeste DetalheItau() {
    // Amounts are 13 digits of cents: 0000000012345 at 153 is 123.45. Each amount differs from the
    // others (2.50, 0.38, 10.00, 1.50, 0.41, 0.99), so a reader that swaps two fields is caught.
    // The one at 280 begins with blanks and must still read as 0.99. Tests change single fields by
    // calling Em again on a fresh line, which writes over the old text.
    return TLinhaTeste(400)
        .Em(1, "1")
        .Em(2, "02")
        .Em(4, "12345678000195")
        .Em(18, "0057")
        .Em(22, "00")
        .Em(24, "12345")
        .Em(29, "6")
        .Em(38, "1001")
        .Em(63, "12345678")
        .Em(83, "109")
        .Em(109, "06")
        .Em(111, "160425")
        .Em(153, "0000000012345")
        .Em(174, "01")
        .Em(176, "0000000000250")
        .Em(215, "0000000000038")
        .Em(228, "0000000001000")
        .Em(241, "0000000000150")
        .Em(267, "0000000000041")
        .Em(280, "  00000000099")
        .Em(296, "170425")
        .Em(325, "JOSE DA SILVA GONCALVES");
}

// The reader needs the 9 in position 1 to accept the file as complete. The 000003 stays the same
// in files of two, four or more lines that must all be read, so it is not compared with the number
// of lines.
QString TrailerItau() { return TLinhaTeste(400).Em(1, "9").Em(395, "000003"); }

}  // namespace

TEST(RetornoCNAB400Itau, ReadsEveryFieldOfADetail) {
    // Both banks use this layout, so the same lines must give the same title, with just the bank
    // code in the header changed. Each pass gets a collection of its own, and the trace names the
    // bank when a check fails.
    for (const char* banco : {"341", "653"}) {
        SCOPED_TRACE(banco);
        auto c = Cobranca();
        c->Titulos().Add(TblTitulo());  // replaced by the titles read
        const QStringList linhas{HeaderItau(banco), DetalheItau(),
                                 TLinhaTeste(400).Em(1, "4").Em(2, "rateio"), TrailerItau()};
        ASSERT_TRUE(Ler(banco, *c, linhas));
        EXPECT_EQ(c->DataArquivo(), Dia(15, 3, 2025));
        EXPECT_EQ(c->NumeroArquivo(), 42);
        ASSERT_EQ(c->Titulos().Count(), 1);  // the type 4 line is no title

        // The fields every layout reads are checked by EveryLayoutReadsTheFieldsOfADetail.
        const TblTitulo& t = c->Titulos()[0];
        const TblCedente& ced = t.Cedente();
        EXPECT_EQ(ced.CodigoCedente(), "12345");
        EXPECT_EQ(ced.DigitoCodigoCedente(), "6");
        EXPECT_EQ(t.Carteira(), "109");
        EXPECT_EQ(t.EspecieDocumento(), edDuplicataMercantil);
        // The CNAB 400 test of bank 104 shows that a new title has tiPessoaFisica, so tiOutro here
        // is a value that this reader sets, not a default left in place.
        EXPECT_EQ(t.Sacado().TipoInscricao(), tiOutro);
        // What the layout does not carry keeps a new title's value.
        EXPECT_TRUE(t.DataVencimento().isNull());
        EXPECT_EQ(t.LocalPagamento(), "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
        EXPECT_TRUE(t.MotivoRejeicaoComando().isEmpty());
    }
}

TEST(RetornoCNAB400Itau, SpeciesDatesAndEmptyFiles) {
    auto c = Cobranca();
    QStringList linhas;
    // Blank, 10 and 99 are all read as edOutros. That tolerance covers blanks and numbers: a code
    // such as X1 is refused in BadFilesAreRefusedNamingTheLine.
    struct Especie {
        const char* codigo;
        TEspecieDocumento especie;
    } especies[] = {{"  ", edOutros},      {"01", edDuplicataMercantil}, {"02", edNotaPromissoria},
                    {"03", edNotaSeguro},  {"04", edMensalidadeEscolar}, {"05", edRecibo},
                    {"06", edContrato},    {"07", edCosseguros},         {"08", edDuplicataServico},
                    {"09", edLetraCambio}, {"13", edNotaDebito},         {"10", edOutros},
                    {"99", edOutros}};
    linhas = QStringList{HeaderItau()};
    // One detail per code in table order, so title i answers for especies[i] in the loop below.
    // This relies on the reader keeping the order of the lines.
    for (const auto& e : especies) linhas << DetalheItau().Em(174, e.codigo);
    linhas << TrailerItau();
    ASSERT_TRUE(Ler("341", *c, linhas));
    for (int i = 0; i < c->Titulos().Count(); ++i)
        EXPECT_EQ(c->Titulos()[i].EspecieDocumento(), especies[i].especie) << especies[i].codigo;

    // Two-digit years: above 69 is 19yy. A date of zeros or blanks is no date.
    linhas = QStringList{HeaderItau().Em(95, "010170"), DetalheItau().Em(296, "311269"),
                         DetalheItau().Em(296, "000000"), DetalheItau().Em(296, "      "),
                         TrailerItau()};
    ASSERT_TRUE(Ler("341", *c, linhas));
    // The two dates sit on either side of the century cut: year 70 in 010170 becomes 1970, while
    // year 69 in 311269 becomes 2069.
    EXPECT_EQ(c->DataArquivo(), Dia(1, 1, 1970));
    EXPECT_EQ(c->Titulos()[0].DataCredito(), Dia(31, 12, 2069));
    EXPECT_TRUE(c->Titulos()[1].DataCredito().isNull());
    EXPECT_TRUE(c->Titulos()[2].DataCredito().isNull());

    // Only a header and a trailer: no title, True. Blank lines after the trailer are ignored.
    ASSERT_TRUE(Ler("341", *c, {HeaderItau(), TrailerItau(), "", "\x1a"}));
    // The character 0x1a is the end-of-file mark of old DOS text files and counts as a blank line
    // here. If it were taken as the last record, the file would seem to lack its trailer. The zero
    // also shows that the three titles of the reading before are gone.
    EXPECT_EQ(c->Titulos().Count(), 0);
}

TEST(RetornoCNAB400Itau, BadFilesAreRefusedNamingTheLine) {
    auto c = Cobranca();
    // The refusal of a file that is not a return quotes this name, so it has to be set before the
    // cases run.
    c->SetNomeArquivo("/tmp/RET.TXT");
    const std::vector<CasoRecusa> casos = {
        {{}, "O retorno está vazio. Não há dados para processar", 0, 0},
        {{"", "  "}, "O retorno está vazio. Não há dados para processar", 0, 0},
        {{TLinhaTeste(400).Em(1, "01REMESSA01COBRANCA"), TrailerItau()},
         "/tmp/RET.TXT não é um arquivo de retorno de cobrança",
         0,
         0},
        {{HeaderItau("237"), TrailerItau()},
         "Este não é um retorno de cobrança do banco 341 - Banco Itaú S.A.",
         0,
         0},
        {{HeaderItau().Texto().left(399), TrailerItau()},
         "Linha 1 do arquivo retorno: registro com 399 caracteres; o layout pede 400",
         1,
         0},
        {{HeaderItau().Em(95, "31022A"), TrailerItau()},
         "Linha 1 do arquivo retorno, posições 95 a 100 (data do arquivo): '31022A' is not a "
         "valid date",
         1,
         0},
        {{HeaderItau().Em(109, "     "), TrailerItau()},
         "Linha 1 do arquivo retorno, posições 109 a 113 (número do arquivo): '' is not a valid "
         "integer value",
         1,
         0},
        // A file cut short: its last titles would be lost without a word.
        {{HeaderItau(), DetalheItau(), DetalheItau()},
         "Linha 3 do arquivo retorno: o arquivo termina sem o registro trailer (tipo 9); pode "
         "estar incompleto",
         3,
         0},
        {{HeaderItau()},
         "Linha 1 do arquivo retorno: o arquivo termina sem o registro trailer (tipo 9); pode "
         "estar incompleto",
         1,
         0},
        // Short, long and garbled details; the titles before them stay.
        {{HeaderItau(), DetalheItau(), DetalheItau().Texto().left(300), TrailerItau()},
         "Linha 3 do arquivo retorno: registro com 300 caracteres; o layout pede 400",
         3,
         1},
        {{HeaderItau(), DetalheItau().Texto() + " ", TrailerItau()},
         "Linha 2 do arquivo retorno: registro com 401 caracteres; o layout pede 400",
         2,
         0},
        {{HeaderItau(), DetalheItau(), DetalheItau().Em(153, "00000000123,4"), TrailerItau()},
         "Linha 3 do arquivo retorno, posições 153 a 165 (valor do título): '00000000123,4' is "
         "not a valid floating point value",
         3,
         1},
        {{HeaderItau(), DetalheItau().Em(109, " 6"), TrailerItau()},
         "Linha 2 do arquivo retorno, posições 109 a 110 (código de ocorrência): ' 6' is not a "
         "valid integer value",
         2,
         0},
        {{HeaderItau(), DetalheItau().Em(174, "X1"), TrailerItau()},
         "Linha 2 do arquivo retorno, posições 174 a 175 (espécie do título): 'X1' is not a "
         "valid integer value",
         2,
         0},
        {{HeaderItau(), DetalheItau().Em(296, "300225"), TrailerItau()},
         "Linha 2 do arquivo retorno, posições 296 a 301 (data do crédito): '300225' is not a "
         "valid date",
         2,
         0},
        {{HeaderItau(), DetalheItau().Em(280, "           -1"), TrailerItau()},
         "Linha 2 do arquivo retorno, posições 280 a 292 (outros créditos): '-1' is not a valid "
         "floating point value",
         2,
         0},
    };
    ConfereRecusas("341", *c, casos);
    // The layout is shared but the bank check is not: a header of 341, which is good for the other
    // reader, is refused here under the name of bank 653.
    EXPECT_EQ(Recusa("653", *c, {HeaderItau("341"), TrailerItau()}).mensagem,
              "Este não é um retorno de cobrança do banco 653 - Banco Indusval S. A. - Voiter");
}

// ---------------------------------------------------------------------------------------------
// Bank 104, CNAB 240

namespace {

TLinhaTeste Header240() {
    // The first text joins three fields: bank 104, lot 0000 and record type 0 in position 8. The
    // cases below spoil position 1, 8 or 143 in turn, and each gets a message of its own. The
    // beneficiary's document, agency, account and name stand in this record and not in the
    // segments, so the reader has to carry them to each title of the file.
    return TLinhaTeste(240)
        .Em(1, "10400000")
        .Em(18, "2")
        .Em(19, "12345678000195")
        .Em(33, "0000000000123456")
        .Em(53, "01234")
        .Em(58, "5")
        .Em(59, "000000123456")
        .Em(71, "7")
        .Em(72, "7")
        .Em(73, "EMPRESA EXEMPLO LTDA")
        .Em(143, "2")
        .Em(144, "15032025102030");
}

TLinhaTeste Lote240() {
    return TLinhaTeste(240).Em(1, "10400011T01").Em(184, "      42").Em(192, "15032025");
}

TLinhaTeste SegmentoT(const char* nosso = "0000000123") {
    // The text at 9 covers several fields: 00001 in 9 to 13, the segment letter T in 14, a blank
    // in 15 and the occurrence 06 in 16 and 17. That is why tests write at 14 to change the
    // segment and at 16 to change the occurrence. Amounts have 15 digits here, so 000000000123456
    // is 1234.56.
    return TLinhaTeste(240)
        .Em(1, "10400013")
        .Em(9, "00001T 06")
        .Em(47, nosso)
        .Em(59, "00000001001")
        .Em(74, "15042025")
        .Em(82, "000000000123456")
        .Em(133, "1")
        .Em(134, "000012345678909")
        .Em(149, "JOSE DA SILVA GONCALVES")
        .Em(199, "000000000000250")
        .Em(214, "A1B2C3D4E5");
}

TLinhaTeste SegmentoU() {
    // Completes the title begun by the segment T on the line before, with charges, discounts and
    // the credit date. It carries an occurrence 06 of its own, which tests leave alone while they
    // change the one in T, so a reader that took the code from U would be caught. The field at 108
    // starts with blanks and must read as 0.77.
    return TLinhaTeste(240)
        .Em(1, "10400013")
        .Em(9, "00002U 06")
        .Em(18, "000000000000041")
        .Em(33, "000000000000150")
        .Em(48, "000000000001000")
        .Em(63, "000000000000038")
        .Em(108, "          00077")
        .Em(123, "000000000000099")
        .Em(146, "17042025");
}

QString TrailerLote240() { return TLinhaTeste(240).Em(1, "10400015").Em(18, "000006"); }
// The numbers at 18 are fixed here and in the lot trailer, although files with no pair and with
// 10000 pairs must both be read. The reader therefore cannot be comparing them with the lines it
// finds.
QString TrailerArquivo240() { return TLinhaTeste(240).Em(1, "10499999").Em(18, "000001000008"); }

QStringList Arquivo240(const QStringList& detalhes) {
    return QStringList{Header240(), Lote240()} + detalhes +
           QStringList{TrailerLote240(), TrailerArquivo240()};
}

}  // namespace

TEST(RetornoCNAB240Caixa, ReadsEachPairOfSegments) {
    auto c = Cobranca();
    // Set to a value that is neither layout, so that laCNAB240 afterwards proves that the reading
    // chose it from the file.
    c->SetLayoutArquivo(laOutro);
    // The second pair differs from the first in number, occurrence and payer type, and its U has
    // zeros for the late charges and the credit date. If the reader reused the values of the first
    // U, 0.41 and 17 April would turn up in the second title.
    const QStringList linhas =
        Arquivo240({SegmentoT(), SegmentoU(), SegmentoT("0000000999").Em(16, "30").Em(133, "2"),
                    SegmentoU().Em(18, "000000000000000").Em(146, "00000000")});
    ASSERT_TRUE(Ler("104", *c, linhas));
    EXPECT_EQ(c->LayoutArquivo(), laCNAB240);
    EXPECT_EQ(c->NumeroArquivo(), 42);
    EXPECT_EQ(c->DataArquivo(), Dia(15, 3, 2025));
    ASSERT_EQ(c->Titulos().Count(), 2);

    // The fields every layout reads are checked by EveryLayoutReadsTheFieldsOfADetail.
    const TblTitulo& t = c->Titulos()[0];
    const TblCedente& ced = t.Cedente();
    EXPECT_EQ(ced.CodigoCedente(), "0000000000123456");
    EXPECT_EQ(ced.ContaBancaria().DigitoAgencia(), "5");
    EXPECT_EQ(t.DataVencimento(), Dia(15, 4, 2025));
    EXPECT_EQ(t.Sacado().TipoInscricao(), tiPessoaFisica);
    // The payer's document is kept at the full 15 characters of its field, leading zeros included,
    // as is the beneficiary code above with its 16.
    EXPECT_EQ(t.Sacado().NumeroCPFCGC(), "000012345678909");
    EXPECT_EQ(t.MotivoRejeicaoComando(), "A1B2C3D4E5");
    EXPECT_EQ(t.ValorOutrasDespesas(), R("0.77"));

    // Each title has its own U values: nothing of the first title stays with the second.
    const TblTitulo& t2 = c->Titulos()[1];
    EXPECT_EQ(t2.NossoNumero(), "0000000999");
    // The code 30 comes from this title's T, while its U still says 06, which would have given
    // toRetornoLiquidado.
    EXPECT_EQ(t2.TipoOcorrencia(), toRetornoRegistroRecusado);
    EXPECT_EQ(t2.Sacado().TipoInscricao(), tiPessoaJuridica);
    EXPECT_TRUE(t2.ValorMoraJuros().IsZero());
    EXPECT_TRUE(t2.DataCredito().isNull());
    EXPECT_EQ(t2.Cedente().Nome(), "EMPRESA EXEMPLO LTDA");

    // Only the headers and the trailers: no title.
    ASSERT_TRUE(Ler("104", *c, Arquivo240({})));
    EXPECT_EQ(c->Titulos().Count(), 0);
}

TEST(RetornoCNAB240Caixa, BadFilesAreRefusedNamingTheLine) {
    auto c = Cobranca();
    c->SetNomeArquivo("RET240.TXT");
    const QString T = SegmentoT(), U = SegmentoU();
    const std::vector<CasoRecusa> casos = {
        {{Header240().Em(143, "1"), Lote240(), TrailerLote240(), TrailerArquivo240()},
         "RET240.TXT não é um arquivo de retorno de cobrança com layout CNAB240",
         0,
         0},
        {{Header240().Em(1, "341"), Lote240(), TrailerLote240(), TrailerArquivo240()},
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal",
         0,
         0},
        {{Header240().Em(8, "1"), Lote240(), TrailerLote240(), TrailerArquivo240()},
         "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout "
         "CNAB240",
         0,
         0},
        {{Header240(), Lote240().Em(9, "R01"), TrailerLote240(), TrailerArquivo240()},
         "Este não é um lote de retorno de cobrança",
         0,
         0},
        {{Header240()}, "List index out of bounds (1)", 0, 0},
        {{Header240(), Lote240().Em(192, "32132025"), TrailerLote240(), TrailerArquivo240()},
         "Linha 2 do arquivo retorno, posições 192 a 199 (data do arquivo): '32132025' is not a "
         "valid date",
         2,
         0},
        // A file cut short.
        {{Header240(), Lote240(), T, U},
         "Linha 4 do arquivo retorno: o arquivo termina sem o trailer do lote e o trailer do "
         "arquivo; pode estar incompleto",
         4,
         0},
        {{Header240(), Lote240(), T, U, TrailerLote240()},
         "Linha 5 do arquivo retorno: o arquivo termina sem o trailer do lote e o trailer do "
         "arquivo; pode estar incompleto",
         5,
         0},
        // A T without its U, a U without its T: no title takes another's amounts or dates.
        {Arquivo240({T, U, T}), "Linha 5 do arquivo retorno: segmento T sem o segmento U do título",
         5, 1},
        {Arquivo240({T, T, U}), "Linha 3 do arquivo retorno: segmento T sem o segmento U do título",
         3, 0},
        {Arquivo240({U, T, U}), "Linha 3 do arquivo retorno: segmento U sem o segmento T do título",
         3, 0},
        {Arquivo240({T, U, U}), "Linha 5 do arquivo retorno: segmento U sem o segmento T do título",
         5, 1},
        // Unknown segments and records end the reading with a message, never a loop.
        {Arquivo240({T, U, TLinhaTeste(240).Em(1, "10400013").Em(14, "Y"), T, U}),
         "Linha 5 do arquivo retorno: registro desconhecido no lote de cobrança (tipo '3', "
         "segmento 'Y')",
         5, 1},
        {Arquivo240({T, TLinhaTeste(240).Em(1, "10400013").Em(14, "P")}),
         "Linha 4 do arquivo retorno: registro desconhecido no lote de cobrança (tipo '3', "
         "segmento 'P')",
         4, 0},
        {Arquivo240({T, U, TrailerLote240(), Lote240(), T, U}),
         "Linha 5 do arquivo retorno: registro desconhecido no lote de cobrança (tipo '5', "
         "segmento ' ')",
         5, 1},
        // Short and garbled segments.
        {Arquivo240({T.left(200), U}),
         "Linha 3 do arquivo retorno: registro com 200 caracteres; o layout pede 240", 3, 0},
        {Arquivo240({T, U.left(239)}),
         "Linha 4 do arquivo retorno: registro com 239 caracteres; o layout pede 240", 4, 0},
        {Arquivo240({SegmentoT().Em(82, "00000000012345X"), U}),
         "Linha 3 do arquivo retorno, posições 82 a 96 (valor do título): '00000000012345X' is "
         "not a valid floating point value",
         3, 0},
        {Arquivo240({T, U, T, SegmentoU().Em(146, "17132025")}),
         "Linha 6 do arquivo retorno, posições 146 a 153 (data do crédito): '17132025' is not a "
         "valid date",
         6, 1},
        {Arquivo240({SegmentoT().Em(16, "0A"), U}),
         "Linha 3 do arquivo retorno, posições 16 a 17 (código de ocorrência): '0A' is not a "
         "valid integer value",
         3, 0},
    };
    ConfereRecusas("104", *c, casos);
}

// ---------------------------------------------------------------------------------------------
// Bank 104, CNAB 400, and the choice of layout

namespace {

TLinhaTeste Header400Caixa() {
    // The file number stands at 390 here and at 109 in the layout of bank 341, though both are
    // headers of 400 characters. Reading one with the positions of the other would find blanks.
    return TLinhaTeste(400)
        .Em(1, "02RETORNO01COBRANCA")
        .Em(47, "EMPRESA EXEMPLO LTDA")
        .Em(77, "104")
        .Em(95, "150325")
        .Em(390, "   42");
}

TLinhaTeste Detalhe400Caixa() {
    // Differs from the detail of bank 341 where it is easy to miss: the occurrence has three
    // digits at 80 instead of two at 109, the credit date is at 294 instead of 296, and the title
    // number is 10 characters wide instead of 8. The amounts share the positions of the other
    // bank.
    return TLinhaTeste(400)
        .Em(1, "1")
        .Em(2, "01")
        .Em(4, "00012345678909")
        .Em(18, "1234")
        .Em(22, "00000123456")
        .Em(33, "7")
        .Em(38, "1001")
        .Em(63, "0000012346")
        .Em(80, "021")
        .Em(107, "01")
        .Em(153, "0000000012345")
        .Em(176, "0000000000250")
        .Em(215, "0000000000038")
        .Em(228, "0000000001000")
        .Em(241, "0000000000150")
        .Em(267, "0000000000041")
        .Em(280, "0000000000099")
        .Em(294, "170425")
        .Em(325, "JOSE DA SILVA GONCALVES");
}

}  // namespace

TEST(RetornoCNAB400Caixa, ReadsEveryFieldOfADetail) {
    auto c = Cobranca();
    // The opposite layout is set first, so laCNAB400 below shows that the length of the first line
    // decides, whatever the collection said before.
    c->SetLayoutArquivo(laCNAB240);
    ASSERT_TRUE(Ler("104", *c,
                    {Header400Caixa(), Detalhe400Caixa(), Detalhe400Caixa().Em(80, "099"),
                     TLinhaTeste(400).Em(1, "9")}));
    EXPECT_EQ(c->LayoutArquivo(), laCNAB400);
    EXPECT_EQ(c->NumeroArquivo(), 42);
    EXPECT_EQ(c->DataArquivo(), Dia(15, 3, 2025));
    ASSERT_EQ(c->Titulos().Count(), 2);  // each detail once

    // The fields every layout reads are checked by EveryLayoutReadsTheFieldsOfADetail.
    const TblTitulo& t = c->Titulos()[0];
    EXPECT_TRUE(t.Cedente().CodigoCedente().isEmpty());
    // The same three digits at 80 serve twice: they give the occurrence type and are also kept as
    // text, leading zero included. The second detail, with 099, shows that each title keeps its
    // own.
    EXPECT_EQ(t.MotivoRejeicaoComando(), "021");
    EXPECT_EQ(t.Carteira(), "01");
    EXPECT_EQ(t.Sacado().TipoInscricao(), tiPessoaFisica);  // a new title's
    EXPECT_EQ(t.EspecieDocumento(), edRecibo);              // a new title's
    EXPECT_EQ(c->Titulos()[1].MotivoRejeicaoComando(), "099");
}

TEST(RetornoCNAB400Caixa, LayoutByTheFirstLineAndRefusals) {
    auto c = Cobranca();
    c->SetNomeArquivo("RET400.TXT");
    const QString trailer = TLinhaTeste(400).Em(1, "9");
    // The layout is settled before the content is looked at. A first line of 239 or 401 characters
    // fits neither layout and leaves laOutro; one of 400 leaves laCNAB400 even when its text or
    // its bank is then refused. A wrong length on a later line is an error of that line instead,
    // as with the detail cut to 120. The date 290223 fails because 2023 is not a leap year.
    const std::vector<CasoRecusa> casos = {
        {{}, "O retorno está vazio. Não há dados para processar", 0},
        {{TLinhaTeste(239), trailer}, "Tamanho de registro inválido: 239", 0, 0, laOutro},
        {{TLinhaTeste(401), trailer}, "Tamanho de registro inválido: 401", 0, 0, laOutro},
        {{TLinhaTeste(400).Em(1, "01REMESSA01"), trailer},
         "RET400.TXT não é um arquivo de retorno de cobrança com layout CNAB400",
         0,
         0,
         laCNAB400},
        {{Header400Caixa().Em(77, "341"), trailer},
         "Este não é um retorno de cobrança do banco 104 - Caixa Econ. Federal",
         0,
         0,
         laCNAB400},
        {{Header400Caixa().Em(390, "  4 2"), trailer},
         "Linha 1 do arquivo retorno, posições 390 a 394 (número do arquivo): '4 2' is not a "
         "valid integer value",
         1,
         0,
         laCNAB400},
        {{Header400Caixa(), Detalhe400Caixa()},
         "Linha 2 do arquivo retorno: o arquivo termina sem o registro trailer (tipo 9); pode "
         "estar incompleto",
         2,
         0,
         laCNAB400},
        {{Header400Caixa(), Detalhe400Caixa().Texto().left(120), trailer},
         "Linha 2 do arquivo retorno: registro com 120 caracteres; o layout pede 400",
         2,
         0,
         laCNAB400},
        {{Header400Caixa(), Detalhe400Caixa().Em(80, "X99"), trailer},
         "Linha 2 do arquivo retorno, posições 80 a 82 (código de ocorrência): 'X99' is not a "
         "valid integer value",
         2,
         0,
         laCNAB400},
        {{Header400Caixa(), Detalhe400Caixa().Em(294, "290223"), trailer},
         "Linha 2 do arquivo retorno, posições 294 a 299 (data do crédito): '290223' is not a "
         "valid date",
         2,
         0,
         laCNAB400},
    };
    ConfereRecusas("104", *c, casos);
}

// ---------------------------------------------------------------------------------------------
// What every layout reads alike

namespace {

// A return of the layout with one detail of the fixture per code (a detail as built when the
// code is empty).
struct LayoutRetorno {
    const char* nome;
    const char* banco;
    // A plain function pointer, so the lambdas below cannot capture anything; each one writes its
    // bank or its fixture into its own body.
    QStringList (*arquivo)(const QStringList& codigos);
};

QStringList ArquivoItau(const char* banco, const QStringList& codigos) {
    QStringList linhas{HeaderItau(banco)};
    // The bytes from toLatin1 are a temporary that lives to the end of the whole statement, long
    // enough for Em to use them. Holding constData in a variable across statements would leave a
    // dangling pointer.
    for (const QString& k : codigos)
        linhas << (k.isEmpty() ? DetalheItau() : DetalheItau().Em(109, k.toLatin1().constData()));
    return linhas << TrailerItau();
}

const LayoutRetorno k341{"341 CNAB 400", "341",
                         [](const QStringList& k) { return ArquivoItau("341", k); }};
const LayoutRetorno k653{"653 CNAB 400", "653",
                         [](const QStringList& k) { return ArquivoItau("653", k); }};
const LayoutRetorno k104de240{
    "104 CNAB 240", "104", [](const QStringList& codigos) {
        QStringList detalhes;
        // Each code makes a pair of lines, since a T alone is refused. The code goes into the T,
        // and the U stays as built.
        for (const QString& k : codigos)
            detalhes << (k.isEmpty() ? SegmentoT() : SegmentoT().Em(16, k.toLatin1().constData()))
                     << SegmentoU();
        return Arquivo240(detalhes);
    }};
const LayoutRetorno k104de400{
    "104 CNAB 400", "104", [](const QStringList& codigos) {
        QStringList linhas{Header400Caixa()};
        for (const QString& k : codigos)
            linhas << (k.isEmpty() ? Detalhe400Caixa()
                                   : Detalhe400Caixa().Em(80, k.toLatin1().constData()));
        return linhas << TLinhaTeste(400).Em(1, "9");
    }};

}  // namespace

// The beneficiary, the numbers, the payer and the amounts of the fixture's detail, in every
// layout: each layout takes them from its own positions.
TEST(Retorno, EveryLayoutReadsTheFieldsOfADetail) {
    // The amounts other than valor are missing from this table because all the fixtures hold the
    // same ones. The texts do differ in their blanks: CNAB 400 keeps the payer's name at the full
    // 30 characters of its field, 23 letters and spaces plus 7 blanks, while CNAB 240 gives it
    // trimmed.
    struct Caso {
        const LayoutRetorno& layout;
        TTipoInscricao tipoCedente;
        const char* documentoCedente;
        const char* agencia;
        const char* conta;
        const char* digitoConta;
        const char* nossoNumero;
        QString seuNumero;  // as read, blanks included
        const char* valor;
        QString sacado;
    } casos[] = {
        {k341, tiPessoaJuridica, "12345678000195", "0057", "12345", "6", "12345678",
         "1001" + Brancos(21), "123.45", "JOSE DA SILVA GONCALVES" + Brancos(7)},
        {k653, tiPessoaJuridica, "12345678000195", "0057", "12345", "6", "12345678",
         "1001" + Brancos(21), "123.45", "JOSE DA SILVA GONCALVES" + Brancos(7)},
        {k104de240, tiPessoaJuridica, "12345678000195", "01234", "000000123456", "7", "0000000123",
         "00000001001", "1234.56", "JOSE DA SILVA GONCALVES"},
        {k104de400, tiPessoaFisica, "00012345678909", "1234", "00000123456", "7", "0000012346",
         "1001" + Brancos(21), "123.45", "JOSE DA SILVA GONCALVES" + Brancos(7)},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.layout.nome);
        auto c = Cobranca();
        c->Titulos().Add(TblTitulo());  // replaced by the titles read
        // The list holds one empty code, which asks for one detail as built; an empty list would
        // make a file without details.
        ASSERT_TRUE(Ler(k.layout.banco, *c, k.layout.arquivo({QString()})));
        ASSERT_EQ(c->Titulos().Count(), 1);
        const TblTitulo& t = c->Titulos()[0];
        const TblCedente& ced = t.Cedente();
        EXPECT_EQ(ced.TipoInscricao(), k.tipoCedente);
        EXPECT_EQ(ced.NumeroCPFCGC(), k.documentoCedente);
        EXPECT_EQ(ced.Nome(), "EMPRESA EXEMPLO LTDA");
        EXPECT_EQ(ced.ContaBancaria().Banco().Codigo(), k.layout.banco);
        EXPECT_EQ(ced.ContaBancaria().CodigoAgencia(), k.agencia);
        EXPECT_EQ(ced.ContaBancaria().NumeroConta(), k.conta);
        EXPECT_EQ(ced.ContaBancaria().DigitoConta(), k.digitoConta);
        EXPECT_EQ(t.NossoNumero(), k.nossoNumero);
        EXPECT_EQ(t.SeuNumero(), k.seuNumero);
        EXPECT_EQ(t.TipoOcorrencia(), toRetornoLiquidado);
        EXPECT_EQ(t.ValorDocumento(), R(k.valor));
        EXPECT_EQ(t.ValorDespesaCobranca(), R("2.50"));
        EXPECT_EQ(t.ValorIOF(), R("0.38"));
        EXPECT_EQ(t.ValorAbatimento(), R("10"));
        EXPECT_EQ(t.ValorDesconto(), R("1.50"));
        EXPECT_EQ(t.ValorMoraJuros(), R("0.41"));
        EXPECT_EQ(t.ValorOutrosCreditos(), R("0.99"));
        EXPECT_EQ(t.DataCredito(), Dia(17, 4, 2025));
        EXPECT_EQ(t.Sacado().Nome(), k.sacado);
    }
}

// Each layout's occurrence codes, read from a file of one detail per code.
TEST(Retorno, OccurrenceCodesOfEveryLayout) {
    struct Ocorrencia {
        const char* codigo;
        TTipoOcorrencia tipo;
    };
    // The same number means different things from one layout to the next: 17 is a refused command
    // for bank 341 and a settled title in the CNAB 240 of bank 104. Codes without a type of their
    // own, such as 99 in the first two tables, end as toRetornoOutrasOcorrencias rather than as an
    // error. Several codes may share one type, so the tables cannot be turned round to find a code
    // by its type.
    const struct {
        const LayoutRetorno& layout;
        std::vector<Ocorrencia> casos;
    } familias[] = {
        {k341,
         {{"02", toRetornoRegistroConfirmado},
          {"03", toRetornoRegistroRecusado},
          {"06", toRetornoLiquidado},
          {"08", toRetornoLiquidado},
          {"09", toRetornoBaixado},
          {"11", toRetornoTituloEmSer},
          {"12", toRetornoAbatimentoConcedido},
          {"13", toRetornoAbatimentoCancelado},
          {"14", toRetornoVencimentoAlterado},
          {"16", toRetornoComandoRecusado},
          {"17", toRetornoComandoRecusado},
          {"19", toRetornoRecebimentoInstrucaoProtestar},
          {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
          {"23", toRetornoEncaminhadoACartorio},
          {"32", toRetornoProtestado},
          {"34", toRetornoDespesasProtesto},
          {"45", toRetornoDespesasProtesto},
          {"35", toRetornoDespesasSustacaoProtesto},
          {"46", toRetornoDespesasSustacaoProtesto},
          {"26", toRetornoDebitoTarifas},
          {"30", toRetornoDebitoTarifas},
          {"33", toRetornoDebitoTarifas},
          {"36", toRetornoDebitoTarifas},
          {"44", toRetornoDebitoTarifas},
          {"48", toRetornoDebitoTarifas},
          {"51", toRetornoDebitoTarifas},
          {"56", toRetornoDebitoTarifas},
          {"31", toRetornoOutrasOcorrencias},
          {"47", toRetornoOutrasOcorrencias},
          {"57", toRetornoOutrasOcorrencias},
          {"99", toRetornoOutrasOcorrencias},
          {"00", toRetornoOutrasOcorrencias}}},
        {k104de240,
         {{"02", toRetornoRegistroConfirmado},
          {"03", toRetornoRegistroRecusado},
          {"30", toRetornoRegistroRecusado},
          {"06", toRetornoLiquidado},
          {"17", toRetornoLiquidado},
          {"09", toRetornoBaixado},
          {"12", toRetornoRecebimentoInstrucaoConcederAbatimento},
          {"13", toRetornoRecebimentoInstrucaoCancelarAbatimento},
          {"14", toRetornoRecebimentoInstrucaoAlterarVencimento},
          {"19", toRetornoRecebimentoInstrucaoProtestar},
          {"20", toRetornoRecebimentoInstrucaoSustarProtesto},
          {"23", toRetornoEncaminhadoACartorio},
          {"24", toRetornoRetiradoDeCartorio},
          {"25", toRetornoProtestado},
          {"26", toRetornoComandoRecusado},
          {"27", toRetornoRecebimentoInstrucaoAlterarDados},
          {"28", toRetornoDebitoTarifas},
          {"36", toRetornoRecebimentoInstrucaoConcederDesconto},
          {"37", toRetornoRecebimentoInstrucaoCancelarDesconto},
          {"43", toRetornoProtestoOuSustacaoEstornado},
          {"44", toRetornoBaixaOuLiquidacaoEstornada},
          {"45", toRetornoDadosAlterados},
          {"99", toRetornoOutrasOcorrencias},
          {"01", toRetornoOutrasOcorrencias}}},
        {k104de400,
         {{"001", toRetornoRegistroConfirmado},
          {"002", toRetornoBaixado},
          {"023", toRetornoBaixado},
          {"024", toRetornoBaixado},
          {"003", toRetornoAbatimentoConcedido},
          {"004", toRetornoAbatimentoCancelado},
          {"005", toRetornoVencimentoAlterado},
          {"006", toRetornoDadosAlterados},
          {"007", toRetornoDadosAlterados},
          {"012", toRetornoDadosAlterados},
          {"030", toRetornoDadosAlterados},
          {"020", toRetornoTituloEmSer},
          {"021", toRetornoLiquidado},
          {"022", toRetornoLiquidado},
          {"025", toRetornoProtestado},
          {"026", toRetornoEncaminhadoACartorio},
          {"027", toRetornoProtestoSustado},
          {"028", toRetornoProtestoOuSustacaoEstornado},
          {"029", toRetornoProtestoOuSustacaoEstornado},
          {"031", toRetornoDebitoTarifas},
          {"032", toRetornoDebitoTarifas},
          {"033", toRetornoBaixaOuLiquidacaoEstornada},
          {"099", toRetornoRegistroRecusado},
          {"013", toRetornoOutrasOcorrencias},
          {"034", toRetornoOutrasOcorrencias},
          {"000", toRetornoOutrasOcorrencias}}},
    };
    for (const auto& f : familias) {
        SCOPED_TRACE(f.layout.nome);
        QStringList codigos;
        for (const Ocorrencia& o : f.casos) codigos << QString::fromLatin1(o.codigo);
        auto c = Cobranca();
        ASSERT_TRUE(Ler(f.layout.banco, *c, f.layout.arquivo(codigos)));
        // Titles are matched to codes by position alone, so the counts must agree before the loop
        // indexes both; one missing title would shift all that follow.
        ASSERT_EQ(c->Titulos().Count(), int(f.casos.size()));
        for (size_t i = 0; i < f.casos.size(); ++i)
            EXPECT_EQ(c->Titulos()[int(i)].TipoOcorrencia(), f.casos[i].tipo) << f.casos[i].codigo;
    }
}

// ---------------------------------------------------------------------------------------------
// Large returns, whose details are read in stretches on several threads

namespace {

// The tests below spoil details with indexes up to 9500, so a smaller value would put those lines
// outside the list.
constexpr int kGrande = 10000;

QString Nosso(int i, int largura) { return QString::number(i).rightJustified(largura, '0'); }

// The i-th detail's value in cents, in a field of the given width.
QString Centavos(int i, int largura) {
    // Starting at 100 makes each amount follow from its index and none of them zero: detail 0 is
    // worth 1.00 and detail 9999 is worth 100.99. A title in the wrong place shows in its value as
    // well as in its number.
    return QString::number(100 + i).rightJustified(largura, '0');
}

// The data that makes each title its own, and the beneficiary that every title shares; the
// titles are in the caller's thread, as any title made there.
void ConfereGrande(const TblCobranca& c, int n, int largura, const QString& nomeCedente) {
    ASSERT_EQ(c.Titulos().Count(), n);
    int erradas = 0;
    // Stops after five wrong titles, since one lost or misplaced title would make thousands after
    // it fail too and bury the useful message.
    for (int i = 0; i < n && erradas < 5; ++i) {
        const TblTitulo& t = c.Titulos()[i];
        // A QObject belongs to the thread it was made in, so titles built on a worker must have
        // been handed over to the caller's thread before the reading returns. The bank is compared
        // with that of title 0, which checks that the stretches agree with each other.
        const bool certo = t.NossoNumero() == Nosso(i, largura) &&
                           t.ValorDocumento() == Currency::FromCents(100 + i) &&
                           t.Cedente().Nome() == nomeCedente &&
                           t.Cedente().ContaBancaria().Banco().Codigo() ==
                               c.Titulos()[0].Cedente().ContaBancaria().Banco().Codigo() &&
                           t.thread() == QThread::currentThread();
        if (!certo) {
            ++erradas;
            ADD_FAILURE() << "title " << i << ": " << t.NossoNumero().toStdString();
        }
    }
}

QStringList Grande240(int n) {
    // Pair i lands at indexes 2 + 2 * i and 3 + 2 * i of the finished file, which the test of bad
    // details uses to find the lines to spoil.
    QStringList detalhes;
    for (int i = 0; i < n; ++i)
        detalhes << SegmentoT(Nosso(i, 10).toLatin1().constData()).Em(82, Centavos(i, 15))
                 << SegmentoU();
    return Arquivo240(detalhes);
}

// Serves both CNAB 400 fixtures because the title number starts at 63 and the value at 153 in
// each; just the width of the number differs, 8 for bank 341 and 10 for bank 104. detalhe is
// called for each line, so each starts from a fresh fixture. Detail i is at index i + 1, line i +
// 2 of the file.
QStringList Grande400(const QString& cabecalho, TLinhaTeste (*detalhe)(), int n, int largura) {
    QStringList linhas{cabecalho};
    for (int i = 0; i < n; ++i)
        linhas << detalhe().Em(63, Nosso(i, largura)).Em(153, Centavos(i, 13));
    linhas << TLinhaTeste(400).Em(1, "9");
    return linhas;
}

}  // namespace

TEST(RetornoGrande, EveryLayoutKeepsTheOrderAndTheDataOfEachTitle) {
    // One collection takes all three readings. If a reading added to the titles instead of
    // replacing them, the second count would be 20000.
    auto c = Cobranca();
    ASSERT_TRUE(Ler("104", *c, Grande240(kGrande)));
    ConfereGrande(*c, kGrande, 10, "EMPRESA EXEMPLO LTDA");
    // The account is in the file header alone, so finding it in the last title shows that the
    // header's data reached the final stretch too.
    EXPECT_EQ(c->Titulos()[kGrande - 1].Cedente().ContaBancaria().NumeroConta(), "000000123456");

    ASSERT_TRUE(Ler("104", *c, Grande400(Header400Caixa(), Detalhe400Caixa, kGrande, 10)));
    ConfereGrande(*c, kGrande, 10, "EMPRESA EXEMPLO LTDA");

    ASSERT_TRUE(Ler("341", *c, Grande400(HeaderItau(), DetalheItau, kGrande, 8)));
    ConfereGrande(*c, kGrande, 8, "EMPRESA EXEMPLO LTDA");
    // Every title has texts of its own: changing one leaves the others as read.
    c->Titulos()[kGrande / 2].Cedente().SetNome("OUTRA");
    EXPECT_EQ(c->Titulos()[kGrande / 2 + 1].Cedente().Nome(), "EMPRESA EXEMPLO LTDA");
    EXPECT_EQ(c->Titulos()[0].Cedente().Nome(), "EMPRESA EXEMPLO LTDA");
}

// Two bad details far apart, in different stretches: the first one is reported, as a reading in
// order would, and the collection holds the titles before it and no other.
TEST(RetornoGrande, TheFirstBadDetailIsReportedWithTheTitlesBeforeIt) {
    auto c = Cobranca();
    {
        QStringList linhas = Grande240(kGrande);
        // The header and the lot come first and each title takes two lines, so these are indexes
        // 14002 and 18002.
        const int primeiro = 2 + 2 * 7000, segundo = 2 + 2 * 9000;  // index of a segment T
        // Puts a U where pair 9000 had its T. This error lies in a later stretch and may be met
        // first by another thread, yet it must not be the one reported.
        linhas[segundo] = SegmentoU();
        // Spoils the U of pair 7000, at index 14003. Lines count from 1, so the message has to
        // name 14004, which is primeiro + 2.
        linhas[primeiro + 1] = QString(SegmentoU().Em(18, "00000000000004X"));
        const Falha f = Recusa("104", *c, linhas);
        EXPECT_EQ(f.linha, primeiro + 2);
        EXPECT_TRUE(f.mensagem.startsWith(
            QStringLiteral("Linha %1 do arquivo retorno, posições 18 a 32 (juros, multa e "
                           "encargos)")
                .arg(primeiro + 2)))
            << f.mensagem.toStdString();
        // Pairs 0 to 6999 come before the bad one, hence 7000 titles. Titles from later stretches
        // may have been read without error and still have to be dropped.
        EXPECT_EQ(c->Titulos().Count(), 7000);
        EXPECT_EQ(c->Titulos()[6999].NossoNumero(), Nosso(6999, 10));
    }
    {
        QStringList linhas = Grande400(HeaderItau(), DetalheItau, kGrande, 8);
        linhas[1 + 9500] = DetalheItau().Texto().left(120);
        linhas[1 + 2500] = QString(DetalheItau().Em(296, "300225"));
        const Falha f = Recusa("341", *c, linhas);
        EXPECT_EQ(f.mensagem, QStringLiteral("Linha 2502 do arquivo retorno, posições 296 a 301 "
                                             "(data do crédito): '300225' is not a valid date"));
        EXPECT_EQ(f.linha, 2502);
        EXPECT_EQ(c->Titulos().Count(), 2500);
    }
    {
        // The first detail itself: nothing is kept.
        QStringList linhas = Grande400(Header400Caixa(), Detalhe400Caixa, kGrande, 10);
        // The cut line comes from the fixture of bank 341, which does no harm here: the length is
        // checked before the fields, so its content plays no part. Index kGrande below is the last
        // detail, as far from this one as the file allows.
        linhas[1] = DetalheItau().Texto().left(300);
        linhas[kGrande] = DetalheItau().Texto().left(200);
        const Falha f = Recusa("104", *c, linhas);
        EXPECT_EQ(f.mensagem,
                  "Linha 2 do arquivo retorno: registro com 300 caracteres; o layout pede 400");
        // The collection came into this block with the 2500 titles of the one before, so the zero
        // also shows that they were cleared.
        EXPECT_EQ(c->Titulos().Count(), 0);
    }
}
