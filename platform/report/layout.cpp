// Report layout files: JSON documents that describe a report form.
//
// {
//   "inherits": "C_Base.qrl.json",             base layout, relative to this file (optional)
//   "page": {"paper": "A4", "orientation": "portrait",
//            "margins": {"top": 10, "bottom": 10, "left": 10, "right": 10}},   millimetres
//   "reportTitle": "...", "printIfEmpty": true, "firstPageHeader": true, "lastPageFooter": true,
//   "functions": ["PAGENUMBER"], "font": {"family": "Arial", "size": 10},
//   "bands": [
//     {"name": "QRBand2", "type": "rbPageHeader", "height": 60, "enabled": true,
//      "master": "QRBand1", "color": "#ffffff", "transparent": true, "frame": {...},
//      "alignToBottom": false,
//      "components": [
//        {"class": "TQRLabel", "name": "QRLabel1", "left": 0, "top": 0, "width": 100,
//         "height": 17, "caption": "...", "alignment": "taRightJustify", "font": {...},
//         "autoSize": false, "transparent": true, "wordWrap": false, "enabled": true,
//         "tag": 0, "frame": {"top": true, "bottom": false, "left": false, "right": false,
//         "width": 1, "color": "#000000"}},
//        {"class": "TQRDBText", "dataField": "X"}, {"class": "TQRMemo", "lines": ["..."]},
//        {"class": "TQRImage", "picture": "logo.png", "stretch": true, "center": false,
//         "proportional": false, "modules": false},
//        {"class": "TQRShape", "shape": "qrsHorLine", "pen": 1, "penColor": "#000000",
//         "brush": "#ffffff"},
//        {"class": "TQRSysData", "data": "qrsPageNumber", "text": ""}]}]
// }
//
// A band or component that already exists (from the base layout) is changed by the entries
// given; others are added.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>
#include <mutex>

#include "platform/report/report.h"

