// The listings: columns built from grids and grid views, page turning and dropped columns, the
// company logo, the preview, and the listing printed to PDF and read back.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "filtro_fixture.h"
#include "framework/C_Listagem.h"
#include "framework/C_Listagem5.h"
#include "platform/ui/grid.h"
#include "support/pdf_tools.h"

using namespace orvex::framework;
using namespace orvex::report;
using orvex::db::TDataSource;
using orvex::db::TQuery;
using orvex::framework::test::BancoTeste;
using orvex::ui::TDBGrid;
using orvex::test::Executa;
using orvex::test::PaginasPdf;

namespace {

// Keeps what was previewed, as the user would see it.
class Visualizador : public IReportOutputService {
public:
    // The report is prepared here if the caller has not done so, because the page count and the
    // export both work on prepared pages. The title is read at this moment, so a caption set after
    // the preview would not be recorded.
    void Preview(TQuickRep& r) override {
        if (!r.Prepared()) r.Prepare();
        titulos << r.Component<TQRLabel>("QRLabel1").Caption;
        paginas = r.PageCount();
        if (!pdf.isEmpty()) r.ExportToPdf(pdf);
    }
    void Print(TQuickRep&) override { ++impressos; }
    // Has to be set before the preview; while it is empty, no file is written.
    QString pdf;
    QStringList titulos;
    // Starts at -1 so that a report never previewed can be told from one previewed with zero
    // pages.
    int paginas = -1;
    int impressos = 0;
};

// Gives each test an open query on the test table, a data source bound to it and a folder for
// printed files. The tests build their own grids and reports over these, and some change the
// company or the SQL on the way.
class Listagem : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        // A skip in the base SetUp returns from that function alone, so it is checked here before
        // any SQL is sent.
        if (IsSkipped()) return;
        // The logo depends on the current company, so it is fixed at 1 before a test builds a
        // report.
        Raw("CALL pkg_orvex.set_empresa(1)");
        q = std::make_unique<TQuery>();
        q->SetDatabaseName("Data_Base");
        q->SetSQLText(
            "SELECT codigo, nome, valor, data, ativo FROM orvex.pessoa_teste ORDER BY codigo");
        q->Open();
        ds.SetDataSet(q.get());
        ASSERT_TRUE(saida.isValid());
    }

    // A grid as a browse window sets it up.
    std::unique_ptr<TDBGrid> Grade() {
        // The caller owns the grid, which refers to the fixture's ds and so must not outlive the
        // fixture. The visible widths are 60, 220, 90 and 80; the fifth column is hidden.
        auto g = std::make_unique<TDBGrid>();
        g->SetDataSource(&ds);
        auto* c = g->AddColumn("CODIGO", "Código", 60);
        c->SetAlignment(Qt::AlignRight);
        // Only this column gets a title alignment. VALOR further down aligns just its data, which
        // lets the tests see that the header and the data take their alignment separately.
        c->SetTitleAlignment(Qt::AlignRight);
        g->AddColumn("NOME", "Nome", 220);
        c = g->AddColumn("VALOR", "Valor", 90);
        c->SetAlignment(Qt::AlignRight);
        g->AddColumn("DATA", "Data", 80);
        g->AddColumn("ATIVO", "Ativo", 40)->SetVisible(false);
        return g;
    }

    // Where the printed listings go: a folder of the test, or ORVEX_TEST_OUTPUT to keep them.
    QString Arquivo(const QString& nome) const {
        // A variable that is set but empty counts as unset, and the file then goes to the
        // temporary folder, which is removed with the fixture.
        const QByteArray fora = qgetenv("ORVEX_TEST_OUTPUT");
        return fora.isEmpty() ? saida.filePath(nome)
                              : QDir(QString::fromLocal8Bit(fora)).filePath(nome);
    }

    // Declared before ds, so it is destroyed after it: ds holds a plain pointer to this query.
    std::unique_ptr<TQuery> q;
    TDataSource ds;
    QTemporaryDir saida;
};

