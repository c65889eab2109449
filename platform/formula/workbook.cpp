// The workbook: sheets, cells and defined names.

#include <QRegularExpression>
#include <cmath>

#include "platform/formula/formula_internal.h"

namespace orvex::formula {

// Compares without case, in sheet order. CheckSheetName refuses a name found here, so at most one
// sheet can match.
int TWorkbookData::FindSheet(const QString& name) const {
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// The key is the name in upper case, so "taxa" and "Taxa" reach the same entry. The pointer goes
// into the names vector and must not be kept across an AddName, which may reallocate it.
const TDefinedName* TWorkbookData::FindName(const QString& name) const {
    const auto it = nameIndex.constFind(name.toUpper());
    return it == nameIndex.constEnd() ? nullptr : &names[std::size_t(*it)];
}

namespace {

// Runs before a sheet is added. The name may have 1 to 31 UTF-16 units, not just spaces, with no
// apostrophe at either end. The search through FindSheet ignores case, so "sheet1" is refused
// beside "Sheet1".
void CheckSheetName(const TWorkbookData& d, const QString& name) {
    static const QRegularExpression forbidden(QStringLiteral("[\\[\\]:*?/\\\\]"));
    if (name.trimmed().isEmpty() || name.size() > 31 || name.contains(forbidden) ||
        name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')))
        throw EFormulaError(QStringLiteral("Nome de planilha inválido '%1'").arg(name));
    if (d.FindSheet(name) >= 0)
        throw EFormulaError(QStringLiteral("Já existe uma planilha chamada '%1'").arg(name));
}

// A name the spreadsheet accepts: letters, digits, '_', '.', '\\', not a cell address.
void CheckName(const QString& name) {
    static const QRegularExpression shape(QStringLiteral("^[\\p{L}_\\\\][\\p{L}\\p{N}_.\\\\?]*$"));
    // Refuses what could be read as a row and column reference, in either case: "R", "c12", "RC"
    // and "R1C1" fail here, while "Rate" passes.
    static const QRegularExpression rowColumn(QStringLiteral("^(R\\d*|C\\d*|R\\d*C\\d*)$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString upper = name.toUpper();
    // The shape lets a cell address such as "AB12" through, so ParseCellReference has to refuse it
    // as the last test.
    if (name.size() > 255 || !shape.match(name).hasMatch() || rowColumn.match(name).hasMatch() ||
        upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE") ||
        ParseCellReference(name))
        throw EFormulaError(QStringLiteral("Nome inválido '%1'").arg(name));
}

}  // namespace

// Starts with one sheet so that index 0 exists; AddName falls back on it for a reference that
// names no sheet.
TWorkbook::TWorkbook() : d_(std::make_unique<TWorkbookData>()) {
    d_->sheets.push_back(TSheet{QStringLiteral("Sheet1"), {}});
}

TWorkbook::~TWorkbook() = default;
// Moving leaves the source with a null d_, so a moved-from workbook may only be destroyed or
// assigned to.
TWorkbook::TWorkbook(TWorkbook&&) noexcept = default;
TWorkbook& TWorkbook::operator=(TWorkbook&&) noexcept = default;

int TWorkbook::SheetCount() const { return int(d_->sheets.size()); }

int TWorkbook::AddSheet(const QString& name) {
    CheckSheetName(*d_, name);
    d_->sheets.push_back(TSheet{name, {}});
    d_->calculated = false;  // references to that sheet's name now reach it
    return int(d_->sheets.size()) - 1;
}

static void CheckSheet(const TWorkbookData& d, int sheet) {
    if (sheet < 0 || sheet >= int(d.sheets.size()))
        throw EFormulaError(QStringLiteral("Não existe a planilha %1").arg(sheet));
}

// Access for writers: operator[] creates the cell when it is absent. The checks come first, so a
// bad address leaves no entry behind. Rows and columns count from 0.
static TCell& CellAt(TWorkbookData& d, int sheet, int row, int col) {
    CheckSheet(d, sheet);
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        throw EFormulaError(
            QStringLiteral("Célula fora da planilha: linha %1, coluna %2").arg(row).arg(col));
    return d.sheets[std::size_t(sheet)].cells[{row, col}];
}

// Access for readers: an absent cell gives null and is not created. Only the sheet index is
// checked, so a row or column off the sheet just counts as absent.
static const TCell* FindCell(const TWorkbookData& d, int sheet, int row, int col) {
    CheckSheet(d, sheet);
    const auto& cells = d.sheets[std::size_t(sheet)].cells;
    const auto it = cells.find({row, col});
    return it == cells.end() ? nullptr : &it->second;
}

QString TWorkbook::SheetName(int sheet) const {
    CheckSheet(*d_, sheet);
    return d_->sheets[std::size_t(sheet)].name;
}

// Drops contents and font colours together. The sheet, its index and the names that point into it
// stay, and those names then refer to empty cells.
void TWorkbook::ClearSheet(int sheet) {
    CheckSheet(*d_, sheet);
    d_->sheets[std::size_t(sheet)].cells.clear();
    d_->calculated = false;
}

// Shared by the text, number and boolean setters. The font colour survives the change. Clearing
// calculated closes the formulas of the whole workbook to CellValue until the next recalculation,
// since no record is kept here of which ones depend on this cell.
static void SetConstant(TWorkbookData& d, int sheet, int row, int col, const TValue& v) {
    TCell& c = CellAt(d, sheet, row, col);
    c.formula.reset();
    c.value = v;
    c.state = TCell::TState::Idle;
    d.calculated = false;
}

void TWorkbook::SetCellText(int sheet, int row, int col, const QString& text) {
    SetConstant(*d_, sheet, row, col, TValue::Text(text));
}

void TWorkbook::SetCellNumber(int sheet, int row, int col, double value) {
    // Tested before SetConstant, so a refused number neither creates nor changes the cell.
    if (!std::isfinite(value))
        throw EFormulaError(
            QStringLiteral("Uma célula não pode guardar um número infinito ou indefinido (NaN)"));
    SetConstant(*d_, sheet, row, col, TValue::Number(value));
}

void TWorkbook::SetCellBoolean(int sheet, int row, int col, bool value) {
    SetConstant(*d_, sheet, row, col, TValue::Boolean(value));
}

void TWorkbook::SetCellFormula(int sheet, int row, int col, const QString& formula) {
    std::shared_ptr<const TNode> tree = ParseFormula(formula);  // refused before the cell changes
    TCell& c = CellAt(*d_, sheet, row, col);
    c.formula = std::move(tree);
    // The old constant must not pass for the result of the new formula.
    c.value = TValue();
    c.state = TCell::TState::Idle;
    d_->calculated = false;
}

void TWorkbook::SetCellFontColor(int sheet, int row, int col, quint32 rgb) {
    // Keeps the low 24 bits: 0xFF112233 is stored as 0x112233. An absent cell is created to hold
    // the colour, and calculated is left as it was.
    CellAt(*d_, sheet, row, col).fontColor = rgb & 0xFFFFFF;
}

TValue TWorkbook::CellValue(int sheet, int row, int col) const {
    const TCell* c = FindCell(*d_, sheet, row, col);
    if (!c) return TValue();
    // Both tests are needed: an edit clears calculated but leaves Done on the other formula cells.
    // Constants skip this check and can be read at any time.
    if (c->formula && (!d_->calculated || c->state != TCell::TState::Done))
        throw EFormulaError(QStringLiteral("A planilha mudou depois do último cálculo"));
    return c->value;
}

QString TWorkbook::CellFormula(int sheet, int row, int col) const {
    const TCell* c = FindCell(*d_, sheet, row, col);
    return c && c->formula ? FormulaText(*c->formula) : QString();
}

// False means the cell has no colour of its own, which differs from black (0). The pointer may be
// null when the caller only wants to know whether there is one.
bool TWorkbook::CellFontColor(int sheet, int row, int col, quint32* rgb) const {
    const TCell* c = FindCell(*d_, sheet, row, col);
    if (!c || !c->fontColor) return false;
    if (rgb) *rgb = *c->fontColor;
    return true;
}

void TWorkbook::AddName(const QString& name, const QString& reference) {
    // Adding a known name redefines it. The same spelling skips CheckName; a spelling that differs
    // in case is checked and replaces the stored one.
    const TDefinedName* existing = d_->FindName(name);
    if (!existing || existing->name != name) CheckName(name);  // checked when it was added
    const auto ref = ParseCellReference(reference);
    if (!ref)
        throw EFormulaError(
            QStringLiteral("Referência inválida '%1' para o nome '%2'").arg(reference, name));
    // A bare "B3" lands on the first sheet. The index is stored, not the sheet's name.
    const int sheet = ref->sheet.isEmpty() ? 0 : d_->FindSheet(ref->sheet);
    if (sheet < 0)
        throw EFormulaError(
            QStringLiteral("Não existe a planilha '%1' do nome '%2'").arg(ref->sheet, name));
    const TDefinedName defined{name, sheet, ref->row, ref->col};
    const QString key = name.toUpper();
    const auto it = d_->nameIndex.constFind(key);
    if (it != d_->nameIndex.constEnd()) {
        // Replaced in place, so the positions held in nameIndex stay right for the other names.
        d_->names[std::size_t(*it)] = defined;
    } else {
        // The size is read before the push, so it is the position the new name will take: with
        // three names stored, the fourth gets 3.
        d_->nameIndex.insert(key, int(d_->names.size()));
        d_->names.push_back(defined);
    }
    d_->calculated = false;
}

bool TWorkbook::HasName(const QString& name) const { return d_->FindName(name) != nullptr; }

static const TDefinedName& NameOf(const TWorkbookData& d, const QString& name) {
    const TDefinedName* n = d.FindName(name);
    if (!n) throw EFormulaError(QStringLiteral("Nome desconhecido '%1'").arg(name));
    return *n;
}

// Rebuilt from the stored sheet index, row and column, so the text may differ from the one given
// to AddName.
QString TWorkbook::NameReference(const QString& name) const {
    const TDefinedName& n = NameOf(*d_, name);
    return QuoteSheetName(d_->sheets[std::size_t(n.sheet)].name) + QLatin1Char('!') +
           CellAddress(n.row, n.col, true);
}

void TWorkbook::SetNameFormula(const QString& name, const QString& formula) {
    const TDefinedName n = NameOf(*d_, name);
    SetCellFormula(n.sheet, n.row, n.col, formula);
}

void TWorkbook::SetNameValue(const QString& name, double value) {
    const TDefinedName n = NameOf(*d_, name);
    SetCellNumber(n.sheet, n.row, n.col, value);
}

TValue TWorkbook::NameValue(const QString& name) const {
    const TDefinedName& n = NameOf(*d_, name);
    return CellValue(n.sheet, n.row, n.col);
}

// Follows spreadsheet habits: blank counts as 0, true as 1, and text counts if it reads as a
// number. Other text and error values raise, as does a formula not yet recalculated, through
// NameValue.
double TWorkbook::NameAsFloat(const QString& name) const {
    const TValue v = NameValue(name);
    switch (v.Kind()) {
        case TValue::TKind::Blank:
            return 0;
        case TValue::TKind::Number:
            return v.AsNumber();
        case TValue::TKind::Boolean:
            return v.AsBoolean() ? 1 : 0;
        case TValue::TKind::Text:
            if (const auto n = TextToNumber(v.AsText())) return *n;
            throw EFormulaError(QStringLiteral("O valor de %1 é o texto '%2', não um número")
                                    .arg(name, v.AsText()));
        case TValue::TKind::Error:
            throw EFormulaError(QStringLiteral("O valor de %1 é %2 (%3)")
                                    .arg(name, ErrorText(v.ErrorCode()), v.ErrorDetail()));
    }
    return 0;
}

void TWorkbook::Recalculate() { RecalculateWorkbook(*d_); }

// Does not recalculate first: formulas without a current result are written without one.
void TWorkbook::SaveToFile(const QString& path) const { WriteWorkbook(*d_, path); }

}  // namespace orvex::formula
