#pragma once
// What the parser, the evaluator, the workbook and the file writer share.

#include <QHash>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/formula/formula.h"

namespace orvex::formula {

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// A cell address as written in a formula. An empty sheet means the formula's own sheet.
struct TCellRef {
    QString sheet;
    int row = 0;  // from 0
    int col = 0;  // from 0
    bool absRow = false;
    bool absCol = false;
};

enum class TNodeKind {
    Constant,  // number, text, boolean or error literal
    Missing,   // an argument left empty: ROUND(2.5,)
    Name,
    Cell,
    Range,
    Negate,
    UnaryPlus,
    Percent,
    Paren,
    Binary,
    Call
};

enum class TOperator { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge };

enum class TFunction {
    Round,
    RoundUp,
    RoundDown,
    Trunc,
    Int,
    Abs,
    Min,
    Max,
    Sum,
    If,
    And,
    Or,
    Not,
    Power
};

struct TNode {
    TNodeKind kind = TNodeKind::Constant;
    TValue constant;
    QString name;     // a name as written (Name); a function's canonical name (Call)
    QString nameKey;  // upper case, for the lookup
    TCellRef a, b;    // Cell uses a; Range a:b
    TOperator op = TOperator::Add;
    TFunction fn = TFunction::Sum;
    std::vector<std::unique_ptr<TNode>> children;

    TNode() = default;
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    ~TNode();  // frees a deep tree without recursing
};

// Reads a formula (with or without its leading "="). Throws EFormulaError.
std::unique_ptr<TNode> ParseFormula(const QString& text);

// The formula's text in the spreadsheet's file form (no "=", function names in capitals).
QString FormulaText(const TNode& node);

// Parses "A1", "$B$2", "Sheet1!$B$2", "'My sheet'!B2"; nullopt when it is not one cell.
std::optional<TCellRef> ParseCellReference(const QString& text);

// "B2" / "$B$2" for a column and row counted from 0.
QString CellAddress(int row, int col, bool absolute);

// Whether a sheet's name must be quoted in a reference, and the quoted form.
QString QuoteSheetName(const QString& name);

// A text as a number, the way arithmetic reads it ("1.5", " 2 ", "1E3", "50%").
std::optional<double> TextToNumber(const QString& text);

// Compares two numbers at 15 significant digits: -1, 0 or 1.
int CompareNumbers(double a, double b);

struct TCell {
    enum class TState { Idle, Busy, Done };
    TValue value;  // the constant, or the formula's last computed value
    std::shared_ptr<const TNode> formula;
    std::optional<quint32> fontColor;
    TState state = TState::Idle;
};

struct TSheet {
    QString name;
    std::map<std::pair<int, int>, TCell> cells;  // by (row, col), rows first
};

struct TDefinedName {
    QString name;  // as given
    int sheet = 0;
    int row = 0;
    int col = 0;
};

struct TWorkbookData {
    std::vector<TSheet> sheets;
    std::vector<TDefinedName> names;  // in the order they were added
    QHash<QString, int> nameIndex;    // upper-case name -> index in names
    bool calculated = true;           // no change since the last Recalculate

    int FindSheet(const QString& name) const;  // -1 when absent
    const TDefinedName* FindName(const QString& name) const;
};

// Computes every formula cell of the workbook (see TWorkbook::Recalculate).
void RecalculateWorkbook(TWorkbookData& data);

// Writes the workbook to an .xlsx file (see TWorkbook::SaveToFile).
void WriteWorkbook(const TWorkbookData& data, const QString& path);

}  // namespace orvex::formula
