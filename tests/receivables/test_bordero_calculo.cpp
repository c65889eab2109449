// The bordereau's money: fees, each title's interest from the routine's formula, the interest
// total and the net value, with the warnings the window shows.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "platform/ui/mem_dataset.h"
#include "receivables/U_Bordero_Calculo.h"

using namespace orvex::receivables;
using orvex::Currency;

namespace {

// Amounts are written as text, so the expected cents never pass through a binary double on the way
// to the comparison.
Currency M(const char* text) { return Currency::Parse(text); }

// Simple interest for 30-day months: with an index of 1.00 at 100 percent and a spread of 2.00 the
// monthly rate is 3 percent, so 2500.00 over 12 days gives 75.00 / 30 * 12 = 30.00. The text is
// evaluated at run time, so each name in it has to be among the variables handed to the
// calculation.
const QString kJuros = QStringLiteral(
    "ROUND(VALOR*(VALOR_CDI*PERCENTUAL_CDI/100+SPREAD)/100/30*ANTECIPACAO_DIAS_UTEIS,2)");
// The order matters to the workbook test, which expects the first name in cell B2 and the sixth in
// B7. The last name has no column in the rows built below, so it keeps 0, which the division by
// zero case relies on.
const QStringList kVariaveis = {QStringLiteral("VALOR"),
                                QStringLiteral("VALOR_CDI"),
                                QStringLiteral("PERCENTUAL_CDI"),
                                QStringLiteral("SPREAD"),
                                QStringLiteral("ANTECIPACAO_DIAS_UTEIS"),
                                QStringLiteral("TAXA_SEM_COLUNA")};

// Amount and index are each stored twice: as members, which the calculation uses for the gross
// value and for deciding whether the title has an index, and as columns, which feed the formula. A
// test that changes a member after this call leaves the column as it was.
TTituloCalculo Titulo(qint64 chave, const char* valor, int dias, double cdi = 1.00,
                      const QString& formula = kJuros) {
    TTituloCalculo t;
    t.Chave = chave;
    t.Valor = M(valor);
    t.ValorCdi = cdi;
    t.DataIndice = QStringLiteral("15/03/2024");
    t.Formula = formula;
    // The row as the titles query gives it: numbers as doubles, other columns alongside.
    t.Colunas = {{QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), double(chave)},
                 {QStringLiteral("VALOR"), QString::fromLatin1(valor).toDouble()},
                 {QStringLiteral("VALOR_CDI"), cdi},
                 {QStringLiteral("PERCENTUAL_CDI"), 100.0},
                 {QStringLiteral("SPREAD"), 2.00},
                 {QStringLiteral("ANTECIPACAO_DIAS_UTEIS"), dias},
                 {QStringLiteral("DATA_VENCIMENTO"), QDate(2024, 4, 14)},
                 {QStringLiteral("DESCRICAO_TITULO"), QStringLiteral("Cliente")}};
    return t;
}

// The gross value is 5000.00, and with the formula above the titles earn 30.00, 30.00 and 10.50,
// 70.50 in all. Most expected values below derive from these numbers, so changing an amount or a
// day count here moves them.
std::vector<TTituloCalculo> TresTitulos() {
    return {Titulo(11, "1000.00", 30), Titulo(12, "2500.00", 12), Titulo(13, "1500.00", 7)};
}

// The S marks the formula as valid; the number and the name after it are what the error message
// quotes when the mark is N.
TProdutoCalculo Produto() {
    return {kJuros, QStringLiteral("S"), QStringLiteral("7"), QStringLiteral("CDI + Spread")};
}

// The bordereau of the known answers: fee 2.50 per title, TAC 10.00, other fees 1.00,
// registration cost 5.00, other charges 10.00.
TBorderoCalculo Bordero() {
    // The fee and interest totals and their computed counterparts stay unset, as on a bordereau
    // not calculated before. A test that needs a typed or an earlier computed total sets it on its
    // own copy.
    TBorderoCalculo b;
    b.TarifaTitulo = M("2.50");
    b.Tac = M("10.00");
    b.OutrasTarifas = M("1.00");
    b.CustoRegistro = M("5.00");
    b.OutrasTaxas = M("10.00");
    return b;
}

