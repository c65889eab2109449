/*
 * Turns a libharu status into a Portuguese phrase; a code outside the four handled keeps its
 * numbers, the code as four zero-padded hex digits and the detail in decimal: 0x1017 with detail 0
 * gives 1017/0.
 */
#include "platform/report/pdf_errors.h"

namespace orvex::report {

QString HpdfError(HPDF_STATUS code, HPDF_STATUS detail) {
    switch (code) {
        case HPDF_STRING_OUT_OF_RANGE:
            return QStringLiteral("um texto passa do tamanho que o PDF aceita");
        case HPDF_FAILD_TO_ALLOC_MEM:
            return QStringLiteral("não há memória suficiente");
        case HPDF_FILE_IO_ERROR:
        case HPDF_FILE_OPEN_ERROR:
            return QStringLiteral("erro de leitura ou gravação");
        default:
            return QStringLiteral("erro %1/%2 da biblioteca PDF")
                .arg(code, 4, 16, QLatin1Char('0'))
                .arg(detail);
    }
}

}  // namespace orvex::report
