/*
 * Decides how a PDF text can be written: ToWinAnsi tries to encode it in one byte per character,
 * and when that fails UnicodeFaces offers font files that may hold its characters. The file lists
 * come from a fontconfig search whose results are kept in static lists.
 */
#include "platform/report/pdf_fonts.h"

#include <fontconfig/fontconfig.h>

#include <QtGlobal>

namespace orvex::report {

namespace {

// WinAnsi for the characters 0x80 to 0x9F. The euro sign is left out: the standard faces'
// metrics have no width for it, and a text with one takes the Unicode face.
constexpr char16_t kWinAnsi80[32] = {
    0,      0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// libharu reads TrueType outlines only, from a file that holds one face.
std::vector<QByteArray> UnicodeFaceFiles(bool bold) {
    std::vector<QByteArray> files;
    if (!FcInit()) return files;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return files;
    // The order is the preference: a family added earlier ranks higher in the match.
    for (const char* family : {"Arial", "Liberation Sans", "DejaVu Sans"})
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // FcFontSort expects a pattern that has been through both substitutions, so they come before
    // it.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue drops the fonts that add no characters to those ranked before them.
    FcFontSet* found = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!found) return files;
    for (int i = 0; i < found->nfont && files.size() < 4; ++i) {
        FcChar8* file = nullptr;
        FcChar8* format = nullptr;
        int index = 0;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(found->fonts[i], FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        // A font without an index leaves 0, which counts as the first face.
        FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &index);
        // The path is copied because the string belongs to the font set destroyed below.
        const QByteArray path(reinterpret_cast<const char*>(file));
        if (index == 0 && qstrcmp(reinterpret_cast<const char*>(format), "TrueType") == 0 &&
            !path.endsWith(".ttc") && !path.endsWith(".TTC"))
            files.push_back(path);
    }
    FcFontSetDestroy(found);
    return files;
}

}  // namespace

bool ToWinAnsi(QStringView text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c < 0x20) {
            out.push_back(' ');
        } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out.push_back(char(c));
        } else {
            int code = 0;
            // The zero entries cannot match, since c is at least 0x80 here. U+2019 is found at i =
            // 18 and becomes 0x92.
            for (int i = 0; i < 32 && !code; ++i)
                if (kWinAnsi80[i] == c) code = 0x80 + i;
            // On failure out keeps the characters converted so far, so the caller must not use it.
            if (!code) return false;
            out.push_back(char(code));
        }
    }
    return true;
}

// The first call runs both searches, whichever weight it asks for. The references stay valid until
// the process ends.
const std::vector<QByteArray>& UnicodeFaces(bool bold) {
    static const std::vector<QByteArray> regular = UnicodeFaceFiles(false);
    static const std::vector<QByteArray> boldFaces = UnicodeFaceFiles(true);
    return bold ? boldFaces : regular;
}

}  // namespace orvex::report