TEST(CalculaTotais, TheKnownAnswersComeOutToTheCent) {
    const TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), kVariaveis, TresTitulos());
    ASSERT_TRUE(r.Completo) << r.Erro.toStdString();
    EXPECT_TRUE(r.Erro.isEmpty());
    EXPECT_TRUE(r.AvisoIndice.isEmpty());
    EXPECT_EQ(r.Qtde, 3);
    EXPECT_EQ(r.ValorBruto, M("5000.00"));
    EXPECT_EQ(r.ValorTarifa, M("18.50"));
    ASSERT_EQ(r.JurosTitulos.size(), 3u);
    EXPECT_EQ(r.JurosTitulos[0].Chave, 11);
    EXPECT_EQ(r.JurosTitulos[0].Juros, M("30.00"));
    EXPECT_EQ(r.JurosTitulos[1].Juros, M("30.00"));
    EXPECT_EQ(r.JurosTitulos[2].Juros, M("10.50"));
    EXPECT_EQ(r.ValorJuros, M("70.50"));
    EXPECT_EQ(r.ValorLiquido, M("4896.00"));
    // The computed fee and interest come back beside the totals so that the caller can pass them
    // in next time; a total that still equals its computed counterpart is then known not to have
    // been typed.
    EXPECT_EQ(r.TarifaCalculada, M("18.50"));
    EXPECT_EQ(r.JurosCalculado, M("70.50"));
}

// Follows one fee through successive calculations. What decides is whether a fee schedule is
// present and, without one, whether the stored total equals the value computed the time before.
TEST(CalculaTotais, ATypedFeeStaysAndAComputedOneDropsWhenNoLongerDue) {
    TBorderoCalculo semTarifas = Bordero();
    // All four parts of the schedule must be zero for a typed fee to count; a single one left over
    // would make the calculation replace it.
    semTarifas.TarifaTitulo = semTarifas.Tac = semTarifas.OutrasTaxasProduto =
        semTarifas.OutrasTarifas = Currency();

    // All four 0, a typed 7.00: it stays.
    TBorderoCalculo b = semTarifas;
    b.ValorTarifa = M("7.00");
    TResultadoCalculo r = CalculaTotais(b, Produto(), kVariaveis, TresTitulos());
    EXPECT_EQ(r.ValorTarifa, M("7.00"));
    EXPECT_EQ(r.ValorLiquido, M("5000.00") - M("5.00") - M("70.50") - M("7.00") - M("10.00"));
    // A fee that was typed is not reported as computed, otherwise the next calculation would take
    // it for its own and drop it.
    EXPECT_FALSE(r.TarifaCalculada);

    // A schedule overrides the typed value; the schedule gone, the computed 18.50 drops to 0.
    b.TarifaTitulo = M("2.50");
    b.Tac = M("10.00");
    b.OutrasTarifas = M("1.00");
    r = CalculaTotais(b, Produto(), kVariaveis, TresTitulos());
    EXPECT_EQ(r.ValorTarifa, M("18.50"));
    // Plays the next calculation after the user cleared the schedule: total and computed value
    // both arrive as 18.50, so the fee is recognised as computed and falls to 0.
    TBorderoCalculo depois = semTarifas;
    depois.ValorTarifa = r.ValorTarifa;
    depois.TarifaCalculada = r.TarifaCalculada;
    r = CalculaTotais(depois, Produto(), kVariaveis, TresTitulos());
    EXPECT_EQ(r.ValorTarifa, Currency());
    EXPECT_EQ(r.ValorLiquido, M("5000.00") - M("5.00") - M("70.50") - M("10.00"));

    // Typed over the computed value: the typed one stays.
    depois.ValorTarifa = M("3.00");
    // Total and computed value now differ, 3.00 against 18.50, which marks the total as the
    // user's.
    depois.TarifaCalculada = M("18.50");
    r = CalculaTotais(depois, Produto(), kVariaveis, TresTitulos());
    EXPECT_EQ(r.ValorTarifa, M("3.00"));
}

