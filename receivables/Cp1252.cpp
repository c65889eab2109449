/*
 * Converts between Qt strings and code page 1252, one byte per UTF-16 unit. Both directions share
 * kAlto: DeCp1252 indexes it by byte and accepts every value, while ParaCp1252 searches it and
 * gives up on the whole text at the first character it cannot place.
 */
#include "receivables/Cp1252.h"

namespace orvex::receivables {

namespace {
// Code points of the bytes 0x80 to 0x9F; an unused byte holds the control character of its own
// number.
constexpr char16_t kAlto[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Index 1 holds 0x0081, its own byte number, so writing treats it as unused although DeCp1252
// still reads it.
constexpr bool Usado(int k) { return kAlto[k] != 0x80 + k; }
}  // namespace

std::optional<QByteArray> ParaCp1252(const QString& texto, qsizetype* posicaoInvalida) {
    QByteArray out;
    out.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.append(static_cast<char>(c));
            continue;
        }
        int byte = -1;
        // U+20AC sits at index 0 and becomes byte 0x80. A surrogate matches no entry, so
        // characters beyond 16 bits are refused.
        for (int k = 0; k < 32; ++k)
            if (Usado(k) && kAlto[k] == c) byte = 0x80 + k;
        if (byte < 0) {
            if (posicaoInvalida) *posicaoInvalida = i;
            return std::nullopt;
        }
        out.append(static_cast<char>(byte));
    }
    return out;
}

QString DeCp1252(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        s += (b >= 0x80 && b < 0xA0) ? QChar(kAlto[b - 0x80]) : QChar(b);
    }
    return s;
}

}  // namespace orvex::receivables