TEST_F(Listagem, GridListingPrintsToPdfWithLogoTitleColumnsAndFooter) {
    auto grid = Grade();
    Visualizador v;
    v.pdf = Arquivo("listagem_pessoas.pdf");
    // Declared after v, so it ends first and the output service it points to is still alive until
    // then.
    TScopedReportOutputService scope(v);

    // As the browse window's print button does.
    auto* rep = orvex::ui::Application().CreateForm<TF_Listagem>();
    rep->CriaRelatorio(grid.get());
    rep->QRLabel1->Caption = "Listagem Pessoas";
    rep->Preview();

    // The list also counts previews: a second call would have added a second title.
    EXPECT_EQ(v.titulos, QStringList{"Listagem Pessoas"});
    EXPECT_EQ(v.paginas, 1);
    EXPECT_EQ(rep->Page.Orientation, TPrinterOrientation::poPortrait);
    // Four visible columns, side by side from the left, 10 units apart.
    QStringList titulos;
    QList<qreal> esquerdas;
    // The columns' components are named from 1, header label and data text sharing the same
    // number.
    for (int n = 1; n <= 4; ++n) {
        auto& l = rep->Component<TQRLabel>(QString("QRLabelColuna%1").arg(n));
        auto& t = rep->Component<TQRDBText>(QString("QRDBTextColuna%1").arg(n));
        titulos << l.Caption;
        esquerdas << l.Left;
        EXPECT_TRUE(l.Font.bold());
        EXPECT_EQ(t.Left, l.Left);
        EXPECT_EQ(t.Width, l.Width);
        // The data text must use the very query the grid shows, compared by pointer.
        EXPECT_EQ(t.DataSet, q.get());
    }
    EXPECT_EQ(titulos, (QStringList{"Código", "Nome", "Valor", "Data"}));
    // Each left edge is the previous one plus its width plus 10: 10, then 10+60+10=80,
    // 80+220+10=310 and 310+90+10=410.
    EXPECT_EQ(esquerdas, (QList<qreal>{10, 80, 310, 410}));
    EXPECT_EQ(rep->FindPrintable("QRLabelColuna5"), nullptr);  // the hidden column
    EXPECT_EQ(rep->Component<TQRLabel>("QRLabelColuna1").Alignment, TAlignment::taRightJustify);
    // VALOR has right-aligned data but no title alignment, so its header stays left while its text
    // on the next line is right.
    EXPECT_EQ(rep->Component<TQRLabel>("QRLabelColuna3").Alignment, TAlignment::taLeftJustify);
    EXPECT_EQ(rep->Component<TQRDBText>("QRDBTextColuna3").Alignment, TAlignment::taRightJustify);
    // The logo of company 1, loaded once.
    EXPECT_FALSE(rep->QRImage1->Picture.isNull());
    EXPECT_EQ(rep->QRImage1->Tag, 1);
    EXPECT_FALSE(rep->QRShape1->Enabled);
    EXPECT_FALSE(rep->QRShape2->Enabled);

    // The PDF, read back.
    ASSERT_TRUE(QFile::exists(v.pdf));
    EXPECT_EQ(PaginasPdf(v.pdf), 1);
    // The final dash sends the text to standard output, and -layout keeps each row's cells on one
    // line.
    const QString texto = Executa("pdftotext", {"-layout", v.pdf, "-"});
    for (const char* s :
         {"Listagem Pessoas", "Código", "Nome", "Valor", "Data", "Ana Souza", "O'Brien", "1.200,00",
          "15/07/2024", "Emissão:", "Página: 1", "ORVEX - Sistema de Gestão Empresarial"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(s))) << s << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains("Ativo"));
    // And as a picture: something was drawn on the page.
    const QString png = Arquivo("listagem_pessoas");
    // The tool adds the page number to the given prefix, so png carries no extension and the file
    // read back ends in -1.png.
    Executa("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "1", v.pdf, png});
    QImage img(png + "-1.png");
    ASSERT_FALSE(img.isNull());
    // The A4 ratio is about 0.707; at 60 dpi the page is some 496 by 702 pixels, and the tolerance
    // absorbs the rounding to whole pixels.
    EXPECT_NEAR(double(img.width()) / img.height(), 210.0 / 297.0, 0.01);

    orvex::ui::FreeAndNil(rep);
}