// A product whose formula is blank and no product at all must behave alike. The titles still carry
// a working formula of their own here, so the zeros show that the product decides whether interest
// is computed.
TEST(CalculaTotais, InterestWithoutARoutineIsZeroAndATypedTotalStays) {
    TProdutoCalculo semFormula = Produto();
    semFormula.Formula = QStringLiteral("  \n ");
    for (const std::optional<TProdutoCalculo>& produto :
         {std::optional<TProdutoCalculo>(semFormula), std::optional<TProdutoCalculo>()}) {
        TBorderoCalculo b = Bordero();
        b.ValorJuros = M("12.34");  // typed
        TResultadoCalculo r = CalculaTotais(b, produto, kVariaveis, TresTitulos());
        ASSERT_TRUE(r.Completo);
        ASSERT_EQ(r.JurosTitulos.size(), 3u);
        // The titles stay in the list with zero instead of being left out, so interest stored for
        // them earlier can be overwritten.
        for (const auto& j : r.JurosTitulos) EXPECT_EQ(j.Juros, Currency());
        EXPECT_EQ(r.ValorJuros, M("12.34"));
        EXPECT_EQ(r.ValorLiquido, M("5000.00") - M("5.00") - M("12.34") - M("18.50") - M("10.00"));

        // The interest computed before, untouched by the user, no longer applies.
        b.ValorJuros = M("70.50");
        // With the computed value equal to the total, the 70.50 counts as left over from an
        // earlier routine and goes to 0, unlike the typed 12.34 above.
        b.JurosCalculado = M("70.50");
        r = CalculaTotais(b, produto, kVariaveis, TresTitulos());
        EXPECT_EQ(r.ValorJuros, Currency());
        EXPECT_EQ(r.JurosCalculado, Currency());
        EXPECT_EQ(r.ValorLiquido, M("5000.00") - M("5.00") - M("18.50") - M("10.00"));
    }
}

// Zero and negative indexes both count as missing. The column VALOR_CDI still holds 1.00 in these
// rows, so a calculation that went by the column would give 30.00 and 10.50 instead of zeros.
TEST(CalculaTotais, ATitleWithoutIndexAddsZeroAndKeepsTheOthers) {
    std::vector<TTituloCalculo> titulos = TresTitulos();
    titulos[0].ValorCdi = 0;
    // Two titles lack an index, this one for the 14th and the last one for the 15th; the warning
    // names the date of the first.
    titulos[0].DataIndice = QStringLiteral("14/03/2024");
    titulos[2].ValorCdi = -1;
    const TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), kVariaveis, titulos);
    ASSERT_TRUE(r.Completo);
    EXPECT_EQ(
        r.AvisoIndice,
        QStringLiteral("É Necessário informar a movimentação do indice na data (14/03/2024)"));
    EXPECT_EQ(r.JurosTitulos[0].Juros, Currency());
    EXPECT_EQ(r.JurosTitulos[1].Juros, M("30.00"));
    EXPECT_EQ(r.JurosTitulos[2].Juros, Currency());
    EXPECT_EQ(r.ValorJuros, M("30.00"));
    EXPECT_EQ(r.ValorLiquido, M("5000.00") - M("5.00") - M("30.00") - M("18.50") - M("10.00"));
}

// The written-off title of 2500.00 still counts in the quantity, the gross value and the fee per
// title, but earns no interest: 30.00 + 10.50 = 40.50.
TEST(CalculaTotais, WrittenOffTitlesCountInTheGrossValueOnly) {
    std::vector<TTituloCalculo> titulos = TresTitulos();
    titulos[1].DataBaixa = QDate(2024, 3, 10);
    const TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), kVariaveis, titulos);
    EXPECT_EQ(r.Qtde, 3);
    EXPECT_EQ(r.ValorBruto, M("5000.00"));
    EXPECT_EQ(r.ValorTarifa, M("18.50"));
    // A written-off title is absent from the list, whereas one without an index stays in it with
    // zero. Positions therefore do not match those of the input, and a caller has to go by the
    // key.
    ASSERT_EQ(r.JurosTitulos.size(), 2u);
    EXPECT_EQ(r.JurosTitulos[0].Chave, 11);
    EXPECT_EQ(r.JurosTitulos[1].Chave, 13);
    EXPECT_EQ(r.ValorJuros, M("40.50"));
}

// With nothing to advance, the charges must not turn into a negative net value: subtracting them
// from 0 would give -79.00, and the result is 0 instead. A negative gross value is treated the
// same way.
TEST(CalculaTotais, NoGrossValueMeansNoNetValue) {
    TBorderoCalculo b = Bordero();
    b.ValorJuros = M("3.00");
    b.Recompra = M("50.00");
    const TResultadoCalculo r = CalculaTotais(b, Produto(), kVariaveis, {});
    ASSERT_TRUE(r.Completo);
    EXPECT_EQ(r.ValorBruto, Currency());
    EXPECT_EQ(r.ValorTarifa, M("11.00"));  // TAC and other fees do not depend on the titles
    EXPECT_EQ(r.ValorLiquido, Currency());
    EXPECT_EQ(CalculaLiquido(M("-1.00"), Currency(), Currency(), b), Currency());
}

