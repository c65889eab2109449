// The report engine: layouts, band order and page breaks, components read by name, PDF files,
// printing on a QPrinter and the preview service.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "mem_dataset.h"
#include "platform/report/report.h"
#include "platform/ui/silang.h"
#include "support/pdf_tools.h"

using namespace orvex::report;
using orvex::db::TFieldType;
using orvex::report::test::TMemDataSet;
using orvex::test::Executa;
using orvex::test::PaginasPdf;

namespace {

// Opening with WriteOnly truncates, so a second call with the same name replaces the file. The
// QFile closes as the function returns, which puts the data on disk before a caller loads the
// path. A failed open is only an EXPECT, since ASSERT cannot be used in a function that returns a
// value.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& data) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    return path;
}

// A base layout and a derived one, as the report bases and listings use them.
const char* kBase = R"({
  "page": {"paper": "A4", "orientation": "portrait",
           "margins": {"top": 10, "bottom": 10, "left": 10, "right": 10}},
  "reportTitle": "Base", "printIfEmpty": false, "functions": ["PAGENUMBER"],
  "font": {"family": "Arial", "size": 9},
  "bands": [
    {"name": "Cabecalho", "type": "rbPageHeader", "height": 40, "components": [
      {"class": "TQRLabel", "name": "Titulo", "left": 0, "top": 0, "width": 300, "height": 20,
       "caption": "Título", "font": {"size": 14, "bold": true}},
      {"class": "TQRShape", "name": "Linha", "left": 0, "top": 30, "width": 718, "height": 4,
       "shape": "qrsHorLine"}]},
    {"name": "Rodape", "type": "rbPageFooter", "height": 20, "components": [
      {"class": "TQRSysData", "name": "Pagina", "left": 600, "top": 2, "width": 100,
       "height": 16, "data": "qrsPageNumber", "text": "Página: "},
      {"class": "TQRSysData", "name": "Data", "left": 0, "top": 2, "width": 200,
       "height": 16, "data": "qrsDate"}]}
  ]})";

// Bands and components are matched to the base by name. Cabecalho, Titulo and Linha exist there,
// so they carry neither type nor class and give only what changes; Colunas, Detalhe and Resumo are
// new and must say what they are.
const char* kDerived = R"({
  "inherits": "base.qrl.json",
  "reportTitle": "Derivado",
  "bands": [
    {"name": "Cabecalho", "height": 50, "components": [
      {"name": "Titulo", "caption": "Listagem de Teste", "alignment": "taRightJustify"},
      {"name": "Linha", "enabled": false}]},
    {"name": "Colunas", "type": "rbColumnHeader", "height": 20},
    {"name": "Detalhe", "type": "rbDetail", "height": 18, "components": [
      {"class": "TQRDBText", "name": "Nome", "left": 0, "top": 0, "width": 200, "height": 16,
       "dataField": "NOME"},
      {"class": "TQRDBText", "name": "Valor", "left": 300, "top": 0, "width": 100,
       "height": 16, "dataField": "VALOR", "alignment": "taRightJustify"}]},
    {"name": "Resumo", "type": "rbSummary", "height": 20, "components": [
      {"class": "TQRLabel", "name": "Fim", "left": 0, "top": 0, "width": 100, "height": 16,
       "caption": "Fim da listagem"}]}
  ]})";

// Each test gets its own temporary folder with both layouts in it, so a test may overwrite or add
// files without touching another.
class Relatorio : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The name must be the one that "inherits" gives in the derived layout, and both files
        // must sit in the same folder.
        WriteFile(dir, "base.qrl.json", kBase);
        derived = WriteFile(dir, "derivado.qrl.json", kDerived);
    }

    // Builds an open dataset of n rows: row i holds "Pessoa " with i padded to three digits and
    // 10.5 * i, so row 2 is "Pessoa 002" and 21. With n = 0 it is open but has no rows. The caller
    // owns it and hands the report a plain pointer, so it has to outlive the report's use of it.
    std::unique_ptr<TMemDataSet> Pessoas(int n) {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({QString("Pessoa %1").arg(i, 3, 10, QChar('0')), 10.5 * i});
        auto ds = std::make_unique<TMemDataSet>(
            std::vector<TMemDataSet::Column>{{"NOME", TFieldType::ftString},
                                             {"VALOR", TFieldType::ftFloat}},
            std::move(rows));
        ds->Open();
        return ds;
    }

    QTemporaryDir dir;
    QString derived;
};

