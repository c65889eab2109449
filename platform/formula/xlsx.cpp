// Writing a workbook as .xlsx with libxlsxwriter: cells, font colours, formulas with the
// values last computed, and the defined names.

#include <xlsxwriter.h>

#include <QFile>
#include <map>

#include "platform/core/arquivo.h"
#include "platform/formula/formula_internal.h"

namespace orvex::formula {

namespace {

// Frees the workbook without writing it, for when an exception leaves TWriter::Write before
// workbook_close.
struct TWorkbookFree {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};
using TXlsx = std::unique_ptr<lxw_workbook, TWorkbookFree>;

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw EFormulaError(
        QStringLiteral("Não foi possível gravar a planilha \"%1\": %2").arg(path, why));
}

// What libxlsxwriter's error codes mean, for the user (its own texts are English).
QString LxwError(lxw_error e) {
    switch (e) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return QStringLiteral("não há memória suficiente");
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return QStringLiteral("erro de leitura ou gravação no disco");
        case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED:
        case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
        case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
        case LXW_ERROR_SHEETNAME_ALREADY_USED:
            return QStringLiteral("o nome de uma planilha não é aceito no arquivo");
        case LXW_ERROR_32_STRING_LENGTH_EXCEEDED:
        case LXW_ERROR_128_STRING_LENGTH_EXCEEDED:
        case LXW_ERROR_255_STRING_LENGTH_EXCEEDED:
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return QStringLiteral("um texto é mais longo do que o arquivo aceita");
        case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
            return QStringLiteral("uma célula está fora do que o arquivo aceita");
        // The number is kept in the message so that an unlisted code can still be identified.
        default:
            return QStringLiteral("erro %1 da biblioteca de planilhas").arg(int(e));
    }
}

void Check(lxw_error e, const QString& path) {
    if (e != LXW_NO_ERROR) Fail(path, LxwError(e));
}

// Carries one workbook from TWorkbookData to libxlsxwriter. It holds references to the data and
// the path, so both must outlive it. path_ is the target the user asked for and serves only the
// error messages; the file really written is the argument of Write.
class TWriter {
public:
    TWriter(const TWorkbookData& d, const QString& path) : d_(d), path_(path) {}

    // Sheets go first, because the defined names refer to them, and closing comes last. An error
    // on the way raises through Check or Fail, and the unique_ptr then frees the workbook.
    void Write(const QString& file) {
        const QByteArray name = QFile::encodeName(file);
        TXlsx wb(workbook_new(name.constData()));
        if (!wb) Fail(path_, QStringLiteral("o arquivo não pôde ser criado"));
        wb_ = wb.get();
        for (const TSheet& sheet : d_.sheets) WriteSheet(sheet);
        for (const TDefinedName& n : d_.names) {
            // The stored sheet index is turned back into a sheet name, quoted by QuoteSheetName
            // for use in a formula.
            const QString ref = QStringLiteral("=") +
                                QuoteSheetName(d_.sheets[std::size_t(n.sheet)].name) +
                                QLatin1Char('!') + CellAddress(n.row, n.col, true);
            Check(workbook_define_name(wb_, n.name.toUtf8().constData(), ref.toUtf8().constData()),
                  path_);
        }
        // workbook_close writes the file and frees the workbook, whatever it returns.
        const lxw_error e = workbook_close(wb.release());
        // The library packs the file while closing, so disk errors may show up only here, after
        // the earlier calls succeeded.
        Check(e, path_);
    }

private:
    // Gives one shared format per colour: two cells in 0xFF0000 get the same pointer. Null stands
    // for the default format. The workbook owns the formats, so they are not freed here.
    lxw_format* Format(const TCell& c) {
        if (!c.fontColor) return nullptr;
        // operator[] inserts a null pointer for a new colour, which is what the next test looks
        // for.
        auto& f = formats_[*c.fontColor];
        if (!f) {
            f = workbook_add_format(wb_);
            format_set_font_color(f, lxw_color_t(*c.fontColor));
        }
        return f;
    }