// One failing formula discards the whole calculation. The cases run from a product marked invalid,
// through formulas that cannot be parsed, to formulas that evaluate to an error or to an amount
// too large for money.
TEST(CalculaTotais, AFormulaThatFailsChangesNothing) {
    struct TCaso {
        TProdutoCalculo produto;
        QString formulaTitulo;
        QString erro;
    };
    TProdutoCalculo invalida = Produto();
    invalida.FormulaValida = QStringLiteral("N");
    // The two name cases differ in the variable list: TAXA_SEM_COLUNA is listed without a column,
    // so it is 0 and the division fails, while TAXA_INEXISTENTE is not listed and stays unknown.
    // In the last case 1500 x 1E12 gives the 1.5E+15 of the message.
    const TCaso casos[] = {
        {invalida, kJuros,
         QStringLiteral("Fórmula 7 - CDI + Spread está com erros. Por favor, acessar o cadastro "
                        "de fórmulas e corrigir o problema")},
        {Produto(), QStringLiteral("ROUNDX(VALOR,2)"),
         QStringLiteral("Falha ao Calcular os Juros -> Função desconhecida 'ROUNDX' na fórmula: "
                        "ROUNDX(VALOR,2)")},
        {Produto(), QStringLiteral("VALOR*"),
         QStringLiteral("Falha ao Calcular os Juros -> A fórmula termina antes do esperado: "
                        "VALOR*")},
        {Produto(), QStringLiteral("VALOR/TAXA_SEM_COLUNA"),
         QStringLiteral("Falha ao Calcular os Juros -> O valor de RESULTADO_FORMULA é #DIV/0! "
                        "(divisão por zero)")},
        {Produto(), QStringLiteral("VALOR*TAXA_INEXISTENTE"),
         QStringLiteral("Falha ao Calcular os Juros -> O valor de RESULTADO_FORMULA é #NAME? "
                        "(nome desconhecido 'TAXA_INEXISTENTE')")},
        {Produto(), QStringLiteral("VALOR*1E12"),
         QStringLiteral("Falha ao Calcular os Juros -> O valor de RESULTADO_FORMULA é grande "
                        "demais para um valor em dinheiro: 1.5E+15")},
    };
    for (const auto& c : casos) {
        std::vector<TTituloCalculo> titulos = TresTitulos();
        // The first two titles compute without trouble before this one is reached, which is what
        // makes the empty interest list below a real check. In the first case this formula is good
        // too, and the failure comes from the product's mark.
        titulos[2].Formula = c.formulaTitulo;  // only the last title's fails
        const TResultadoCalculo r = CalculaTotais(Bordero(), c.produto, kVariaveis, titulos);
        EXPECT_FALSE(r.Completo);
        EXPECT_EQ(r.Erro, c.erro);
        // The flag separates a formula marked invalid in its register from one that fails while
        // being evaluated; of the messages above, just the first begins this way.
        EXPECT_EQ(r.FormulaInvalida, c.erro.startsWith(QStringLiteral("Fórmula ")));
        EXPECT_TRUE(r.JurosTitulos.empty());  // nothing half-computed to apply by mistake
    }
    // Without open titles there is no formula to evaluate, and the totals apply.
    const TResultadoCalculo r = CalculaTotais(Bordero(), invalida, kVariaveis, {});
    // The same invalid product that failed above passes here, because its mark matters only once
    // there is a title to compute.
    EXPECT_TRUE(r.Completo);
}