TEST_F(Relatorio, LayoutInheritsAndChangesItsBase) {
    TQuickRep rep;
    rep.LoadLayout(derived);
    EXPECT_EQ(rep.ReportTitle, "Derivado");
    EXPECT_FALSE(rep.PrintIfEmpty);
    EXPECT_EQ(rep.Functions, QStringList{"PAGENUMBER"});
    // Two bands come from the base and three are added; Cabecalho, present in both layouts, counts
    // once.
    ASSERT_EQ(rep.Bands().size(), 5u);
    EXPECT_EQ(rep.FindBand("Cabecalho")->Height, 50);
    auto& titulo = rep.Component<TQRLabel>("Titulo");
    EXPECT_EQ(titulo.Caption, "Listagem de Teste");
    EXPECT_EQ(titulo.Alignment, TAlignment::taRightJustify);
    EXPECT_EQ(titulo.Width, 300);  // kept from the base
    EXPECT_TRUE(titulo.Font.bold());
    EXPECT_EQ(titulo.Font.pointSizeF(), 14);
    EXPECT_FALSE(rep.Component<TQRShape>("Linha").Enabled);
    EXPECT_EQ(rep.Component<TQRDBText>("Nome").Font.pointSizeF(), 9);  // the report's font
    // Find answers null when the name belongs to a component of another class, while Component
    // throws when it cannot deliver, so code that tests for presence needs Find.
    EXPECT_EQ(rep.Find<TQRLabel>("Nome"), nullptr);                    // not a label
    EXPECT_THROW(rep.Component<TQRLabel>("Inexistente"), EReportError);
    // A4 is 210 mm wide; less the two 10 mm margins, 190 / 25.4 * 96 = 718.1 form units.
    EXPECT_NEAR(rep.BandWidth(), 718, 1);
}

// Each case pairs a layout with a fragment its error message must contain: the offending name
// where there is one, otherwise a word of the reason. The last one gives two components the same
// name, and the message has to mention the class of the first.
TEST_F(Relatorio, BadLayoutsAreRefusedWithTheirReason) {
    const std::vector<std::pair<QByteArray, QString>> cases = {
        {"{", "inválido"},
        {R"({"bands": [{"name": "B"}]})", "sem tipo"},
        {R"({"bands": [{"name": "B", "type": "rbNada"}]})", "rbNada"},
        {R"({"bands": [{"name": "B", "type": "rbDetail", "components": [{"class": "TQRBotao", "name": "x"}]}]})",
         "TQRBotao"},
        {R"({"bands": [{"name": "B", "type": "rbDetail", "components": [{"class": "TQRLabel"}]}]})",
         "sem nome"},
        {R"({"bands": [{"name": "B", "type": "rbSubDetail", "master": "Z"}]})", "mestre"},
        {R"({"bands": [{"name": "B", "type": "rbDetail", "components": [{"class": "TQRImage", "name": "i", "picture": "nao_existe.png"}]}]})",
         "nao_existe.png"},
        {R"({"bands": [{"name": "B", "type": "rbDetail", "components": [{"class": "TQRLabel", "name": "a"}, {"class": "TQRMemo", "name": "a"}]}]})",
         "TQRLabel"},
    };
    for (const auto& [json, reason] : cases) {
        const QString path = WriteFile(dir, "ruim.qrl.json", json);
        // A new report for every case, so nothing a refused layout left half loaded can influence
        // the next.
        TQuickRep rep;
        try {
            rep.LoadLayout(path);
            ADD_FAILURE() << "accepted: " << json.toStdString();
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.Message().contains(reason)) << e.Message().toStdString();
        }
    }
    TQuickRep rep;
    EXPECT_THROW(rep.LoadLayout(dir.filePath("nenhum.qrl.json")), EReportError);
}