TEST_F(Listagem, WideColumnsTurnThePageOnceAndColumnsThatDoNotFitAreLeftOut) {
    // One set of column widths with the expected turn of the page and the columns that survive.
    struct Caso {
        QList<int> larguras;
        bool paisagem;
        QList<int> colunas;  // the kept columns (1-based, in order)
    };
    // With 10 units before each column, three of 300 end at 930, which needs landscape. A fourth
    // would end at 1240 and is dropped, yet the 60 after it fits in its place and ends at 1000. So
    // a dropped column takes no room and later ones are still tried. A single column of 1200 turns
    // the page even though it is then left out.
    const std::vector<Caso> casos = {
        {{100, 200}, false, {1, 2}},
        {{300, 300, 300}, true, {1, 2, 3}},
        {{300, 300, 300, 300, 60}, true, {1, 2, 3, 5}},
        {{1200}, true, {}},
        {{1200, 500}, true, {2}},
    };
    for (const auto& c : casos) {
        QStringList l;
        for (int w : c.larguras) l << QString::number(w);
        SCOPED_TRACE(l.join(",").toStdString());
        TDBGrid grid;
        grid.SetDataSource(&ds);
        // All columns show the same field, since only the widths matter here; the number in the
        // caption identifies each one afterwards.
        for (int i = 0; i < c.larguras.size(); ++i)
            grid.AddColumn("NOME", QString("Coluna %1").arg(i + 1), c.larguras[i]);
        TF_Listagem rep;
        // Taken before the report is built, because building it may move these footer items.
        const qreal emissao = rep.QRLabel5->Left, data = rep.QRSysData1->Left,
                    pagina = rep.QRLabel6->Left, numero = rep.QRSysData2->Left;
        rep.CriaRelatorio(&grid);
        EXPECT_EQ(rep.Page.Orientation == TPrinterOrientation::poLandscape, c.paisagem);
        // The shift is 328 however many columns overflow: in the five-column case the fourth
        // overflows a page that has already turned, and the footer must not move again.
        const qreal d = c.paisagem ? 328 : 0;
        EXPECT_EQ(rep.QRLabel5->Left, emissao + d);
        EXPECT_EQ(rep.QRSysData1->Left, data + d);
        EXPECT_EQ(rep.QRLabel6->Left, pagina + d);
        EXPECT_EQ(rep.QRSysData2->Left, numero + d);
        // The title keeps to the right edge of the page, portrait or landscape.
        EXPECT_NEAR(rep.QRLabel1->Right(), rep.DetailBand1->Width(), 2);
        QList<int> mantidas;
        // The prefix "Coluna " is 7 characters long, so "Coluna 5" gives 5. The cast relies on the
        // header band holding nothing but labels.
        for (const auto& e : rep.ColumnHeaderBand1->Elements())
            mantidas << static_cast<TQRLabel*>(e.get())->Caption.mid(7).toInt();
        EXPECT_EQ(mantidas, c.colunas);
        EXPECT_EQ(rep.DetailBand1->Elements().size(), size_t(c.colunas.size()));
        // A kept column has to fit whole; none may run past the band.
        for (const auto& e : rep.DetailBand1->Elements())
            EXPECT_LE(e->Right(), rep.DetailBand1->Width());
        // The PDF's pages follow the page's turn.
        if (c.larguras.size() == 5) {
            rep.QRLabel1->Caption = "Listagem Larga";
            const QString pdf = Arquivo("listagem_larga.pdf");
            rep.ExportToPdf(pdf);
            // A4 landscape is 297 by 210 mm, and 297 / 25.4 * 72 gives about 842 points.
            EXPECT_TRUE(Executa("pdfinfo", {pdf}).contains("842 x 595 pts")) << "A4 landscape";
            const QString texto = Executa("pdftotext", {"-layout", pdf, "-"});
            EXPECT_TRUE(texto.contains("Coluna 5"));
            EXPECT_FALSE(texto.contains("Coluna 4"));
        }
    }
}

