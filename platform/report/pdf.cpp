// PDF files of prepared report pages, written with libharu.
//
// Text uses the standard Helvetica faces (the metrics of Arial, never embedded) in WinAnsi;
// a text with a character WinAnsi lacks is written in an embedded Unicode face instead. What a
// page prints exactly as its layout has it (captions, rules, boxes) goes into a content stream
// of its own, written once per document and shared by every page that prints the same; a page
// then carries only its own values, barcode bars and QR modules. libharu's own headers give
// the page's resources and content streams: the faces take the same names on every page, and
// a page's content is compressed as the page ends (libharu would keep it whole until saved).
// A finished page does not stay in libharu either: its objects are written out at once (to a
// spool, in memory for a short document and in an unnamed temporary file past that) and freed,
// and the document is saved here, from the spool and libharu's remaining objects, with its own
// cross-reference table. A document of a thousand boletos so keeps a few bytes per page.

#include <fcntl.h>
#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <hpdf_version.h>
#include <unistd.h>
#include <zlib.h>

// What follows works on libharu's own structures as this version lays them out (the build
// refuses any other).
#if HPDF_VERSION_ID != 20300
#error "the PDF writer is written for libharu 2.3.0"
#endif

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/ajudantes.h"
#include "platform/core/arquivo.h"
#include "platform/report/pdf_errors.h"
#include "platform/report/pdf_fonts.h"
#include "platform/report/render.h"
#include "platform/report/report.h"

namespace orvex::report {

namespace {

constexpr qreal kPt = 72.0 / kUnitsPerInch;  // points per form unit

// Hundredths of a point are finer than any printer: shorter numbers on every page.
inline qreal R(qreal v) { return std::round(v * 100.0) / 100.0; }
// Arial's ascent and line spacing, in ems: where the form designer put a text's baseline.
constexpr qreal kAscent = 0.905;
constexpr qreal kLineSpacing = 1.149;

// What the spool keeps in memory before it goes on to its file.
constexpr size_t kSpoolInMemory = 256 * 1024;

// Bytes that libharu's streams write, kept in a buffer that moves on to a file when one is
// given.
struct TSink {
    std::string bytes;
    std::FILE* file = nullptr;
    quint64 moved = 0;  // bytes already in the file
    bool failed = false;
    int error = 0;  // errno of the write that failed

    quint64 Size() const { return moved + bytes.size(); }
    void Move() {
        if (!file || bytes.empty()) return;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() && !failed) {
            failed = true;
            error = errno;
        }
        moved += bytes.size();
        bytes.clear();
    }
    static HPDF_STATUS Write(HPDF_Stream s, const HPDF_BYTE* data, HPDF_UINT size) {
        static_cast<TSink*>(s->attr)->bytes.append(reinterpret_cast<const char*>(data), size);
        return HPDF_OK;
    }
};

// An unnamed file in the temporary folder, readable by this process only (the pages hold the
// payers' data), gone when closed.
std::FILE* SpoolFile() {
    const QByteArray dir = QFile::encodeName(QDir::tempPath());
    const int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (std::FILE* f = ::fdopen(fd, "w+b")) return f;
        ::close(fd);
    }
    return std::tmpfile();
}

HPDF_UINT ObjectId(const void* obj) {
    return static_cast<const HPDF_Obj_Header*>(obj)->obj_id & 0x00FFFFFF;
}

// "N G obj", the object, "endobj", as libharu writes them.
HPDF_STATUS WriteObject(HPDF_Stream stream, TSink& sink, void* obj) {
    const auto* h = static_cast<const HPDF_Obj_Header*>(obj);
    char head[32];
    std::snprintf(head, sizeof head, "%u %u obj\012", ObjectId(obj), unsigned(h->gen_no));
    sink.bytes += head;
    const HPDF_STATUS status = HPDF_Obj_WriteValue(obj, stream, nullptr);
    sink.bytes += "\012endobj\012";
    return status;
}

}  // namespace

struct TQRPdfDocument::Impl {
    ~Impl() {
        if (spoolWriter_) HPDF_Stream_Free(spoolWriter_);
        if (spool_.file) std::fclose(spool_.file);
        if (pdf) HPDF_Free(pdf);
    }

    HPDF_Doc pdf = nullptr;
    QString error;
    HPDF_STATUS code = HPDF_OK;
    // Base faces: regular, bold, italic, bold italic.
    HPDF_Font faces[4] = {};
    // Embedded Unicode faces (regular, bold), loaded when a text needs one.
    HPDF_Font unicode[2] = {};
    bool unicodeTried[2] = {};
    std::unordered_map<std::string, HPDF_Dict> shared;
    std::unordered_map<qint64, HPDF_Image> images;
    int pages = 0;
    std::string buffer;  // scratch

    // The streams compressed here as they are completed, each read back by libharu when the
    // document is saved: the document keeps a page in a third of its size, and libharu does
    // not make a compressor (a quarter of a megabyte) anew for every stream.
    struct TPacked {
        std::string bytes;
        size_t at = 0;
    };
    std::deque<TPacked> packed_;      // shared content and pictures, until saved
    std::deque<TPacked> pagePacked_;  // the page's own streams, until spooled
    std::string raw_, deflated_;

