// Data grids over a dataset, driven with the mouse and keyboard (offscreen).

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "mem_dataset.h"
#include "platform/ui/application.h"
#include "platform/ui/grid.h"

using namespace orvex::ui;
using orvex::db::TDataSetState;
using orvex::db::TDataSource;
using orvex::db::TFieldType;
using orvex::ui::test::TMemDataSet;

namespace {

// Drives the grid widgets with simulated mouse and keyboard input over a small in-memory dataset,
// then checks both what the grid shows and what the dataset holds. The fixture opens three fresh
// records for a test and links them to a data source; a test attaches its own grid to that source
// and shows it before clicking. Clicks and edits travel from the grid through the source to the
// dataset, and moves of the dataset travel back to the grid's current row. Grid rows and columns
// count from 0, record numbers from 1, so row 2 is record 3 until a view is sorted or filtered.
std::unique_ptr<TMemDataSet> Clientes() {
    return std::make_unique<TMemDataSet>(
        std::vector<TMemDataSet::Coluna>{{"CODIGO", TFieldType::ftInteger},
                                         {"NOME", TFieldType::ftString},
                                         {"VALOR", TFieldType::ftFloat},
                                         {"SEL", TFieldType::ftString}},
        std::vector<std::vector<QVariant>>{{qint64(1), "Carlos", 10.5, "0"},
                                           {qint64(2), "Ana", 1234.0, "0"},
                                           {qint64(3), "Bruno", QVariant(), "1"}});
}

class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ds = Clientes();
        ds->Open();
        src.SetDataSet(ds.get());
    }

    // Shows a grid in a window of its own and waits for it.
    template <class G>
    void Mostra(G* g) {
        g->resize(500, 300);
        g->show();
        // ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper;
        // the calling test still runs on with the failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g));
    }

    // The point is in viewport coordinates, so clicks built from it must be sent to viewport(),
    // not to the grid itself. It depends on the current layout: take it after Mostra, and again
    // after columns or rows move.
    static QPoint Celula(TGridBase* g, int row, int col) {
        return g->View()->visualRect(g->View()->model()->index(row, col)).center();
    }
    // Adds half the section's width to its left edge, in the coordinates of the header's own
    // viewport: a section starting at 120 and 100 wide gives x = 170. The click therefore goes to
    // horizontalHeader()->viewport().
    static QPoint Titulo(TGridBase* g, int col) {
        auto* h = g->View()->horizontalHeader();
        return {h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2};
    }

    // Declared before src so that it is destroyed after it; the source holds a plain pointer to
    // this dataset.
    std::unique_ptr<TMemDataSet> ds;
    TDataSource src;
};