TEST_F(Listagem, ListingOnTheSecondBaseFromGridsAndViews) {
    struct Caso {
        const char* fonte;
        QStringList titulos;
        QList<TAlignment> alinhamentos;
    };
    using A = TAlignment;
    // The hidden ATIVO column is still listed from the grid and from the plain view, and left out
    // from the banded view alone. The views receive no alignment from the loop below, so their
    // expected values differ from the grid's: NOME is left in the grid but right in both views.
    const std::vector<Caso> casos = {
        {"grade",
         {"Código", "Nome", "Valor", "Data", "Ativo"},
         {A::taRightJustify, A::taLeftJustify, A::taRightJustify, A::taLeftJustify,
          A::taLeftJustify}},
        {"visao",
         {"Código", "Nome", "Valor", "Data", "Ativo"},
         {A::taRightJustify, A::taRightJustify, A::taRightJustify, A::taRightJustify,
          A::taLeftJustify}},
        {"bandas",
         {"Código", "Nome", "Valor", "Data"},
         {A::taRightJustify, A::taRightJustify, A::taRightJustify, A::taRightJustify}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.fonte);
        auto grade = Grade();
        orvex::ui::TcxGridDBTableView visao;
        orvex::ui::TcxGridDBBandedTableView bandas;
        // Declared after the grid and the views, so the report is destroyed before the sources it
        // was built from.
        TF_Listagem5 rep;
        const QString fonte = c.fonte;
        if (fonte == "grade") {
            rep.CriaRelatorio(grade.get());
        } else {
            // A banded view is also a table view, so one reference can fill either. The calls
            // further down use the objects themselves, which keeps the banded type visible to
            // overload resolution.
            orvex::ui::TcxGridDBTableView& v = fonte == "visao" ? visao : bandas;
            v.SetDataSource(&ds);
            for (int i = 0; i < grade->ColumnCount(); ++i) {
                auto* g = grade->Columns(i);
                v.AddColumn(g->FieldName(), g->Caption(), g->Width())->SetVisible(g->Visible());
            }
            if (fonte == "visao")
                rep.CriaRelatorio(&visao);
            else
                rep.CriaRelatorio(&bandas);
        }
        QStringList titulos;
        QList<TAlignment> alinhamentos;
        for (const auto& e : rep.ColumnHeaderBand1->Elements())
            titulos << static_cast<TQRLabel*>(e.get())->Caption;
        for (const auto& e : rep.DetailBand1->Elements()) alinhamentos << e->Alignment;
        EXPECT_EQ(titulos, c.titulos);
        EXPECT_EQ(alinhamentos, c.alinhamentos);
        EXPECT_EQ(rep.DataSet, q.get());
    }
}

// A landscape listing looks finished: title at the right edge, both rules across the page,
// amounts in the Brazilian form.
TEST_F(Listagem, ALandscapeListingSpansTheWholePage) {
    auto grade = Grade();
    // Columns count from 0, so this is NOME. Raising it from 220 to 600 takes the sum of the
    // widths, ATIVO included, from 490 to 870, enough to turn the page.
    grade->Columns(1)->SetWidth(600);
    TF_Listagem5 rep;
    rep.CriaRelatorio(grade.get());
    // Stops here if the page did not turn, as the right edges below are meant for landscape.
    ASSERT_EQ(rep.Page.Orientation, TPrinterOrientation::poLandscape);
    const qreal largura = rep.DetailBand1->Width();
    EXPECT_NEAR(rep.QRLabel1->Right(), largura, 2);
    EXPECT_NEAR(rep.QRShape2->Right(), largura, 2);
    EXPECT_NEAR(rep.ShapeRodape->Right(), largura, 2);
    EXPECT_NEAR(rep.QRSysData2->Right(), largura, 2);
    rep.QRLabel1->Caption = "Listagem Pessoas";
    const QString pdf = Arquivo("listagem_paisagem.pdf");
    rep.ExportToPdf(pdf);
    const QString texto = Executa("pdftotext", {"-layout", pdf, "-"});
    // The samples cover both the thousands point and the two fixed decimals, as in 80,50.
    for (const char* valor : {"1.200,00", "150,00", "80,50", "99,99"})
        EXPECT_TRUE(texto.contains(valor)) << valor << "\n" << texto.toStdString();
    const QString png = Arquivo("listagem_paisagem");
    Executa("pdftoppm", {"-png", "-r", "50", "-f", "1", "-l", "1", pdf, png});
    EXPECT_FALSE(QImage(png + "-1.png").isNull());
}

TEST_F(Listagem, EmptySourcesAndEmptyData) {
    // A grid without a dataset: no columns, an empty report.
    TDBGrid sem;
    TF_Listagem a;
    a.CriaRelatorio(&sem);
    EXPECT_EQ(a.DataSet, nullptr);
    EXPECT_TRUE(a.ColumnHeaderBand1->Elements().empty());
    TF_Listagem5 b;
    // The cast picks the overload; a bare nullptr would be ambiguous between the grid and the
    // view.
    b.CriaRelatorio(static_cast<orvex::ui::TcxGridDBTableView*>(nullptr));
    EXPECT_TRUE(b.DetailBand1->Elements().empty());

    // No rows: the first base prints nothing, the second prints its page.
    q->Close();
    q->SetSQLText("SELECT codigo, nome FROM orvex.pessoa_teste WHERE codigo < 0");
    q->Open();
    // The grid still has VALOR, DATA and ATIVO, which the query no longer returns, so both reports
    // are also built with columns that have no field behind them.
    auto grade = Grade();
    TF_Listagem c;
    c.CriaRelatorio(grade.get());
    c.Prepare();
    EXPECT_EQ(c.PageCount(), 0);
    TF_Listagem5 d;
    d.CriaRelatorio(grade.get());
    d.Prepare();
    EXPECT_EQ(d.PageCount(), 1);
    // Nothing here sets a title, so this is the one the report has by default.
    EXPECT_EQ(d.ReportTitle, "Visualização");
}

