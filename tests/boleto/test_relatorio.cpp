// The collection's text report, line by line.

#include <gtest/gtest.h>

#include "arquivos_teste.h"
#include "boleto/erros.h"
#include "platform/ui/format.h"
#include "titulos.h"

using namespace boleto;
using namespace boleto::teste;
using orvex::Currency;

namespace {

// The 80-column rule that opens and closes the collection block. A title block ends with the rule
// of hyphens instead, so the two kinds of block can be told apart in the report.
const QString kIguais(80, '=');
const QString kHifens(80, '-');

// Restores the module's short date format.
struct FormatoData {
    // `anterior` is initialised before the body runs, so it holds the format in force before the
    // new one is set. Guards may nest: destruction runs in reverse order, so in CollectionBlock
    // `iso` puts back dd/mm/yyyy first and `formato` then puts back what was there before the
    // test.
    explicit FormatoData(const QString& f) : anterior(orvex::ui::ShortDateFormat()) {
        orvex::ui::SetShortDateFormat(f);
    }
    ~FormatoData() { orvex::ui::SetShortDateFormat(anterior); }
    QString anterior;
};

// Compares the common length first and the sizes last, with EXPECT throughout, so one run reports
// each differing line and also a missing or extra one. The smaller size bounds the loop, which
// keeps a short report from being read past its end.
void MesmasLinhas(const QStringList& obtidas, const QStringList& esperadas) {
    for (int i = 0; i < std::min(obtidas.size(), esperadas.size()); ++i)
        EXPECT_EQ(obtidas[i], esperadas[i]) << "line " << i + 1;
    EXPECT_EQ(obtidas.size(), esperadas.size());
}

}  // namespace

TEST(Relatorio, CollectionBlock) {
    const FormatoData formato("dd/mm/yyyy");
    TblCobranca c;
    c.SetNomeArquivo("/dados/CB150301.RET");
    c.SetNumeroArquivo(42);
    c.SetDataArquivo(Dia(15, 3, 2025, 10, 20, 30));
    // Neither the layout nor the movement has been set up to here, so CNAB400 and Retorno are what
    // a new collection starts with. The block has nine lines, and the indexes used below count
    // from zero: 4 is the date, 5 the layout and 6 the movement.
    MesmasLinhas(c.Relatorio(),
                 {kIguais, "", "Nome do arquivo  : /dados/CB150301.RET", "Número do arquivo: 42",
                  "Data do arquivo  : 15/03/2025 10:20:30", "Layout do arquivo: CNAB400",
                  "Tipo de movimento: Retorno", "", kIguais});

    // At midnight the time is left out; a collection never dated shows the zero date.
    c.SetDataArquivo(Dia(15, 3, 2025));
    EXPECT_EQ(c.Relatorio()[4], "Data do arquivo  : 15/03/2025");
    c.SetDataArquivo(QDateTime());
    // An invalid QDateTime prints as 30/12/1899, day zero of Delphi's TDateTime, and without a
    // time, as midnight does.
    EXPECT_EQ(c.Relatorio()[4], "Data do arquivo  : 30/12/1899");

    const struct {
        TLayoutArquivo layout;
        const char* texto;
    } layouts[] = {{laCNAB240, "Layout do arquivo: CNAB240"},
                   {laCNAB400, "Layout do arquivo: CNAB400"},
                   {laOutro, "Layout do arquivo: Outro"}};
    for (const auto& l : layouts) {
        c.SetLayoutArquivo(l.layout);
        EXPECT_EQ(c.Relatorio()[5], l.texto);
    }
    const struct {
        TTipoMovimento tipo;
        const char* texto;
    } tipos[] = {{tmRemessa, "Tipo de movimento: Remessa"},
                 {tmRetorno, "Tipo de movimento: Retorno"},
                 {tmRemessaTeste, "Tipo de movimento: Remessa - Teste"},
                 {tmRetornoTeste, "Tipo de movimento: Retorno - Teste"},
                 {tmOutro, "Tipo de movimento: Outro"}};
    for (const auto& t : tipos) {
        c.SetTipoMovimento(t.tipo);
        EXPECT_EQ(c.Relatorio()[6], QString::fromUtf8(t.texto));
    }

    // The dates follow the module's short date format.
    const FormatoData iso("yyyy-mm-dd");
    // A time other than midnight is printed with its seconds, and only the date part changes with
    // `iso`.
    c.SetDataArquivo(Dia(15, 3, 2025, 8, 5, 0));
    EXPECT_EQ(c.Relatorio()[4], "Data do arquivo  : 2025-03-15 08:05:00");
}