namespace orvex::report {

namespace {

// Throwing is its only way out, so Create can end on a call to it without returning a value, and
// EnumOf can dereference its iterator after the check.
[[noreturn]] void Fail(const QString& file, const QString& what) {
    throw EReportError(QStringLiteral("Layout de relatório \"%1\" inválido: %2").arg(file, what));
}

// Matching is exact and case-sensitive: "A4" is found, "a4" is refused. A JSON value that is not a
// string reads as empty text, so a bare number ends in the same error as a misspelt name.
template <class E>
E EnumOf(const QString& file, const QJsonValue& v, const std::map<QString, E>& names) {
    const auto it = names.find(v.toString());
    if (it == names.end())
        Fail(file, QStringLiteral("valor desconhecido \"%1\"").arg(v.toString()));
    return it->second;
}

// Besides "#rrggbb", QColor reads "#aarrggbb" and SVG names such as "red". Text it cannot read is
// an error here, so a misspelt colour does not quietly become black.
QColor ColorOf(const QString& file, const QJsonValue& v) {
    QColor c = QColor::fromString(v.toString());
    if (!c.isValid()) Fail(file, QStringLiteral("cor inválida \"%1\"").arg(v.toString()));
    return c;
}

// Merges into the font passed in: {"bold": true} applied to Arial 10 gives Arial 10 bold. A size
// that is not a number reads as 0, which Qt refuses with a warning, leaving the old size.
void ApplyFont(const QJsonObject& o, QFont& font) {
    if (o.contains(u"family")) font.setFamily(o[u"family"].toString());
    if (o.contains(u"size")) font.setPointSizeF(o[u"size"].toDouble());
    if (o.contains(u"bold")) font.setBold(o[u"bold"].toBool());
    if (o.contains(u"italic")) font.setItalic(o[u"italic"].toBool());
    if (o.contains(u"underline")) font.setUnderline(o[u"underline"].toBool());
}

// Serves bands and components alike, edge by edge: {"bottom": true} on a frame that already draws
// its top leaves both drawn. Removing an inherited edge takes an explicit false.
void ApplyFrame(const QString& file, const QJsonObject& o, TQRFrame& f) {
    if (o.contains(u"top")) f.DrawTop = o[u"top"].toBool();
    if (o.contains(u"bottom")) f.DrawBottom = o[u"bottom"].toBool();
    if (o.contains(u"left")) f.DrawLeft = o[u"left"].toBool();
    if (o.contains(u"right")) f.DrawRight = o[u"right"].toBool();
    if (o.contains(u"width")) f.Width = o[u"width"].toDouble();
    if (o.contains(u"color")) f.Color = ColorOf(file, o[u"color"]);
}

// This map and the three below are filled during static initialisation, so a layout must not be
// loaded from another source file's static initialiser, which may run before them. An enumerator
// without an entry cannot be named in a layout.
const std::map<QString, TAlignment> kAlignments = {
    {QStringLiteral("taLeftJustify"), TAlignment::taLeftJustify},
    {QStringLiteral("taRightJustify"), TAlignment::taRightJustify},
    {QStringLiteral("taCenter"), TAlignment::taCenter}};

const std::map<QString, TBandType> kBandTypes = {
    {QStringLiteral("rbTitle"), TBandType::rbTitle},
    {QStringLiteral("rbPageHeader"), TBandType::rbPageHeader},
    {QStringLiteral("rbPageFooter"), TBandType::rbPageFooter},
    {QStringLiteral("rbColumnHeader"), TBandType::rbColumnHeader},
    {QStringLiteral("rbDetail"), TBandType::rbDetail},
    {QStringLiteral("rbSubDetail"), TBandType::rbSubDetail},
    {QStringLiteral("rbSummary"), TBandType::rbSummary}};

const std::map<QString, TQRSysDataType> kSysData = {
    {QStringLiteral("qrsTime"), TQRSysDataType::qrsTime},
    {QStringLiteral("qrsDate"), TQRSysDataType::qrsDate},
    {QStringLiteral("qrsDateTime"), TQRSysDataType::qrsDateTime},
    {QStringLiteral("qrsPageNumber"), TQRSysDataType::qrsPageNumber},
    {QStringLiteral("qrsReportTitle"), TQRSysDataType::qrsReportTitle},
    {QStringLiteral("qrsDetailNo"), TQRSysDataType::qrsDetailNo},
    {QStringLiteral("qrsDetailCount"), TQRSysDataType::qrsDetailCount}};

const std::map<QString, TShapeType> kShapes = {
    {QStringLiteral("qrsRectangle"), TShapeType::qrsRectangle},
    {QStringLiteral("qrsHorLine"), TShapeType::qrsHorLine},
    {QStringLiteral("qrsVertLine"), TShapeType::qrsVertLine},
    {QStringLiteral("qrsCircle"), TShapeType::qrsCircle}};

// The new object gets nothing but its name here; ApplyComponent fills in the rest. A component
// entry without "class" arrives as empty text, matches no branch and fails. A new class needs a
// branch here, and one in ApplyComponent if it has properties of its own.
std::unique_ptr<TQRPrintable> Create(const QString& file, const QString& cls, const QString& name) {
    if (cls == u"TQRLabel") return std::make_unique<TQRLabel>(name);
    if (cls == u"TQRDBText") return std::make_unique<TQRDBText>(name);
    if (cls == u"TQRMemo") return std::make_unique<TQRMemo>(name);
    if (cls == u"TQRImage") return std::make_unique<TQRImage>(name);
    if (cls == u"TQRShape") return std::make_unique<TQRShape>(name);
    if (cls == u"TQRSysData") return std::make_unique<TQRSysData>(name);
    Fail(file, QStringLiteral("classe de componente desconhecida \"%1\"").arg(cls));
}

// Works in two steps: first the properties that all components share, then those of the object's
// real class, found by casting. A key meant for another class is ignored, such as "caption" on a
// TQRMemo.
void ApplyComponent(const QString& file, const QDir& dir, const QJsonObject& o, TQRPrintable& c) {
    if (o.contains(u"left")) c.Left = o[u"left"].toDouble();
    if (o.contains(u"top")) c.Top = o[u"top"].toDouble();
    if (o.contains(u"width")) c.Width = o[u"width"].toDouble();
    if (o.contains(u"height")) c.Height = o[u"height"].toDouble();
    if (o.contains(u"enabled")) c.Enabled = o[u"enabled"].toBool();
    // toInt gives 0 for anything that is not a whole number, so 2.5 or "7" in quotes sets the tag
    // to 0.
    if (o.contains(u"tag")) c.Tag = o[u"tag"].toInt();
    if (o.contains(u"font")) ApplyFont(o[u"font"].toObject(), c.Font);
    if (o.contains(u"fontColor")) c.FontColor = ColorOf(file, o[u"fontColor"]);
    if (o.contains(u"color")) c.Color = ColorOf(file, o[u"color"]);
    if (o.contains(u"transparent")) c.Transparent = o[u"transparent"].toBool();
    if (o.contains(u"alignment")) c.Alignment = EnumOf(file, o[u"alignment"], kAlignments);
    if (o.contains(u"autoSize")) c.AutoSize = o[u"autoSize"].toBool();
    if (o.contains(u"wordWrap")) c.WordWrap = o[u"wordWrap"].toBool();
    if (o.contains(u"frame")) ApplyFrame(file, o[u"frame"].toObject(), c.Frame);

    // The first cast that succeeds ends the chain. A class derived from one tested here would have
    // to be tested before its base, or its own keys would not be read.
    if (auto* label = dynamic_cast<TQRLabel*>(&c)) {
        if (o.contains(u"caption")) label->Caption = o[u"caption"].toString();
    } else if (auto* text = dynamic_cast<TQRDBText*>(&c)) {
        if (o.contains(u"dataField")) text->DataField = o[u"dataField"].toString();
    } else if (auto* memo = dynamic_cast<TQRMemo*>(&c)) {
        if (o.contains(u"lines")) {
            // The list is replaced, not extended: a base with ["a", "b"] and a derived entry with
            // ["c"] leaves just "c", and an empty array clears the memo.
            memo->Lines.clear();
            for (const QJsonValue& v : o[u"lines"].toArray()) memo->Lines << v.toString();
        }
    } else if (auto* image = dynamic_cast<TQRImage*>(&c)) {
        if (o.contains(u"stretch")) image->Stretch = o[u"stretch"].toBool();
        if (o.contains(u"center")) image->Center = o[u"center"].toBool();
        if (o.contains(u"proportional")) image->Proportional = o[u"proportional"].toBool();
        if (o.contains(u"modules")) image->Modules = o[u"modules"].toBool();
        if (o.contains(u"picture")) {
            const QString path = o[u"picture"].toString();
            QImage img;
            // The path is taken from the folder of the layout being applied, and an absolute path
            // is used as it stands. An empty path skips loading and leaves img null, which is how
            // a derived layout removes an inherited picture.
            if (!path.isEmpty() && !img.load(dir.filePath(path)))
                Fail(file, QStringLiteral("imagem \"%1\" não encontrada").arg(path));
            image->Picture = img;
        }
    } else if (auto* shape = dynamic_cast<TQRShape*>(&c)) {
        if (o.contains(u"shape")) shape->Shape = EnumOf(file, o[u"shape"], kShapes);
        // In PDF files a width of 0 or less leaves the shape undrawn, brush included; its
        // background and frame still print.
        if (o.contains(u"pen")) shape->PenWidth = o[u"pen"].toDouble();
        if (o.contains(u"penColor")) shape->PenColor = ColorOf(file, o[u"penColor"]);
        if (o.contains(u"brush")) shape->BrushColor = ColorOf(file, o[u"brush"]);
    } else if (auto* sys = dynamic_cast<TQRSysData*>(&c)) {
        if (o.contains(u"data")) sys->Data = EnumOf(file, o[u"data"], kSysData);
        if (o.contains(u"text")) sys->Text = o[u"text"].toString();
    }
}

}  // namespace

namespace {

// The layouts of the resources, read once: they cannot change while the program runs.
struct TLayoutCache {
    // Guards the map alone. The cached reports are read after it is released, which works because
    // they do not change once stored.
    std::mutex lock;
    // Keyed by the name exactly as given, so two spellings of one path make two entries. Entries
    // are not replaced or erased: LoadLayout holds a bare pointer to one outside the lock, and the
    // PDF writer counts on layout components living as long as the process.
    std::map<QString, std::unique_ptr<TQuickRep>> layouts;
};

// Threads that make the first call together still build one cache, as the language guarantees for
// local statics.
TLayoutCache& LayoutCache() {
    static TLayoutCache* cache = new TLayoutCache;  // outlives every report
    return *cache;
}

}  // namespace

// Picks between two routes. A resource layout loaded into a report without bands is copied from
// the cache; anything else is read from its file and merged into what the report already holds.
void TQuickRep::LoadLayout(const QString& fileName) {
    // A leading colon marks a Qt resource. Disk files may change between loads, so they are read
    // afresh. A report that has bands needs the entries merged into them, and a finished copy from
    // the cache cannot do that.
    if (!fileName.startsWith(QLatin1Char(':')) || !bands_.empty()) {
        ApplyLayout(fileName);
        return;
    }
    TLayoutCache& cache = LayoutCache();
    const TQuickRep* source = nullptr;
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        const auto it = cache.layouts.find(fileName);
        if (it != cache.layouts.end()) source = it->second.get();
    }
    if (!source) {
        // Parsing runs without the lock. The layout may inherit from another resource, and
        // ApplyLayout then comes back through LoadLayout, which takes the same non-recursive
        // mutex: holding it here would deadlock.
        auto made = std::make_unique<TQuickRep>();
        // This must be ApplyLayout: LoadLayout on this empty report would miss the cache again and
        // recurse without end. If it throws, nothing has been stored and the next load tries
        // again.
        made->ApplyLayout(fileName);
        std::lock_guard<std::mutex> guard(cache.lock);
        auto& slot = cache.layouts[fileName];
        // Two threads may have parsed the same layout at once. The first one stored stays, because
        // a pointer to it may already be in use, and the later one is dropped.
        if (!slot) slot = std::move(made);
        source = slot.get();
    }
    CopyLayout(*source);
}

