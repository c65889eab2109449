/*
 * Builds the printable boleto form from a report layout stored in the Qt resources, fills in the
 * bank pictures and keeps the barcode picture in step with its code. The base constructor loads
 * the layout first, because the picture components are looked up in it by name, and the bank
 * variants choose a layout and may then replace pictures. The barcode can be drawn at once from a
 * code object, or later when the detail band is about to print. Both ways record the code and the
 * picture's cache key, which lets the band skip a redraw.
 */
#include "boleto/boleto_form.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <map>

#include "boleto/codigo_barra.h"

// Kept outside the namespace because Q_INIT_RESOURCE declares a function that must be found at
// global scope.
static void CarregaLayoutsBoleto() { Q_INIT_RESOURCE(Boletos); }

namespace boleto {

using namespace orvex::report;

namespace {

// The pictures of the form: plain boxes with the bank's code and short name, drawn here
// rather than stored, so that no bank's artwork is copied.
const std::map<QString, QString>& NomesCurtos() {
    // A code needs an entry here for LogoBanco to draw it. Each code in kLogos has one; 104 is
    // here too, though TBoleto104 places that picture itself.
    static const std::map<QString, QString> nomes = {
        {QStringLiteral("021"), QStringLiteral("BANESTES")},
        {QStringLiteral("033"), QStringLiteral("SANTANDER")},
        {QStringLiteral("094"), QStringLiteral("FINAXIS")},
        {QStringLiteral("104"), QStringLiteral("CAIXA")},
        {QStringLiteral("133"), QStringLiteral("CRESOL")},
        {QStringLiteral("208"), QStringLiteral("BTG")},
        {QStringLiteral("212"), QStringLiteral("ORIGINAL")},
        {QStringLiteral("224"), QStringLiteral("FIBRA")},
        {QStringLiteral("246"), QStringLiteral("ABC")},
        {QStringLiteral("274"), QStringLiteral("BMP")},
        {QStringLiteral("329"), QStringLiteral("QI")},
        {QStringLiteral("336"), QStringLiteral("C6 BANK")},
        {QStringLiteral("341"), QStringLiteral("ITAÚ")},
        {QStringLiteral("356"), QStringLiteral("REAL")},
        {QStringLiteral("399"), QStringLiteral("HSBC")},
        {QStringLiteral("457"), QStringLiteral("UY3")},
        {QStringLiteral("604"), QStringLiteral("INDUSTRIAL")},
        {QStringLiteral("637"), QStringLiteral("SOFISA")},
        {QStringLiteral("643"), QStringLiteral("PINE")},
        {QStringLiteral("653"), QStringLiteral("VOITER")},
        {QStringLiteral("707"), QStringLiteral("DAYCOVAL")},
        {QStringLiteral("748"), QStringLiteral("SICREDI")},
        {QStringLiteral("756"), QStringLiteral("SICOOB")},
    };
    return nomes;
}

// The logo components of each bank, in every band of TBoleto and its variants.
struct TLogo {
    const char* Codigo;
    // Refers to an array it does not own. For kLogos that array is static; a TLogo built in a
    // function must not outlive its braces.
    std::initializer_list<const char*> Componentes;
};
const TLogo kLogos[] = {
    {"399", {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco03"}},
    {"356",
     {"imgNomeBancoEntregaReal", "imgNomeBancoReal", "imgNomeBancoReal2", "imgNomeBancoReal3"}},
    {"748",
     {"imgNomeBancoEntregaSicredi", "imgNomeBancoSicredi", "imgNomeBancoSicredi2",
      "imgNomeBancoSicredi3"}},
    {"341",
     {"imgNomeBancoEntregaItau", "imgNomeBancoItau", "imgNomeBancoItau2", "imgNomeBancoItau3"}},
    {"653",
     {"imgNomeBancoEntregaVoiter", "imgNomeBancoVoiter", "imgNomeBancoVoiter2",
      "imgNomeBancoVoiter3"}},
    {"033",
     {"imgNomeBancoEntregaSantander", "imgNomeBancoSantander", "imgNomeBancoSantander2",
      "imgNomeBancoSantander3"}},
    {"246", {"imgNomeBancoEntregaABC", "imgNomeBancoABC", "imgNomeBancoABC2", "imgNomeBancoABC3"}},
    {"756",
     {"imgNomeBancoEntregaSicoob", "imgNomeBancoSicoob", "imgNomeBancoSicoob2",
      "imgNomeBancoSicoob3"}},
    {"707", {"imgNomeBancoDaycoval1", "imgNomeBancoDaycoval2", "imgNomeBancoDaycoval3"}},
    {"224", {"imgNomeBancoFibra1", "imgNomebancoFibra2", "imgNomeBancoFibra3"}},
    {"212",
     {"imgNomeBancoEntregaOriginal", "imgNomeBancoOriginal", "imgNomeBancoOriginal2",
      "imgNomeBancoOriginal3"}},
    {"643",
     {"imgNomeBancoEntregaPine", "imgNomeBancoPine1", "imgNomeBancoPine2", "imgNomeBancoPine3"}},
    {"329", {"imgNomeBancoEntregaQI", "imgNomeBancoQI", "imgNomeBancoQI2", "imgNomeBancoQI3"}},
    {"604",
     {"imgNomeBancoEntregaIndustrial", "imgNomeBancoIndustrial", "imgNomeBancoIndustrial2",
      "imgNomeBancoIndustrial3"}},
    {"457", {"imgNomeBancoEntregaUY3", "imgNomeBancoUY3", "imgNomeBancoUY32", "imgNomeBancoUY33"}},
    {"094",
     {"imgNomeBancoEntregaFinaxis", "imgNomeBancoFinaxis", "imgNomeBancoFinaxis2",
      "imgNomeBancoFinaxis3"}},
    {"274", {"imgNomeBancoEntregaBMP", "imgNomeBancoBMP", "imgNomeBancoBMP2", "imgNomeBancoBMP3"}},
    {"133",
     {"imgNomeBancoEntregaCresol", "imgNomeBancoCresol", "imgNomeBancoCresol2",
      "imgNomeBancoCresol3"}},
    {"336",
     {"imgNomeBancoEntregaC6Bank", "imgNomeBancoC6Bank", "imgNomeBancoC6Bank2",
      "imgNomeBancoC6Bank3"}},
    {"208", {"imgNomeBancoEntregaBTG", "imgNomeBancoBTG1", "imgNomeBancoBTG2", "imgNomeBancoBTG3"}},
    {"637",
     {"imgNomeBancoEntregaSofisa", "imgNomeBancoSofisa1", "imgNomeBancoSofisa2",
      "imgNomeBancoSofisa3"}},
    {"021",
     {"imgNomeBancoEntregaBanestes", "imgNomeBancoBanestes1", "imgNomeBancoBanestes2",
      "imgNomeBancoBanestes3"}},
};

QString LayoutDe(const char* ANome) { return QStringLiteral(":/forms/") + QLatin1String(ANome); }

}  // namespace

// Gives a null image for a code that NomesCurtos lacks, and does not cache that result. Otherwise
// the returned copy shares its pixels with the cached one until either is changed.
QImage LogoBanco(const QString& ACodigo) {
    // Drawn once per bank; every form shares the pictures (forms live on the GUI thread).
    static std::map<QString, QImage> desenhados;
    const auto feito = desenhados.find(ACodigo);
    if (feito != desenhados.end()) return feito->second;
    const auto it = NomesCurtos().find(ACodigo);
    if (it == NomesCurtos().end()) return {};
    QImage img(264, 64, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background is filled before anything is
    // drawn.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor tinta(0x22, 0x2b, 0x36);
    QPainterPath caixa;
    caixa.addRoundedRect(QRectF(2, 4, 72, 56), 8, 8);
    p.fillPath(caixa, tinta);
    QFont codigo(QStringLiteral("Arial"));
    codigo.setPixelSize(30);
    codigo.setBold(true);
    p.setFont(codigo);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 4, 72, 56), Qt::AlignCenter, ACodigo);
    QFont nome(QStringLiteral("Arial"));
    nome.setBold(true);
    // Names longer than 7 characters get the smaller type to fit the 180 pixels beside the box:
    // "DAYCOVAL" (8) is drawn at 24, "SICREDI" (7) at 32.
    nome.setPixelSize(it->second.size() > 7 ? 24 : 32);
    p.setFont(nome);
    p.setPen(tinta);
    p.drawText(QRectF(82, 4, 180, 56), Qt::AlignVCenter | Qt::AlignLeft, it->second);
    // Painting ends before the image is copied, so the cache and the caller share the finished
    // pixels.
    p.end();
    desenhados.emplace(ACodigo, img);
    return img;
}

TBoleto::TBoleto() : TBoleto(LayoutDe("TBoleto.qrl.json"), true) {}

TBoleto::TBoleto(const QString& ALayout, bool AComBeforePrint) {
    // Must come before LoadLayout, which reads a path inside these resources.
    CarregaLayoutsBoleto();
    LoadLayout(ALayout);
    for (const TLogo& logo : kLogos) {
        const QImage figura = LogoBanco(QString::fromLatin1(logo.Codigo));
        // Layouts differ in the logo components they contain, so a name that is not found is
        // skipped.
        for (const char* nome : logo.Componentes)
            if (auto* img = Find<TQRImage>(QString::fromLatin1(nome))) {
                img->Picture = figura;
                // The tag is the code as a decimal number, so leading zeros go: "033" becomes 33.
                img->Tag = QString::fromLatin1(logo.Codigo).toInt();
            }
    }
    // The handler keeps a pointer to this form, so the band must not call it after the form is
    // destroyed.
    if (AComBeforePrint)
        if (TQRBand* banda = FindBand(QStringLiteral("bandDetalhe")))
            banda->BeforePrint = [this](TQRBand* Sender, bool& PrintBand) {
                bandDetalheBeforePrint(Sender, PrintBand);
            };
}

TBoleto::~TBoleto() = default;

void TBoleto::bandDetalheBeforePrint(TQRBand*, bool&) {
    // With no code set, the picture stays as it is. PrintBand is never touched here, so this
    // handler does not decide whether the band prints.
    if (CodigoBarras.isEmpty()) return;
    TQRImage& barras = Imagem(QStringLiteral("imgCodigoBarras3"));
    // Drawn again only when the picture is not the one last drawn for this code.
    if (CodigoBarras == codigoDesenhado_ && barras.Picture.cacheKey() == desenho_) return;
    TblCobCodBar codigo;
    codigo.SetCodigo(CodigoBarras);
    barras.Picture = codigo.Imagem();
    // Code and key are stored together: a new code, or a picture replaced from elsewhere under the
    // same code, makes the next print draw again.
    codigoDesenhado_ = CodigoBarras;
    desenho_ = barras.Picture.cacheKey();
}

// Draws immediately instead of waiting for the band. Recording the key afterwards stops
// bandDetalheBeforePrint from drawing the same code a second time.
void TBoleto::CodigoDeBarras(TblCobCodBar& ACodigo) {
    CodigoBarras = ACodigo.Codigo();
    TQRImage& barras = Imagem(QStringLiteral("imgCodigoBarras3"));
    barras.Picture = ACodigo.Imagem();
    codigoDesenhado_ = CodigoBarras;
    desenho_ = barras.Picture.cacheKey();
}

// These three accessors are const yet return modifiable components, so a const form can still have
// its contents changed.
TQRLabel& TBoleto::Label(const QString& ANome) const { return Component<TQRLabel>(ANome); }
TQRImage& TBoleto::Imagem(const QString& ANome) const { return Component<TQRImage>(ANome); }
TQRMemo& TBoleto::Memo(const QString& ANome) const { return Component<TQRMemo>(ANome); }

TBoleto021::TBoleto021() : TBoleto(LayoutDe("TBoleto021.qrl.json"), true) {}
TBoleto104::TBoleto104() : TBoleto(LayoutDe("TBoleto104.qrl.json"), true) {
    // The bank's own picture in every section.
    const QImage figura = LogoBanco(QStringLiteral("104"));
    // The base constructor has already run and gives the first three of these names bank 399's
    // picture and tag wherever the layout has them. This loop must therefore come after it, to
    // overwrite both.
    for (const char* nome :
         {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"}) {
        TQRImage& img = Imagem(QString::fromLatin1(nome));
        img.Picture = figura;
        img.Tag = 104;
    }
}
// Passes false, so no print handler is attached: assigning CodigoBarras alone does not draw the
// barcode here, while CodigoDeBarras still does.
TBoletoSemRegistro::TBoletoSemRegistro()
    : TBoleto(LayoutDe("TBoletoSemRegistro.qrl.json"), false) {}

}  // namespace boleto