// What is not set here for title `a`, such as the number 1001, the due date and the two parties,
// comes from Preencher. Title `b` skips that fixture, so the lines of its empty fields must be
// absent: none is expected for "Seu número", "Carteira" or "Data vencimento".
TEST(Relatorio, TitleBlocks) {
    const FormatoData formato("dd/mm/yyyy");
    InicializaUnidades();
    TblCobranca c;
    c.SetNomeArquivo("RET.TXT");
    c.SetNumeroArquivo(1);
    c.SetDataArquivo(Dia(15, 3, 2025));

    // A title settled with a credit date.
    TblTitulo a;
    Preencher(a, "341", "0057", "", "12345", "6");
    a.SetTipoOcorrencia(toRetornoLiquidado);
    // A reason made of blanks gives no "Motivo rejeição" line. The reason of title `b`, " 07 ", is
    // printed with its outer blanks kept.
    a.SetMotivoRejeicaoComando("   ");
    a.SetValorDocumento(Currency::Parse("100"));
    a.SetValorDespesaCobranca(Currency::Parse("2.50"));
    a.SetValorDesconto(Currency::Parse("5"));
    a.SetValorMoraJuros(Currency::Parse("1.20"));
    // With a credit date the report also gives the amount credited: 100.00 - 2.50 - 5.00 + 1.20 =
    // 93.70. Title `b` has no credit date and gets neither of the two credit lines.
    a.SetDataCredito(Dia(17, 4, 2025));
    c.Titulos().Add(a);
    // The copy rules leave this out: it is set on the collection's own title.
    c.Titulos()[0].Cedente().ContaBancaria().SetImprimirDigitoBoleto(1);

    // Everything else: dated discount and interest, other dates and amounts, instructions.
    TblTitulo b;
    // This occurrence has no text of its own in the report and falls back to "Outra ocorrência não
    // identificada".
    b.SetTipoOcorrencia(toRetornoLiquidadoParcialmente);
    b.SetMotivoRejeicaoComando(" 07 ");
    b.SetNossoNumero("555");
    b.SetDataOcorrencia(Dia(1, 4, 2025));
    b.SetDataAbatimento(Dia(2, 4, 2025));
    b.SetValorAbatimento(Currency::Parse("3"));
    b.SetDataDesconto(Dia(3, 4, 2025));
    b.SetValorDesconto(Currency::Parse("0.5"));
    b.SetDataMoraJuros(Dia(4, 4, 2025));
    b.SetValorMoraJuros(Currency::Parse("0.07"));
    // Three decimals go in and two come out: 1234567.891 is printed as 1.234.567,89.
    b.SetValorOutrosCreditos(Currency::Parse("1234567.891"));
    b.SetValorIOF(Currency::Parse("0.38"));
    b.SetDataProtesto(Dia(5, 5, 2025));
    b.SetDataBaixa(Dia(6, 6, 2025));
    // Both instructions end up in one entry of the report, each followed by a line feed, so the
    // list has fewer entries than the printed text has lines.
    b.SetInstrucoes({"NAO RECEBER APOS O VENCIMENTO", "JUROS DE 1% AO MES"});
    b.Cedente().SetTipoInscricao(tiPessoaFisica);
    b.Cedente().SetNome("Fulano");
    b.Cedente().SetNumeroCPFCGC("12345678909");
    // The code itself is left empty, so the line shows only the hyphen and the digit, "-X".
    b.Cedente().SetDigitoCodigoCedente("X");
    // The kind of registration picks both the label and the mask: tiPessoaFisica gives "CPF" and a
    // masked number, tiOutro gives "Inscrição" and the number as it was set, 987.
    b.Sacado().SetTipoInscricao(tiOutro);
    b.Sacado().SetNome("Beltrano");
    b.Sacado().SetNumeroCPFCGC("987");
    b.Sacado().Endereco().SetCidade("Recife");
    c.Titulos().Add(b);

    const QStringList r = c.Relatorio();
    // The first nine entries are the collection block, so the title blocks start at index 9.
    ASSERT_GE(r.size(), 9);
    MesmasLinhas(
        r.mid(9),
        {
            "",
            "Tipo ocorrência  : O título foi liquidado",
            "Seu número       : 1001",
            "Nosso número     : 12345678-0",
            "Carteira         : 109",
            "Número documento : NF 1001",
            "Data documento   : 10/03/2025",
            "Data vencimento  : 15/04/2025",
            "Data crédito     : 17/04/2025",
            "Valor documento  : 100,00",
            "Despesa cobrança : 2,50",
            "Valor desconto   : 5,00",
            "Valor mora/juros : 1,20",
            "Valor do crédito : 93,70",
            "CEDENTE",
            " Nome / CNPJ     : Empresa Exemplo Ltda / 12.345.678/0001-95",
            " Banco/Ag./Conta : 341-7 - Banco Itaú S.A. / 0057 / 12345-6",
            " Código cedente  : 123456-0",
            "SACADO",
            " Nome / CPF      : José da Silva Gonçalves /    .123.456.789-09",
            " Endereço        : Rua das Flores 100 Apto 12 - Centro - São Paulo - SP - 01310-100",
            "",
            kHifens,
            "",
            "Tipo ocorrência  : Outra ocorrência não identificada",
            "Motivo rejeição  :  07 ",
            "Nosso número     : 555",
            "Data ocorrência  : 01/04/2025",
            "Valor documento  : 0,00",
            "Abatimento até   : 02/04/2025",
            "Valor abatimento : 3,00",
            "Desconto até     : 03/04/2025",
            "Vr. desconto/dia : 0,50",
            "Juros a partir de: 04/04/2025",
            "Valor juros/dia  : 0,07",
            "Outros acréscimos: 1.234.567,89",
            "Valor IOF        : 0,38",
            "Protestar em     : 05/05/2025",
            "Baixar em        : 06/06/2025",
            "CEDENTE",
            " Nome / CPF      : Fulano /    .123.456.789-09",
            " Código cedente  : -X",
            "SACADO",
            " Nome / Inscrição: Beltrano / 987",
            // Only the city: the empty fields keep their separators, the empty postal code its
            // mask.
            QString(" Endereço        :    -  - Recife -  - ") + "     -  ",
            "<INSTRUÇÕES>     :",
            "NAO RECEBER APOS O VENCIMENTO\nJUROS DE 1% AO MES\n",
            "",
            kHifens,
        });

    // A new list on every read, following the state of the moment.
    c.Titulos().Remove(&c.Titulos()[1]);
    // Title `a` alone takes 23 entries, from the empty line before its occurrence to the closing
    // hyphens, so 9 + 23 = 32 remain.
    EXPECT_EQ(c.Relatorio().size(), 9 + 23);
}