// Each added column covers one kind of value, and the formula adds them up so that a wrong
// conversion shows in the total: 44 + 5 + 0 + 0 + 1.5 + 0.10 = 50.60.
TEST(CalculaTotais, VariablesComeFromColumnsOfTheSameNameDatesAsDayNumbers) {
    TTituloCalculo t = Titulo(1, "100.00", 0);
    t.Colunas.insert(QStringLiteral("DATA_BASE"), QDate(2024, 3, 1));
    t.Colunas.insert(QStringLiteral("DATA_HORA"), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
    t.Colunas.insert(QStringLiteral("taxa"), 99.0);        // another name: case counts
    t.Colunas.insert(QStringLiteral("TAXA"), QVariant());  // null: the variable keeps 0
    // Text with a decimal comma is read as the number 1.5.
    t.Colunas.insert(QStringLiteral("FATOR"), QStringLiteral("1,5"));
    t.Colunas.insert(QStringLiteral("NOTA"), QStringLiteral("sem valor"));  // skipped
    // A boolean enters the formula as a number, true as 1, so the product with FATOR stays 1.5.
    t.Colunas.insert(QStringLiteral("ATIVO"), true);
    const QStringList variaveis = {QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("DATA_BASE"),
                                   QStringLiteral("DATA_HORA"),       QStringLiteral("TAXA"),
                                   QStringLiteral("FATOR"),           QStringLiteral("NOTA"),
                                   QStringLiteral("ATIVO"),           QStringLiteral("VALOR")};
    // A formula kept on several lines in the routine.
    t.Formula = QStringLiteral(
        "(DATA_VENCIMENTO - DATA_BASE)\r\n  + DATA_HORA*2\n+TAXA+NOTA\n"
        "+ FATOR*ATIVO + VALOR/1000");
    const TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), variaveis, {t});
    ASSERT_TRUE(r.Completo) << r.Erro.toStdString();
    // 44 days, 2 x 2.5 (1900-01-01 noon is day 2.5), 1.5 and 0.10
    EXPECT_EQ(r.JurosTitulos[0].Juros, M("50.60"));
}

// These formulas do not round by themselves, so the cents come from the calculation: 3 x 33.33 +
// 2.68 = 102.67. Rounding just the sum would give 102.675 and so 102.68, a total that the titles'
// own values do not add up to.
TEST(CalculaTotais, EachTitlesInterestIsRoundedToTheCentBeforeTheSum) {
    std::vector<TTituloCalculo> titulos;
    for (qint64 i = 1; i <= 3; ++i)
        titulos.push_back(Titulo(i, "100.00", 30, 1.0, QStringLiteral("VALOR/3")));
    titulos.push_back(Titulo(4, "267.50", 30, 1.0, QStringLiteral("VALOR/100")));  // 2.675
    const TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), kVariaveis, titulos);
    ASSERT_TRUE(r.Completo);
    EXPECT_EQ(r.JurosTitulos[0].Juros, M("33.33"));
    // As a double 2.675 lies slightly below the half cent, and plain binary rounding would give
    // 2.67.
    EXPECT_EQ(r.JurosTitulos[3].Juros, M("2.68"));
    EXPECT_EQ(r.ValorJuros, M("102.67"));
}

// Reads one entry of the workbook, which is a zip package, through the unzip program on the path.
// When the program is missing, fails or takes over 30 seconds the result is empty, so the checks
// on its content fail instead of passing unnoticed.
QString ParteXlsx(const QString& xlsx, const QString& parte) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, parte});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The file follows the last title that was computed, not the last in the list, and writing it is a
// side effect that must not change the totals.
TEST(CalculaTotais, TheWorkbookFileHoldsTheLastTitleAndAFailureToWriteItIsOnlyReported) {
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("calculos_juros_dd.xls"));
    std::vector<TTituloCalculo> titulos = TresTitulos();
    // Were this title written as well, B2 would hold 900 instead of the 1500 of title 13 expected
    // below.
    titulos.push_back(Titulo(14, "900.00", 5, 0));  // no index: not computed
    TResultadoCalculo r = CalculaTotais(Bordero(), Produto(), kVariaveis, titulos, arquivo);
    ASSERT_TRUE(r.Completo);
    EXPECT_TRUE(r.FalhaArquivo.isEmpty());
    const QString planilha = ParteXlsx(arquivo, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(planilha.contains(QStringLiteral("<v>10.5</v>"))) << planilha.toStdString();
    EXPECT_TRUE(planilha.contains(QStringLiteral("<c r=\"B2\"><v>1500</v></c>")))
        << planilha.toStdString();
    EXPECT_TRUE(ParteXlsx(arquivo, QStringLiteral("xl/workbook.xml"))
                    .contains(QStringLiteral(
                        "<definedName name=\"TAXA_SEM_COLUNA\">Sheet1!$B$7</definedName>")));

    // The folder is missing, so nothing can be written; the calculation still counts as complete,
    // with the reason kept apart from the calculation error.
    r = CalculaTotais(Bordero(), Produto(), kVariaveis, TresTitulos(),
                      dir.filePath(QStringLiteral("nao/existe/calculos_juros_dd.xls")));
    EXPECT_TRUE(r.Completo);
    EXPECT_EQ(r.FalhaArquivo,
              QStringLiteral("Não foi possível gravar a planilha \"%1\": a pasta não existe")
                  .arg(dir.filePath(QStringLiteral("nao/existe/calculos_juros_dd.xls"))));
    EXPECT_EQ(r.ValorLiquido, M("4896.00"));
}

