#pragma once
// The report engine: report forms made of bands that hold labels, data texts, memos, images,
// shapes and system data at positions in form units (pixels at 96 per inch, the unit of the
// form designer), all of them changeable at run time. Preparing a report lays its bands out on
// pages (the prepared pages, one display list per page, the engine's page "metafiles"); the
// prepared pages are rendered with QPainter to a printer, a PDF file or page images.
//
// A layout file (JSON, see LoadLayout) describes a report form; a report class loads its
// layout once and its code changes components found by name.
//
// What the layer keeps: a report shows what its code and its datasets give it; output goes only
// where the caller names it (a printer, a PDF, page images); barcodes and QR codes are drawn as
// vector shapes, never as a stretched bitmap. It includes platform/db (data texts read fields)
// and platform/ui (display formats), nothing above them.

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPrinter;
class QPrintPreviewDialog;

namespace orvex::db {
class TDataSet;
}

namespace orvex::report {

// Form units per inch.
constexpr qreal kUnitsPerInch = 96.0;
inline qreal MmToUnits(qreal mm) { return mm * kUnitsPerInch / 25.4; }

// A failure of the engine (layout file, output device).
class EReportError : public std::runtime_error {
public:
    explicit EReportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBandType {
    rbTitle,
    rbPageHeader,
    rbPageFooter,
    rbColumnHeader,
    rbDetail,
    rbSubDetail,
    rbSummary
};
enum class TPrinterOrientation { poPortrait, poLandscape };
enum class TQRSysDataType {
    qrsTime,
    qrsDate,
    qrsDateTime,
    qrsPageNumber,
    qrsReportTitle,
    qrsDetailNo,
    qrsDetailCount
};
enum class TShapeType { qrsRectangle, qrsHorLine, qrsVertLine, qrsCircle };

// Edges drawn around a component or band.
struct TQRFrame {
    bool DrawTop = false;
    bool DrawBottom = false;
    bool DrawLeft = false;
    bool DrawRight = false;
    qreal Width = 1;  // form units
    QColor Color = Qt::black;
    bool Any() const { return DrawTop || DrawBottom || DrawLeft || DrawRight; }
};

class TQRBand;
class TQRPrintable;
class TQuickRep;

// One drawn element of a prepared page, in page coordinates (form units).
struct TQRPrintedItem {
    enum class Kind { Text, Image, Shape };
    QString Name;  // the component that printed it
    // The layout's component when it printed exactly as its layout has it, else nullptr: such
    // items are the same on every report made from that layout, and outputs may keep them once.
    const TQRPrintable* Template = nullptr;
    Kind kind = Kind::Text;
    QRectF Rect;
    // Text
    QString Text;
    QFont Font;
    QColor FontColor = Qt::black;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool WordWrap = false;
    // Background and frame (any kind)
    bool Transparent = true;
    QColor Color = Qt::white;
    TQRFrame Frame;
    // Image
    QImage Picture;
    bool Stretch = false;
    bool Center = false;
    bool Proportional = false;
    bool Modules = false;
    // Shape
    TShapeType Shape = TShapeType::qrsRectangle;
    qreal PenWidth = 1;
    QColor PenColor = Qt::black;
    QColor BrushColor = Qt::transparent;
};

// A prepared page.
struct TQRPreparedPage {
    QSizeF Size;  // form units
    std::vector<TQRPrintedItem> Items;
    // The items a component printed on this page, in order.
    std::vector<const TQRPrintedItem*> ItemsOf(const QString& name) const;
    // Every text of the page, in printing order.
    QStringList Texts() const;
};

// ---------------------------------------------------------------------------------------------
// Components

class TQRPrintable {
public:
    explicit TQRPrintable(const QString& name);
    virtual ~TQRPrintable();
    TQRPrintable& operator=(const TQRPrintable&) = delete;

    const QString& Name() const { return name_; }
    TQRBand* Parent() const { return parent_; }
    virtual const char* ClassName() const = 0;
    // A copy outside any band, that knows this one as its layout's component.
    virtual std::unique_ptr<TQRPrintable> Clone() const = 0;
    // The component of the cached layout this one was copied from (nullptr when none).
    const TQRPrintable* Template() const { return template_; }

    qreal Left = 0, Top = 0, Width = 64, Height = 17;
    qreal Right() const { return Left + Width; }
    QRectF BoundsRect() const { return {Left, Top, Width, Height}; }
    bool Enabled = true;
    int Tag = 0;
    QFont Font;
    QColor FontColor = Qt::black;
    QColor Color = Qt::white;  // background, drawn unless Transparent
    bool Transparent = false;
    TAlignment Alignment = TAlignment::taLeftJustify;
    bool AutoSize = false;
    bool WordWrap = false;
    TQRFrame Frame;