TEST(Relatorio, OccurrenceTextsAndBanksWithoutClass) {
    InicializaUnidades();
    const struct {
        TTipoOcorrencia tipo;
        const char* texto;
    } casos[] = {
        {toRemessaRegistrar, "Registrar o título no banco"},
        {toRemessaAlterarNomeEnderecoSacado, "Alterar nome e endereço do sacado"},
        {toRemessaAlterarNumeroControle, "Outra ocorrência não identificada"},
        {toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
         "Recebimento instrução para alterar endereço do sacado"},
        {toRetornoRecebimentoInstrucaoDispensarJuros,
         "Recebimento de instrucão para dispensar juros"},
        {toRetornoBaixaOuLiquidacaoEstornada, "Baixa / liquidação estornada"},
        {toRetornoDebitoTarifas, "Débito de tarifas"},
        {toRetornoOutrasOcorrencias, "Outra ocorrência de retorno"},
        {toRetornoAcertoDepositaria, "Outra ocorrência não identificada"},
        {toRetornoCustasEdital, "Outra ocorrência não identificada"},
    };
    // A new collection for each case keeps the title first in the report: entries 0 to 8 are the
    // collection block, 9 is the empty line and 10 the occurrence.
    for (const auto& k : casos) {
        TblCobranca c;
        TblTitulo t;
        t.SetTipoOcorrencia(k.tipo);
        c.Titulos().Add(t);
        EXPECT_EQ(c.Relatorio()[10], "Tipo ocorrência  : " + QString::fromUtf8(k.texto));
    }

    // A party whose bank has no class: no report.
    TblCobranca c;
    TblTitulo t;
    // Setting only the payer's bank is enough to stop the whole report, which raises instead of
    // leaving the bank line out. A title with no bank set, as in the cases above, is reported
    // normally.
    t.Sacado().ContaBancaria().Banco().SetCodigo("999");
    c.Titulos().Add(t);
    try {
        c.Relatorio();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "O banco 999 não está disponível");
    }
}