    void WriteSheet(const TSheet& sheet) {
        // Sheets are added in the order of d_.sheets, which keeps their positions in the file the
        // same as in memory.
        lxw_worksheet* ws = workbook_add_worksheet(wb_, sheet.name.toUtf8().constData());
        if (!ws)
            Fail(path_,
                 QStringLiteral("a planilha '%1' não pôde ser acrescentada").arg(sheet.name));
        for (const auto& [key, c] : sheet.cells) {
            const lxw_row_t row = lxw_row_t(key.first);
            const lxw_col_t col = lxw_col_t(key.second);
            lxw_format* fmt = Format(c);
            // Tested before the kind of the value, because in a formula cell the value is a
            // result; writing it as a constant would lose the formula.
            if (c.formula) {
                WriteFormula(ws, row, col, c, fmt);
                continue;
            }
            switch (c.value.Kind()) {
                case TValue::TKind::Blank:
                    // libxlsxwriter ignores a blank cell without a format, so a blank reaches the
                    // file only when it has a colour.
                    Check(worksheet_write_blank(ws, row, col, fmt), path_);
                    break;
                case TValue::TKind::Number:
                    Check(worksheet_write_number(ws, row, col, c.value.AsNumber(), fmt), path_);
                    break;
                case TValue::TKind::Boolean:
                    Check(worksheet_write_boolean(ws, row, col, c.value.AsBoolean(), fmt), path_);
                    break;
                case TValue::TKind::Text:
                // An error value held without a formula goes out as its text.
                case TValue::TKind::Error:
                    Check(worksheet_write_string(ws, row, col,
                                                 c.value.ToString().toUtf8().constData(), fmt),
                          path_);
                    break;
            }
        }
    }

    // The formula with its value, so that a spreadsheet shows it without recalculating.
    void WriteFormula(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const TCell& c,
                      lxw_format* fmt) {
        const QByteArray text = FormulaText(*c.formula).toUtf8();
        // The same condition under which CellValue lets a formula be read: after an edit a cell
        // may still say Done while its value is out of date.
        const bool computed = d_.calculated && c.state == TCell::TState::Done;
        if (!computed) {
            // With no value given, the library stores 0 as the result, which stands until a
            // spreadsheet recalculates.
            Check(worksheet_write_formula(ws, row, col, text.constData(), fmt), path_);
        } else if (c.value.IsNumber()) {
            Check(worksheet_write_formula_num(ws, row, col, text.constData(), fmt,
                                              c.value.AsNumber()),
                  path_);
        } else {
            // Text, booleans, errors and blanks take this way, with the result passed as its text.
            Check(worksheet_write_formula_str(ws, row, col, text.constData(), fmt,
                                              c.value.ToString().toUtf8().constData()),
                  path_);
        }
    }

    const TWorkbookData& d_;
    const QString& path_;
    lxw_workbook* wb_ = nullptr;
    // The pointers belong to the workbook of the current Write and die with it, so a TWriter
    // serves a single Write.
    std::map<quint32, lxw_format*> formats_;
};

}  // namespace

void WriteWorkbook(const TWorkbookData& data, const QString& path) {
    // Written to a new file of our own beside the target, then renamed over it: a failure
    // leaves the old file whole, and a link planted at the target's name is replaced, never
    // followed.
    TGravacaoArquivo gravacao(path);
    if (gravacao.Erro() != 0) Fail(path, DescricaoErroGravacao(gravacao.Erro()));
    // The temporary file is written and closed in full before Conclui is called. If Write raises,
    // Conclui is not reached and the rename does not take place.
    TWriter(data, path).Write(QFile::decodeName(gravacao.Temporario()));
    if (const int erro = gravacao.Conclui(); erro != 0) Fail(path, DescricaoErroGravacao(erro));
}

}  // namespace orvex::formula