TEST_F(Relatorio, BandsPrintInOrderAndBreakPages) {
    auto ds = Pessoas(120);
    // A row that is neither the first nor the last, so the check at the end can tell a restored
    // position from one merely rewound or left at the end.
    ds->SetRecNo(7);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = ds.get();
    rep.Prepare();

    // With fewer than two pages the loop below would say nothing about page breaks.
    ASSERT_GE(rep.PageCount(), 2);
    int detalhes = 0;
    for (int n = 1; n <= rep.PageCount(); ++n) {
        const auto& page = rep.PreparedPage(n);
        // Every page: header first, footer last, with its own page number.
        ASSERT_FALSE(page.Items.empty());
        EXPECT_EQ(page.Items.front().Name, "Titulo");
        const auto pagina = page.ItemsOf("Pagina");
        ASSERT_EQ(pagina.size(), 1u);
        EXPECT_EQ(pagina[0]->Text, QString("Página: %1").arg(n));
        EXPECT_TRUE(page.ItemsOf("Linha").empty());  // disabled
        // Details stay above the footer.
        for (const auto* item : page.ItemsOf("Nome")) {
            EXPECT_LE(item->Rect.bottom(), pagina[0]->Rect.top());
            ++detalhes;
        }
    }
    // The sum over all pages equals the row count, so no row is lost or printed twice where a page
    // breaks.
    EXPECT_EQ(detalhes, 120);
    const auto& first = rep.PreparedPage(1).ItemsOf("Nome");
    EXPECT_EQ(first.front()->Text, "Pessoa 001");
    // The number 10.5 is printed with a decimal comma.
    EXPECT_EQ(rep.PreparedPage(1).ItemsOf("Valor").front()->Text, "10,5");
    const auto& last = rep.PreparedPage(rep.PageCount());
    EXPECT_EQ(last.ItemsOf("Nome").back()->Text, "Pessoa 120");
    // The summary prints once, after the last detail, and not at the foot of every page.
    EXPECT_EQ(last.ItemsOf("Fim").size(), 1u);
    EXPECT_TRUE(rep.PreparedPage(1).ItemsOf("Fim").empty());
    // The dataset is left where it was.
    EXPECT_EQ(ds->RecNo(), 7);
    const QString data = rep.PreparedPage(1).ItemsOf("Data").front()->Text;
    // Compared with the moment the report itself recorded, not with today's date, so a run across
    // midnight still passes.
    EXPECT_EQ(data, rep.PrintDateTime().date().toString("dd/MM/yyyy"));
}

// PrintIfEmpty is false in the base layout, so an open dataset without rows gives no page at all.
// Once it is true, the next Prepare gives one page with the summary and still no detail.
TEST_F(Relatorio, EmptyReportsFollowPrintIfEmpty) {
    auto vazio = Pessoas(0);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = vazio.get();
    rep.Prepare();
    EXPECT_EQ(rep.PageCount(), 0);
    rep.PrintIfEmpty = true;
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 1);
    EXPECT_TRUE(rep.PreparedPage(1).ItemsOf("Nome").empty());
    EXPECT_EQ(rep.PreparedPage(1).ItemsOf("Fim").size(), 1u);

    // Without a dataset the detail prints once.
    TQuickRep semDados;
    semDados.LoadLayout(derived);
    // PrintIfEmpty is still false here: having no dataset is not the same as having an empty one.
    // The detail prints once and its database text comes out as an empty string.
    semDados.Prepare();
    ASSERT_EQ(semDados.PageCount(), 1);
    ASSERT_EQ(semDados.PreparedPage(1).ItemsOf("Nome").size(), 1u);
    EXPECT_EQ(semDados.PreparedPage(1).ItemsOf("Nome")[0]->Text, "");
}

// The handlers hold ds and header by reference and run inside Prepare, so both must live until the
// last Prepare of the test.
TEST_F(Relatorio, BeforePrintEventsDecideAndFill) {
    auto ds = Pessoas(5);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = ds.get();
    int header = 0;
    // The handler runs before the band's texts are taken, so the caption it sets appears on the
    // page being made. The counter shows it is called once for the single page.
    rep.FindBand("Cabecalho")->BeforePrint = [&](TQRBand* b, bool&) {
        ++header;
        b->Report()->Component<TQRLabel>("Titulo").Caption = QString("Chamada %1").arg(header);
    };
    rep.FindBand("Detalhe")->BeforePrint = [&](TQRBand*, bool& print) {
        // The dataset stands on the row about to be printed, so the handler can read it directly.
        // Row 1 has 10.5 and is dropped; row 2 has 21 and is the first kept.
        print = ds->FieldByName("VALOR").AsFloat() > 20;
    };
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 1);
    EXPECT_EQ(header, 1);
    EXPECT_EQ(rep.PreparedPage(1).ItemsOf("Titulo")[0]->Text, "Chamada 1");
    QStringList nomes;
    for (const auto* i : rep.PreparedPage(1).ItemsOf("Nome")) nomes << i->Text;
    EXPECT_EQ(nomes, (QStringList{"Pessoa 002", "Pessoa 003", "Pessoa 004", "Pessoa 005"}));

    // A refusal by the report's own event leaves zero pages, so the page made by the earlier
    // Prepare does not linger.
    rep.BeforePrint = [](TQuickRep*, bool& print) { print = false; };
    rep.Prepare();
    EXPECT_EQ(rep.PageCount(), 0);
}