TEST_F(GridTest, DefaultColumnsFollowTheFieldsUntilTheGridHasColumnsOfItsOwn) {
    TDBGrid g;
    g.SetDataSource(&src);
    ASSERT_EQ(g.ColumnCount(), 4);
    EXPECT_EQ(g.Columns(1)->FieldName(), "NOME");
    EXPECT_EQ(g.Columns(1)->Caption(), "NOME");
    EXPECT_TRUE(g.Columns(1)->IsDefault());
    // The mask drops the vertical bits, so only the horizontal part is compared: a float field is
    // right-aligned by default.
    EXPECT_EQ(g.Columns(2)->Alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(g.Model()->data(g.Model()->index(1, 2), Qt::DisplayRole).toString(), "1234");

    // The first column added by hand replaces the four default ones, which is why the count below
    // is 2 and not 6. The field name is matched without regard to case: "nome" finds NOME.
    TColumn* nome = g.AddColumn("nome", "Nome do Cliente", 120);
    TColumn* valor = g.AddColumn("VALOR");
    ASSERT_EQ(g.ColumnCount(), 2);
    EXPECT_EQ(nome->Caption(), "Nome do Cliente");
    // With no caption given, the column falls back on its field name.
    EXPECT_EQ(valor->Caption(), "VALOR");
    EXPECT_EQ(nome->Field(), ds->FindField("NOME"));
    EXPECT_EQ(nome->Width(), 120);
    EXPECT_EQ(g.columnWidth(0), 120);
    EXPECT_EQ(g.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Nome do Cliente");

    // Moving VALOR from position 1 to 0 pushes the other column to 1; the TColumn pointers stay
    // valid, only their indexes change.
    valor->SetIndex(0);
    EXPECT_EQ(valor->Index(), 0);
    EXPECT_EQ(g.Columns(1), nome);
    nome->SetVisible(false);
    EXPECT_TRUE(g.isColumnHidden(1));
    // Reopening the dataset keeps the grid's own columns and their look.
    ds->Close();
    ds->Open();
    EXPECT_EQ(g.ColumnCount(), 2);
    EXPECT_TRUE(g.isColumnHidden(1));
    EXPECT_EQ(g.Model()->rowCount(), 3);
}

TEST_F(GridTest, TheCurrentRowIsTheDataSetsCurrentRecordBothWays) {
    TDBGrid g;
    g.SetDataSource(&src);
    Mostra(&g);
    EXPECT_EQ(g.currentIndex().row(), 0);
    // Row 2 is the third record and column 1 becomes the selected one. The column matters below:
    // moving the dataset must change the row alone.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, Celula(&g, 2, 1));
    EXPECT_EQ(ds->RecNo(), 3);
    EXPECT_EQ(g.SelectedIndex(), 1);
    ds->First();
    EXPECT_EQ(g.currentIndex().row(), 0);
    EXPECT_EQ(g.SelectedIndex(), 1);
    QTest::keyClick(g.viewport(), Qt::Key_Down);
    EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(GridTest, TitleClickRunsTheHookAndItsExceptionReachesTheModulesHandler) {
    TApplication app;
    QStringList erros;
    // The hook below throws while Qt is delivering a mouse event. The grid has to catch that and
    // hand it to this handler, since Qt does not support exceptions passing through its event
    // delivery.
    app.OnException = [&](QObject*, const std::exception& e) { erros << e.what(); };
    TDBGrid g;
    g.SetDataSource(&src);
    Mostra(&g);
    TColumn* clicada = nullptr;
    g.OnTitleClick = [&](TColumn* c) { clicada = c; };
    QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, Titulo(&g, 1));
    ASSERT_NE(clicada, nullptr);
    EXPECT_EQ(clicada->FieldName(), "NOME");
    // The standard grid never sorts by itself.
    EXPECT_EQ(g.RecNoOfRow(0), 1);

    g.OnTitleClick = [](TColumn*) { throw std::runtime_error("falha na ordenação"); };
    QTest::mouseClick(g.horizontalHeader()->viewport(), Qt::LeftButton, {}, Titulo(&g, 2));
    EXPECT_EQ(erros, QStringList{"falha na ordenação"});
}

TEST_F(GridTest, ACheckBoxColumnWritesItsCheckedAndUncheckedValues) {
    TcxGridDBTableView v;
    v.SetDataSource(&src);
    TColumn* sel = v.AddColumn("SEL", "");
    // The box is ticked when the field holds "1" and clear when it holds "0"; the same two strings
    // are written back on a click.
    sel->SetCheckBox(true, "1", "0");
    v.AddColumn("NOME");
    Mostra(&v);
    EXPECT_EQ(v.Model()->data(v.Model()->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(v.Model()->data(v.Model()->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A click on the box of the first row ticks it.
    const QRect cell = v.Site()->visualRect(v.Site()->model()->index(0, 0));
    QTest::mouseClick(v.Site()->viewport(), Qt::LeftButton, {}, cell.center());
    // The second click is sent only if the first missed the box; otherwise it would untick it
    // again.
    if (ds->FieldByName("SEL").AsString() != "1")  // styles put the box at the left edge
        QTest::mouseClick(v.Site()->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 8, cell.center().y()));
    EXPECT_EQ(ds->RecNo(), 1);
    // The tick opens an edit that stays unposted until Post is called, so the steps after it start
    // from a settled record.
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(ds->FieldByName("SEL").AsString(), "1");
    ds->Post();

    // A read-only grid ticks nothing.
    v.SetReadOnly(true);
    // Calls the model directly, past the mouse handling, so the refusal has to come from the model
    // itself. Row 1 is record 2, which is read back below.
    EXPECT_FALSE(v.Model()->setData(v.Model()->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds->Linhas().size(), 3u);
    ds->SetRecNo(2);
    EXPECT_EQ(ds->FieldByName("SEL").AsString(), "0");
}

TEST_F(GridTest, TypingInACellEditsTheRecordThroughItsDataSource) {
    TDBGrid g;
    g.SetDataSource(&src);
    Mostra(&g);
    const QPoint p = Celula(&g, 1, 1);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, p);
    // The single click first makes the row current; the double click then opens the in-place
    // editor, which is found through the keyboard focus.
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, p);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Ant");
    // The accented part is inserted as text rather than sent as key presses. Because everything
    // was selected first, "Ant" replaces "Ana" and the result is "Antônia".
    editor->insert("ônia");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the editor commits on the next turn of the loop
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_EQ(ds->State(), TDataSetState::dsEdit);
    EXPECT_EQ(ds->FieldByName("NOME").AsString(), "Antônia");

    // A number typed with the decimal comma.
    g.SetSelectedIndex(2);
    EXPECT_EQ(g.Model()->data(g.Model()->index(1, 2), Qt::EditRole).toString(), "1234");
    // The dot groups thousands and the comma marks decimals, so "1.500,25" is stored as 1500.25.
    EXPECT_TRUE(g.Model()->setData(g.Model()->index(1, 2), "1.500,25", Qt::EditRole));
    EXPECT_DOUBLE_EQ(ds->FieldByName("VALOR").AsFloat(), 1500.25);

    // Leaving the row posts the record, as any move of the dataset does.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, Celula(&g, 0, 1));
    EXPECT_EQ(ds->RecNo(), 1);
    EXPECT_EQ(ds->State(), TDataSetState::dsBrowse);
    // The move has posted the record, which ends the edit, yet the dataset still counts the change
    // as pending.
    EXPECT_TRUE(ds->UpdatesPending());
}

TEST_F(GridTest, SeveralRowsCanBeSelectedAtOnce) {
    TDBGrid g;
    g.SetDataSource(&src);
    g.SetMultiSelect(true);
    Mostra(&g);
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, Celula(&g, 2, 0));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, Qt::ControlModifier, Celula(&g, 0, 0));
    // Record 3 was clicked first, so the list does not follow click order. The extra parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(g.SelectedRecNos(), (QList<int>{1, 3}));
    g.SelectAllRows();
    EXPECT_EQ(g.SelectedRecNos(), (QList<int>{1, 2, 3}));
    g.ClearSelectedRows();
    EXPECT_TRUE(g.SelectedRecNos().isEmpty());
}

TEST_F(GridTest, AGridLibraryViewSortsByTitleClickAndWalksRowsInItsOwnOrder) {
    TcxGridDBTableView v;
    v.SetDataSource(&src);
    v.AddColumn("CODIGO");
    TColumn* nome = v.AddColumn("NOME");
    v.AddColumn("VALOR");
    Mostra(&v);
    // Reads the names in the view's row order through the column pointer, which keeps working
    // however the rows are sorted.
    auto nomes = [&] {
        QStringList out;
        for (int r = 0; r < v.RowCount(); ++r) out << v.DisplayText(r, nome);
        return out;
    };
    QTest::mouseClick(v.Site()->horizontalHeader()->viewport(), Qt::LeftButton, {}, Titulo(&v, 1));
    EXPECT_EQ(nomes(), (QStringList{"Ana", "Bruno", "Carlos"}));
    EXPECT_EQ(v.SortedColumn(), nome);
    EXPECT_EQ(v.RecNoOfRow(0), 2);
    // A second click on the same title turns the order round.
    QTest::mouseClick(v.Site()->horizontalHeader()->viewport(), Qt::LeftButton, {}, Titulo(&v, 1));
    EXPECT_EQ(nomes(), (QStringList{"Carlos", "Bruno", "Ana"}));
    EXPECT_EQ(v.SortOrder(), Qt::DescendingOrder);
    // Nulls sort first.
    v.SortBy(v.Columns(2), Qt::AscendingOrder);
    // Ascending by VALOR gives empty (record 3), 10.5 (record 1), 1234 (record 2). RowOfRecNo is
    // the inverse lookup, so record 2 is at row 2.
    EXPECT_EQ(v.RecNoOfRow(0), 3);
    EXPECT_EQ(v.RowOfRecNo(2), 2);

    // A click on the view's first row goes to that record; the dataset keeps its order.
    QTest::mouseClick(v.Site()->viewport(), Qt::LeftButton, {}, Celula(&v, 0, 1));
    EXPECT_EQ(ds->RecNo(), 3);
    ds->First();
    EXPECT_EQ(ds->FieldByName("NOME").AsString(), "Carlos");
    // The dataset's first record, Carlos, is the second row of the sorted view, so the current row
    // follows the record and not its number.
    EXPECT_EQ(v.Site()->currentIndex().row(), 1);

    // A filter leaves rows out of the view only.
    v.SetRowFilter([&](int recNo) { return recNo != 2; });
    // The filter receives record numbers, not row numbers, and keeps those for which it returns
    // true.
    EXPECT_EQ(v.RowCount(), 2);
    EXPECT_EQ(ds->RecordCount(), 3);
}

TEST_F(GridTest, TheFooterSummarisesTheShownRowsWithItsFormat) {
    std::vector<std::vector<QVariant>> muitas;
    // Enough rows for the count to need a thousands separator. The sum is 0.5 * (1234 * 1235 / 2)
    // = 380997.5.
    for (int i = 1; i <= 1234; ++i) muitas.push_back({qint64(i), "x", i * 0.5, "0"});
    TMemDataSet grande({{"CODIGO", TFieldType::ftInteger},
                        {"NOME", TFieldType::ftString},
                        {"VALOR", TFieldType::ftFloat},
                        {"SEL", TFieldType::ftString}},
                       muitas);
    grande.Open();
    TDataSource s;
    s.SetDataSet(&grande);
    TcxGridDBTableView v;
    v.SetDataSource(&s);
    TColumn* codigo = v.AddColumn("CODIGO");
    TColumn* valor = v.AddColumn("VALOR");
    codigo->SetSummary(TSummaryKind::skCount, "Total:,0");
    valor->SetSummary(TSummaryKind::skSum, "#,##0.00");
    v.SetFooterVisible(true);
    Mostra(&v);
    // The format is written with a comma for thousands and a dot for decimals, but the output uses
    // them the Brazilian way round: "Total:,0" with 1234 gives "Total:1.234".
    EXPECT_EQ(v.FooterText(codigo), "Total:1.234");
    EXPECT_EQ(v.FooterText(valor), "380.997,50");
    v.SetRowFilter([](int recNo) { return recNo <= 10; });
    EXPECT_EQ(v.FooterText(codigo), "Total:10");

    TcxGridDBTableView vazia;
    TColumn* c = vazia.AddColumn("CODIGO");
    c->SetSummary(TSummaryKind::skCount, "Total:,0");
    // With no data source the footer is empty, not "Total:0".
    EXPECT_EQ(vazia.FooterText(c), "");
}

TEST_F(GridTest, CustomDrawingSeesEachRecordAndWhetherItIsSelected) {
    TcxGridDBBandedTableView v;
    v.SetDataSource(&src);
    const int titulo = v.AddBand("Título");
    v.AddColumn("CODIGO")->SetBand(titulo);
    v.AddColumn("NOME")->SetBand(titulo);
    EXPECT_EQ(v.BandCount(), 1);
    EXPECT_EQ(v.BandCaption(0), "Título");
    QList<QPair<int, bool>> vistas;
    // The cell comes by reference, so the hook can change its colour before it is drawn. It runs
    // per cell, hence the repeated pairs and the use of contains below.
    v.OnCustomDrawCell = [&](TCellDraw& c) {
        vistas << qMakePair(c.recNo, c.selected);
        if (c.recNo == 2) c.textColor = Qt::red;
    };
    Mostra(&v);
    ds->SetRecNo(2);
    // Showing the view may already have painted with record 1 current. Clearing here leaves only
    // what grab() paints, with record 2 selected.
    vistas.clear();
    (void)v.grab();
    EXPECT_TRUE(vistas.contains(qMakePair(2, true)));
    EXPECT_TRUE(vistas.contains(qMakePair(1, false)));
    EXPECT_TRUE(vistas.contains(qMakePair(3, false)));
}

}  // namespace
