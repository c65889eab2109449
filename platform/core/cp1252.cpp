/*
 * Converts text to and from Windows code page 1252, with a 32-entry table for the bytes 0x80 to
 * 0x9F and a plain numeric copy for the rest. Encoding goes character by character and gives up at
 * the first one that has no byte. Decoding has no failure case, as each byte yields exactly one
 * UTF-16 unit; DeCp1252 sizes the string and AlargarCp1252 fills it.
 */
#include "platform/core/cp1252.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orvex {

namespace {
// Code points of the bytes 0x80 to 0x9F; an unused byte holds the control character of its own
// number. Outside 0x80-0x9F the code page is Latin-1, each byte its own code point.
constexpr char16_t kAlto[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// False where an entry is its own number, as k = 1 holding 0x0081, so encoding refuses the five
// control characters that decoding can produce.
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
        // U+20AC matches k = 0 and becomes 0x80; U+0081 matches no used entry and leaves byte at
        // -1.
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

// Sixteen bytes at a time where none of them is in 0x80-0x9F.
void AlargarCp1252(const char* b, qsizetype n, char16_t* u) {
    const auto unidade = [](char c) {
        const auto x = static_cast<unsigned char>(c);
        return x >= 0x80 && x < 0xA0 ? kAlto[x - 0x80] : char16_t(x);
    };
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i altos3 = _mm_set1_epi8(char(0xE0));
    const __m128i c1 = _mm_set1_epi8(char(0x80));
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // The top three bits are 100 only for 0x80 to 0x9F: 0x93 masks to 0x80, 0xA3 to 0xA0.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, altos3), c1)) != 0) {
            for (qsizetype j = i; j < i + 16; ++j) u[j] = unidade(b[j]);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    // Takes the last n % 16 bytes, or all of them when SSE2 is not available.
    for (; i < n; ++i) u[i] = unidade(b[i]);
}

QString DeCp1252(QByteArrayView bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    if (!bytes.isEmpty())
        AlargarCp1252(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(out.data()));
    return out;
}

}  // namespace orvex