TEST_F(Relatorio, SubDetailsFollowTheirMasterBand) {
    // A form without a dataset: title, two sub-details of the title, summary.
    TQuickRep rep;
    auto* titulo = rep.AddBand("Titulo", TBandType::rbTitle);
    titulo->Height = 100;
    auto* sub1 = rep.AddBand("Sub1", TBandType::rbSubDetail);
    // Master ties the sub-detail to the title: its rows print right after that band and before the
    // summary.
    sub1->Master = titulo;
    auto* sub2 = rep.AddBand("Sub2", TBandType::rbSubDetail);
    sub2->Master = titulo;
    // Disabled first, to show that the band leaves no text, then enabled further down; having no
    // dataset, it then prints just once.
    sub2->Enabled = false;
    auto* resumo = rep.AddBand("Resumo", TBandType::rbSummary);
    rep.FindBand("Titulo")->Add<TQRLabel>("t")->Caption = "T";
    auto* itens = Pessoas(3).release();
    // dono takes over the dataset released above; the band receives only a plain pointer and does
    // not free it.
    std::unique_ptr<TMemDataSet> dono(itens);
    sub1->DataSet = itens;
    sub1->Add<TQRDBText>("n")->DataField = "NOME";
    sub2->Add<TQRLabel>("s2")->Caption = "S2";
    resumo->Add<TQRLabel>("r")->Caption = "R";
    rep.Prepare();
    ASSERT_EQ(rep.PageCount(), 1);
    EXPECT_EQ(rep.PreparedPage(1).Texts(),
              (QStringList{"T", "Pessoa 001", "Pessoa 002", "Pessoa 003", "R"}));
    sub2->Enabled = true;
    rep.Prepare();
    EXPECT_EQ(rep.PreparedPage(1).Texts(),
              (QStringList{"T", "Pessoa 001", "Pessoa 002", "Pessoa 003", "S2", "R"}));
    // Bands follow one another down the page.
    const auto& p = rep.PreparedPage(1);
    // From the title's label to the summary's there are the title (100), three rows of Sub1 and
    // one Sub2, each 40 high: 100 + 120 + 40 = 260. The two labels sit at the same height within
    // their bands, so their own offset cancels out.
    EXPECT_NEAR(p.ItemsOf("r")[0]->Rect.top() - p.ItemsOf("t")[0]->Rect.top(), 100 + 3 * 40 + 40,
                0.01);
}

// A new component is placed 10 units right of the band's rightmost edge. An empty band gives 0 +
// 10 = 10; with a ending at 10 + 90 = 100, b goes to 110 and moves the edge to 160.
TEST_F(Relatorio, NewComponentsGoRightOfTheRightmostOne) {
    TQuickRep rep;
    auto* band = rep.AddBand("Detalhe", TBandType::rbDetail);
    auto* a = band->Add<TQRLabel>("a");
    EXPECT_EQ(a->Left, 10);
    a->Width = 90;
    auto* b = band->Add<TQRLabel>("b");
    EXPECT_EQ(b->Left, 110);
    b->Width = 50;
    EXPECT_EQ(band->RightmostEdge(), 160);
    // Removing b brings the edge back to 100, which is why c lands on 110 again.
    band->Remove(b);
    EXPECT_EQ(rep.FindPrintable("b"), nullptr);
    EXPECT_EQ(band->Add<TQRLabel>("c")->Left, 110);
    // A name already in use is refused even for a component of the same class, since lookups go by
    // name.
    EXPECT_THROW(band->Add<TQRLabel>("a"), EReportError);
}

