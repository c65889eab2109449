/*
 * Turns a bordereau's rows into its gross value, fees, interest and net value without touching any
 * dataset. The row readers copy the current records into plain structs, CalculaTotais works on
 * those alone, and the result carries its own messages and the values to remember for the next
 * run. Interest comes from a scratch workbook rebuilt for each title: names are laid out, the
 * title's columns are loaded into them, the sheet is recalculated and the result cell is read.
 * Currency errors met on the way out of a formula become formula errors, so CalculaTotais handles
 * one kind of failure there.
 */
#include "receivables/U_Bordero_Calculo.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>

#include "platform/db/db.h"
#include "platform/formula/formula.h"
#include "suite/U_ORVEX.h"

namespace orvex::receivables {

using orvex::Currency;
using orvex::formula::EFormulaError;
using orvex::formula::TWorkbook;

namespace {

// Both the layout and the loading step address the result cell by this name, so the two must agree
// on it.
const QString kResultado = QStringLiteral("RESULTADO_FORMULA");

// A real rounded on its decimal form to the given number of decimals (at most four).
Currency ParaMoeda(double valor, int decimais) {
    // The double is rounded first and then printed with the same number of decimals, so Parse
    // receives plain digits and no binary remainder reaches the Currency.
    const double r = orvex::formula::RoundDecimal(valor, decimais);
    if (!std::isfinite(r)) throw orvex::ECurrencyError("The value is not a valid number");
    // The longest finite double has 309 integer digits; with a sign, the point and four decimals
    // that is 315 characters, so it fits.
    char buf[400];
    const auto fim = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimais);
    if (fim.ec != std::errc()) throw orvex::ECurrencyError("Currency overflow");
    return Currency::Parse(std::string_view(buf, std::size_t(fim.ptr - buf)));
}

// A column's value as the real a cost variable takes; nullopt when it is not one (the column
// is then skipped and the variable keeps 0).
std::optional<double> ValorReal(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    switch (v.typeId()) {
        case QMetaType::QDate: {
            const QDate d = v.toDate();
            // Day numbers count from 30 December 1899, as spreadsheets do for modern dates: 1
            // January 2024 becomes 45292.
            return d.isValid() ? std::optional<double>(QDate(1899, 12, 30).daysTo(d))
                               : std::nullopt;
        }
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime().toLocalTime();  // as the suite shows it
            if (!dt.isValid()) return std::nullopt;
            // The time is the fraction of the day already passed: 18:00 is 64800000 of 86400000
            // ms, which adds 0.75.
            return double(QDate(1899, 12, 30).daysTo(dt.date())) +
                   double(dt.time().msecsSinceStartOfDay()) / 86400000.0;
        }
        case QMetaType::Bool:
            return v.toBool() ? 1.0 : 0.0;
        case QMetaType::QString: {
            QString t = v.toString().trimmed();
            // A decimal comma is accepted, so "1,5" gives 1.5. Text with a thousands point as
            // well, such as "1.234,56", turns into "1.234.56", does not convert and yields
            // nullopt.
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            bool ok = false;
            const double d = t.toDouble(&ok);
            return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
        }
        default: {
            bool ok = false;
            const double d = v.toDouble(&ok);
            return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
        }
    }
}

// A charge the row holds: set when the computation gives one, dropped to 0 when the value in
// the row is the one computed before and nothing applies any more, kept when it was typed.
void AplicaCalculado(Currency calculado, Currency atual, const std::optional<Currency>& anterior,
                     Currency* valor, std::optional<Currency>* memoria) {
    // A positive computed charge replaces whatever the row holds, typed or not. Otherwise the
    // remembered value decides: with 30.00 remembered, a row at 30.00 drops to 0, while a row at
    // 25.00 is taken as typed and stays. Without a remembered value the row's value stays.
    if (calculado > Currency()) {
        *valor = calculado;
        *memoria = calculado;
    } else if (anterior && atual == *anterior) {
        *valor = Currency();
        *memoria = Currency();
    } else {
        *valor = atual;
        *memoria = anterior;
    }
}

}  // namespace

Currency ValorMonetario(const QVariant& valor) {
    // Null has to be settled before the conversion, because a value that does not convert raises
    // an error rather than counting as 0.
    if (!valor.isValid() || valor.isNull()) return Currency();
    bool ok = false;
    const double d = valor.toDouble(&ok);
    if (!ok)
        throw orvex::ECurrencyError("'" + valor.toString().toStdString() +
                                    "' is not a valid currency value");
    return ParaMoeda(d, 4);
}

