// Evaluation of formulas with the spreadsheet's coercions and error values.
//
// Nothing here recurses once per cell or once per operator of a chain: a formula that meets a
// cell not yet computed stops, the cell is computed from a list of its own, and the formula is
// evaluated again from the start. Recursion is left only for parentheses, signs and function
// calls, whose nesting the parser limits, so the stack a recalculation needs does not grow with
// the workbook.

#include <QVarLengthArray>
#include <cmath>
#include <vector>

#include "platform/formula/formula_internal.h"

namespace orvex::formula {

namespace {

// Cells that wait on each other this deep are refused: no sensible sheet has such a chain.
constexpr int kMaxChain = 2000;
constexpr int kMaxTextLength = 32767;

TValue NotANumber(const QString& text) {
    return TValue::Error(TErrorCode::Value, QStringLiteral("'%1' não é um número").arg(text));
}

TValue ToNumber(const TValue& v) {
    switch (v.Kind()) {
        case TValue::TKind::Blank:
            return TValue::Number(0);
        case TValue::TKind::Number:
            return v;
        case TValue::TKind::Boolean:
            return TValue::Number(v.AsBoolean() ? 1 : 0);
        case TValue::TKind::Text: {
            const auto n = TextToNumber(v.AsText());
            return n ? TValue::Number(*n) : NotANumber(v.AsText());
        }
        case TValue::TKind::Error:
            return v;
    }
    return v;
}

TValue ToBoolean(const TValue& v) {
    switch (v.Kind()) {
        case TValue::TKind::Blank:
            return TValue::Boolean(false);
        case TValue::TKind::Number:
            return TValue::Boolean(v.AsNumber() != 0);
        case TValue::TKind::Boolean:
            return v;
        case TValue::TKind::Text:
            if (v.AsText().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0)
                return TValue::Boolean(true);
            if (v.AsText().compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0)
                return TValue::Boolean(false);
            return TValue::Error(TErrorCode::Value,
                                 QStringLiteral("'%1' não é TRUE nem FALSE").arg(v.AsText()));
        case TValue::TKind::Error:
            return v;
    }
    return v;
}

TValue Finite(double r) {
    if (std::isfinite(r)) return TValue::Number(r);
    return TValue::Error(TErrorCode::Num, QStringLiteral("o resultado não é um número válido"));
}

TValue PowerOf(double x, double y) {
    if (x == 0 && y == 0) return TValue::Error(TErrorCode::Num, QStringLiteral("0^0"));
    if (x == 0 && y < 0) return TValue::Error(TErrorCode::Div0, QStringLiteral("divisão por zero"));
    return Finite(std::pow(x, y));
}

// Spreadsheet ordering: numbers < texts < booleans; a blank takes the other side's type.
int Compare(TValue a, TValue b) {
    auto blankAs = [](const TValue& other) {
        switch (other.Kind()) {
            case TValue::TKind::Text:
                return TValue::Text(QString());
            case TValue::TKind::Boolean:
                return TValue::Boolean(false);
            default:
                return TValue::Number(0);
        }
    };
    if (a.IsBlank()) a = blankAs(b);
    if (b.IsBlank()) b = blankAs(a);
    auto rank = [](const TValue& v) { return v.IsNumber() ? 0 : v.IsText() ? 1 : 2; };
    if (rank(a) != rank(b)) return rank(a) < rank(b) ? -1 : 1;
    if (a.IsNumber()) return CompareNumbers(a.AsNumber(), b.AsNumber());
    if (a.IsText()) {
        const int c = a.AsText().compare(b.AsText(), Qt::CaseInsensitive);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    return int(a.AsBoolean()) - int(b.AsBoolean());
}

class TEvaluator {
public:
    explicit TEvaluator(TWorkbookData& d) : d_(d) {}

    void RecalculateAll() {
        ForEachFormula([](TCell& c) { c.state = TCell::TState::Idle; });
        try {
            for (std::size_t s = 0; s < d_.sheets.size(); ++s)
                for (auto& [key, cell] : d_.sheets[s].cells)
                    if (cell.formula) Compute(int(s), key.first, key.second, cell);
        } catch (...) {
            ForEachFormula([](TCell& c) {
                c.state = TCell::TState::Idle;
                c.value = TValue();
            });
            d_.calculated = false;
            throw;
        }
        d_.calculated = true;
    }

private:
    struct TPendente {
        int sheet;
        int row;
        int col;
        TCell* cell;
    };

    // Raised through an evaluation that met cells not yet computed (in falta_).
    struct TFalta {};

    template <typename F>
    void ForEachFormula(F f) {
        for (auto& sheet : d_.sheets)
            for (auto& entry : sheet.cells)
                if (entry.second.formula) f(entry.second);
    }

    QString Address(int sheet, int row, int col) const {
        return QuoteSheetName(d_.sheets[std::size_t(sheet)].name) + QLatin1Char('!') +
               CellAddress(row, col, false);
    }

    [[noreturn]] void Circular(int sheet, int row, int col) const {
        throw EFormulaError(
            QStringLiteral("Referência circular em %1").arg(Address(sheet, row, col)));
    }

    // Computes a cell and what it waits on, in the order a recursive evaluation would: the
    // cells a formula waits on go on a list and the formula starts again once they are done.
    // A cell started and not done is on the chain of cells waiting; meeting it again is a
    // circle.
    void Compute(int sheet, int row, int col, TCell& root) {
        if (root.state == TCell::TState::Done) return;
        std::vector<TPendente> pilha{{sheet, row, col, &root}};
        while (!pilha.empty()) {
            const TPendente p = pilha.back();
            TCell& cell = *p.cell;
            if (cell.state == TCell::TState::Done) {
                pilha.pop_back();
                continue;
            }
            if (cell.state == TCell::TState::Idle) {
                if (++waiting_ > kMaxChain)
                    throw EFormulaError(
                        QStringLiteral("Fórmulas demais dependem umas das outras em %1")
                            .arg(Address(p.sheet, p.row, p.col)));
                cell.state = TCell::TState::Busy;
            }
            TValue v;
            try {
                v = Eval(*cell.formula, p.sheet);
            } catch (const TFalta&) {
                for (auto it = falta_.rbegin(); it != falta_.rend(); ++it) pilha.push_back(*it);
                falta_.clear();
                continue;
            }
            if (v.IsBlank()) v = TValue::Number(0);  // a formula shows an empty cell as 0
            cell.value = v;
            cell.state = TCell::TState::Done;
            --waiting_;
            pilha.pop_back();
        }
    }

    // A formula cell's value once computed; one not computed yet stops the evaluation.
    const TValue& Computed(int sheet, int row, int col, TCell& cell) {
        if (cell.state == TCell::TState::Done) return cell.value;
        if (cell.state == TCell::TState::Busy) Circular(sheet, row, col);
        falta_.push_back({sheet, row, col, &cell});
        throw TFalta{};
    }

    TValue CellValue(int sheet, int row, int col) {
        auto& cells = d_.sheets[std::size_t(sheet)].cells;
        const auto it = cells.find({row, col});
        if (it == cells.end()) return TValue();
        if (it->second.formula) return Computed(sheet, row, col, it->second);
        return it->second.value;
    }

    // The sheet of a reference; -1 when there is none of that name.
    int SheetOf(const TCellRef& r, int current) const {
        return r.sheet.isEmpty() ? current : d_.FindSheet(r.sheet);
    }

    static TValue NoSheet(const QString& name) {
        return TValue::Error(TErrorCode::Ref,
                             QStringLiteral("não há planilha chamada '%1'").arg(name));
    }

    static TValue UnknownName(const QString& name) {
        return TValue::Error(TErrorCode::Name, QStringLiteral("nome desconhecido '%1'").arg(name));
    }

    // Every value a reference argument stands for (a name, a cell or a range), in row order.
    // Returns false when the reference itself is an error, given in *error.
    template <typename F>
    bool ForEachReferenced(const TNode& n, int sheet, TValue* error, F f) {
        if (n.kind == TNodeKind::Name) {
            const TDefinedName* name = d_.FindName(n.nameKey);
            if (!name) {
                *error = UnknownName(n.name);
                return false;
            }
            f(CellValue(name->sheet, name->row, name->col));
            return true;
        }
        const int s = SheetOf(n.a, sheet);
        if (s < 0) {
            *error = NoSheet(n.a.sheet);
            return false;
        }
        if (n.kind == TNodeKind::Cell) {
            f(CellValue(s, n.a.row, n.a.col));
            return true;
        }
        const int r1 = std::min(n.a.row, n.b.row), r2 = std::max(n.a.row, n.b.row);
        const int c1 = std::min(n.a.col, n.b.col), c2 = std::max(n.a.col, n.b.col);
        // The formula cells of the range not computed yet are asked for all at once, in the
        // range's order; a cell of the circle ends it when the ones before it are done.
        auto& cells = d_.sheets[std::size_t(s)].cells;
        for (auto it = cells.lower_bound({r1, c1}); it != cells.end() && it->first.first <= r2;
             ++it) {
            const int col = it->first.second;
            if (col < c1 || col > c2) continue;
            TCell& cell = it->second;
            if (!cell.formula || cell.state == TCell::TState::Done) {
                if (falta_.empty()) f(cell.value);
            } else if (cell.state == TCell::TState::Busy) {
                if (falta_.empty()) Circular(s, it->first.first, col);
                break;
            } else {
                falta_.push_back({s, it->first.first, col, &cell});
            }
        }
        if (!falta_.empty()) throw TFalta{};
        return true;
    }

    // ForEachReferenced that stops at the first error value met; the error of the reference or
    // of the value, or an empty value when there was none.
    template <typename F>
    TValue ForEachReferencedValue(const TNode& n, int sheet, F f) {
        TValue error;
        bool failed = false;
        ForEachReferenced(n, sheet, &error, [&](const TValue& v) {
            if (failed) return;
            if (v.IsError()) {
                error = v;
                failed = true;
            } else {
                f(v);
            }
        });
        return error;
    }

    static bool IsReference(const TNode& n) {
        return n.kind == TNodeKind::Name || n.kind == TNodeKind::Cell || n.kind == TNodeKind::Range;
    }

    TValue Number(const TNode& n, int sheet) { return ToNumber(Eval(n, sheet)); }

    TValue Eval(const TNode& n, int sheet) {
        switch (n.kind) {
            case TNodeKind::Constant:
                return n.constant;
            case TNodeKind::Missing:
                return TValue();
            case TNodeKind::Name: {
                const TDefinedName* name = d_.FindName(n.nameKey);
                if (!name) return UnknownName(n.name);
                return CellValue(name->sheet, name->row, name->col);
            }
            case TNodeKind::Cell: {
                const int s = SheetOf(n.a, sheet);
                if (s < 0) return NoSheet(n.a.sheet);
                return CellValue(s, n.a.row, n.a.col);
            }
            case TNodeKind::Range:
                return TValue::Error(
                    TErrorCode::Value,
                    QStringLiteral("o intervalo %1 não é um valor só").arg(FormulaText(n)));
            case TNodeKind::Negate: {
                const TValue v = Number(*n.children[0], sheet);
                return v.IsError() ? v : TValue::Number(-v.AsNumber());
            }
            case TNodeKind::UnaryPlus:
            case TNodeKind::Paren:
                return Eval(*n.children[0], sheet);
            case TNodeKind::Percent: {
                // "1%%%..." nests without parentheses: the signs are counted, not recursed.
                int vezes = 0;
                const TNode* p = &n;
                for (; p->kind == TNodeKind::Percent; p = p->children[0].get()) ++vezes;
                const TValue v = Number(*p, sheet);
                if (v.IsError()) return v;
                double x = v.AsNumber();
                while (vezes-- > 0) x /= 100;
                return TValue::Number(x);
            }
            case TNodeKind::Binary:
                return Binary(n, sheet);
            case TNodeKind::Call:
                return Call(n, sheet);
        }
        return TValue();
    }

    // Operators of one level group from the left, so a chain "A+0+0+..." is a tree as deep as
    // it is long: it is walked along its left side, each operand evaluated left to right.
    TValue Binary(const TNode& n, int sheet) {
        QVarLengthArray<const TNode*, 16> cadeia;
        const TNode* p = &n;
        for (; p->kind == TNodeKind::Binary; p = p->children[0].get()) cadeia.append(p);
        TValue a = Eval(*p, sheet);
        for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it)
            a = Apply(**it, a, Eval(*(*it)->children[1], sheet));
        return a;
    }

    static TValue Apply(const TNode& n, const TValue& a, const TValue& b) {
        switch (n.op) {
            case TOperator::Concat: {
                if (a.IsError()) return a;
                if (b.IsError()) return b;
                const QString t = a.ToString() + b.ToString();
                if (t.size() > kMaxTextLength)
                    return TValue::Error(TErrorCode::Value,
                                         QStringLiteral("o texto é longo demais"));
                return TValue::Text(t);
            }
            case TOperator::Eq:
            case TOperator::Ne:
            case TOperator::Lt:
            case TOperator::Le:
            case TOperator::Gt:
            case TOperator::Ge: {
                if (a.IsError()) return a;
                if (b.IsError()) return b;
                const int c = Compare(a, b);
                switch (n.op) {
                    case TOperator::Eq:
                        return TValue::Boolean(c == 0);
                    case TOperator::Ne:
                        return TValue::Boolean(c != 0);
                    case TOperator::Lt:
                        return TValue::Boolean(c < 0);
                    case TOperator::Le:
                        return TValue::Boolean(c <= 0);
                    case TOperator::Gt:
                        return TValue::Boolean(c > 0);
                    default:
                        return TValue::Boolean(c >= 0);
                }
            }
            default:
                break;
        }
        const TValue x = ToNumber(a);
        if (x.IsError()) return x;
        const TValue y = ToNumber(b);
        if (y.IsError()) return y;
        switch (n.op) {
            case TOperator::Add:
                return Finite(x.AsNumber() + y.AsNumber());
            case TOperator::Sub:
                return Finite(x.AsNumber() - y.AsNumber());
            case TOperator::Mul:
                return Finite(x.AsNumber() * y.AsNumber());
            case TOperator::Div:
                if (y.AsNumber() == 0)
                    return TValue::Error(TErrorCode::Div0, QStringLiteral("divisão por zero"));
                return Finite(x.AsNumber() / y.AsNumber());
            case TOperator::Pow:
                return PowerOf(x.AsNumber(), y.AsNumber());
            default:
                return TValue();
        }
    }

    // The numbers an aggregate takes: from references only real numbers (texts, booleans and
    // blanks are skipped); a value written as an argument is read as a number.
    template <typename F>
    TValue ForEachNumber(const TNode& call, int sheet, F f) {
        for (const auto& arg : call.children) {
            if (IsReference(*arg)) {
                const TValue error = ForEachReferencedValue(*arg, sheet, [&](const TValue& v) {
                    if (v.IsNumber()) f(v.AsNumber());
                });
                if (error.IsError()) return error;
            } else {
                const TValue v = Number(*arg, sheet);
                if (v.IsError()) return v;
                f(v.AsNumber());
            }
        }
        return TValue();
    }

    // AND / OR: booleans and numbers; texts and blanks in references are skipped.
    TValue Logical(const TNode& call, int sheet, bool isAnd) {
        bool result = isAnd;
        int count = 0;
        auto take = [&](bool b) {
            ++count;
            result = isAnd ? (result && b) : (result || b);
        };
        for (const auto& arg : call.children) {
            if (IsReference(*arg)) {
                const TValue error = ForEachReferencedValue(*arg, sheet, [&](const TValue& v) {
                    if (v.IsBoolean())
                        take(v.AsBoolean());
                    else if (v.IsNumber())
                        take(v.AsNumber() != 0);
                });
                if (error.IsError()) return error;
            } else {
                const TValue v = ToBoolean(Eval(*arg, sheet));
                if (v.IsError()) return v;
                take(v.AsBoolean());
            }
        }
        if (count == 0)
            return TValue::Error(TErrorCode::Value,
                                 QStringLiteral("%1 não encontrou valor lógico").arg(call.name));
        return TValue::Boolean(result);
    }

    TValue Rounded(const TNode& n, int sheet, TRounding mode, bool hasDigits) {
        const TValue x = Number(*n.children[0], sheet);
        if (x.IsError()) return x;
        double digits = 0;
        if (hasDigits && n.children.size() > 1) {
            const TValue d = Number(*n.children[1], sheet);
            if (d.IsError()) return d;
            digits = std::trunc(std::fmax(-1000, std::fmin(1000, d.AsNumber())));
        }
        return Finite(RoundDecimal(x.AsNumber(), int(digits), mode));
    }

    TValue Call(const TNode& n, int sheet) {
        switch (n.fn) {
            case TFunction::Round:
                return Rounded(n, sheet, TRounding::HalfAwayFromZero, true);
            case TFunction::RoundUp:
                return Rounded(n, sheet, TRounding::AwayFromZero, true);
            case TFunction::RoundDown:
            case TFunction::Trunc:
                return Rounded(n, sheet, TRounding::TowardZero, true);
            case TFunction::Int:
                return Rounded(n, sheet, TRounding::Down, false);
            case TFunction::Abs: {
                const TValue x = Number(*n.children[0], sheet);
                return x.IsError() ? x : TValue::Number(std::fabs(x.AsNumber()));
            }
            case TFunction::Power: {
                const TValue x = Number(*n.children[0], sheet);
                if (x.IsError()) return x;
                const TValue y = Number(*n.children[1], sheet);
                if (y.IsError()) return y;
                return PowerOf(x.AsNumber(), y.AsNumber());
            }
            case TFunction::Sum: {
                double total = 0;
                const TValue e = ForEachNumber(n, sheet, [&](double v) { total += v; });
                return e.IsError() ? e : Finite(total);
            }
            case TFunction::Min:
            case TFunction::Max: {
                const bool isMin = n.fn == TFunction::Min;
                bool any = false;
                double best = 0;
                const TValue e = ForEachNumber(n, sheet, [&](double v) {
                    if (!any || (isMin ? v < best : v > best)) best = v;
                    any = true;
                });
                return e.IsError() ? e : TValue::Number(best);
            }
            case TFunction::If: {
                const TValue c = ToBoolean(Eval(*n.children[0], sheet));
                if (c.IsError()) return c;
                if (c.AsBoolean()) return Eval(*n.children[1], sheet);
                if (n.children.size() > 2) return Eval(*n.children[2], sheet);
                return TValue::Boolean(false);
            }
            case TFunction::And:
                return Logical(n, sheet, true);
            case TFunction::Or:
                return Logical(n, sheet, false);
            case TFunction::Not: {
                const TValue c = ToBoolean(Eval(*n.children[0], sheet));
                return c.IsError() ? c : TValue::Boolean(!c.AsBoolean());
            }
        }
        return TValue();
    }

    TWorkbookData& d_;
    int waiting_ = 0;               // cells started and not done
    std::vector<TPendente> falta_;  // cells the evaluation under way waits on
};

}  // namespace

void RecalculateWorkbook(TWorkbookData& data) { TEvaluator(data).RecalculateAll(); }

}  // namespace orvex::formula