TEST_F(Relatorio, PdfHasTheReportsPagesAndTexts) {
    auto ds = Pessoas(120);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = ds.get();
    const QString pdf = dir.filePath("lista.pdf");
    // Prepare was not called: the export makes the pages itself, and PageCount is valid
    // afterwards.
    rep.ExportToPdf(pdf);
    EXPECT_EQ(PaginasPdf(pdf), rep.PageCount());
    EXPECT_EQ(orvex::test::ErrosDeReferenciasCruzadas(pdf), QStringList());
    EXPECT_TRUE(Executa("pdfinfo", {pdf}).contains("A4"));
    // Options -f 1 -l 1 limit the reading to the first page, so the texts found are known to be
    // there.
    const QString text = Executa("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(text.contains("Listagem de Teste"));
    EXPECT_TRUE(text.contains("Pessoa 001"));
    EXPECT_TRUE(text.contains("Página: 1"));

    rep.Page.Orientation = TPrinterOrientation::poLandscape;
    // Pages already made were laid out for portrait, so they are made again before the export
    // replaces the file.
    rep.Prepare();
    rep.ExportToPdf(pdf);
    // The long side of A4 in PDF points: 297 / 25.4 * 72 = 841.9.
    EXPECT_TRUE(Executa("pdfinfo", {pdf}).contains("842")) << "landscape A4";

    // An unwritable path fails and leaves nothing behind.
    const QString bad = dir.filePath("nao/existe/lista.pdf");
    EXPECT_THROW(rep.ExportToPdf(bad), EReportError);
    EXPECT_FALSE(QFile::exists(bad));
}

// Texts keep every character: WinAnsi's own (accents, euro, curly quotes) and, in an
// embedded face, those it lacks; a text wider than its label is cut at the label's edge.
TEST_F(Relatorio, PdfKeepsEveryCharacterAndClipsAtTheLabel) {
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.PrintIfEmpty = true;
    auto* band = rep.FindBand("Resumo");
    // The first text fits WinAnsi, the second has letters outside it (ř, Ω, Ł, ź), and the third
    // is set in bold below, so three different faces are exercised.
    const QStringList textos = {QStringLiteral("Ação € “aspas” Œuvre"),
                                QStringLiteral("Jiří Ωmega Łódź"), QStringLiteral("Bold ÇÃO")};
    for (int i = 0; i < textos.size(); ++i) {
        auto* l = band->Add<TQRLabel>(QStringLiteral("T%1").arg(i));
        l->Caption = textos[i];
        l->Left = 0;
        l->Width = 400;
        l->Top = 20 + 20 * i;
        // The layout gives this band a height of 20; the added labels start at 20, 40, 60 and 80
        // and need the room.
        band->Height = 100;
        if (i == 2) l->Font.setBold(true);
    }
    auto* cortado = band->Add<TQRLabel>("Cortado");
    cortado->Caption = QStringLiteral("VISIVEL ESCONDIDO");
    cortado->Left = 500;
    // Far too narrow for the caption, so its second word falls wholly beyond the label.
    cortado->Width = 40;
    cortado->Top = 80;
    const QString pdf = dir.filePath("textos.pdf");
    rep.ExportToPdf(pdf);
    const QString text = Executa("pdftotext", {pdf, "-"});
    for (const QString& t : textos) EXPECT_TRUE(text.contains(t)) << t.toStdString();
    // On the page nothing of a cut text shows past its label.
    QTemporaryDir png;
    // At 96 dpi one pixel is one form unit, so the item's rectangle can be used below as pixel
    // coordinates without scaling. With -singlefile the output is p.png, with no page number in
    // its name.
    Executa("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, png.filePath("p")});
    const QImage page(png.filePath("p.png"));
    ASSERT_FALSE(page.isNull());
    const QRectF r = rep.PreparedPage(1).ItemsOf("Cortado").front()->Rect;
    bool tintaDentro = false, tintaDepois = false;
    // Looks from the label's left edge to 60 pixels past its right one and sorts every dark pixel
    // by side. One pixel past the edge still counts as inside, to allow for smoothing. Ink must
    // also be found inside, or a blank page would pass.
    for (int y = int(r.top()); y < int(r.bottom()) + 4; ++y)
        for (int x = int(r.left()); x < int(r.right()) + 60 && x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                (x < r.right() + 1 ? tintaDentro : tintaDepois) = true;
    EXPECT_TRUE(tintaDentro);
    EXPECT_FALSE(tintaDepois) << "text drawn past its label";
}

// A page image lays a text out as the PDF does, whatever its size and resolution: Qt draws a
// font in whole pixels, and 6 pt at 150 dpi drawn at 13 px instead of 12.5 ran 4 % wider than
// its label and lost its last letter.
TEST_F(Relatorio, PageImagesKeepTheWidthOfTheTextAsThePdfLaysItOut) {
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.PrintIfEmpty = true;
    auto* band = rep.FindBand("Resumo");
    band->Height = 200;
    const QString texto = QStringLiteral("Local de Pagamento (PAGÁVEL EM QUALQUER BANCO) Pagador");
    const qreal pontos[] = {6, 7, 8, 9, 11};
    // Where the ink of the text ends, in form units, from the font's own advances.
    auto fimDaTinta = [&](const QFont& f) {
        constexpr qreal ampliacao = 64;
        QFont grande = f;
        grande.setPointSizeF(f.pointSizeF() * ampliacao);
        const QFontMetricsF m(grande);
        // Pixels of the enlarged font per form unit: with a font at 96 dpi this is 96 / 96 * 64 =
        // 64.
        const qreal porUnidade = m.fontDpi() / kUnitsPerInch * ampliacao;
        return m.tightBoundingRect(texto).right() / porUnidade;
    };
    for (int i = 0; i < int(std::size(pontos)); ++i) {
        auto* l = band->Add<TQRLabel>(QStringLiteral("T%1").arg(i));
        l->Caption = texto;
        l->Font.setPointSizeF(pontos[i]);
        l->Left = 0;
        // Lines are 30 apart and 20 high, so the search for one line's ink does not run into the
        // next.
        l->Top = 30 * i;
        l->Height = 20;
        l->Width = 700;
    }
    for (const int dpi : {96, 120, 150, 200}) {
        SCOPED_TRACE(dpi);
        // Called before PreparedPage is read: no Prepare was made here, and drawing the image is
        // what makes the pages.
        const QImage page = rep.PageImage(1, dpi);
        // Pixels per form unit: 150 dpi gives 150 / 96 = 1.5625.
        const qreal px = dpi / kUnitsPerInch;
        for (int i = 0; i < int(std::size(pontos)); ++i) {
            SCOPED_TRACE(pontos[i]);
            const TQRPrintedItem& item =
                *rep.PreparedPage(1).ItemsOf(QStringLiteral("T%1").arg(i)).front();
            const QRectF r = item.Rect;
            int direita = -1;
            // Goes on to the edge of the page and not just of the label, so text that runs too
            // wide is measured in full. If no ink is found direita stays at -1 and the comparison
            // fails.
            for (int y = int(r.top() * px); y < int((r.top() + 18) * px); ++y)
                for (int x = int(r.left() * px); x < page.width(); ++x)
                    if (qGray(page.pixel(x, y)) < 160) direita = std::max(direita, x);
            const qreal esperado = (r.left() + fimDaTinta(item.Font)) * px;
            EXPECT_NEAR(direita + 1, esperado, 1.5);  // the right edge of its last dark pixel
        }
    }
}

TEST_F(Relatorio, PrintsOnAPrinterAndPagesRenderAsImages) {
    auto ds = Pessoas(3);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = ds.get();
    QPrinter printer(QPrinter::HighResolution);
    // The printer writes to a PDF file, so the test needs no real printer and can read back what
    // was printed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath("impresso.pdf");
    printer.setOutputFileName(pdf);
    rep.Print(printer);
    EXPECT_EQ(PaginasPdf(pdf), 1);
    EXPECT_TRUE(Executa("pdftotext", {pdf, "-"}).contains("Pessoa 003"));

    const QImage img = rep.PageImage(1);
    // A4 at the default of 96 dpi: 210 / 25.4 * 96 = 793.7 and 297 / 25.4 * 96 = 1122.5, both
    // rounded up.
    EXPECT_EQ(img.size(), QSize(794, 1123));
    const QImage big = rep.PageImage(1, 192);
    // The size is worked out again from the paper, not by doubling the rounded one: 210 / 25.4 *
    // 192 = 1587.4 gives 1587, where doubling 794 would give 1588.
    EXPECT_EQ(big.size(), QSize(1587, 2245));
    EXPECT_THROW(rep.PageImage(2), EReportError);
}

TEST_F(Relatorio, PreviewDialogShowsThePagesAndSavesPdf) {
    auto ds = Pessoas(120);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = ds.get();
    QPrinter printer(QPrinter::HighResolution);
    // The dialog works on rep and printer while it lives; declared after them, it is destroyed
    // before them.
    auto dlg = CreatePreviewDialog(rep, printer);
    auto* view = dlg->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(view, nullptr);
    dlg->show();
    // Asks for the pages at once, so they can be counted without waiting for the event loop.
    view->updatePreview();
    EXPECT_EQ(view->pageCount(), rep.PageCount());
    EXPECT_EQ(dlg->windowTitle(), "Derivado");
    // The action is looked up by its object name, which therefore has to stay the same in every
    // language.
    EXPECT_NE(dlg->findChild<QAction*>("SalvarPDF"), nullptr);
    EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
}

// The preview zooms by keyboard as document readers do, and its tool bar speaks the session's
// language.
TEST_F(Relatorio, PreviewZoomsWithCtrlPlusAndMinusInTheSessionsLanguage) {
    const struct {
        int idioma;
        QString ampliar, reduzir, imprimir;
    } casos[] = {
        {1, "Ampliar", "Reduzir", "Imprimir"},
        {2, "Acercar", "Alejar", "Imprimir"},
        {3, "Zoom in", "Zoom out", "Print"},
    };
    // Each key is given with the direction in which it must move the zoom; only the sign of
    // sentido is used.
    const struct {
        Qt::Key tecla;
        Qt::KeyboardModifiers mods;
        int sentido;
    } teclas[] = {
        {Qt::Key_Plus, Qt::ControlModifier, +1},
        {Qt::Key_Minus, Qt::ControlModifier, -1},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, +1},  // plus under Shift
        {Qt::Key_Equal, Qt::ControlModifier, +1},                     // the same key unshifted
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, +1},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, -1},
    };
    orvex::ui::TsiLangDispatcher sessao;
    auto ds = Pessoas(3);
    TQuickRep rep;
    rep.LoadLayout(derived);
    rep.DataSet = ds.get();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idioma);
        // Set before the dialog is created, and a new dialog is made for each language, so its
        // tips are built in the language under test.
        sessao.SetActiveLanguage(c.idioma);
        QPrinter printer(QPrinter::HighResolution);
        auto dlg = CreatePreviewDialog(rep, printer);
        QStringList dicas;
        for (const QToolButton* b : dlg->findChildren<QToolButton*>()) dicas << b->toolTip();
        for (const QString& dica : {c.ampliar, c.reduzir, c.imprimir})
            EXPECT_TRUE(dicas.contains(dica))
                << dica.toStdString() << " in " << dicas.join('|').toStdString();

        dlg->setWindowState(Qt::WindowNoState);
        dlg->show();
        dlg->activateWindow();
        // Keyboard shortcuts reach only the active window; going on without it would make every
        // key below appear to do nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
        auto* view = dlg->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        for (const auto& t : teclas) {
            SCOPED_TRACE(QKeySequence(t.tecla | t.mods).toString().toStdString());
            // Read again before each key, because the zoom carries over from one key to the next.
            const qreal antes = view->zoomFactor();
            QTest::keyClick(view, t.tecla, t.mods);
            if (t.sentido > 0)
                EXPECT_GT(view->zoomFactor(), antes);
            else
                EXPECT_LT(view->zoomFactor(), antes);
            // A zoom by key leaves the fit-to-page or fit-to-width modes, which would otherwise
            // choose the factor themselves.
            EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::CustomZoom);
        }
    }
}

