#pragma once
// The money of a bordereau, as Atualiza_Total keeps it: the gross value (the sum of its
// titles), the fees, each open title's interest from the financial routine's formula, the
// interest total and the net value the credit release pays.
//
// Plain data in, plain data out: the edit window copies its rows into these structs, shows the
// returned messages and writes the results back only when Completo is set. The computation
// is done on the side, so a formula that fails changes nothing. Amounts are orvex::Currency,
// exact to the cent; the formula is evaluated in double as the spreadsheet does and each
// title's result is rounded to the cent when it is kept.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

#include "platform/core/currency.h"

namespace orvex::db {
class TDataSet;
}
namespace orvex::formula {
class TWorkbook;
}

namespace orvex::receivables {

// One title of the bordereau, as the titles query holds it.
struct TTituloCalculo {
    qint64 Chave = 0;       // SEQUENCIAL_TITULO_RECEBER
    orvex::Currency Valor;  // VALOR
    QDate DataBaixa;        // DATA_BAIXA; null while the title is open
    double ValorCdi = 0;    // VALOR_CDI, the index value on the index date (null: 0)
    QString DataIndice;     // DATA_INDICE, as its field shows it
    QString Formula;        // formula: the routine of the bordereau's own product
    // Every column of the row by display name (case counts), with its value: the cost
    // variables are read from here.
    QHash<QString, QVariant> Colunas;
};

// The financial product in force (Q_ProdutoFinanceiro).
struct TProdutoCalculo {
    QString Formula;          // FORMULA
    QString FormulaValida;    // FORMULA_VALIDA: "S" when the routine's formula was checked
    QString IdRotinaCalculo;  // ID_ROTINA_CALCULO, as text
    QString NomeRotina;       // NOME_ROTINA
};

// The bordereau row's charges (null fields as 0).
struct TBorderoCalculo {
    orvex::Currency TarifaTitulo, Tac, OutrasTaxasProduto, OutrasTarifas;  // the fee schedule
    orvex::Currency CustoRegistro, Taxa, Recompra, OutrasTaxas;
    orvex::Currency ValorTarifa;  // VALOR_TARIFA as the row holds it (computed or typed)
    orvex::Currency ValorJuros;   // VALOR_JUROS as the row holds it (computed or typed)
    // What the window's previous computation put in VALOR_TARIFA and VALOR_JUROS (none before
    // the first): a value still equal to it was not typed, and drops to 0 when it no longer
    // applies; a value the user typed stays.
    std::optional<orvex::Currency> TarifaCalculada, JurosCalculado;
};

struct TJurosTitulo {
    qint64 Chave = 0;
    orvex::Currency Juros;  // the title's VALOR_JUROS and JUROS
};

struct TResultadoCalculo {
    // False when the formula failed: Erro says why, and nothing may be applied. Erro is shown
    // as a warning when FormulaInvalida ("Fórmula ... está com erros. ..."), otherwise as an
    // error ("Falha ao Calcular os Juros -> ...").
    bool Completo = false;
    bool FormulaInvalida = false;
    QString Erro;
    // "É Necessário informar a movimentação do indice na data (...)" for the first open title
    // without an index value; the window shows it once per date change.
    QString AvisoIndice;
    int Qtde = 0;                            // titles counted in the gross value
    orvex::Currency ValorBruto;              // VALOR_BRUTO
    orvex::Currency ValorTarifa;             // VALOR_TARIFA
    orvex::Currency ValorJuros;              // VALOR_JUROS
    orvex::Currency ValorLiquido;            // VALOR_LIQUIDO
    std::vector<TJurosTitulo> JurosTitulos;  // every open title in the order given; none on failure
    // To keep for the next computation (TBorderoCalculo::TarifaCalculada, JurosCalculado).
    std::optional<orvex::Currency> TarifaCalculada, JurosCalculado;
    // Why the trace workbook could not be written; the computation does not depend on it.
    QString FalhaArquivo;
};

// Everything a computation reads: the bordereau row, the product in force, the cost variables,
// the titles and the bordereau's date.
struct TEntradaCalculo {
    TBorderoCalculo Bordero;
    std::optional<TProdutoCalculo> Produto;
    QStringList Variaveis;
    std::vector<TTituloCalculo> Titulos;
    QVariant Data;
};

// The inputs as one text: two computations with the same text give the same result.
QString AssinaturaCalculo(const TEntradaCalculo& entrada);

// Atualiza_Total over the given titles. produto is the product in force (none when there is
// none); variaveis are the cost variables' names in order (Q_CamposFormula); the workbook of
// the last title computed is written to arquivoFormula when it is not empty.
TResultadoCalculo CalculaTotais(const TBorderoCalculo& bordero,
                                const std::optional<TProdutoCalculo>& produto,
                                const QStringList& variaveis,
                                const std::vector<TTituloCalculo>& titulos,
                                const QString& arquivoFormula = {});
TResultadoCalculo CalculaTotais(const TEntradaCalculo& entrada, const QString& arquivoFormula = {});

// QTDE x TARIFA_TITULO + TAC + OUTRAS_TAXAS_PRODUTO + OUTRAS_TARIFAS.
orvex::Currency CalculaTarifa(int qtde, const TBorderoCalculo& bordero);

// VALOR_BRUTO less every charge; 0 when the gross value is 0 or less.
orvex::Currency CalculaLiquido(orvex::Currency valorBruto, orvex::Currency valorJuros,
                               orvex::Currency valorTarifa, const TBorderoCalculo& bordero);

// The workbook of one title: the result name RESULTADO_FORMULA in B1 and each cost variable's
// name in B of the rows below, labelled in blue in column A.
void PreparaPlanilhaFormula(orvex::formula::TWorkbook& planilha, const QStringList& variaveis);
void AdicionaNomeDefinido(orvex::formula::TWorkbook& planilha, int indicePlanilha,
                          const QString& nome, const QString& coluna, int linha, int colunaRotulo,
                          const QString& formula, double valor);
// The title's values into the variables' names (a date as its day number) and its formula
// into RESULTADO_FORMULA. A formula that cannot be read raises EFormulaError.
void CarregaVariaveisFormula(orvex::formula::TWorkbook& planilha, const QStringList& variaveis,
                             const TTituloCalculo& titulo);
// The title's interest, rounded to the cent. Raises EFormulaError naming what failed.
orvex::Currency CalculaJurosTitulo(orvex::formula::TWorkbook& planilha,
                                   const QStringList& variaveis, const TTituloCalculo& titulo);

// A field's value as money: null is 0, a number is kept to four decimals.
orvex::Currency ValorMonetario(const QVariant& valor);

// The inputs read from the window's datasets, field names as the queries give them.
// The current row of the titles query: every column by its display label (null ones left out).
TTituloCalculo TituloDaLinha(const orvex::db::TDataSet& titulos);
// The bordereau row's charges; TarifaCalculada and JurosCalculado are the window's to fill.
TBorderoCalculo BorderoDaLinha(const orvex::db::TDataSet& bordero);
// The product in force; none while its query is closed.
std::optional<TProdutoCalculo> ProdutoDaLinha(const orvex::db::TDataSet& produto);
// The cost variables' names (column NOME), in the query's order.
QStringList VariaveisDaConsulta(orvex::db::TDataSet& campos);

}  // namespace orvex::receivables