// Applies the base layout first, then the page, the report's own settings and the bands in file
// order, so later values win. A key that is absent leaves its setting alone. When an entry is
// refused by an exception, whatever was applied before it stays in the report.
void TQuickRep::ApplyLayout(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(
            QStringLiteral("Layout de relatório \"%1\" não encontrado").arg(fileName));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (doc.isNull()) Fail(fileName, error.errorString());
    const QJsonObject root = doc.object();
    // Base layouts and pictures are both found from this folder, so each file in a chain of
    // layouts uses its own. For ":/forms/a.json" it is ":/forms", which keeps a relative base
    // among the resources and so eligible for the cache.
    const QDir dir = QFileInfo(fileName).dir();

    // Has to come before everything else, or the base would overwrite this file's values. At this
    // point a fresh report has no bands, so a resource base shared by many forms is parsed once
    // and then copied. The chain must end in a layout without "inherits".
    if (root.contains(u"inherits")) LoadLayout(dir.filePath(root[u"inherits"].toString()));

    if (root.contains(u"page")) {
        const QJsonObject page = root[u"page"].toObject();
        if (page.contains(u"paper"))
            Page.PaperSize = EnumOf(
                fileName, page[u"paper"],
                std::map<QString, TQRPaperSize>{{QStringLiteral("A4"), TQRPaperSize::A4},
                                                {QStringLiteral("Letter"), TQRPaperSize::Letter},
                                                {QStringLiteral("Legal"), TQRPaperSize::Legal}});
        if (page.contains(u"orientation"))
            Page.Orientation =
                EnumOf(fileName, page[u"orientation"],
                       std::map<QString, TPrinterOrientation>{
                           {QStringLiteral("portrait"), TPrinterOrientation::poPortrait},
                           {QStringLiteral("landscape"), TPrinterOrientation::poLandscape}});
        // Without "margins" this is an empty object and the four margins stay as they were.
        const QJsonObject m = page[u"margins"].toObject();
        if (m.contains(u"top")) Page.TopMargin = m[u"top"].toDouble();
        if (m.contains(u"bottom")) Page.BottomMargin = m[u"bottom"].toDouble();
        if (m.contains(u"left")) Page.LeftMargin = m[u"left"].toDouble();
        if (m.contains(u"right")) Page.RightMargin = m[u"right"].toDouble();
    }
    if (root.contains(u"reportTitle")) ReportTitle = root[u"reportTitle"].toString();
    if (root.contains(u"printIfEmpty")) PrintIfEmpty = root[u"printIfEmpty"].toBool();
    if (root.contains(u"firstPageHeader")) FirstPageHeader = root[u"firstPageHeader"].toBool();
    if (root.contains(u"lastPageFooter")) LastPageFooter = root[u"lastPageFooter"].toBool();
    if (root.contains(u"functions")) {
        // As with memo lines, a given list replaces the inherited one whole.
        Functions.clear();
        for (const QJsonValue& v : root[u"functions"].toArray()) Functions << v.toString();
    }
    // Must precede the bands, because components created below start from this font. Those that
    // came from the base keep the font they already have.
    if (root.contains(u"font")) ApplyFont(root[u"font"].toObject(), Font);

    for (const QJsonValue& bv : root[u"bands"].toArray()) {
        const QJsonObject bo = bv.toObject();
        const QString name = bo[u"name"].toString();
        if (name.isEmpty()) Fail(fileName, QStringLiteral("banda sem nome"));
        TQRBand* band = FindBand(name);
        if (!band) {
            // A type is compulsory just for a new band. An existing one keeps its type when the
            // entry is silent, or takes the new one in the branch below.
            if (!bo.contains(u"type"))
                Fail(fileName, QStringLiteral("banda \"%1\" sem tipo").arg(name));
            band = AddBand(name, EnumOf(fileName, bo[u"type"], kBandTypes));
        } else if (bo.contains(u"type")) {
            band->BandType = EnumOf(fileName, bo[u"type"], kBandTypes);
        }
        if (bo.contains(u"height")) band->Height = bo[u"height"].toDouble();
        if (bo.contains(u"enabled")) band->Enabled = bo[u"enabled"].toBool();
        if (bo.contains(u"tag")) band->Tag = bo[u"tag"].toInt();
        if (bo.contains(u"color")) band->Color = ColorOf(fileName, bo[u"color"]);
        if (bo.contains(u"transparent")) band->Transparent = bo[u"transparent"].toBool();
        if (bo.contains(u"frame")) ApplyFrame(fileName, bo[u"frame"].toObject(), band->Frame);
        if (bo.contains(u"printIfEmpty")) band->PrintIfEmpty = bo[u"printIfEmpty"].toBool();
        if (bo.contains(u"alignToBottom")) band->AlignToBottom = bo[u"alignToBottom"].toBool();
        if (bo.contains(u"master")) {
            const QString master = bo[u"master"].toString();
            // The master is looked up at once, so it must come from the base layout or stand
            // earlier in "bands": QRBand2 can name QRBand1 only after QRBand1 has been added. An
            // empty name detaches an inherited master.
            band->Master = master.isEmpty() ? nullptr : FindBand(master);
            if (!master.isEmpty() && !band->Master)
                Fail(fileName, QStringLiteral("banda mestre \"%1\" não existe").arg(master));
        }
        for (const QJsonValue& cv : bo[u"components"].toArray()) {
            const QJsonObject co = cv.toObject();
            const QString cname = co[u"name"].toString();
            if (cname.isEmpty()) Fail(fileName, QStringLiteral("componente sem nome"));
            // The search covers the report, not just this band, so component names must be unique
            // across bands. An existing component listed under another band is changed where it is
            // and does not move.
            TQRPrintable* c = FindPrintable(cname);
            if (!c) {
                auto created = Create(fileName, co[u"class"].toString(), cname);
                // Set before ApplyComponent so that a partial "font" builds on it: with the report
                // in Arial 10, {"italic": true} gives Arial 10 italic.
                created->Font = Font;
                // The band takes ownership and created is empty from here on; c is the pointer to
                // go on using.
                c = band->Insert(std::move(created));
            } else if (co.contains(u"class") && co[u"class"].toString() != c->ClassName()) {
                Fail(fileName, QStringLiteral("componente \"%1\" já existe como %2")
                                   .arg(cname, QLatin1String(c->ClassName())));
            }
            ApplyComponent(fileName, dir, co, *c);
        }
    }
}

}  // namespace orvex::report