// Stands in for the output service: it notes which reports reach it and opens no window or
// printer.
class Gravador : public IReportOutputService {
public:
    void Preview(TQuickRep& r) override {
        previews << r.ReportTitle;
        // Preview receives the report as it is, possibly not prepared, and the page count is only
        // meaningful after Prepare.
        if (!r.Prepared()) r.Prepare();
        paginas = r.PageCount();
    }
    void Print(TQuickRep& r) override { impressos << r.ReportTitle; }
    QStringList previews, impressos;
    int paginas = 0;
};

TEST_F(Relatorio, PreviewAndPrintGoThroughTheService) {
    Gravador g;
    {
        // Installs g for the length of this block. As g is declared outside, it outlives the scope
        // that refers to it.
        TScopedReportOutputService scope(g);
        TQuickRep rep;
        rep.LoadLayout(derived);
        rep.Preview();
        rep.Print();
    }
    EXPECT_EQ(g.previews, QStringList{"Derivado"});
    // The report has no dataset, so its detail prints once and everything fits on one page.
    EXPECT_EQ(g.paginas, 1);
    EXPECT_EQ(g.impressos, QStringList{"Derivado"});
    // Leaving the block took g out of service; otherwise later tests would send their output to a
    // destroyed object.
    EXPECT_NE(&ReportOutputService(), &g);
}

}  // namespace