    // Adds what the component prints now to the page, at the band's position.
    virtual void Print(TQRPreparedPage& page, const QPointF& bandOrigin) const;

protected:
    friend class TQRBand;
    friend class TQuickRep;
    TQRPrintable(const TQRPrintable& other);
    // The text printed now (empty for components without text).
    virtual QString PrintText() const { return {}; }
    // Whether the component prints what its layout's component prints.
    virtual bool SameAs(const TQRPrintable& other) const;
    TQRPrintedItem BaseItem(const QPointF& origin) const;
    void AddText(TQRPreparedPage& page, const QPointF& origin, const QString& text) const;

private:
    QString name_;
    TQRBand* parent_ = nullptr;
    const TQRPrintable* template_ = nullptr;
};

#define ORVEX_QR_CLONE(T)                                  \
    std::unique_ptr<TQRPrintable> Clone() const override { \
        return std::unique_ptr<T>(new T(*this));           \
    }

class TQRLabel : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    const char* ClassName() const override { return "TQRLabel"; }
    ORVEX_QR_CLONE(TQRLabel)
    QString Caption;

protected:
    QString PrintText() const override { return Caption; }
    bool SameAs(const TQRPrintable& other) const override;
};

// The value of a dataset field on the current record, as the field displays it. Without a
// dataset of its own it reads its band's dataset, or else the report's.
class TQRDBText : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    const char* ClassName() const override { return "TQRDBText"; }
    ORVEX_QR_CLONE(TQRDBText)
    QPointer<orvex::db::TDataSet> DataSet;
    QString DataField;

protected:
    QString PrintText() const override;
    bool SameAs(const TQRPrintable&) const override { return false; }
};

class TQRMemo : public TQRPrintable {
public:
    explicit TQRMemo(const QString& name) : TQRPrintable(name) { WordWrap = true; }
    const char* ClassName() const override { return "TQRMemo"; }
    ORVEX_QR_CLONE(TQRMemo)
    QStringList Lines;

protected:
    QString PrintText() const override { return Lines.join(QLatin1Char('\n')); }
    bool SameAs(const TQRPrintable& other) const override;
};

class TQRImage : public TQRPrintable {
public:
    explicit TQRImage(const QString& name) : TQRPrintable(name) { Transparent = true; }
    const char* ClassName() const override { return "TQRImage"; }
    ORVEX_QR_CLONE(TQRImage)
    QImage Picture;
    bool Stretch = false;
    bool Center = false;
    // Scaled to fit the component, keeping its proportions.
    bool Proportional = false;
    // A barcode or QR symbol: each dark pixel is a module drawn as a filled rectangle, so a PDF
    // holds vector shapes that viewers and printers never smooth, and a page image rasterises
    // the modules at its own resolution.
    bool Modules = false;
    void Print(TQRPreparedPage& page, const QPointF& bandOrigin) const override;

protected:
    bool SameAs(const TQRPrintable& other) const override;
};

class TQRShape : public TQRPrintable {
public:
    explicit TQRShape(const QString& name) : TQRPrintable(name) { Transparent = true; }
    const char* ClassName() const override { return "TQRShape"; }
    ORVEX_QR_CLONE(TQRShape)
    TShapeType Shape = TShapeType::qrsRectangle;
    qreal PenWidth = 1;
    QColor PenColor = Qt::black;
    QColor BrushColor = Qt::transparent;
    void Print(TQRPreparedPage& page, const QPointF& bandOrigin) const override;

protected:
    bool SameAs(const TQRPrintable& other) const override;
};

// Date, time, page number, report title... as the report knows them while printing.
class TQRSysData : public TQRPrintable {
public:
    using TQRPrintable::TQRPrintable;
    const char* ClassName() const override { return "TQRSysData"; }
    ORVEX_QR_CLONE(TQRSysData)
    TQRSysDataType Data = TQRSysDataType::qrsTime;
    QString Text;  // written before the value

protected:
    QString PrintText() const override;
    bool SameAs(const TQRPrintable&) const override { return false; }
};

// ---------------------------------------------------------------------------------------------
// Bands

class TQRBand {
public:
    TQRBand(TQuickRep* report, const QString& name, TBandType type);
    ~TQRBand();
    TQRBand(const TQRBand&) = delete;
    TQRBand& operator=(const TQRBand&) = delete;