TEST_F(Listagem, LogoIsTheCurrentCompanysAndLoadedOncePerReport) {
    auto grade = Grade();
    TF_Listagem5 rep;
    rep.CriaRelatorio(grade.get());
    rep.Prepare();
    // A QImage copy keeps its pixels even if the report's picture is replaced later, so the
    // comparisons below stay meaningful.
    const QImage primeiro = rep.QRImage1->Picture;
    ASSERT_FALSE(primeiro.isNull());
    Raw("CALL pkg_orvex.set_empresa(2)");
    rep.Prepare();
    EXPECT_EQ(rep.QRImage1->Picture, primeiro);  // not loaded again
    // A second report is needed to see company 2's logo, because the first keeps the one it has
    // loaded.
    TF_Listagem5 outro;
    outro.CriaRelatorio(grade.get());
    outro.Prepare();
    EXPECT_FALSE(outro.QRImage1->Picture.isNull());
    EXPECT_NE(outro.QRImage1->Picture, primeiro);
    // A company without a logo prints without one.
    Raw("CALL pkg_orvex.set_empresa(3)");
    TF_Listagem semLogo;
    semLogo.CriaRelatorio(grade.get());
    semLogo.Prepare();
    EXPECT_TRUE(semLogo.QRImage1->Picture.isNull());
    EXPECT_EQ(semLogo.PageCount(), 1);
    // A disabled image is left alone.
    TF_Listagem desligado;
    // Switched off before the report is built and prepared, so no step gets to load a logo.
    desligado.QRImage1->Enabled = false;
    desligado.CriaRelatorio(grade.get());
    desligado.Prepare();
    // The tag is 1 once a logo is loaded, as the first test shows; 0 means that loading was not
    // done.
    EXPECT_EQ(desligado.QRImage1->Tag, 0);
}

TEST_F(Listagem, LongListingsBreakIntoNumberedPages) {
    // Adds codes 101 to 250, so in code order "Pessoa 150" comes after the other rows added here.
    Raw("INSERT INTO orvex.pessoa_teste SELECT 100 + g, 'Pessoa ' || g, g * 1.5, "
        "DATE '2024-01-01' + g, g % 2 = 0 FROM generate_series(1, 150) g");
    // The open query was read before the insert; reopening it brings in the new rows.
    q->Close();
    q->Open();
    auto grade = Grade();
    TF_Listagem rep;
    rep.CriaRelatorio(grade.get());
    rep.QRLabel1->Caption = "Listagem Longa";
    const QString pdf = Arquivo("listagem_longa.pdf");
    rep.ExportToPdf(pdf);
    // Three pages give at least one that is neither first nor last. It is an assertion that stops,
    // since the loop below depends on the count.
    ASSERT_GE(rep.PageCount(), 3);
    EXPECT_EQ(PaginasPdf(pdf), rep.PageCount());
    for (int n = 1; n <= rep.PageCount(); ++n) {
        const auto& page = rep.PreparedPage(n);
        EXPECT_EQ(page.ItemsOf("QRSysData2").at(0)->Text, QString::number(n));
        EXPECT_EQ(page.ItemsOf("QRLabel1").size(), 1u);
        EXPECT_EQ(page.ItemsOf("QRLabelColuna2").size(), 1u);  // column header on every page
    }
    // Both limits are set to the last page, so text from earlier pages cannot satisfy the checks.
    const QString ultima = Executa("pdftotext", {"-f", QString::number(rep.PageCount()), "-l",
                                                 QString::number(rep.PageCount()), pdf, "-"});
    EXPECT_TRUE(ultima.contains("Pessoa 150"));
    EXPECT_TRUE(ultima.contains(QString("Página: %1").arg(rep.PageCount())));
    // Printing walks through all the rows, yet the query must be back on the first, where
    // reopening left it.
    EXPECT_EQ(q->RecNo(), 1);  // the grid's record is kept
}

}  // namespace