// Goes from dataset rows to totals through the conversion functions. The rows hold two ordinary
// titles, one with a null index and one written off, so nulls and exclusions are covered together.
TEST(DaLinha, TheWindowsRowsGiveTheSameAnswers) {
    using orvex::db::TFieldType;
    using orvex::ui::test::TMemDataSet;
    const QDateTime indice(QDate(2024, 3, 15), QTime(0, 0));
    TMemDataSet titulos({{QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), TFieldType::ftFloat},
                         {QStringLiteral("VALOR"), TFieldType::ftFloat},
                         {QStringLiteral("DATA_BAIXA"), TFieldType::ftDate},
                         {QStringLiteral("VALOR_CDI"), TFieldType::ftFloat},
                         {QStringLiteral("DATA_INDICE"), TFieldType::ftDateTime},
                         {QStringLiteral("FORMULA"), TFieldType::ftString},
                         {QStringLiteral("PERCENTUAL_CDI"), TFieldType::ftFloat},
                         {QStringLiteral("SPREAD"), TFieldType::ftFloat},
                         {QStringLiteral("DIAS"), TFieldType::ftFloat}},
                        {{11.0, 1000.0, QVariant(), 1.0, indice, kJuros, 100.0, 2.0, 30.0},
                         {12.0, 2500.0, QVariant(), 1.0, indice, kJuros, 100.0, 2.0, 12.0},
                         {13.0, 1500.0, QVariant(), QVariant(), indice, kJuros, 100.0, 2.0, 7.0},
                         {14.0, 700.0, QDate(2024, 3, 1), 1.0, indice, kJuros, 100.0, 2.0, 9.0}});
    titulos.Open();
    // The days column shown under the variable's name.
    titulos.FieldByName(QStringLiteral("DIAS"))
        .SetDisplayLabel(QStringLiteral("ANTECIPACAO_DIAS_UTEIS"));
    std::vector<TTituloCalculo> linhas;
    // Each row is copied out while the cursor stands on it, so the calculation later works without
    // the dataset. The label set above must be in place before this loop, since the row's columns
    // are named by it.
    for (titulos.First(); !titulos.Eof(); titulos.Next()) linhas.push_back(TituloDaLinha(titulos));
    ASSERT_EQ(linhas.size(), 4u);
    // A null index becomes 0, which the calculation treats as a missing index.
    EXPECT_EQ(linhas[2].ValorCdi, 0.0);
    EXPECT_EQ(linhas[3].DataBaixa, QDate(2024, 3, 1));
    // Null columns are left out of the row, so a variable of that name would keep 0.
    EXPECT_FALSE(linhas[0].Colunas.contains(QStringLiteral("DATA_BAIXA")));

    TMemDataSet campos({{QStringLiteral("NOME"), TFieldType::ftString}},
                       {{QStringLiteral("VALOR")},
                        {QStringLiteral("VALOR_CDI")},
                        {QStringLiteral("PERCENTUAL_CDI")},
                        {QStringLiteral("SPREAD")},
                        {QStringLiteral("ANTECIPACAO_DIAS_UTEIS")}});
    campos.Open();
    const QStringList variaveis = VariaveisDaConsulta(campos);
    EXPECT_EQ(variaveis.size(), 5);

    TMemDataSet produto({{QStringLiteral("FORMULA"), TFieldType::ftString},
                         {QStringLiteral("FORMULA_VALIDA"), TFieldType::ftString},
                         {QStringLiteral("ID_ROTINA_CALCULO"), TFieldType::ftFloat},
                         {QStringLiteral("NOME_ROTINA"), TFieldType::ftString}},
                        {{kJuros, QStringLiteral("N"), 7.0, QStringLiteral("CDI + Spread")}});
    // A dataset not yet open yields no product instead of an error, and the calculation accepts
    // that as a bordereau without a routine.
    EXPECT_FALSE(ProdutoDaLinha(produto));
    produto.Open();

    const QList<TMemDataSet::Coluna> colunasBordero = {
        {QStringLiteral("TARIFA_TITULO"), TFieldType::ftFloat},
        {QStringLiteral("TAC"), TFieldType::ftFloat},
        {QStringLiteral("OUTRAS_TAXAS_PRODUTO"), TFieldType::ftFloat},
        {QStringLiteral("OUTRAS_TARIFAS"), TFieldType::ftFloat},
        {QStringLiteral("CUSTO_REGISTRO"), TFieldType::ftFloat},
        {QStringLiteral("TAXA"), TFieldType::ftFloat},
        {QStringLiteral("RECOMPRA"), TFieldType::ftFloat},
        {QStringLiteral("OUTRAS_TAXAS"), TFieldType::ftFloat},
        {QStringLiteral("VALOR_TARIFA"), TFieldType::ftFloat},
        {QStringLiteral("VALOR_JUROS"), TFieldType::ftFloat}};
    TMemDataSet bordero(
        {colunasBordero.begin(), colunasBordero.end()},
        {{2.5, 10.0, QVariant(), 1.0, 5.0, QVariant(), QVariant(), 10.0, QVariant(), 0.0}});
    bordero.Open();
    const TBorderoCalculo b = BorderoDaLinha(bordero);
    // A null amount reads as zero, so an empty fee column adds nothing.
    EXPECT_EQ(b.OutrasTaxasProduto, Currency());

    const auto invalida = ProdutoDaLinha(produto);
    ASSERT_TRUE(invalida);
    // The routine's number is a real in the row, 7.0, and must appear as plain 7 in the message.
    EXPECT_EQ(CalculaTotais(b, invalida, variaveis, linhas).Erro,
              QStringLiteral("Fórmula 7 - CDI + Spread está com erros. Por favor, acessar o "
                             "cadastro de fórmulas e corrigir o problema"));

    TProdutoCalculo valida = *invalida;
    valida.FormulaValida = QStringLiteral("S");
    const TResultadoCalculo r = CalculaTotais(b, valida, variaveis, linhas);
    ASSERT_TRUE(r.Completo) << r.Erro.toStdString();
    EXPECT_EQ(
        r.AvisoIndice,
        QStringLiteral("É Necessário informar a movimentação do indice na data (15/03/2024)"));
    // The written-off 700.00 is included: 1000.00 + 2500.00 + 1500.00 + 700.00.
    EXPECT_EQ(r.ValorBruto, M("5700.00"));
    EXPECT_EQ(r.ValorTarifa, M("21.00"));  // 4 x 2.50 + 10.00 + 1.00
    // Title 14 is left out as written off; title 13 stays with zero for want of an index, so the
    // total is 30.00 + 30.00.
    ASSERT_EQ(r.JurosTitulos.size(), 3u);
    EXPECT_EQ(r.ValorJuros, M("60.00"));
    EXPECT_EQ(r.ValorLiquido, M("5700.00") - M("5.00") - M("60.00") - M("21.00") - M("10.00"));
}

TEST(ValorMonetario, ReadsAFieldsRealToFourDecimals) {
    EXPECT_EQ(ValorMonetario(QVariant()), Currency());
    EXPECT_EQ(ValorMonetario(2.675), M("2.675"));
    EXPECT_EQ(ValorMonetario(0.1 + 0.2), M("0.3"));
    EXPECT_EQ(ValorMonetario(4896.0), M("4896.00"));
    EXPECT_EQ(ValorMonetario(-18.5), M("-18.50"));
    EXPECT_EQ(ValorMonetario(qint64(7)), M("7"));
    EXPECT_EQ(ValorMonetario(1.00005), M("1.0001"));
    // Text that is no number and a value beyond the currency range raise an error; null alone
    // stands for zero, so bad data cannot pass as an empty amount.
    EXPECT_THROW(ValorMonetario(QStringLiteral("abc")), orvex::ECurrencyError);
    EXPECT_THROW(ValorMonetario(1e300), orvex::ECurrencyError);
}

}  // namespace