Currency CalculaTarifa(int qtde, const TBorderoCalculo& b) {
    // Only the first term depends on the titles: three titles at 2.50 with a TAC of 10.00 give
    // 17.50, and with no titles the 10.00 remains.
    return b.TarifaTitulo * qtde + b.Tac + b.OutrasTaxasProduto + b.OutrasTarifas;
}

Currency CalculaLiquido(Currency valorBruto, Currency valorJuros, Currency valorTarifa,
                        const TBorderoCalculo& b) {
    // Without this test an empty bordereau would show its charges as a negative net. A positive
    // gross may still end below zero: 100.00 less 120.00 of charges gives -20.00.
    if (valorBruto <= Currency()) return Currency();
    return valorBruto - b.CustoRegistro - b.Taxa - valorJuros - valorTarifa - b.Recompra -
           b.OutrasTaxas;
}

void AdicionaNomeDefinido(TWorkbook& planilha, int indicePlanilha, const QString& nome,
                          const QString& coluna, int linha, int colunaRotulo,
                          const QString& formula, double valor) {
    // linha counts from 1 as in a cell reference, while the cell calls below count from 0, hence
    // linha - 1: linha 1 is $B$1 and its label goes to row index 0.
    const QString referencia = planilha.SheetName(indicePlanilha) + QStringLiteral("!$") + coluna +
                               QLatin1Char('$') + QString::number(linha);
    planilha.AddName(nome, referencia);
    // A colunaRotulo of -1 defines the name without a label.
    if (colunaRotulo != -1) {
        planilha.SetCellText(indicePlanilha, linha - 1, colunaRotulo, nome + QLatin1Char(':'));
        planilha.SetCellFontColor(indicePlanilha, linha - 1, colunaRotulo, TWorkbook::kBlue);
    }
    if (!formula.isEmpty()) planilha.SetNameFormula(nome, orvex::module::JuntaLinhas(formula));
    // A zero is not written, so the cell stays as it was; CarregaVariaveisFormula sets values
    // directly and does write zeros.
    if (valor != 0) planilha.SetNameValue(nome, valor);
}

void PreparaPlanilhaFormula(TWorkbook& planilha, const QStringList& variaveis) {
    // The workbook is reused from title to title, and a variable this title has no value for must
    // not keep the previous title's.
    planilha.ClearSheet(0);
    AdicionaNomeDefinido(planilha, 0, kResultado, QStringLiteral("B"), 1, 0, {}, 0);
    // Row 1 belongs to the result, so the variables start at row 2 and the third one sits in B4.
    int linha = 2;
    for (const QString& nome : variaveis)
        AdicionaNomeDefinido(planilha, 0, nome, QStringLiteral("B"), linha++, 0, {}, 0);
}

void CarregaVariaveisFormula(TWorkbook& planilha, const QStringList& variaveis,
                             const TTituloCalculo& titulo) {
    for (const QString& nome : variaveis) {
        const auto coluna = titulo.Colunas.constFind(nome);
        // A variable with no matching column is not an error; its cell stays as
        // PreparaPlanilhaFormula left it.
        if (coluna == titulo.Colunas.constEnd()) continue;
        if (const auto valor = ValorReal(*coluna)) planilha.SetNameValue(nome, *valor);
    }
    // The formula comes from the title, not from the product, whose own formula CalculaTotais only
    // tests for being present and valid.
    if (!titulo.Formula.trimmed().isEmpty())
        planilha.SetNameFormula(kResultado, orvex::module::JuntaLinhas(titulo.Formula));
}

Currency CalculaJurosTitulo(TWorkbook& planilha, const QStringList& variaveis,
                            const TTituloCalculo& titulo) {
    // The order matters: the names must exist before values are put into them, and the result is
    // read only after the recalculation.
    PreparaPlanilhaFormula(planilha, variaveis);
    CarregaVariaveisFormula(planilha, variaveis, titulo);
    planilha.Recalculate();
    const double juros = planilha.NameAsFloat(kResultado);
    try {
        return ParaMoeda(juros, 2);
    } catch (const orvex::ECurrencyError&) {
        // The currency error is raised again as a formula error because CalculaTotais catches only
        // that kind around this call.
        throw EFormulaError(
            QStringLiteral("O valor de %1 é grande demais para um valor em dinheiro: %2")
                .arg(kResultado, orvex::formula::NumberToText(juros)));
    }
}

