// Writing a workbook as .xlsx with libxlsxwriter: cells, font colours, formulas with the
// values last computed, and the defined names.

#include <xlsxwriter.h>

#include <QFile>
#include <map>

#include "platform/core/arquivo.h"
#include "platform/formula/formula_internal.h"

namespace orvex::formula {

namespace {

struct TWorkbookFree {
    void operator()(lxw_workbook* wb) const { lxw_workbook_free(wb); }
};
using TXlsx = std::unique_ptr<lxw_workbook, TWorkbookFree>;

[[noreturn]] void Fail(const QString& path, const QString& why) {
    throw EFormulaError(QStringLiteral("Could not write the workbook '%1': %2").arg(path, why));
}

void Check(lxw_error e, const QString& path) {
    if (e != LXW_NO_ERROR) Fail(path, QString::fromUtf8(lxw_strerror(e)));
}

class TWriter {
public:
    TWriter(const TWorkbookData& d, const QString& path) : d_(d), path_(path) {}

    void Write(const QString& file) {
        const QByteArray name = QFile::encodeName(file);
        TXlsx wb(workbook_new(name.constData()));
        if (!wb) Fail(path_, QStringLiteral("the workbook could not be created"));
        wb_ = wb.get();
        for (const TSheet& sheet : d_.sheets) WriteSheet(sheet);
        for (const TDefinedName& n : d_.names) {
            const QString ref = QStringLiteral("=") +
                                QuoteSheetName(d_.sheets[std::size_t(n.sheet)].name) +
                                QLatin1Char('!') + CellAddress(n.row, n.col, true);
            Check(workbook_define_name(wb_, n.name.toUtf8().constData(), ref.toUtf8().constData()),
                  path_);
        }
        // workbook_close writes the file and frees the workbook, whatever it returns.
        const lxw_error e = workbook_close(wb.release());
        Check(e, path_);
    }

private:
    lxw_format* Format(const TCell& c) {
        if (!c.fontColor) return nullptr;
        auto& f = formats_[*c.fontColor];
        if (!f) {
            f = workbook_add_format(wb_);
            format_set_font_color(f, lxw_color_t(*c.fontColor));
        }
        return f;
    }

    void WriteSheet(const TSheet& sheet) {
        lxw_worksheet* ws = workbook_add_worksheet(wb_, sheet.name.toUtf8().constData());
        if (!ws) Fail(path_, QStringLiteral("the sheet '%1' could not be added").arg(sheet.name));
        for (const auto& [key, c] : sheet.cells) {
            const lxw_row_t row = lxw_row_t(key.first);
            const lxw_col_t col = lxw_col_t(key.second);
            lxw_format* fmt = Format(c);
            if (c.formula) {
                WriteFormula(ws, row, col, c, fmt);
                continue;
            }
            switch (c.value.Kind()) {
                case TValue::TKind::Blank:
                    Check(worksheet_write_blank(ws, row, col, fmt), path_);
                    break;
                case TValue::TKind::Number:
                    Check(worksheet_write_number(ws, row, col, c.value.AsNumber(), fmt), path_);
                    break;
                case TValue::TKind::Boolean:
                    Check(worksheet_write_boolean(ws, row, col, c.value.AsBoolean(), fmt), path_);
                    break;
                case TValue::TKind::Text:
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
        const bool computed = d_.calculated && c.state == TCell::TState::Done;
        if (!computed) {
            Check(worksheet_write_formula(ws, row, col, text.constData(), fmt), path_);
        } else if (c.value.IsNumber()) {
            Check(worksheet_write_formula_num(ws, row, col, text.constData(), fmt,
                                              c.value.AsNumber()),
                  path_);
        } else {
            Check(worksheet_write_formula_str(ws, row, col, text.constData(), fmt,
                                              c.value.ToString().toUtf8().constData()),
                  path_);
        }
    }

    const TWorkbookData& d_;
    const QString& path_;
    lxw_workbook* wb_ = nullptr;
    std::map<quint32, lxw_format*> formats_;
};

}  // namespace

void WriteWorkbook(const TWorkbookData& data, const QString& path) {
    // Written to a new file of our own beside the target, then renamed over it: a failure
    // leaves the old file whole, and a link planted at the target's name is replaced, never
    // followed.
    TGravacaoArquivo gravacao(path);
    if (gravacao.Erro() != 0) Fail(path, DescricaoErroGravacao(gravacao.Erro()));
    TWriter(data, path).Write(QFile::decodeName(gravacao.Temporario()));
    if (const int erro = gravacao.Conclui(); erro != 0) Fail(path, DescricaoErroGravacao(erro));
}

}  // namespace orvex::formula