    // Finished pages' objects, and where each object number is in the spool (-1: not there).
    TSink spool_;
    HPDF_Stream spoolWriter_ = nullptr;
    std::vector<qint64> spooled_;

    static TPacked& Of(HPDF_Stream s) { return *static_cast<TPacked*>(s->attr); }
    static HPDF_STATUS Read(HPDF_Stream s, HPDF_BYTE* ptr, HPDF_UINT* size) {
        TPacked& p = Of(s);
        const size_t n = std::min<size_t>(*size, p.bytes.size() - p.at);
        std::memcpy(ptr, p.bytes.data() + p.at, n);
        p.at += n;
        const bool end = n < *size;
        *size = HPDF_UINT(n);
        return end ? HPDF_STREAM_EOF : HPDF_OK;
    }
    static HPDF_STATUS Seek(HPDF_Stream s, HPDF_INT pos, HPDF_WhenceMode mode) {
        TPacked& p = Of(s);
        const qint64 base = mode == HPDF_SEEK_SET   ? 0
                            : mode == HPDF_SEEK_CUR ? qint64(p.at)
                                                    : qint64(p.bytes.size());
        p.at = size_t(std::clamp<qint64>(base + pos, 0, qint64(p.bytes.size())));
        return HPDF_OK;
    }
    static HPDF_INT32 Tell(HPDF_Stream s) { return HPDF_INT32(Of(s).at); }
    static HPDF_UINT32 Size(HPDF_Stream s) { return HPDF_UINT32(Of(s).bytes.size()); }
    static HPDF_STATUS WriteFlateFilter(HPDF_Dict, HPDF_Stream out) {
        return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012");
    }

