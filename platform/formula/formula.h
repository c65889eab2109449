#pragma once
// The formula engine: a workbook of sheets and cells evaluated with the spreadsheet formula
// language, used to compute values from formulas that users keep in the suite's tables.
//
// Cells hold text, a number, a boolean or a formula, and may carry a font colour. Defined
// names are workbook-wide and each refers to one cell ("Plan1!$B$2"); giving a name a formula
// or a value gives it to that cell. Rows and columns are counted from 0 in this interface
// (column 0 is A); references in formulas count rows from 1, as the spreadsheet shows them.
//
// Formulas use the spreadsheet's own syntax: English function names, a point for decimals,
// commas between arguments, an optional leading "=". Operators bind, tightest first: the
// range ':', negation, '%', '^', '*' '/', '+' '-', '&', comparisons (= <> < <= > >=); every
// binary operator groups from the left, so -2^2 is 4 and 2^3^2 is 64. Names, functions and
// sheet names ignore case.
//
// Values follow the spreadsheet: blank, number (double), text, boolean or an error value
// (#DIV/0!, #NAME?, #VALUE!, #REF!, #NUM!, #N/A, #NULL!) that carries what caused it. A
// formula that cannot be read, or that calls a function the engine does not know, is refused
// when it is set, by an EFormulaError naming the token or function; an unknown name evaluates
// to #NAME?, and reading an error value as a real raises an EFormulaError naming its cause.
// Nothing unreadable is ever taken as 0. The messages are in Portuguese, for the clerk who
// reads them; the formula language itself keeps its English names (SUM, TRUE, #NAME?).
//
// Arithmetic is done in double. The rounding functions work on the number's decimal form at
// 15 significant digits, as the spreadsheet shows it, so ROUND(2.675,2) is 2.68 and
// TRUNC(19.99*100) is 1999; equal comparisons of numbers also look at 15 digits.
//
// SaveToFile writes a real .xlsx (libxlsxwriter) with the cells, the formulas with the values
// last computed and the defined names, so that a spreadsheet opens it showing the values.
//
// What the layer keeps: it knows no database, window or network; it reads no file and writes
// only the workbook SaveToFile is asked for; a formula reaches only the cells of its own
// workbook and runs nothing outside the formula language. It includes only Qt and
// libxlsxwriter; its callers hand it the values and read back the results.

#include <QString>
#include <QtGlobal>
#include <memory>
#include <stdexcept>

namespace orvex::formula {

// A formula that cannot be read or evaluated, a misuse of the workbook, or a file not written.
class EFormulaError : public std::runtime_error {
public:
    explicit EFormulaError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

enum class TErrorCode { Null, Div0, Value, Ref, Name, Num, NA };

// "#DIV/0!", "#NAME?"...
QString ErrorText(TErrorCode code);

class TValue {
public:
    enum class TKind { Blank, Number, Text, Boolean, Error };

    TValue() = default;
    static TValue Number(double v);
    static TValue Text(const QString& v);
    static TValue Boolean(bool v);
    // An error value; the detail says what caused it ("nome desconhecido 'TAXA'").
    static TValue Error(TErrorCode code, const QString& detail = {});

    TKind Kind() const { return kind_; }
    bool IsBlank() const { return kind_ == TKind::Blank; }
    bool IsNumber() const { return kind_ == TKind::Number; }
    bool IsText() const { return kind_ == TKind::Text; }
    bool IsBoolean() const { return kind_ == TKind::Boolean; }
    bool IsError() const { return kind_ == TKind::Error; }

    double AsNumber() const { return number_; }
    bool AsBoolean() const { return boolean_; }
    const QString& AsText() const { return text_; }
    TErrorCode ErrorCode() const { return error_; }
    const QString& ErrorDetail() const { return text_; }

    // The value as a cell shows it: "2.5", "TRUE", "#DIV/0!", "" for blank.
    QString ToString() const;

private:
    TKind kind_ = TKind::Blank;
    double number_ = 0;
    bool boolean_ = false;
    TErrorCode error_ = TErrorCode::Value;
    QString text_;  // the text, or the detail of an error
};

// The spreadsheet's text of a number: up to 15 significant digits, "1E+20" for large ones.
QString NumberToText(double v);

enum class TRounding {
    HalfAwayFromZero,  // ROUND
    AwayFromZero,      // ROUNDUP
    TowardZero,        // ROUNDDOWN, TRUNC
    Down               // INT (toward minus infinity)
};

// x rounded to the given number of decimals (negative: to tens, hundreds...) on its decimal
// form at 15 significant digits. Infinite or NaN x is returned as it is.
double RoundDecimal(double x, int digits, TRounding mode = TRounding::HalfAwayFromZero);

struct TWorkbookData;

class TWorkbook {
public:
    static constexpr quint32 kBlue = 0x0000FF;  // font colours are 0xRRGGBB

    // A workbook with one empty sheet, "Sheet1".
    TWorkbook();
    ~TWorkbook();
    TWorkbook(TWorkbook&&) noexcept;
    TWorkbook& operator=(TWorkbook&&) noexcept;

    // Sheets, by index from 0.
    int SheetCount() const;
    int AddSheet(const QString& name);  // its index; an invalid or repeated name is refused
    QString SheetName(int sheet) const;
    void ClearSheet(int sheet);  // removes its cells; the defined names stay

    void SetCellText(int sheet, int row, int col, const QString& text);
    void SetCellNumber(int sheet, int row, int col, double value);
    void SetCellBoolean(int sheet, int row, int col, bool value);
    // Refused (EFormulaError naming the token or function) when it cannot be read.
    void SetCellFormula(int sheet, int row, int col, const QString& formula);
    void SetCellFontColor(int sheet, int row, int col, quint32 rgb);

    // A constant, or a formula's value as last computed (EFormulaError when the workbook
    // changed since Recalculate).
    TValue CellValue(int sheet, int row, int col) const;
    QString CellFormula(int sheet, int row, int col) const;  // as it is written to a file
    bool CellFontColor(int sheet, int row, int col, quint32* rgb) const;

    // Defined names. The reference is one cell, "Sheet!$B$2" (quoted as 'My sheet'!B2 when
    // the sheet's name needs it; without a sheet, the first). A name must be a valid
    // spreadsheet name (not a cell address, TRUE or FALSE); adding it again moves it.
    void AddName(const QString& name, const QString& reference);
    bool HasName(const QString& name) const;
    QString NameReference(const QString& name) const;  // "Sheet1!$B$2"
    void SetNameFormula(const QString& name, const QString& formula);
    void SetNameValue(const QString& name, double value);
    TValue NameValue(const QString& name) const;
    // The name's value as a real: a number, a boolean as 1 or 0, blank as 0, a text that reads
    // as a number; an error value or other text raises EFormulaError naming the cause.
    double NameAsFloat(const QString& name) const;

    // Computes every formula. A circular reference raises EFormulaError naming a cell of the
    // circle, and the formulas stay uncomputed.
    void Recalculate();

    // Writes the workbook as .xlsx. The file is written aside and moved into place, so a
    // failure (EFormulaError) leaves any earlier file whole.
    void SaveToFile(const QString& path) const;

private:
    std::unique_ptr<TWorkbookData> d_;
};

}  // namespace orvex::formula