TTituloCalculo TituloDaLinha(const orvex::db::TDataSet& titulos) {
    TTituloCalculo t;
    t.Chave = titulos.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsInteger();
    t.Valor = ValorMonetario(titulos.FieldByName(QStringLiteral("VALOR")).Value());
    t.DataBaixa = titulos.FieldByName(QStringLiteral("DATA_BAIXA")).AsDate();
    t.ValorCdi = titulos.FieldByName(QStringLiteral("VALOR_CDI")).AsFloat();
    t.DataIndice = titulos.FieldByName(QStringLiteral("DATA_INDICE")).AsString();
    t.Formula = titulos.FieldByName(QStringLiteral("FORMULA")).AsString();
    // Of two columns shown under one name, the last one with a value wins, as when each was
    // assigned in turn.
    for (int i = 0; i < titulos.FieldCount(); ++i) {
        const orvex::db::TField& f = titulos.Fields(i);
        // Null columns are skipped, so a later empty column cannot replace an earlier value under
        // the same label.
        if (!f.IsNull()) t.Colunas.insert(f.DisplayLabel(), f.Value());
    }
    return t;
}

// Without the two remembered values, AplicaCalculado would take the row's VALOR_TARIFA and
// VALOR_JUROS as typed, so the caller sets them before computing.
TBorderoCalculo BorderoDaLinha(const orvex::db::TDataSet& bordero) {
    const auto valor = [&](const char* campo) {
        return ValorMonetario(bordero.FieldByName(QLatin1String(campo)).Value());
    };
    TBorderoCalculo b;
    b.TarifaTitulo = valor("TARIFA_TITULO");
    b.Tac = valor("TAC");
    b.OutrasTaxasProduto = valor("OUTRAS_TAXAS_PRODUTO");
    b.OutrasTarifas = valor("OUTRAS_TARIFAS");
    b.CustoRegistro = valor("CUSTO_REGISTRO");
    b.Taxa = valor("TAXA");
    b.Recompra = valor("RECOMPRA");
    b.OutrasTaxas = valor("OUTRAS_TAXAS");
    b.ValorTarifa = valor("VALOR_TARIFA");
    b.ValorJuros = valor("VALOR_JUROS");
    return b;
}

std::optional<TProdutoCalculo> ProdutoDaLinha(const orvex::db::TDataSet& produto) {
    // CalculaTotais treats an absent product and one with a blank formula alike: no interest and
    // no message.
    if (!produto.Active()) return std::nullopt;
    const auto texto = [&](const char* campo) {
        return produto.FieldByName(QLatin1String(campo)).AsString();
    };
    return TProdutoCalculo{texto("FORMULA"), texto("FORMULA_VALIDA"), texto("ID_ROTINA_CALCULO"),
                           texto("NOME_ROTINA")};
}

QStringList VariaveisDaConsulta(orvex::db::TDataSet& campos) {
    QStringList nomes;
    // This moves the dataset's cursor and leaves it at the end.
    for (campos.First(); !campos.Eof(); campos.Next())
        nomes << campos.FieldByName(QStringLiteral("NOME")).AsString();
    return nomes;
}

// The parts go in a fixed order and amounts have fixed decimals, so equal inputs give equal text.
QString AssinaturaCalculo(const TEntradaCalculo& e) {
    QStringList p;
    p << orvex::db::VarToStr(e.Data);
    const TBorderoCalculo& b = e.Bordero;
    for (const Currency& v : {b.TarifaTitulo, b.Tac, b.OutrasTaxasProduto, b.OutrasTarifas,
                              b.CustoRegistro, b.Taxa, b.Recompra, b.OutrasTaxas})
        p << QString::fromStdString(v.ToString(4));
    if (e.Produto)
        p << e.Produto->Formula << e.Produto->FormulaValida << e.Produto->IdRotinaCalculo
          << e.Produto->NomeRotina;
    p << e.Variaveis.join(QLatin1Char(','));
    // The index value is printed with 17 significant digits, enough to tell any two doubles apart.
    for (const TTituloCalculo& t : e.Titulos)
        p << QString::number(t.Chave) + QLatin1Char(':') +
                 QString::fromStdString(t.Valor.ToString(2)) + QLatin1Char(':') +
                 t.DataBaixa.toString(Qt::ISODate) + QLatin1Char(':') +
                 QString::number(t.ValorCdi, 'g', 17) + QLatin1Char(':') + t.Formula;
    return p.join(QLatin1Char('|'));
}

