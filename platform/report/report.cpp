/*
 * Lays a report's bands out into pages of positioned items and paints those pages later. Prepare
 * runs the report's hook and hands over to Preparer, which walks the dataset and lets the enabled
 * elements append their items to the current page. RenderPage draws the items of one page on a
 * QPainter, scaling layout units to the device, and PageImage does so on a new image, preparing
 * the report first when needed. Named elements are found through tables that hold positions in
 * components_, so those positions must not shift.
 */
#include "platform/report/report.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextOption>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/db/db.h"
#include "platform/report/render.h"
#include "platform/ui/format.h"

namespace orvex::report {

namespace {

// Text is measured as the designer shows it: at 96 dots per inch, whatever the screen.
QFontMetricsF MetricsOf(const QFont& font) {
    // The image lends its resolution to the metrics, so one pixel is enough, and being static it
    // is built once. QImage wants dots per metre: 96 / 0.0254 = 3779.5, rounded to 3780.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kUnitsPerInch / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return QFontMetricsF(font, &device);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Prepared pages

std::vector<const TQRPrintedItem*> TQRPreparedPage::ItemsOf(const QString& name) const {
    // The pointers lead into Items, so they hold until the page's items change or the pages are
    // cleared. The name must match in case, and one element gives an item each time its band is
    // printed.
    std::vector<const TQRPrintedItem*> out;
    for (const auto& item : Items)
        if (item.Name == name) out.push_back(&item);
    return out;
}

QStringList TQRPreparedPage::Texts() const {
    QStringList out;
    for (const auto& item : Items)
        if (item.kind == TQRPrintedItem::Kind::Text) out << item.Text;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Components

TQRPrintable::TQRPrintable(const QString& name) : Font(QStringLiteral("Arial"), 10), name_(name) {}
TQRPrintable::~TQRPrintable() = default;

// The copy remembers its source in template_, which BaseItem reads later, so the source must
// outlive the copy. The parent is not taken over: CopyLayout sets it once the copy is in its band.
TQRPrintable::TQRPrintable(const TQRPrintable& o)
    : Left(o.Left),
      Top(o.Top),
      Width(o.Width),
      Height(o.Height),
      Enabled(o.Enabled),
      Tag(o.Tag),
      Font(o.Font),
      FontColor(o.FontColor),
      Color(o.Color),
      Transparent(o.Transparent),
      Alignment(o.Alignment),
      AutoSize(o.AutoSize),
      WordWrap(o.WordWrap),
      Frame(o.Frame),
      name_(o.name_),
      template_(&o) {}

// Compares what affects the drawing; the name and Tag do not count. Derived classes call this
// first and then add their own fields.
bool TQRPrintable::SameAs(const TQRPrintable& o) const {
    const auto sameFrame = [](const TQRFrame& a, const TQRFrame& b) {
        return a.DrawTop == b.DrawTop && a.DrawBottom == b.DrawBottom && a.DrawLeft == b.DrawLeft &&
               a.DrawRight == b.DrawRight && a.Width == b.Width && a.Color == b.Color;
    };
    return Left == o.Left && Top == o.Top && Width == o.Width && Height == o.Height &&
           Enabled == o.Enabled && FontColor == o.FontColor && Color == o.Color &&
           Transparent == o.Transparent && Alignment == o.Alignment && AutoSize == o.AutoSize &&
           WordWrap == o.WordWrap && sameFrame(Frame, o.Frame) && Font == o.Font;
}

// The cast is unchecked, so o must be of this same class. BaseItem meets that by passing the
// element this one was copied from.
bool TQRLabel::SameAs(const TQRPrintable& o) const {
    return TQRPrintable::SameAs(o) && Caption == static_cast<const TQRLabel&>(o).Caption;
}

bool TQRMemo::SameAs(const TQRPrintable& o) const {
    return TQRPrintable::SameAs(o) && Lines == static_cast<const TQRMemo&>(o).Lines;
}

// cacheKey tells whether two images share the same data, without reading pixels. An image loaded
// twice therefore counts as different, while a plain copy counts as equal until one side is
// modified.
bool TQRImage::SameAs(const TQRPrintable& o) const {
    const auto& i = static_cast<const TQRImage&>(o);
    return TQRPrintable::SameAs(o) && Stretch == i.Stretch && Center == i.Center &&
           Proportional == i.Proportional && Modules == i.Modules &&
           Picture.cacheKey() == i.Picture.cacheKey();
}

bool TQRShape::SameAs(const TQRPrintable& o) const {
    const auto& sh = static_cast<const TQRShape&>(o);
    return TQRPrintable::SameAs(o) && Shape == sh.Shape && PenWidth == sh.PenWidth &&
           PenColor == sh.PenColor && BrushColor == sh.BrushColor;
}

// Fills what the kinds of item have in common; the callers add the kind and its content. Template
// is set only while the element still equals its source, so a change made by a handler before
// printing leaves it unset.
TQRPrintedItem TQRPrintable::BaseItem(const QPointF& origin) const {
    TQRPrintedItem item;
    item.Name = name_;
    if (template_ && SameAs(*template_)) item.Template = template_;
    item.Rect = BoundsRect().translated(origin);
    item.Font = Font;
    item.FontColor = FontColor;
    item.Alignment = Alignment;
    item.WordWrap = WordWrap;
    item.Transparent = Transparent;
    item.Color = Color;
    item.Frame = Frame;
    return item;
}

void TQRPrintable::AddText(TQRPreparedPage& page, const QPointF& origin,
                           const QString& text) const {
    TQRPrintedItem item = BaseItem(origin);
    item.kind = TQRPrintedItem::Kind::Text;
    item.Text = text;
    // A wrapped text keeps its width, because the width is what decides where its lines break.
    if (AutoSize && !WordWrap) {
        // The component grows or shrinks to its text, keeping the edge its alignment holds.
        const qreal w = std::ceil(MetricsOf(Font).horizontalAdvance(text)) + 1;
        QRectF r = item.Rect;
        // An advance of 60.2 gives w = 61 + 1 = 62. With the right edge at 200, right alignment
        // moves the left edge to 138; left alignment keeps the left edge, and centring keeps the
        // middle.
        switch (Alignment) {
            case TAlignment::taLeftJustify:
                r.setWidth(w);
                break;
            case TAlignment::taRightJustify:
                r.setLeft(r.right() - w);
                break;
            case TAlignment::taCenter:
                r = QRectF(r.center().x() - w / 2, r.top(), w, r.height());
                break;
        }
        item.Rect = r;
    }
    page.Items.push_back(std::move(item));
}

void TQRPrintable::Print(TQRPreparedPage& page, const QPointF& bandOrigin) const {
    AddText(page, bandOrigin, PrintText());
}

QString TQRDBText::PrintText() const {
    // Without a dataset of its own it reads its band's (a sub-detail's) or the report's.
    orvex::db::TDataSet* ds = DataSet;
    if (!ds && Parent()) ds = Parent()->DataSet;
    if (!ds && Parent() && Parent()->Report()) ds = Parent()->Report()->DataSet;
    // With no open dataset, no record or an unknown field the text is blank, so a report can still
    // be laid out without its data.
    if (!ds || !ds->Active() || ds->IsEmpty()) return {};
    const orvex::db::TField* field = ds->FindField(DataField);
    return field ? field->DisplayText() : QString();
}

void TQRImage::Print(TQRPreparedPage& page, const QPointF& bandOrigin) const {
    TQRPrintedItem item = BaseItem(bandOrigin);
    item.kind = TQRPrintedItem::Kind::Image;
    item.Picture = Picture;
    item.Stretch = Stretch;
    item.Center = Center;
    item.Proportional = Proportional;
    item.Modules = Modules;
    // One picture pixel becomes one layout unit, and the top left corner stays where it is. A
    // stretched picture keeps the component's rectangle, which it is meant to fill.
    if (AutoSize && !Picture.isNull() && !Stretch)
        item.Rect.setSize(QSizeF(Picture.width(), Picture.height()));
    page.Items.push_back(std::move(item));
}

void TQRShape::Print(TQRPreparedPage& page, const QPointF& bandOrigin) const {
    TQRPrintedItem item = BaseItem(bandOrigin);
    item.kind = TQRPrintedItem::Kind::Shape;
    item.Shape = Shape;
    item.PenWidth = PenWidth;
    item.PenColor = PenColor;
    item.BrushColor = BrushColor;
    page.Items.push_back(std::move(item));
}

QString TQRSysData::PrintText() const {
    const TQuickRep* report = Parent() ? Parent()->Report() : nullptr;
    // Outside a report there are no values to read, so the fixed Text stands alone.
    if (!report) return Text;
    // Prepare takes this time once at its start, so all pages of a run show the same moment,
    // however long the layout lasts.
    const QDateTime when = report->PrintDateTime();
    QString value;
    switch (Data) {
        case TQRSysDataType::qrsTime:
            value = when.time().toString(QStringLiteral("HH:mm:ss"));
            break;
        case TQRSysDataType::qrsDate:
            value = orvex::ui::DateToStr(when.date());
            break;
        case TQRSysDataType::qrsDateTime:
            value = orvex::ui::DateToStr(when.date()) + QLatin1Char(' ') +
                    when.time().toString(QStringLiteral("HH:mm:ss"));
            break;
        case TQRSysDataType::qrsPageNumber:
            // The number is that of the page being laid out when the element prints; the item then
            // holds it as plain text.
            value = QString::number(report->PageNumber());
            break;
        case TQRSysDataType::qrsReportTitle:
            value = report->ReportTitle;
            break;
        case TQRSysDataType::qrsDetailNo:
            value = QString::number(report->DetailNumber());
            break;
        case TQRSysDataType::qrsDetailCount:
            // The count is set before the first record is walked, so a text such as a total is
            // already right on the first page.
            value = QString::number(report->DetailCount());
            break;
    }
    return Text + value;
}

// ---------------------------------------------------------------------------------------------
// Bands

TQRBand::TQRBand(TQuickRep* report, const QString& name, TBandType type)
    : BandType(type), name_(name), report_(report) {}
TQRBand::~TQRBand() = default;

qreal TQRBand::Width() const { return report_ ? report_->BandWidth() : 0; }

QFont TQRBand::ReportFont() const { return report_ ? report_->Font : QFont(); }

// Takes ownership and returns a pointer that stays valid until the element is removed or the band
// goes. Names are compared without regard to case across the whole report, and a duplicate throws
// before anything changes, which also frees the element. Unnamed elements may repeat.
TQRPrintable* TQRBand::Insert(std::unique_ptr<TQRPrintable> element) {
    if (!element) return nullptr;
    if (report_ && !element->Name().isEmpty() && report_->FindPrintable(element->Name()))
        throw EReportError(
            QStringLiteral("Já existe um componente com o nome '%1'").arg(element->Name()));
    element->parent_ = this;
    elements_.push_back(std::move(element));
    if (report_) report_->Index(elements_.back().get());
    return elements_.back().get();
}

// Deletes the element, so the pointer is dead afterwards; one that is not in this band is ignored.
void TQRBand::Remove(TQRPrintable* element) {
    auto it = std::find_if(elements_.begin(), elements_.end(),
                           [element](const auto& e) { return e.get() == element; });
    if (it == elements_.end()) return;
    if (report_ && !element->Name().isEmpty()) {
        const int at = report_->byName_.value(element->Name(), -1);
        // The slot is emptied instead of erased: erasing would shift the elements behind it and
        // make their positions in the name tables wrong. Both names are taken out as well, so a
        // lookup does not reach the empty slot.
        if (at >= 0) report_->components_[at] = nullptr;
        report_->byName_.remove(element->Name());
        report_->byFoldedName_.remove(element->Name().toCaseFolded());
    }
    // This comes last because it destroys the element whose name the lines above still read.
    elements_.erase(it);
}

// Elements print in list order, so the last one lies on top. The others keep their order: bringing
// A forward turns A B C into B C A.
void TQRBand::BringToFront(TQRPrintable* element) {
    auto it = std::find_if(elements_.begin(), elements_.end(),
                           [element](const auto& e) { return e.get() == element; });
    if (it != elements_.end()) std::rotate(it, it + 1, elements_.end());
}

// The reverse of BringToFront: sending C back turns A B C into C A B, and C is then printed first,
// under the others.
void TQRBand::SendToBack(TQRPrintable* element) {
    auto it = std::find_if(elements_.begin(), elements_.end(),
                           [element](const auto& e) { return e.get() == element; });
    if (it != elements_.end()) std::rotate(elements_.begin(), it, it + 1);
}

// Disabled elements count too, and the result is 0 for a band without elements.
qreal TQRBand::RightmostEdge() const {
    qreal right = 0;
    for (const auto& e : elements_) right = std::max(right, e->Right());
    return right;
}

TQRPrintable* TQRBand::Find(const QString& name) const {
    TQRPrintable* p = report_ ? report_->FindPrintable(name) : nullptr;
    if (p && p->Parent() == this) return p;
    // The report's tables have answered already: the name is unknown or belongs to another band.
    // The scan below serves a band that has no report.
    if (report_) return nullptr;
    for (const auto& e : elements_)
        if (e->Name().compare(name, Qt::CaseInsensitive) == 0) return e.get();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Reports

TQuickRep::TQuickRep(QObject* owner) : QObject(owner), Font(QStringLiteral("Arial"), 10) {}
TQuickRep::~TQuickRep() = default;

QSizeF TQuickRep::PageSize() const {
    QSizeF mm;
    switch (Page.PaperSize) {
        case TQRPaperSize::A4:
            mm = {210, 297};
            break;
        case TQRPaperSize::Letter:
            mm = {215.9, 279.4};
            break;
        case TQRPaperSize::Legal:
            mm = {215.9, 355.6};
            break;
    }
    // The sizes above are portrait, so A4 on its side becomes 297 by 210 mm.
    if (Page.Orientation == TPrinterOrientation::poLandscape) mm.transpose();
    return {MmToUnits(mm.width()), MmToUnits(mm.height())};
}

qreal TQuickRep::BandWidth() const {
    return PageSize().width() - MmToUnits(Page.LeftMargin) - MmToUnits(Page.RightMargin);
}

// Bands and printables share one set of names, compared without regard to case. The report owns
// the band, and the returned pointer survives later additions, since the list holds pointers and
// not the bands themselves.
TQRBand* TQuickRep::AddBand(const QString& name, TBandType type) {
    if (FindBand(name) || FindPrintable(name))
        throw EReportError(QStringLiteral("Já existe um componente com o nome '%1'").arg(name));
    bands_.push_back(std::make_unique<TQRBand>(this, name, type));
    return bands_.back().get();
}

TQRBand* TQuickRep::FindBand(const QString& name) const {
    for (const auto& b : bands_)
        if (b->Name().compare(name, Qt::CaseInsensitive) == 0) return b.get();
    return nullptr;
}

// The position stored here must stay valid for the element's life, so components_ grows at its end
// and Remove leaves a gap. An unnamed element gets no slot and cannot be found by name.
void TQuickRep::Index(TQRPrintable* element) {
    if (element->Name().isEmpty()) return;
    const int at = int(components_.size());
    components_.push_back(element);
    byName_.insert(element->Name(), at);
    byFoldedName_.insert(element->Name().toCaseFolded(), at);
}

TQRPrintable* TQuickRep::FindPrintable(const QString& name) const {
    // The name as written first: the folded form costs a new string.
    auto it = byName_.constFind(name);
    if (it == byName_.cend()) {
        it = byFoldedName_.constFind(name.toCaseFolded());
        if (it == byFoldedName_.cend()) return nullptr;
    }
    return components_[*it];
}

// Expects a report that has no bands yet: bands are appended, while components_ and the name
// tables are replaced. Datasets and BeforePrint handlers are not taken over. The source must
// outlive this report, because the cloned elements keep pointers to their originals.
void TQuickRep::CopyLayout(const TQuickRep& source) {
    Page = source.Page;
    ReportTitle = source.ReportTitle;
    Font = source.Font;
    PrintIfEmpty = source.PrintIfEmpty;
    FirstPageHeader = source.FirstPageHeader;
    LastPageFooter = source.LastPageFooter;
    Functions = source.Functions;
    // The same components in the same order: the name tables are shared as they are.
    components_.assign(source.components_.size(), nullptr);
    std::vector<std::pair<const TQRBand*, TQRBand*>> bands;
    for (const auto& b : source.bands_) {
        bands_.push_back(std::make_unique<TQRBand>(this, b->Name(), b->BandType));
        TQRBand* c = bands_.back().get();
        bands.emplace_back(b.get(), c);
        c->Height = b->Height;
        c->Enabled = b->Enabled;
        c->Tag = b->Tag;
        c->Color = b->Color;
        c->Transparent = b->Transparent;
        c->Frame = b->Frame;
        c->PrintIfEmpty = b->PrintIfEmpty;
        c->AlignToBottom = b->AlignToBottom;
        c->elements_.reserve(b->elements_.size());
        for (const auto& e : b->elements_) {
            c->elements_.push_back(e->Clone());
            TQRPrintable* copy = c->elements_.back().get();
            copy->parent_ = c;
            // The copy goes into the slot its original has in the source, which is what makes the
            // source's name tables valid here. An unnamed element yields -1 and gets no slot.
            const int at = source.byName_.value(e->Name(), -1);
            if (at >= 0) components_[at] = copy;
        }
    }
    // Master links are set in a second pass, since a band may name a master that comes after it.
    // They have to lead to the copied bands: SubDetails compares pointers, and a link to a source
    // band would match nothing here.
    for (auto& [from, to] : bands)
        for (auto& [f2, t2] : bands)
            if (from->Master == f2) to->Master = t2;
    byName_ = source.byName_;
    byFoldedName_ = source.byFoldedName_;
}

// Pages count from 1, so page 1 is pages_[0]. The reference holds until the pages are cleared or
// prepared again.
const TQRPreparedPage& TQuickRep::PreparedPage(int n) const {
    if (n < 1 || n > PageCount())
        throw EReportError(QStringLiteral("Página %1 não existe no relatório").arg(n));
    return pages_[n - 1];
}

// Resetting prepared_ makes the next PageImage lay the report out again.
void TQuickRep::ClearPreparedPages() {
    pages_.clear();
    prepared_ = false;
}

// Lays the bands out, page by page, as the report engine prints them: page header, title,
// column header, the detail bands per record with their sub-details, summary, page footer.
struct Preparer {
    TQuickRep& r;
    QSizeF pageSize;
    qreal left = 0, top = 0, bottom = 0;
    // The top of the next band, in layout units from the top of the page; Place moves it down.
    qreal y = 0;
    qreal bodyStart = 0;  // y below the page header and column header of the current page

    // The margins and the paper size are read once, so a handler that changes them during the run
    // does not move these limits.
    explicit Preparer(TQuickRep& report)
        : r(report),
          pageSize(report.PageSize()),
          left(MmToUnits(report.Page.LeftMargin)),
          top(MmToUnits(report.Page.TopMargin)),
          bottom(report.PageSize().height() - MmToUnits(report.Page.BottomMargin)) {}

    // The list is built anew on each call, so a band that a handler enables or disables counts
    // from the next call on. Callers loop over this copy, not over bands_ itself. Bands of one
    // type print in the order they were added.
    std::vector<TQRBand*> OfType(TBandType t) const {
        std::vector<TQRBand*> out;
        for (const auto& b : r.bands_)
            if (b->BandType == t && b->Enabled) out.push_back(b.get());
        return out;
    }

    // Do not keep the reference across NewPage: adding a page may move the ones before it.
    TQRPreparedPage& Page() { return r.pages_.back(); }

    // Sums the enabled footers without asking their handlers, so a footer that then declines to
    // print still has its room reserved.
    qreal FooterHeight() const {
        qreal h = 0;
        for (TQRBand* b : OfType(TBandType::rbPageFooter)) h += b->Height;
        return h;
    }

    void Place(TQRBand* b) {
        const QPointF origin(left, y);
        // The background goes in before the elements and so lies under them. A pen width of 0
        // makes RenderPage skip the outline and draw just the fill and the frame.
        if (!b->Transparent || b->Frame.Any()) {
            TQRPrintedItem item;
            item.Name = b->Name();
            item.kind = TQRPrintedItem::Kind::Shape;
            item.Rect = QRectF(origin, QSizeF(b->Width(), b->Height));
            item.Transparent = b->Transparent;
            item.Color = b->Color;
            item.Frame = b->Frame;
            item.PenWidth = 0;
            Page().Items.push_back(std::move(item));
        }
        for (const auto& e : b->Elements())
            if (e->Enabled) e->Print(Page(), origin);
        // The band's own height sets the advance: an element that reaches below its band does not
        // push the next band down.
        y += b->Height;
    }

    // Runs the band's handler, which may alter the band as well as refuse it. It is therefore
    // called once per printing, before the band's height is used.
    static bool WantsPrint(TQRBand* b) {
        if (!b->Enabled) return false;
        bool print = true;
        if (b->BeforePrint) b->BeforePrint(b, print);
        return print;
    }

    void NewPage() {
        r.pages_.push_back(TQRPreparedPage{pageSize, {}});
        // Set before the headers print, because a page number element in them reads it.
        r.pageNumber_ = r.PageCount();
        y = top;
        if (r.pageNumber_ > 1 || r.FirstPageHeader)
            for (TQRBand* b : OfType(TBandType::rbPageHeader))
                if (WantsPrint(b)) Place(b);
    }

    void EndPage(bool last) {
        if (last && !r.LastPageFooter) return;
        // Footers stand on the bottom margin. With bottom at 1085 and footers 30 high in all, the
        // first starts at 1055.
        y = bottom - FooterHeight();
        for (TQRBand* b : OfType(TBandType::rbPageFooter))
            if (WantsPrint(b)) Place(b);
    }

    void ColumnHeaders() {
        for (TQRBand* b : OfType(TBandType::rbColumnHeader))
            if (WantsPrint(b)) Place(b);
        // PrintBand compares y with this to tell whether the page has body bands yet.
        bodyStart = y;
    }

    // Prints a body band, starting a new page first when it does not fit above the footer.
    void PrintBand(TQRBand* b) {
        // The handler runs before the page break is decided, so a page number read in it can still
        // be that of the page before.
        if (!WantsPrint(b)) return;
        // With the limit at 1055, a band 20 high at y = 1040 would end at 1060 and moves to a new
        // page. The second condition lets a band taller than the whole body print on a page that
        // has none yet, instead of leaving that page blank.
        if (y + b->Height > bottom - FooterHeight() && y > bodyStart) {
            EndPage(false);
            NewPage();
            ColumnHeaders();
        }
        // This moves the band down but not up, so it cannot cover what is already printed. With
        // the limit at 1055, a band 100 high goes to 955.
        if (b->AlignToBottom) y = std::max(y, bottom - FooterHeight() - b->Height);
        Place(b);
        // Sub-details may have sub-details of their own, reached by recursion; the Master links
        // must not form a loop, or it would not end.
        SubDetails(b);
    }

    // Prints the sub-detail bands hanging on the given master, after it. With a null master it
    // takes those that have none, which Run does once per record.
    void SubDetails(TQRBand* master) {
        for (TQRBand* sub : OfType(TBandType::rbSubDetail)) {
            if (sub->Master != master) continue;
            orvex::db::TDataSet* ds = sub->DataSet;
            // A band without a dataset is a fixed block, printed once for each printing of its
            // master.
            if (!ds) {
                PrintBand(sub);
                continue;
            }
            if (!ds->Active() || ds->IsEmpty()) {
                if (sub->PrintIfEmpty) PrintBand(sub);
                continue;
            }
            // The walk starts at the first record each time and leaves the dataset where it was,
            // also when a handler throws. The position is put back before the controls are enabled
            // again.
            const auto mark = ds->GetBookmark();
            ds->DisableControls();
            try {
                for (ds->First(); !ds->Eof(); ds->Next()) PrintBand(sub);
            } catch (...) {
                ds->GotoBookmark(mark);
                ds->EnableControls();
                throw;
            }
            ds->GotoBookmark(mark);
            ds->EnableControls();
        }
    }

    void Run() {
        orvex::db::TDataSet* ds = r.DataSet;
        // Without a dataset the report has one detail, so a plain form still prints. A closed
        // dataset counts as empty.
        const int count = ds ? (ds->Active() ? ds->RecordCount() : 0) : 1;
        r.detailCount_ = count;
        r.detailNumber_ = 0;
        // Returning before NewPage leaves the report with no pages at all.
        if (count == 0 && !r.PrintIfEmpty) return;

        NewPage();
        // Titles come before the column headers on the first page; on later pages the column
        // headers follow the page header directly.
        for (TQRBand* b : OfType(TBandType::rbTitle)) PrintBand(b);
        ColumnHeaders();
        auto details = [&] {
            // Raised before the bands print, so their handlers and detail number elements see 1
            // for the first record.
            ++r.detailNumber_;
            for (TQRBand* b : OfType(TBandType::rbDetail)) PrintBand(b);
            SubDetails(nullptr);
        };
        if (!ds) {
            // An empty dataset allowed by PrintIfEmpty runs neither branch: title, headers,
            // summary and footer still print, without details.
            details();
        } else if (count > 0) {
            for (ds->First(); !ds->Eof(); ds->Next()) details();
        }
        for (TQRBand* b : OfType(TBandType::rbSummary)) PrintBand(b);
        EndPage(true);
    }
};

// Drops the earlier pages first, so a failed run cannot leave old ones behind. The dataset is left
// on the record it was on, whether the layout succeeds or throws.
void TQuickRep::Prepare() {
    ClearPreparedPages();
    printDateTime_ = QDateTime::currentDateTime();
    pageNumber_ = 0;
    bool print = true;
    // Called before DataSet is read, so the handler may still open, filter or replace it. If it
    // refuses, the report counts as prepared with no pages.
    if (BeforePrint) BeforePrint(this, print);
    if (print) {
        orvex::db::TDataSet* ds = DataSet;
        const bool walk = ds && ds->Active() && !ds->IsEmpty();
        orvex::db::TDataSet::TBookmark mark = 0;
        if (walk) {
            mark = ds->GetBookmark();
            ds->DisableControls();
        }
        auto restore = [&] {
            if (!walk) return;
            // Handlers may have changed the data during the run, so the bookmark is checked before
            // it is used.
            if (ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
            ds->EnableControls();
        };
        try {
            Preparer(*this).Run();
        } catch (...) {
            restore();
            // Half a report is not kept. prepared_ is still false from ClearPreparedPages, so the
            // next PageImage tries again.
            pages_.clear();
            throw;
        }
        restore();
    }
    prepared_ = true;
}

// ---------------------------------------------------------------------------------------------
// Rendering

QRectF PictureRect(const QRectF& dr, const TQRPrintedItem& item, qreal sx, qreal sy) {
    if (item.Stretch) return dr;
    QSizeF size(item.Picture.width() * sx, item.Picture.height() * sy);
    // Proportional also enlarges: a 100 by 50 picture in a 200 by 200 rectangle becomes 200 by
    // 100, and centring then puts it 50 below the top. Without it the size may exceed dr, and the
    // caller has to clip.
    if (item.Proportional) size.scale(dr.size(), Qt::KeepAspectRatio);
    QPointF at = dr.topLeft();
    if (item.Center)
        at = QPointF(dr.center().x() - size.width() / 2, dr.center().y() - size.height() / 2);
    return {at, size};
}

std::vector<TModuleRun> ModuleRuns(const QImage& picture) {
    // Pictures of one or four bytes a pixel are read as they are; others converted.
    QImage img = picture;
    if (img.format() != QImage::Format_Grayscale8 && img.format() != QImage::Format_RGB32 &&
        img.format() != QImage::Format_ARGB32)
        img = img.convertToFormat(QImage::Format_Grayscale8);
    const bool gray = img.format() == QImage::Format_Grayscale8;
    const int w = img.width(), h = img.height();
    // Only the pixels are compared, not the padding a scan line may have at its end, which could
    // differ between equal rows.
    const qsizetype rowBytes = gray ? w : qsizetype(w) * 4;
    auto dark = [&](const uchar* line, int x) {
        if (gray) return line[x] < 128;
        return qGray(reinterpret_cast<const QRgb*>(line)[x]) < 128;
    };
    // open holds the rectangles that reach down to the latest row; done holds those that can grow
    // no further.
    std::vector<TModuleRun> open, done;
    const uchar* previous = nullptr;
    for (int y = 0; y < h; ++y) {
        const uchar* line = img.constScanLine(y);
        // A row like the one above extends its rectangles (every row of a barcode).
        if (previous && std::memcmp(previous, line, rowBytes) == 0) {
            for (TModuleRun& r : open) r.y1 = y + 1;
            continue;
        }
        // A differing row closes all open rectangles, even those whose pixels go on. Rows 1101,
        // 1101, 0101 give columns 0-2 and 3-4 over rows 0-2, then 1-2 and 3-4 over rows 2-3, the
        // ends not included.
        done.insert(done.end(), open.begin(), open.end());
        open.clear();
        for (int x = 0; x < w;) {
            if (!dark(line, x)) {
                ++x;
                continue;
            }
            int e = x;
            while (e < w && dark(line, e)) ++e;
            open.push_back({x, e, y, y + 1});
            x = e;
        }
        previous = line;
    }
    // The rectangles of the last rows are still open, as no differing row came to close them.
    done.insert(done.end(), open.begin(), open.end());
    return done;
}

namespace {

// A text of a fractional pixel size is drawn at this many times its size, in whole pixels, and
// scaled down.
constexpr qreal kAmpliacaoTexto = 4;

// Dark pixels as filled rectangles.
void DrawModules(QPainter& painter, const QRectF& dr, const TQRPrintedItem& item, qreal sx,
                 qreal sy) {
    // The picture must not be null, since its size divides below; RenderPage checks that first.
    const QImage& img = item.Picture;
    const QRectF target = PictureRect(dr, item, sx, sy);
    const qreal mw = target.width() / img.width();
    const qreal mh = target.height() / img.height();
    const std::vector<TModuleRun> done = ModuleRuns(img);
    // With smoothing, edges that fall between pixels would turn gray and blur the bars.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // On a raster image every module takes a whole number of pixels: bars of one width then
    // keep one width, and a reader takes the code even at screen resolution.
    const QTransform t = painter.deviceTransform();
    // A rotated or sheared painter has no whole-pixel grid to fit, so it takes the plain path at
    // the end.
    if (painter.device() && painter.device()->devType() == QInternal::Image &&
        t.type() <= QTransform::TxScale) {
        const QRectF dev = t.mapRect(target);
        // Whole pixels, never much wider than the component (a module of 1.98 pixels takes 2).
        auto inteiro = [](qreal v) { return std::max<qreal>(1, std::floor(v + 0.1)); };
        // A module of 2.95 pixels becomes 3 and one of 2.5 becomes 2, which leaves the symbol
        // narrower than its target. Anything under 1 is raised to 1, and the symbol may then
        // outgrow its target.
        const qreal pw = inteiro(dev.width() / img.width());
        const qreal ph = inteiro(dev.height() / img.height());
        // The symbol rarely fills its target exactly after that rounding. It is centred vertically
        // unless it is stretched and not centred, and centred horizontally only when Center is
        // set.
        const QPointF at(
            std::round(dev.center().x() - pw * img.width() / 2),
            std::round(item.Stretch && !item.Center ? dev.top()
                                                    : dev.center().y() - ph * img.height() / 2));
        const qreal left = item.Center ? at.x() : std::round(dev.left());
        painter.save();
        // The coordinates are device pixels already; the painter's transform would apply the scale
        // a second time.
        painter.resetTransform();
        for (const TModuleRun& r : done)
            painter.fillRect(QRectF(left + r.x0 * pw, at.y() + r.y0 * ph, (r.x1 - r.x0) * pw,
                                    (r.y1 - r.y0) * ph),
                             Qt::black);
        painter.restore();
        return;
    }
    for (const TModuleRun& r : done)
        painter.fillRect(QRectF(target.left() + r.x0 * mw, target.top() + r.y0 * mh,
                                (r.x1 - r.x0) * mw, (r.y1 - r.y0) * mh),
                         Qt::black);
}

}  // namespace

void TQuickRep::RenderPage(int n, QPainter& painter) const {
    const TQRPreparedPage& page = PreparedPage(n);
    const QPaintDevice* device = painter.device();
    // Factors from layout units to device pixels: with 96 units an inch, a 150 dpi device gives
    // 1.5625.
    const qreal sx = device ? device->logicalDpiX() / kUnitsPerInch : 1.0;
    const qreal sy = device ? device->logicalDpiY() / kUnitsPerInch : 1.0;
    auto dev = [&](const QRectF& r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    auto pen = [&](qreal width, const QColor& color) {
        QPen p(color);
        // A line is at least half a unit wide, so a frame of width 0 still shows.
        p.setWidthF(std::max<qreal>(width, 0.5) * sx);
        p.setCapStyle(Qt::FlatCap);
        return p;
    };

    // Drawn under a clip (a page in strips), what cannot reach it is left out: a page's texts
    // laid out again for every strip would cost more than the strips save.
    const bool culling = painter.hasClipping();
    const QRectF clip = culling ? painter.clipBoundingRect() : QRectF();
    // sy times the units per inch is the device's vertical resolution, so at 150 dpi a point is
    // 2.083 pixels.
    const qreal pxPerPt = sy * kUnitsPerInch / 72.0;

    painter.save();
    for (const TQRPrintedItem& item : page.Items) {
        const QRectF dr = dev(item.Rect);
        if (culling) {
            // Lines reach half their width past the rectangle; a text may take two lines of
            // its font below the top.
            const qreal m = std::max({item.PenWidth, item.Frame.Width, qreal(1)}) * sx + 2;
            // The margin also gives a line of zero height an area; intersects is false for an
            // empty rectangle, and the line would be left out.
            QRectF reach = dr.adjusted(-m, -m, m, m);
            if (item.kind == TQRPrintedItem::Kind::Text) {
                const qreal font = item.Font.pointSizeF() > 0 ? item.Font.pointSizeF() * pxPerPt
                                                              : item.Font.pixelSize() * sy;
                reach.setBottom(std::max(reach.bottom(), dr.top() + 2 * font + m));
            }
            if (!reach.intersects(clip)) continue;
        }
        // State is set where it is used: a save and restore around every item costs more
        // than the item on a PDF page.
        if (!item.Transparent) painter.fillRect(dr, item.Color);
        switch (item.kind) {
            case TQRPrintedItem::Kind::Text: {
                if (item.Text.isEmpty()) break;
                painter.setPen(item.FontColor);
                Qt::Alignment alinhamento = Qt::AlignTop;
                switch (item.Alignment) {
                    case TAlignment::taLeftJustify:
                        alinhamento |= Qt::AlignLeft;
                        break;
                    case TAlignment::taRightJustify:
                        alinhamento |= Qt::AlignRight;
                        break;
                    case TAlignment::taCenter:
                        alinhamento |= Qt::AlignHCenter;
                        break;
                }
                QTextOption opcao(alinhamento);
                opcao.setWrapMode(item.WordWrap ? QTextOption::WordWrap : QTextOption::NoWrap);
                // The font's own advances, as the PDF writer lays the text out.
                opcao.setUseDesignMetrics(true);
                // pointSizeF is negative for a font sized in pixels, and that size then counts as
                // layout units.
                const qreal px = item.Font.pointSizeF() > 0 ? item.Font.pointSizeF() * pxPerPt
                                                            : item.Font.pixelSize() * sy;
                // Qt sizes a font in whole pixels: 6 pt at 150 dpi is drawn at 13 px, not 12.5,
                // 4 % wider than the page was laid out, and a caption that fills its label
                // loses its last letter. Such a size is drawn from a whole size under a scale.
                const bool inteiro = px <= 0 || std::abs(px - std::round(px)) < 0.01;
                // 6 pt at 150 dpi is 12.5 pixels: the font is set to 50 and scaled by 0.25. 10 pt
                // is 20.83, so the font is set to 84, the next whole size above 83.33, and scaled
                // by 0.248.
                const qreal escala = inteiro ? 1.0 : px / std::ceil(px * kAmpliacaoTexto);
                QFont fonte = item.Font;
                if (!inteiro) fonte.setPixelSize(int(std::ceil(px * kAmpliacaoTexto)));
                painter.setFont(fonte);
                // Clipped to the component's width (drawText clips to its rectangle); a single
                // line may use its full height even in a component drawn lower than the font.
                QRectF box(QPointF(0, 0), dr.size() / escala);
                if (!item.WordWrap)
                    box.setHeight(std::max(box.height(), painter.fontMetrics().height() * 1.0));
                // The shift and the scale belong to this text alone, so the transform is put back
                // before the frame and the next items are drawn.
                const QTransform antes = painter.transform();
                painter.translate(dr.topLeft());
                painter.scale(escala, escala);
                painter.drawText(box, item.Text, opcao);
                painter.setTransform(antes);
                break;
            }
            case TQRPrintedItem::Kind::Image: {
                if (item.Picture.isNull()) break;
                // The clip is needed because a picture at its own size may be larger than its
                // component; the restore keeps it from later items.
                painter.save();
                painter.setClipRect(dr);
                if (item.Modules) {
                    DrawModules(painter, dr, item, sx, sy);
                } else if (item.Stretch) {
                    painter.drawImage(dr, item.Picture);
                } else {
                    // The same placement as PictureRect computes; a change to one has to be made
                    // in the other.
                    QSizeF size(item.Picture.width() * sx, item.Picture.height() * sy);
                    if (item.Proportional) size.scale(dr.size(), Qt::KeepAspectRatio);
                    QPointF at = dr.topLeft();
                    if (item.Center)
                        at = QPointF(dr.center().x() - size.width() / 2,
                                     dr.center().y() - size.height() / 2);
                    painter.drawImage(QRectF(at, size), item.Picture);
                }
                painter.restore();
                break;
            }
            case TQRPrintedItem::Kind::Shape: {
                // This skips the brush too, so such a shape shows just its background colour and
                // its frame.
                if (item.PenWidth <= 0) break;
                painter.setPen(pen(item.PenWidth, item.PenColor));
                painter.setBrush(item.BrushColor == Qt::transparent ? QBrush(Qt::NoBrush)
                                                                    : QBrush(item.BrushColor));
                switch (item.Shape) {
                    case TShapeType::qrsHorLine:
                        painter.drawLine(QPointF(dr.left(), dr.center().y()),
                                         QPointF(dr.right(), dr.center().y()));
                        break;
                    case TShapeType::qrsVertLine:
                        painter.drawLine(QPointF(dr.center().x(), dr.top()),
                                         QPointF(dr.center().x(), dr.bottom()));
                        break;
                    case TShapeType::qrsRectangle:
                        painter.drawRect(dr);
                        break;
                    case TShapeType::qrsCircle:
                        painter.drawEllipse(dr);
                        break;
                }
                break;
            }
        }
        // Drawn last, over the content. An empty text or a null picture leaves the switch and
        // still arrives here, so a blank component keeps its frame.
        if (item.Frame.Any()) {
            painter.setPen(pen(item.Frame.Width, item.Frame.Color));
            if (item.Frame.DrawTop) painter.drawLine(dr.topLeft(), dr.topRight());
            if (item.Frame.DrawBottom) painter.drawLine(dr.bottomLeft(), dr.bottomRight());
            if (item.Frame.DrawLeft) painter.drawLine(dr.topLeft(), dr.bottomLeft());
            if (item.Frame.DrawRight) painter.drawLine(dr.topRight(), dr.bottomRight());
        }
    }
    painter.restore();
}

// Pages count from 1, and a page that does not exist throws. A4 at 150 dpi gives 1240 by 1754
// pixels.
QImage TQuickRep::PageImage(int n, qreal dpi) {
    if (!prepared_) Prepare();
    const TQRPreparedPage& page = PreparedPage(n);
    const qreal s = dpi / kUnitsPerInch;
    QImage img(qRound(page.Size.width() * s), qRound(page.Size.height() * s), QImage::Format_RGB32);
    // RenderPage reads its scale from the image's resolution, so this must be set before the
    // painter starts. 150 dpi becomes 5906 dots per metre, which reads back as 150.
    const int dpm = qRound(dpi / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    // A new QImage holds undefined pixels, and items paint just their own areas.
    img.fill(Qt::white);
    QPainter painter(&img);
    RenderPage(n, painter);
    // Painting has to end before the image is handed back, since the painter works on it directly.
    painter.end();
    return img;
}

}  // namespace orvex::report