    const QString& Name() const { return name_; }
    TQuickRep* Report() const { return report_; }
    TBandType BandType = TBandType::rbDetail;
    qreal Height = 40;
    // The band spans the page between the margins.
    qreal Width() const;
    bool Enabled = true;
    int Tag = 0;
    QColor Color = Qt::white;
    bool Transparent = true;
    TQRFrame Frame;

    // A sub-detail prints after each printing of its master band (the report's detail bands
    // when unset): once, or once per record of its own dataset when it has one.
    TQRBand* Master = nullptr;
    QPointer<orvex::db::TDataSet> DataSet;
    bool PrintIfEmpty = false;  // sub-detail with an empty dataset
    // Printed at the bottom of the page body (above the page footer); on a new page when the
    // bands before it leave no room.
    bool AlignToBottom = false;

    // Run before each printing; clear PrintBand to leave the band out this time.
    std::function<void(TQRBand* Sender, bool& PrintBand)> BeforePrint;

    // Components, in creation order.
    const std::vector<std::unique_ptr<TQRPrintable>>& Elements() const { return elements_; }
    // Adds a component placed as the report designer places a new one: side by side from the
    // left, 10 units right of the right edge of the rightmost component.
    template <class T>
    T* Add(const QString& name) {
        auto obj = std::make_unique<T>(name);
        T* raw = obj.get();
        raw->Font = ReportFont();
        raw->Left = RightmostEdge() + 10;
        Insert(std::move(obj));
        return raw;
    }
    // Adds a component at the position it holds.
    TQRPrintable* Insert(std::unique_ptr<TQRPrintable> element);
    // Removes and frees a component of this band.
    void Remove(TQRPrintable* element);
    // The right edge of the rightmost component (0 without components).
    qreal RightmostEdge() const;
    TQRPrintable* Find(const QString& name) const;
    // Components print in order: the last one is drawn over the others.
    void BringToFront(TQRPrintable* element);
    void SendToBack(TQRPrintable* element);

private:
    friend class TQuickRep;
    QFont ReportFont() const;
    QString name_;
    TQuickRep* report_;
    std::vector<std::unique_ptr<TQRPrintable>> elements_;
};

// ---------------------------------------------------------------------------------------------
// Reports

enum class TQRPaperSize { A4, Letter, Legal };

struct TQRPage {
    TQRPaperSize PaperSize = TQRPaperSize::A4;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    // Millimetres.
    qreal TopMargin = 10, BottomMargin = 10, LeftMargin = 10, RightMargin = 10;
};

struct TQRPrinterSettings {
    // Index into InstalledPrinters(); -1 is the system's default printer.
    int PrinterIndex = -1;
    int Copies = 1;
};

// The printers installed, in the system's order, as the output service lists them (CUPS for
// the default service).
QStringList InstalledPrinters();

class TQuickRep : public QObject {
    Q_OBJECT
public:
    explicit TQuickRep(QObject* owner = nullptr);
    ~TQuickRep() override;

    // Reads a layout file (a Qt resource path such as ":/forms/X.qrl.json" or a file). A layout
    // that names a base layout ("inherits") loads the base first; its own entries then add
    // bands and components or change those of the same name. Raises EReportError. A resource
    // layout is read once per process: a report without bands gets a copy of what it made.
    void LoadLayout(const QString& fileName);

    TQRPage Page;
    // Page and band geometry in form units, for the current orientation.
    QSizeF PageSize() const;
    qreal BandWidth() const;

    QString ReportTitle;
    // The font new components start from.
    QFont Font;
    bool PrintIfEmpty = true;
    // Page header on the first page and page footer on the last page.
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    QStringList Functions;  // the report functions the layout declares
    // The detail bands print once per record; without a dataset they print once.
    QPointer<orvex::db::TDataSet> DataSet;

    // Run when preparing starts; clear PrintReport to prepare no page.
    std::function<void(TQuickRep* Sender, bool& PrintReport)> BeforePrint;

    // Bands, in layout order.
    const std::vector<std::unique_ptr<TQRBand>>& Bands() const { return bands_; }
    TQRBand* AddBand(const QString& name, TBandType type);
    TQRBand* FindBand(const QString& name) const;
    // A component of any band by name.
    TQRPrintable* FindPrintable(const QString& name) const;
    template <class T>
    T* Find(const QString& name) const {
        return dynamic_cast<T*>(FindPrintable(name));
    }
    // Like Find, raising EReportError when there is no such component of that class.
    template <class T>
    T& Component(const QString& name) const {
        if (T* c = Find<T>(name)) return *c;
        throw EReportError(QStringLiteral("Componente '%1' não encontrado no relatório").arg(name));
    }