TResultadoCalculo CalculaTotais(const TEntradaCalculo& e, const QString& arquivoFormula) {
    // The date is not passed on: it counts in the signature but takes no part in the arithmetic.
    return CalculaTotais(e.Bordero, e.Produto, e.Variaveis, e.Titulos, arquivoFormula);
}

TResultadoCalculo CalculaTotais(const TBorderoCalculo& bordero,
                                const std::optional<TProdutoCalculo>& produto,
                                const QStringList& variaveis,
                                const std::vector<TTituloCalculo>& titulos,
                                const QString& arquivoFormula) {
    TResultadoCalculo r;
    // Written-off titles count here and in the gross value, so they also bear the per-title fee.
    r.Qtde = int(titulos.size());
    for (const auto& t : titulos) r.ValorBruto += t.Valor;
    AplicaCalculado(CalculaTarifa(r.Qtde, bordero), bordero.ValorTarifa, bordero.TarifaCalculada,
                    &r.ValorTarifa, &r.TarifaCalculada);

    // One workbook, rebuilt for every title; the file keeps the last one.
    std::unique_ptr<TWorkbook> planilha;
    const auto gravaPlanilha = [&] {
        // With no workbook, because no title got as far as its formula, nothing is written and an
        // existing file is left alone.
        if (!planilha || arquivoFormula.isEmpty()) return;
        try {
            planilha->SaveToFile(arquivoFormula);
        } catch (const EFormulaError& e) {
            // A failed save is only noted, so the amounts still reach the caller.
            r.FalhaArquivo = e.Message();
        }
    };

    Currency total;
    for (const auto& t : titulos) {
        if (!t.DataBaixa.isNull()) continue;  // written off: counted in the gross value only
        Currency juros;
        if (!produto || produto->Formula.trimmed().isEmpty()) {
            // No routine in force: no interest.
        } else if (produto->FormulaValida != QLatin1String("S")) {
            // This is found at the first open title, so a bordereau whose titles are all written
            // off never reports it.
            r.Erro = QStringLiteral("Fórmula ") + produto->IdRotinaCalculo + QStringLiteral(" - ") +
                     produto->NomeRotina +
                     QStringLiteral(
                         " está com erros. Por favor, acessar o cadastro de fórmulas e "
                         "corrigir o problema");
            r.FormulaInvalida = true;
            // Earlier titles may already have an entry; a failed run must not hand out part of the
            // interest.
            r.JurosTitulos.clear();
            gravaPlanilha();
            return r;
        } else if (t.ValorCdi <= 0) {
            // No index value on the index date: this title adds nothing, the others still count.
            if (r.AvisoIndice.isEmpty())
                r.AvisoIndice =
                    QStringLiteral("É Necessário informar a movimentação do indice na data (") +
                    t.DataIndice + QLatin1Char(')');
        } else {
            // Created at the first title that needs it and then reused.
            if (!planilha) planilha = std::make_unique<TWorkbook>();
            try {
                juros = CalculaJurosTitulo(*planilha, variaveis, t);
            } catch (const EFormulaError& e) {
                r.Erro = QStringLiteral("Falha ao Calcular os Juros -> ") + e.Message();
                r.JurosTitulos.clear();
                gravaPlanilha();
                return r;
            }
        }
        // Titles that earned nothing are listed with 0 too, so the caller can overwrite an older
        // interest.
        r.JurosTitulos.push_back({t.Chave, juros});
        // The total adds amounts already rounded to the cent: three titles at 0.333 give 0.99, not
        // 1.00, and so match the sum of the rows.
        total += juros;
    }
    gravaPlanilha();

    AplicaCalculado(total, bordero.ValorJuros, bordero.JurosCalculado, &r.ValorJuros,
                    &r.JurosCalculado);
    // The net comes last because it uses the fee and interest as settled above, typed ones
    // included: 1000.00 less 25.40 interest and 17.50 fees is 957.10.
    r.ValorLiquido = CalculaLiquido(r.ValorBruto, r.ValorJuros, r.ValorTarifa, bordero);
    // Set only here, so both early returns leave it false.
    r.Completo = true;
    return r;
}

}  // namespace orvex::receivables