    // Deflates into `out`; one compressor per thread, reset between uses.
    static bool Deflate(const std::string& in, std::string& out) {
        struct TZip {
            z_stream z{};
            bool ready = false;
            ~TZip() {
                if (ready) deflateEnd(&z);
            }
        };
        TZip& zip = orvex::PorThread<TZip>();
        if (!zip.ready) {
            if (deflateInit(&zip.z, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
            zip.ready = true;
        } else {
            deflateReset(&zip.z);
        }
        out.resize(deflateBound(&zip.z, uLong(in.size())));
        zip.z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        zip.z.avail_in = uInt(in.size());
        zip.z.next_out = reinterpret_cast<Bytef*>(out.data());
        zip.z.avail_out = uInt(out.size());
        if (deflate(&zip.z, Z_FINISH) != Z_STREAM_END) return false;
        out.resize(out.size() - zip.z.avail_out);
        return true;
    }

    // The stream of `dict` replaced by `bytes`, compressed unless `deflated` says they are.
    // Left to libharu when anything fails.
    void Pack(HPDF_Dict dict, std::deque<TPacked>& store, const std::string* deflated = nullptr) {
        HPDF_Stream stream = dict->stream;
        TPacked& p = store.emplace_back();
        if (deflated) {
            p.bytes = *deflated;
        } else {
            raw_.clear();
            const HPDF_UINT count = HPDF_MemStream_GetBufCount(stream);
            for (HPDF_UINT i = 0; i < count; ++i) {
                HPDF_UINT length = 0;
                const HPDF_BYTE* data = HPDF_MemStream_GetBufPtr(stream, i, &length);
                if (data && length) raw_.append(reinterpret_cast<const char*>(data), length);
            }
            if (!raw_.empty()) {
                if (!Deflate(raw_, deflated_)) {
                    store.pop_back();
                    return;
                }
                p.bytes.assign(deflated_);  // no room kept beyond the bytes
            }
        }
        HPDF_Stream reader = HPDF_CallbackReader_New(dict->mmgr, &Read, &Seek, &Tell, &Size, &p);
        if (!reader) {
            store.pop_back();
            error.clear();
            code = HPDF_OK;
            return;
        }
        HPDF_Stream_Free(stream);
        dict->stream = reader;
        dict->filter = HPDF_STREAM_FILTER_NONE;
        if (!p.bytes.empty()) dict->write_fn = &WriteFlateFilter;
    }

    // The finished page's own objects (the page, its streams and their lengths) written to the
    // spool and freed. What pages share (faces, pictures, shared content, the page tree) stays
    // with libharu until saved; the page tree refers to the page through a stand-in of its
    // number, an empty page dictionary.
    void Spool(HPDF_Page page, HPDF_Dict first) {
        auto* attr = static_cast<HPDF_PageAttr>(page->attr);
        std::vector<void*> objects{page};
        for (HPDF_Dict stream : {first, attr->contents}) {
            if (objects.size() > 1 && stream == first) continue;
            objects.push_back(stream);
            objects.push_back(HPDF_Dict_GetItem(stream, "Length", HPDF_OCLASS_NUMBER));
        }
        HPDF_Array kids = attr->parent ? static_cast<HPDF_Array>(HPDF_Dict_GetItem(
                                             attr->parent, "Kids", HPDF_OCLASS_ARRAY))
                                       : nullptr;
        auto* kid =
            kids && kids->list->count
                ? static_cast<HPDF_Proxy>(HPDF_List_ItemAt(kids->list, kids->list->count - 1))
                : nullptr;
        if (!kid || kid->header.obj_class != HPDF_OCLASS_PROXY || kid->obj != page ||
            std::find(objects.begin(), objects.end(), nullptr) != objects.end())
            throw EReportError(QStringLiteral("Não foi possível gerar o PDF: página incompleta"));

        if (!spoolWriter_) {
            spoolWriter_ = HPDF_CallbackWriter_New(pdf->mmgr, &TSink::Write, &spool_);
            if (!spoolWriter_)
                throw EReportError(QStringLiteral("Não foi possível gerar o PDF: sem memória"));
        }
        HPDF_List entries = pdf->xref->entries;
        if (spooled_.size() < entries->count) spooled_.resize(entries->count + 256, -1);
        for (void* obj : objects) {
            spooled_[ObjectId(obj)] = qint64(spool_.Size());
            if (WriteObject(spoolWriter_, spool_, obj) != HPDF_OK) {
                Check();
                throw EReportError(QStringLiteral("Não foi possível gerar o PDF"));
            }
        }

        HPDF_Dict stub = HPDF_Dict_New(pdf->mmgr);
        if (!stub) throw EReportError(QStringLiteral("Não foi possível gerar o PDF: sem memória"));
        stub->header = page->header;
        kid->obj = stub;
        for (void* obj : objects) {
            auto* entry = static_cast<HPDF_XrefEntry>(HPDF_List_ItemAt(entries, ObjectId(obj)));
            entry->obj = obj == page ? stub : nullptr;
        }
        for (HPDF_UINT i = pdf->page_list->count; i-- > 0;)
            if (HPDF_List_ItemAt(pdf->page_list, i) == page) {
                HPDF_List_RemoveByIndex(pdf->page_list, i);
                break;
            }
        if (pdf->cur_page == page) pdf->cur_page = nullptr;
        for (void* obj : objects) HPDF_Obj_ForceFree(pdf->mmgr, obj);
        pagePacked_.clear();

        if (spool_.bytes.size() > kSpoolInMemory) {
            if (!spool_.file) spool_.file = SpoolFile();
            if (!spool_.file) spool_.failed = true;
            spool_.Move();
        }
        if (spool_.failed)
            throw EReportError(
                QStringLiteral("Não foi possível gerar o PDF: sem espaço para as páginas"));
    }

    // The whole document into `file`: the header, the spooled pages, the objects libharu still
    // holds, the cross-reference table and the trailer.
    void WriteDocument(std::FILE* file) {
        TSink out;
        out.file = file;
        char line[96];
        std::snprintf(line, sizeof line, "%%PDF-1.%d\012%%\267\276\255\252\012",
                      2 + int(pdf->pdf_version));
        out.bytes += line;
        const quint64 base = out.Size();
        if (spool_.file) {
            spool_.Move();
            if (spool_.failed || std::fflush(spool_.file) != 0)
                throw EReportError(QStringLiteral("sem espaço para as páginas"));
            std::rewind(spool_.file);
            std::vector<char> chunk(64 * 1024);
            quint64 left = spool_.moved;
            while (left > 0) {
                const size_t n = std::fread(chunk.data(), 1, chunk.size(), spool_.file);
                if (n == 0) throw EReportError(QStringLiteral("páginas ilegíveis"));
                out.bytes.append(chunk.data(), n);
                out.Move();
                left -= std::min<quint64>(left, n);
            }
            std::fseek(spool_.file, 0, SEEK_END);
        }
        out.bytes += spool_.bytes;

        HPDF_Stream writer = HPDF_CallbackWriter_New(pdf->mmgr, &TSink::Write, &out);
        if (!writer) throw EReportError(QStringLiteral("sem memória"));
        HPDF_List entries = pdf->xref->entries;
        // An embedded face adds its objects (the subset, its descriptor) as it is written.
        std::vector<quint64> offsets;
        HPDF_STATUS status = HPDF_OK;
        for (HPDF_UINT id = 1; id < entries->count && status == HPDF_OK; ++id) {
            offsets.resize(entries->count, 0);
            if (id < spooled_.size() && spooled_[id] >= 0) {
                offsets[id] = base + quint64(spooled_[id]);
                continue;
            }
            auto* entry = static_cast<HPDF_XrefEntry>(HPDF_List_ItemAt(entries, id));
            offsets[id] = out.Size();
            status = WriteObject(writer, out, entry->obj);
            if (out.bytes.size() > kSpoolInMemory) out.Move();
        }
        HPDF_Stream_Free(writer);
        if (status != HPDF_OK) {
            if (!error.isEmpty()) throw EReportError(error);
            throw EReportError(HpdfError(status, 0));
        }

        const quint64 xref = out.Size();
        std::snprintf(line, sizeof line, "xref\0120 %u\0120000000000 65535 f\015\012",
                      unsigned(entries->count));
        out.bytes += line;
        for (HPDF_UINT id = 1; id < entries->count; ++id) {
            auto* entry = static_cast<HPDF_XrefEntry>(HPDF_List_ItemAt(entries, id));
            std::snprintf(line, sizeof line, "%010llu %05u n\015\012",
                          static_cast<unsigned long long>(offsets[id]), unsigned(entry->gen_no));
            out.bytes += line;
            if (out.bytes.size() > kSpoolInMemory) out.Move();
        }
        std::snprintf(line, sizeof line, "trailer\012<<\012/Root %u 0 R\012",
                      ObjectId(pdf->catalog));
        out.bytes += line;
        if (pdf->info) {
            std::snprintf(line, sizeof line, "/Info %u 0 R\012", ObjectId(pdf->info));
            out.bytes += line;
        }
        std::snprintf(line, sizeof line, "/Size %u\012>>\012startxref\012%llu\012%%%%EOF\012",
                      unsigned(entries->count), static_cast<unsigned long long>(xref));
        out.bytes += line;
        out.Move();
        if (out.failed) throw EReportError(DescricaoErroGravacao(out.error));
    }

    // Pictures compressed once per process, whatever the document: the logos of every boleto.
    struct TPicture {
        std::string bytes;  // deflated rows of 8-bit grey or RGB
        int width = 0, height = 0;
        bool gray = false;
    };
    static std::shared_ptr<const TPicture> PackedPicture(const QImage& picture) {
        static std::mutex lock;
        static std::map<qint64, std::shared_ptr<const TPicture>> made;
        const qint64 key = picture.cacheKey();
        {
            std::lock_guard<std::mutex> guard(lock);
            const auto it = made.find(key);
            if (it != made.end()) return it->second;
        }
        auto out = std::make_shared<TPicture>();
        out->gray = picture.isGrayscale();
        const QImage img =
            picture.convertToFormat(out->gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        out->width = img.width();
        out->height = img.height();
        const int rowBytes = img.width() * (out->gray ? 1 : 3);
        std::string raw;
        raw.resize(size_t(rowBytes) * img.height());
        for (int y = 0; y < img.height(); ++y)
            std::memcpy(raw.data() + size_t(y) * rowBytes, img.constScanLine(y), rowBytes);
        if (raw.empty() || !Deflate(raw, out->bytes)) return nullptr;
        out->bytes.shrink_to_fit();
        std::lock_guard<std::mutex> guard(lock);
        if (made.size() >= 64) made.clear();
        made.emplace(key, out);
        return out;
    }

    // What a page prints as its layout has it, compressed once per process: the layouts'
    // components live as long as the process, and their content is the same in every document
    // (the base faces take the same names on every page).
    static std::string PackedShared(const std::string& key, const std::string* made = nullptr) {
        static std::mutex lock;
        static std::unordered_map<std::string, std::string> kept;
        std::lock_guard<std::mutex> guard(lock);
        if (made) {
            if (kept.size() >= 64) kept.clear();
            kept.emplace(key, *made);
            return *made;
        }
        const auto it = kept.find(key);
        return it == kept.end() ? std::string() : it->second;
    }

    static void OnError(HPDF_STATUS code, HPDF_STATUS detail, void* data) {
        auto* self = static_cast<Impl*>(data);
        if (self->code == HPDF_OK) self->code = code;
        if (self->error.isEmpty()) self->error = HpdfError(code, detail);
    }

    void Check() {
        if (!error.isEmpty()) {
            const QString e = error;
            error.clear();
            code = HPDF_OK;
            throw EReportError(QStringLiteral("Não foi possível gerar o PDF: ") + e);
        }
    }

    // Loaded when first used: a face costs its table of widths.
    HPDF_Font Face(int i) {
        static const char* const names[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                             "Helvetica-BoldOblique"};
        if (!faces[i]) faces[i] = HPDF_GetFont(pdf, names[i], "WinAnsiEncoding");
        return faces[i];
    }
    HPDF_Font Face(const QFont& f) { return Face((f.bold() ? 1 : 0) + (f.italic() ? 2 : 0)); }

    HPDF_Font UnicodeFace(bool bold) {
        const int i = bold ? 1 : 0;
        if (!unicodeTried[i]) {
            unicodeTried[i] = true;
            if (!unicodeTried[1 - i]) HPDF_UseUTFEncodings(pdf);
            for (const QByteArray& path : UnicodeFaces(bold)) {
                const char* name = HPDF_LoadTTFontFromFile(pdf, path.constData(), HPDF_TRUE);
                if (name) unicode[i] = HPDF_GetFont(pdf, name, "UTF-8");
                // A face that cannot be read leaves the text in WinAnsi.
                error.clear();
                code = HPDF_OK;
                if (unicode[i]) break;
            }
        }
        return unicode[i];
    }

    // The picture's image object, made from its compressed rows (libharu would take them whole
    // and copy them once more).
    HPDF_Image Image(const QImage& picture) {
        const auto it = images.find(picture.cacheKey());
        if (it != images.end()) return it->second;
        HPDF_Image image = nullptr;
        if (const auto packed = PackedPicture(picture)) {
            image = HPDF_DictStream_New(pdf->mmgr, pdf->xref);
            if (image) {
                image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
                HPDF_STATUS ret = HPDF_Dict_AddName(image, "Type", "XObject");
                ret += HPDF_Dict_AddName(image, "Subtype", "Image");
                ret += HPDF_Dict_AddName(image, "ColorSpace",
                                         packed->gray ? "DeviceGray" : "DeviceRGB");
                ret += HPDF_Dict_AddNumber(image, "Width", packed->width);
                ret += HPDF_Dict_AddNumber(image, "Height", packed->height);
                ret += HPDF_Dict_AddNumber(image, "BitsPerComponent", 8);
                if (ret == HPDF_OK) Pack(image, packed_, &packed->bytes);
            }
        }
        images.emplace(picture.cacheKey(), image);
        return image;
    }
};

namespace {

// Drawing one page's items on a libharu page, in points with the origin at the page's top.
class TPainter {
public:
    TPainter(TQRPdfDocument::Impl& doc, HPDF_Page page, qreal pageHeight)
        : doc_(doc), page_(page), height_(pageHeight) {}

    // A new content stream starts from the page's initial state.
    void Reset() {
        fill_ = QColor(Qt::black);
        stroke_ = QColor(Qt::black);
        lineWidth_ = 1;
        inText_ = false;
        font_ = nullptr;
        fontSize_ = 0;
    }

    void Item(const TQRPrintedItem& item) {
        const QRectF r(R(item.Rect.x() * kPt), R(item.Rect.y() * kPt), R(item.Rect.width() * kPt),
                       R(item.Rect.height() * kPt));
        if (!item.Transparent) {
            EndText();
            Fill(item.Color);
            HPDF_Page_Rectangle(page_, r.x(), Y(r.bottom()), r.width(), r.height());
            HPDF_Page_Fill(page_);
        }
        switch (item.kind) {
            case TQRPrintedItem::Kind::Text:
                Text(item, r);
                break;
            case TQRPrintedItem::Kind::Image:
                Image(item, r);
                break;
            case TQRPrintedItem::Kind::Shape:
                Shape(item, r);
                break;
        }
        if (item.Frame.Any()) {
            EndText();
            Stroke(item.Frame.Color, std::max<qreal>(item.Frame.Width, 0.5) * kPt);
            auto line = [&](QPointF a, QPointF b) {
                HPDF_Page_MoveTo(page_, a.x(), Y(a.y()));
                HPDF_Page_LineTo(page_, b.x(), Y(b.y()));
            };
            if (item.Frame.DrawTop) line(r.topLeft(), r.topRight());
            if (item.Frame.DrawBottom) line(r.bottomLeft(), r.bottomRight());
            if (item.Frame.DrawLeft) line(r.topLeft(), r.bottomLeft());
            if (item.Frame.DrawRight) line(r.topRight(), r.bottomRight());
            HPDF_Page_Stroke(page_);
        }
    }

    void EndText() {
        if (!inText_) return;
        HPDF_Page_EndText(page_);
        inText_ = false;
    }

private:
    qreal Y(qreal y) const { return height_ - y; }

    void Fill(const QColor& c) {
        if (c == fill_) return;
        fill_ = c;
        HPDF_Page_SetRGBFill(page_, c.redF(), c.greenF(), c.blueF());
    }

    void Stroke(const QColor& c, qreal width) {
        if (c != stroke_) {
            stroke_ = c;
            HPDF_Page_SetRGBStroke(page_, c.redF(), c.greenF(), c.blueF());
        }
        if (width != lineWidth_) {
            lineWidth_ = width;
            HPDF_Page_SetLineWidth(page_, width);
        }
    }

    struct TLine {
        std::string bytes;
        qreal width;  // points
    };

    // The lines a text prints: its own lines, and for a wrapped text the words that fit the
    // width on each.
    void Lines(const QString& text, HPDF_Font font, bool unicode, qreal size, bool wrap,
               qreal width, std::vector<TLine>& out) {
        auto measure = [&](QStringView s, TLine& line) {
            if (unicode) {
                line.bytes = s.toUtf8().toStdString();
            } else {
                ToWinAnsi(s, line.bytes);
            }
            // Past the longest string a PDF holds, libharu measures nothing: such a line is
            // wider than any page (a wrapped text is cut shorter).
            if (line.bytes.size() > HPDF_LIMIT_MAX_STRING_LEN) {
                line.width = std::numeric_limits<qreal>::infinity();
                return;
            }
            const HPDF_TextWidth w =
                HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(line.bytes.data()),
                                    HPDF_UINT(line.bytes.size()));
            line.width = w.width * size / 1000.0;
        };
        for (QStringView para : QStringView(text).split(u'\n')) {
            if (!para.isEmpty() && para.back() == u'\r') para.chop(1);
            TLine line;
            measure(para, line);
            if (!wrap || line.width <= width) {
                out.push_back(std::move(line));
                continue;
            }
            // Greedy: as many words as fit; a word wider than the line stands alone.
            qsizetype start = 0;
            while (start < para.size()) {
                qsizetype end = start, best = -1;
                TLine fit;
                while (end < para.size()) {
                    qsizetype next = para.indexOf(u' ', end + 1);
                    if (next < 0) next = para.size();
                    TLine candidate;
                    measure(para.mid(start, next - start), candidate);
                    if (candidate.width > width && best >= 0) break;
                    best = next;
                    fit = std::move(candidate);
                    end = next;
                    if (fit.width > width) break;
                }
                out.push_back(std::move(fit));
                start = best;
                while (start < para.size() && para[start] == u' ') ++start;
            }
        }
    }

    void Text(const TQRPrintedItem& item, const QRectF& r) {
        if (item.Text.isEmpty()) return;
        qreal size = item.Font.pointSizeF();
        if (size <= 0) size = item.Font.pixelSize() * kPt;
        HPDF_Font font = doc_.Face(item.Font);
        std::string& probe = doc_.buffer;
        bool unicode = false;
        if (!ToWinAnsi(item.Text, probe)) {
            if (HPDF_Font u = doc_.UnicodeFace(item.Font.bold())) {
                font = u;
                unicode = true;
            }
        }
        lines_.clear();
        Lines(item.Text, font, unicode, size, item.WordWrap, r.width(), lines_);
        for (const TLine& l : lines_)
            if (l.bytes.size() > HPDF_LIMIT_MAX_STRING_LEN)
                throw EReportError(QStringLiteral("Não foi possível gerar o PDF: o texto de \"%1\" "
                                                  "tem uma linha longa demais (%2 caracteres)")
                                       .arg(item.Name)
                                       .arg(unicode ? QString::fromUtf8(l.bytes).size()
                                                    : qsizetype(l.bytes.size())));
        qreal widest = 0;
        for (const TLine& l : lines_) widest = std::max(widest, l.width);
        const qreal lineHeight = size * kLineSpacing;
        // As on screen: clipped to the component, a single line keeping its font's height.
        QRectF box = r;
        if (!item.WordWrap) box.setHeight(std::max(box.height(), size * (kAscent + 0.212)));
        const bool clip = widest > r.width() + 0.01 ||
                          (item.WordWrap && lines_.size() * lineHeight > box.height());
        if (clip) {
            EndText();
            HPDF_Page_GSave(page_);
            HPDF_Page_Rectangle(page_, box.x(), Y(box.bottom()), box.width(), box.height());
            HPDF_Page_Clip(page_);
            HPDF_Page_EndPath(page_);
        }
        Fill(item.FontColor);
        if (!inText_) {
            HPDF_Page_BeginText(page_);
            inText_ = true;
        }
        if (font != font_ || size != fontSize_) {
            HPDF_Page_SetFontAndSize(page_, font, size);
            font_ = font;
            fontSize_ = size;
        }
        qreal baseline = r.y() + size * kAscent;
        for (const TLine& l : lines_) {
            qreal x = r.x();
            if (item.Alignment == TAlignment::taRightJustify)
                x = r.right() - l.width;
            else if (item.Alignment == TAlignment::taCenter)
                x = r.x() + (r.width() - l.width) / 2;
            if (!l.bytes.empty()) HPDF_Page_TextOut(page_, R(x), R(Y(baseline)), l.bytes.c_str());
            baseline += lineHeight;
        }
        if (clip) {
            EndText();
            HPDF_Page_GRestore(page_);
            // GRestore brings back the state before the clip.
            fill_ = QColor();
            font_ = nullptr;
        }
    }

    void Image(const TQRPrintedItem& item, const QRectF& r) {
        if (item.Picture.isNull()) return;
        EndText();
        const QRectF target = PictureRect(r, item, kPt, kPt);
        const bool clip = !r.contains(target);
        if (clip) {
            HPDF_Page_GSave(page_);
            HPDF_Page_Rectangle(page_, r.x(), Y(r.bottom()), r.width(), r.height());
            HPDF_Page_Clip(page_);
            HPDF_Page_EndPath(page_);
        }
        if (item.Modules) {
            // One rectangle per run of modules, in module units: short integers on the page.
            const std::vector<TModuleRun> runs = ModuleRuns(item.Picture);
            const qreal mw = target.width() / item.Picture.width();
            const qreal mh = target.height() / item.Picture.height();
            if (!clip) HPDF_Page_GSave(page_);
            HPDF_Page_Concat(page_, R(mw * 1000) / 1000, 0, 0, -R(mh * 1000) / 1000, R(target.x()),
                             R(Y(target.y())));
            HPDF_Page_SetRGBFill(page_, 0, 0, 0);
            if (!runs.empty()) {
                // The first through libharu, which so knows a path is open; the others straight
                // into the content, as libharu writes them (it clears half a kilobyte per
                // operator, a thousand times for a QR code).
                const TModuleRun& first = runs.front();
                HPDF_Page_Rectangle(page_, first.x0, first.y0, first.x1 - first.x0,
                                    first.y1 - first.y0);
                std::string& out = rects_;
                out.clear();
                char number[16];
                auto put = [&](int v) {
                    const auto r = std::to_chars(number, number + sizeof number, v);
                    out.append(number, r.ptr);
                };
                for (size_t i = 1; i < runs.size(); ++i) {
                    const TModuleRun& m = runs[i];
                    put(m.x0);
                    out += ' ';
                    put(m.y0);
                    out += ' ';
                    put(m.x1 - m.x0);
                    out += ' ';
                    put(m.y1 - m.y0);
                    out += " re\012";
                }
                auto* attr = static_cast<HPDF_PageAttr>(page_->attr);
                if (!out.empty())
                    HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE*>(out.data()),
                                      HPDF_UINT(out.size()));
                HPDF_Page_Fill(page_);
            }
            if (!clip) HPDF_Page_GRestore(page_);
            fill_ = QColor();
        } else {
            HPDF_Page_DrawImage(page_, doc_.Image(item.Picture), target.x(), Y(target.bottom()),
                                target.width(), target.height());
        }
        if (clip) {
            HPDF_Page_GRestore(page_);
            fill_ = QColor();
            stroke_ = QColor();
            lineWidth_ = -1;
        }
    }

    void Shape(const TQRPrintedItem& item, const QRectF& r) {
        if (item.PenWidth <= 0) return;
        EndText();
        Stroke(item.PenColor, std::max<qreal>(item.PenWidth, 0.5) * kPt);
        const bool brush = item.BrushColor != Qt::transparent;
        if (brush) Fill(item.BrushColor);
        switch (item.Shape) {
            case TShapeType::qrsHorLine:
                HPDF_Page_MoveTo(page_, r.left(), Y(r.center().y()));
                HPDF_Page_LineTo(page_, r.right(), Y(r.center().y()));
                HPDF_Page_Stroke(page_);
                return;
            case TShapeType::qrsVertLine:
                HPDF_Page_MoveTo(page_, r.center().x(), Y(r.top()));
                HPDF_Page_LineTo(page_, r.center().x(), Y(r.bottom()));
                HPDF_Page_Stroke(page_);
                return;
            case TShapeType::qrsRectangle:
                HPDF_Page_Rectangle(page_, r.x(), Y(r.bottom()), r.width(), r.height());
                break;
            case TShapeType::qrsCircle:
                HPDF_Page_Ellipse(page_, r.center().x(), Y(r.center().y()), r.width() / 2,
                                  r.height() / 2);
                break;
        }
        if (brush)
            HPDF_Page_FillStroke(page_);
        else
            HPDF_Page_Stroke(page_);
    }

    TQRPdfDocument::Impl& doc_;
    HPDF_Page page_;
    qreal height_;
    QColor fill_ = Qt::black, stroke_ = Qt::black;
    qreal lineWidth_ = 1;
    bool inText_ = false;
    HPDF_Font font_ = nullptr;
    qreal fontSize_ = 0;
    std::vector<TLine> lines_;
    std::string rects_;
};

// Whether an item paints something that hides what lies under it (a background, a picture):
// only then does the order matter between it and an item it overlaps.
bool Opaque(const TQRPrintedItem& item) {
    if (!item.Transparent) return true;
    return item.kind == TQRPrintedItem::Kind::Image && !item.Picture.isNull() && !item.Modules;
}

bool Draws(const TQRPrintedItem& item) {
    if (!item.Transparent || item.Frame.Any()) return true;
    switch (item.kind) {
        case TQRPrintedItem::Kind::Text:
            return !item.Text.isEmpty();
        case TQRPrintedItem::Kind::Image:
            return !item.Picture.isNull();
        case TQRPrintedItem::Kind::Shape:
            return item.PenWidth > 0;
    }
    return true;
}

}  // namespace

TQRPdfDocument::TQRPdfDocument(const QString& title) : d(std::make_unique<Impl>()) {
    d->pdf = HPDF_New(&Impl::OnError, d.get());
    if (!d->pdf) throw EReportError(QStringLiteral("Não foi possível gerar o PDF: sem memória"));
    HPDF_SetCompressionMode(d->pdf, HPDF_COMP_ALL);
    HPDF_SetInfoAttr(d->pdf, HPDF_INFO_CREATOR, "ORVEX");
    if (!title.isEmpty()) {
        std::string t;
        if (ToWinAnsi(title, t)) HPDF_SetInfoAttr(d->pdf, HPDF_INFO_TITLE, t.c_str());
    }
    d->Check();
}

TQRPdfDocument::~TQRPdfDocument() = default;

int TQRPdfDocument::PageCount() const { return d->pages; }

void TQRPdfDocument::AddPages(TQuickRep& report) {
    if (!report.Prepared()) report.Prepare();
    for (int n = 1; n <= report.PageCount(); ++n) AddPage(report.PreparedPage(n));
}

void TQRPdfDocument::AddPage(const TQRPreparedPage& p) {
    HPDF_Page page = HPDF_AddPage(d->pdf);
    d->Check();
    // Whole points, as paper sizes are given in PDF (A4 is 595 x 842).
    const qreal w = std::round(p.Size.width() * kPt), h = std::round(p.Size.height() * kPt);
    HPDF_Page_SetWidth(page, w);
    HPDF_Page_SetHeight(page, h);
    // The base faces take the same names on every page, so that shared content finds them.
    HPDF_Page_GetLocalFontName(page, d->Face(0));
    HPDF_Page_GetLocalFontName(page, d->Face(1));
    HPDF_Dict first = static_cast<HPDF_PageAttr>(page->attr)->contents;

    // What prints as its layout has it, in the base faces, and that no item drawn before it
    // covers, is drawn first, from content shared by the pages that print the same.
    const size_t n = p.Items.size();
    std::vector<char> common(n, 0);
    std::vector<const QRectF*> covering;
    std::string key;
    for (size_t i = 0; i < n; ++i) {
        const TQRPrintedItem& item = p.Items[i];
        if (!Draws(item)) continue;
        bool shared =
            item.Template && item.kind != TQRPrintedItem::Kind::Image && !item.Font.italic();
        if (shared)
            for (const QRectF* c : covering)
                if (c->intersects(item.Rect)) {
                    shared = false;
                    break;
                }
        if (shared && item.kind == TQRPrintedItem::Kind::Text) {
            std::string& probe = d->buffer;
            shared = ToWinAnsi(item.Text, probe);
        }
        if (shared) {
            common[i] = 1;
            const qreal geo[4] = {item.Rect.x(), item.Rect.y(), item.Rect.width(),
                                  item.Rect.height()};
            key.append(reinterpret_cast<const char*>(&item.Template), sizeof(item.Template));
            key.append(reinterpret_cast<const char*>(geo), sizeof(geo));
        } else if (Opaque(item)) {
            covering.push_back(&item.Rect);
        }
    }

    TPainter painter(*d, page, h);
    if (!key.empty()) {
        const auto it = d->shared.find(key);
        if (it != d->shared.end()) {
            HPDF_Page_Insert_Shared_Content_Stream(page, it->second);
        } else {
            HPDF_Dict stream = nullptr;
            HPDF_Page_New_Content_Stream(page, &stream);
            const std::string made = Impl::PackedShared(key);
            if (made.empty()) {
                HPDF_Page_GSave(page);
                for (size_t i = 0; i < n; ++i)
                    if (common[i]) painter.Item(p.Items[i]);
                painter.EndText();
                HPDF_Page_GRestore(page);
            }
            HPDF_Page_New_Content_Stream(page, nullptr);
            if (made.empty()) {
                const size_t before = d->packed_.size();
                d->Pack(stream, d->packed_);
                if (d->packed_.size() > before) Impl::PackedShared(key, &d->packed_.back().bytes);
            } else {
                d->Pack(stream, d->packed_, &made);
            }
            d->shared.emplace(std::move(key), stream);
            painter.Reset();
        }
        // The page's first stream stays empty (the streams after it took its filter when
        // they were made).
        d->Pack(first, d->pagePacked_);
    }
    for (size_t i = 0; i < n; ++i)
        if (!common[i] && Draws(p.Items[i])) painter.Item(p.Items[i]);
    painter.EndText();
    auto* attr = static_cast<HPDF_PageAttr>(page->attr);
    d->Pack(attr->contents, d->pagePacked_);
    attr->stream = attr->contents->stream;
    // The procedure sets are a hint no reader has needed since PDF 1.4; each page's list of
    // them would cost a kilobyte of the document's memory.
    if (auto* resources =
            static_cast<HPDF_Dict>(HPDF_Dict_GetItem(page, "Resources", HPDF_OCLASS_DICT)))
        HPDF_Dict_RemoveElement(resources, "ProcSet");
    d->Check();
    d->Spool(page, first);
    ++d->pages;
}

void TQRPdfDocument::Save(const QString& fileName) {
    const auto failed = [&](const QString& why) {
        return EReportError(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(fileName, why));
    };
    // Written beside the target and renamed over it once complete, straight from the document
    // (no copy of the file in memory); the temporary file is removed unless it took the
    // target's place.
    TGravacaoArquivo gravacao(fileName);
    if (gravacao.Erro() != 0) throw failed(DescricaoErroGravacao(gravacao.Erro()));
    const int fd = ::fcntl(gravacao.Descritor(), F_DUPFD_CLOEXEC, 0);
    std::FILE* out = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!out) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw failed(DescricaoErroGravacao(error));
    }
    try {
        d->WriteDocument(out);
    } catch (const EReportError& e) {
        std::fclose(out);
        d->error.clear();
        d->code = HPDF_OK;
        throw failed(e.Message());
    } catch (...) {
        std::fclose(out);
        throw;
    }
    if (std::fclose(out) != 0) throw failed(DescricaoErroGravacao(errno));
    if (const int error = gravacao.Conclui(); error != 0)
        throw failed(DescricaoErroGravacao(error));
}

}  // namespace orvex::report