    // Preparing: lays the bands out on pages. The dataset is walked from its first record and
    // left on the record it was on.
    void Prepare();
    bool Prepared() const { return prepared_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    // Page n, counted from 1.
    const TQRPreparedPage& PreparedPage(int n) const;
    void ClearPreparedPages();
    // The moment printed by the date and time system data (the start of Prepare).
    QDateTime PrintDateTime() const { return printDateTime_; }
    // While preparing: the page being filled and the detail record.
    int PageNumber() const { return pageNumber_; }
    int DetailNumber() const { return detailNumber_; }
    int DetailCount() const { return detailCount_; }

    // Page n drawn on a painter, at the resolution of the painter's device, with the page's top
    // left corner at the painter's origin.
    void RenderPage(int n, QPainter& painter) const;
    // Page n as an image at `dpi` (white background). Prepares first when needed.
    QImage PageImage(int n, qreal dpi = kUnitsPerInch);
    // Writes every page to a PDF file (pages of the report's paper size); the file is replaced
    // only when complete. Prepares first when needed.
    void ExportToPdf(const QString& fileName);
    // Prints every page on a printer the caller set up.
    void Print(QPrinter& printer);
    // Prints on the printer of PrinterSettings through the printing service.
    void Print();
    // Shows the preview (modal) through the preview service.
    void Preview();

    TQRPrinterSettings PrinterSettings;

private:
    friend class TQRBand;
    friend struct Preparer;
    void ApplyLayout(const QString& fileName);
    void CopyLayout(const TQuickRep& source);
    void Index(TQRPrintable* element);
    std::vector<std::unique_ptr<TQRBand>> bands_;
    // Components by name and by case-folded name, as positions in components_: forms of
    // hundreds of components are filled by name, and a copy of a layout shares the tables.
    std::vector<TQRPrintable*> components_;
    QHash<QString, int> byName_;
    QHash<QString, int> byFoldedName_;
    std::vector<TQRPreparedPage> pages_;
    bool prepared_ = false;
    QDateTime printDateTime_;
    int pageNumber_ = 0;
    int detailNumber_ = 0;
    int detailCount_ = 0;
};

// ---------------------------------------------------------------------------------------------
// PDF files. The prepared pages of one or more reports, A4 or their own paper, written when the
// document is saved; the file is replaced only when complete. Text is in the standard
// Helvetica faces (Arial's metrics), with an embedded Unicode face for a text that needs one;
// what a page prints exactly as its layout has it is written once and shared by the pages
// that print the same, so a page carries only its own values, bars and modules.

class TQRPdfDocument {
public:
    explicit TQRPdfDocument(const QString& title = {});
    ~TQRPdfDocument();
    TQRPdfDocument(const TQRPdfDocument&) = delete;
    TQRPdfDocument& operator=(const TQRPdfDocument&) = delete;

    // Every page of the report, preparing it first when needed.
    void AddPages(TQuickRep& report);
    void AddPage(const TQRPreparedPage& page);
    int PageCount() const;
    void Save(const QString& fileName);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// ---------------------------------------------------------------------------------------------
// Output services. The preview and the printing go through services that tests replace; the
// default ones show QPrintPreviewDialog (maximized, fitted to the page, with PDF saving) and
// print through QPrinter on the chosen printer. On the offscreen platform nobody can look at a
// preview: the default service writes a line to stderr and returns.

class IReportOutputService {
public:
    virtual ~IReportOutputService() = default;
    virtual void Preview(TQuickRep& report) = 0;
    virtual void Print(TQuickRep& report) = 0;
    // The installed printers, in the system's order; a printer index counts in this list.
    virtual QStringList Printers();
};

IReportOutputService& ReportOutputService();
// nullptr puts the default back; the caller keeps ownership.
void SetReportOutputService(IReportOutputService* service);

class TScopedReportOutputService {
public:
    explicit TScopedReportOutputService(IReportOutputService& service);
    ~TScopedReportOutputService();
    TScopedReportOutputService(const TScopedReportOutputService&) = delete;
    TScopedReportOutputService& operator=(const TScopedReportOutputService&) = delete;

private:
    IReportOutputService* previous_;
};

// The default service's parts, for callers that want them directly.
void ShowPreviewDialog(TQuickRep& report);
// The preview dialog of a report on a printer the caller keeps, not yet shown.
std::unique_ptr<QPrintPreviewDialog> CreatePreviewDialog(TQuickRep& report, QPrinter& printer);
void PrintOnPrinter(TQuickRep& report);
// The printers CUPS knows.
QStringList SystemPrinters();

}  // namespace orvex::report
