// The lookup dialogs driven as a user would, against the real server: typing a search,
// picking a row, cancelling, sorting by a title, the quotes in a searched value, the automatic
// choice of a single row, and the multi-select lookup of the report filters.

#include <QApplication>
#include <QHeaderView>
#include <QTest>

#include "base_windows.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "module/U_Modulo.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/format.h"
#include "support/pg_fixture.h"

namespace orvex::framework::test {
namespace {

using orvex::module::F_PesquisaGlobal;
using orvex::module::F_PesquisaGlobal2;
using orvex::module::F_PesquisaGlobal5;
using orvex::module::F_PesquisaGlobal5Report;
using orvex::ui::TForm;

// The displayed texts of one column, top to bottom. The index counts hidden columns too, which
// matters for the lookups that hide their first column.
QStringList Coluna(orvex::ui::TGridBase* g, int col) {
    QStringList out;
    for (int r = 0; r < g->RowCount(); ++r) out << g->DisplayText(r, g->Columns(col));
    return out;
}

// A double click as the mouse makes it: press and release, then press again.
void DuploClique(QTableView* v, int row, int col) {
    // The point is the middle of the cell as laid out now, so the row must be visible. Events go
    // to the viewport, where an item view takes its mouse input.
    const QPoint p = v->visualRect(v->model()->index(row, col)).center();
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
}

void ClicaTitulo(QTableView* v, int col) {
    auto* h = v->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      {h->sectionViewportPosition(col) + 4, h->height() / 2});
}

class Pesquisa : public JanelasTest {
protected:
    void SetUp() override {
        JanelasTest::SetUp();
        // A skip inside the base SetUp returns from that function alone, so without this test the
        // insert would still run after it.
        if (IsSkipped()) return;
        // With 104, 237 and 341 of the fixture these make six banks. One name holds an apostrophe,
        // for the searches that must quote it.
        Raw("INSERT INTO orvex_fin.banco VALUES (1, 'Banco do Brasil'), "
            "(77, 'Banco D''Ávila Inter'), (212, 'Banco Original')");
    }
};

// The name comes first and the code second, so a result field of 2 stands for the code. The
// condition upper-cases the column, which means the dialog has to bind an upper-cased word.
const char* kBancos1 =
    "SELECT NOME \"Nome\", CODIGO_BANCO \"Código\" FROM ORVEX_FIN.BANCO "
    "WHERE UPPER(NOME) LIKE :WordSearch";

TEST_F(Pesquisa, FirstGenerationBindsTheTypedWordAndKeepsTheChosenRow) {
    // The same dialog serves the three openings of this test, so what is set here, and the results
    // it keeps, carry over from one to the next.
    auto* d = F_PesquisaGlobal.get();
    d->Query->SetSQLText(kBancos1);
    d->ResultField = 2;
    d->WordSearch = true;
    QStringList vistos;
    modal = [&](TForm&) {
        EXPECT_TRUE(d->Panel1->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), d->Word_Search);
        EXPECT_EQ(d->DBGrid1->RowCount(), 6);  // the empty word lists every row
        // "brad" stands in the middle of "Banco Bradesco S.A.", so it is found because the default
        // search looks anywhere in the name and ignores case.
        Digita(d->Word_Search, "brad");
        QTest::keyClick(d->Word_Search, Qt::Key_Return);  // search, then the grid
        EXPECT_EQ(QApplication::focusWidget(), d->DBGrid1);
        vistos = Coluna(d->DBGrid1, 0);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);  // OK
    };
    EXPECT_EQ(d->Open().toInt(), 237);
    EXPECT_EQ(vistos, QStringList{"Banco Bradesco S.A."});
    // Results are numbered from 1 in the order of the SELECT, so 1 is the name although Open
    // returned field 2.
    EXPECT_EQ(d->GetResults(1).toString(), "Banco Bradesco S.A.");
    // The query is closed once the dialog is done, and the results above are still available after
    // that.
    EXPECT_FALSE(d->Query->Active());

    // Starting with: "Iniciado por".
    modal = [&](TForm&) {
        d->RadioButton2->setChecked(true);
        // Of the six names one begins with these letters, so the double click on the first row is
        // certain to take 212.
        Digita(d->Word_Search, "banco o");
        d->B_Pesquisa->click();
        vistos = Coluna(d->DBGrid1, 0);
        DuploClique(d->DBGrid1, 0, 0);
    };
    EXPECT_EQ(d->Open().toInt(), 212);
    EXPECT_EQ(vistos, QStringList{"Banco Original"});

    // Cancelling: Null, the last results kept.
    modal = [&](TForm& f) { QTest::keyClick(&f, Qt::Key_Escape); };
    EXPECT_TRUE(d->Open().isNull());
    // 212 is the choice of the previous opening. A caller therefore has to look at the null from
    // Open and not at the results to notice a cancel.
    EXPECT_EQ(d->GetResults(2).toInt(), 212);
}

TEST_F(Pesquisa, FirstGenerationSortsByTitleKeepingItsConditionAndParameters) {
    auto* d = F_PesquisaGlobal.get();
    d->Query->SetSQLText(kBancos1);
    d->ResultField = 2;
    d->WordSearch = true;
    QStringList asc, desc;
    QString sql;
    modal = [&](TForm& f) {
        Digita(d->Word_Search, "banco");
        d->B_Pesquisa->click();
        ClicaTitulo(d->DBGrid1, 1);
        asc = Coluna(d->DBGrid1, 1);
        ClicaTitulo(d->DBGrid1, 1);
        desc = Coluna(d->DBGrid1, 1);
        sql = d->Query->SQLText();
        f.close();
    };
    d->Open();
    // The codes are ordered as numbers; as text, 212 would stand before 77. Code 104 is absent
    // because "Caixa Econômica Federal" does not contain the word.
    EXPECT_EQ(asc, (QStringList{"1", "77", "212", "237", "341"}));  // UniBANCO too
    EXPECT_EQ(desc, (QStringList{"341", "237", "212", "77", "1"}));
    // The condition and its parameter must survive the rewriting. Without them the second click
    // would list all six banks.
    EXPECT_TRUE(sql.contains(" where UPPER(NOME) LIKE :WordSearch order by \"Código\" DESC"))
        << sql.toStdString();

    // A sort the server refuses: "Erro no filtro!", the query as it was.
    const QString recusada =
        "SELECT b.x \"CODIGO_BANCO\" FROM (SELECT CODIGO_BANCO x FROM ORVEX_FIN.BANCO) b";
    d->Query->SetSQLText(recusada);
    d->WordSearch = false;
    modal = [&](TForm& f) {
        ClicaTitulo(d->DBGrid1, 0);
        sql = d->Query->SQLText();
        // The query has to be open again with its old text, so the user still sees the rows after
        // the refused sort.
        EXPECT_TRUE(d->Query->Active());
        f.close();
    };
    d->Open();
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Erro no filtro!");
    EXPECT_EQ(sql, recusada);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Here the code is the first field and the name the second, the reverse of the query used for the
// first generation.
const char* kBancos = "SELECT CODIGO_BANCO \"Código\", NOME \"Nome\" FROM ORVEX_FIN.BANCO";

TEST_F(Pesquisa, SecondGenerationSearchesAFieldWithAnOperatorAndQuotesTheValue) {
    auto* d = F_PesquisaGlobal2.get();
    QStringList vistos;
    QString sql;
    modal = [&](TForm&) {
        EXPECT_EQ(d->ComboBox1->currentText(), "Nome");
        EXPECT_EQ(d->ComboBox2->currentText(), "Contendo");
        // Keeps the search in the case it was typed, so the text in the SQL can be compared letter
        // by letter.
        d->RadioIdentico->setChecked(true);
        Digita(d->Word_Search, "D'Á");
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        vistos = Coluna(d->DBGrid1, 1);
        // The text is copied before the title click, which rewrites the statement.
        sql = d->Query->SQLText();
        ClicaTitulo(d->DBGrid1, 0);
        QTest::keyClick(d->DBGrid1, Qt::Key_Return);
    };
    EXPECT_EQ(d->Open(kBancos, 1, 2, 1, pgStyle::pgWordSearch).toInt(), 77);
    EXPECT_EQ(vistos, QStringList{"Banco D'Ávila Inter"});
    // The apostrophe is doubled inside the literal, and the column is cast to text so that the
    // same comparison also works on numbers.
    EXPECT_TRUE(sql.contains("WHERE \"Nome\"::text LIKE '%D''Á%' ")) << sql.toStdString();

    // Upper case (the default), a number searched as text, and the title sort.
    modal = [&](TForm&) {
        d->RadioMaiuscula->setChecked(true);
        d->ComboBox1->setCurrentIndex(0);
        d->ComboBox2->setCurrentText("Iniciado");
        // As text, 212 and 237 begin with "2", while 77, 104 and the others do not. That yields
        // two rows to sort.
        Digita(d->Word_Search, "2");
        d->B_Pesquisa->click();
        ClicaTitulo(d->DBGrid1, 1);
        vistos = Coluna(d->DBGrid1, 1);
        sql = d->Query->SQLText();
        d->B_OK->click();
    };
    // The result field is 2 this time, so the name is returned. Sorting by name puts Bradesco
    // (237) before Original (212), and OK takes the first row.
    EXPECT_EQ(d->Open(kBancos, 2, 1, 1, pgStyle::pgWordSearch).toString(), "Banco Bradesco S.A.");
    EXPECT_EQ(vistos, (QStringList{"Banco Bradesco S.A.", "Banco Original"}));
    EXPECT_TRUE(sql.endsWith("/* Clausula ORDER BY */\nORDER BY \"Nome\"")) << sql.toStdString();

    // Without the search panel.
    modal = [&](TForm& f) {
        EXPECT_FALSE(d->Panel1->isVisible());
        // The menu item is disabled along with the hidden panel, so a search cannot be started
        // without a place to type in.
        EXPECT_FALSE(d->Pesquisar1->isEnabled());
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    EXPECT_TRUE(d->Open(kBancos, 1, 1, 1, pgStyle::pgSingle).isNull());
}

TEST_F(Pesquisa, FifthGenerationTakesASingleRowAtOnceAndStaysOnTheFirstOfSeveral) {
    auto* d = F_PesquisaGlobal5.get();
    // ROWID is an internal column the caller needs but the user should not see. It comes first, so
    // it shifts the number of each field after it by one.
    const QString sql =
        "SELECT ctid::text \"ROWID\", CODIGO_BANCO \"Código\", NOME \"Nome\" "
        "FROM ORVEX_FIN.BANCO";
    int passos = 0;
    modal = [&](TForm&) {
        // DefaultField 3 counts ROWID, which is then taken out and hidden.
        EXPECT_EQ(d->ComboBox1->currentText(), "Nome");
        EXPECT_EQ(d->ComboBox1->count(), 2);
        EXPECT_FALSE(d->DBGrid1->Columns(0)->Visible());
        EXPECT_EQ(d->ComboBox2->currentText(), "Contendo");
        // Name is column 2 because the hidden ROWID still counts as column 0. The order field was
        // passed as " Nome " with blanks, which must not disturb the sort.
        EXPECT_EQ(Coluna(d->DBGrid1, 2).front(), "Banco Bradesco S.A.");  // the order field
        // With nothing typed there is nothing to search for; the button comes alive with the first
        // text.
        EXPECT_FALSE(d->B_Localiza->isEnabled());
        Digita(d->Word_Search, "banco");
        EXPECT_TRUE(d->B_Localiza->isEnabled());
        QTest::keyClick(d->Word_Search, Qt::Key_Return);
        ++passos;
        EXPECT_TRUE(d->isVisible());  // four rows: the user is on the first
        EXPECT_EQ(d->Query->RecNo(), 1);
        // A search that finds nothing does nothing.
        Digita(d->Word_Search, "nenhum");
        d->B_Localiza->click();
        EXPECT_TRUE(d->isVisible());
        // An empty result neither closes the dialog nor chooses anything, so the user can type
        // another word.
        EXPECT_EQ(d->DBGrid1->RowCount(), 0);
        Digita(d->Word_Search, "itaú");
        d->B_Localiza->click();  // one row: chosen
    };
    // The result field 2 is the code, counting ROWID as 1. Open returns although nobody pressed
    // OK, because the last search left a single row.
    EXPECT_EQ(d->Open(sql, 2, 3, 3, pgStyle::pgWordSearch, " Nome ").toInt(), 341);
    EXPECT_EQ(passos, 1);

    // A lookup that returns nothing: the user can only cancel.
    modal = [&](TForm& f) {
        EXPECT_EQ(d->DBGrid1->RowCount(), 0);
        QTest::keyClick(&f, Qt::Key_Escape);
    };
    EXPECT_TRUE(
        d->Open(QString(kBancos) + " WHERE 1 = 0", 1, 1, 1, pgStyle::pgWordSearch, "").isNull());
}

// A date column is searched as the user sees it, whatever the operator.
TEST_F(Pesquisa, DatesAreSearchedAsTheUserSeesThem) {
    auto* d = F_PesquisaGlobal5.get();
    // The three rows come from VALUES and need no table. Their dates are picked so that each case
    // below leaves a single row, whose code then identifies the match.
    const QString sql =
        "SELECT c.codigo \"Código\", c.vencimento \"Vencimento\" FROM (VALUES "
        "(1, DATE '2024-03-15'), (2, DATE '2024-04-02'), (3, DATE '2023-03-15')) "
        "c(codigo, vencimento)";
    struct Caso {
        const char* operador;
        const char* texto;
        int codigo;
    };
    // The comparisons take what a date edit takes.
    for (const Caso& c : {Caso{"Contendo", "15/03/2024", 1}, Caso{"Iniciado", "02/04", 2},
                          Caso{"Finalizado", "/2023", 3}, Caso{"=", "2/4/2024", 2},
                          Caso{">", "01/04/2024", 2}, Caso{"=", "02042024", 2},
                          Caso{"<=", "15/3/23", 3}, Caso{">=", "010424", 2},
                          Caso{"<", " 15-03-2024 ", 3}}) {
        SCOPED_TRACE(c.operador);
        // For example, "<" with 15-03-2024 leaves row 3: row 1 has that very date and is not less,
        // and row 2 is later. Blanks, dashes and a missing separator in the typed date are
        // accepted.
        modal = [&](TForm&) {
            d->ComboBox1->setCurrentText("Vencimento");
            d->ComboBox2->setCurrentText(c.operador);
            Digita(d->Word_Search, c.texto);
            d->B_Localiza->click();  // one row: chosen
        };
        EXPECT_EQ(d->Open(sql, 1, 1, 3, pgStyle::pgWordSearch, "").toInt(), c.codigo);
    }

    // A date that does not exist is told as such; the lookup stays open for another try.
    QString erro;
    bool aberta = false;
    modal = [&](TForm& f) {
        // The error dialog opens while the lookup's own hook is still running, so this branch
        // answers it and the search below then returns.
        if (auto* e = dynamic_cast<orvex::module::TF_Erro*>(&f)) {
            erro = e->Memo1->toPlainText();
            f.close();
            return;
        }
        d->ComboBox1->setCurrentText("Vencimento");
        d->ComboBox2->setCurrentText("=");
        Digita(d->Word_Search, "31/02/2024");
        d->B_Localiza->click();
        aberta = d->isVisible();
        // The second try is a valid date typed without separators, 15/03/2023, which matches row 3
        // and closes the lookup.
        Digita(d->Word_Search, "15032023");
        d->B_Localiza->click();
    };
    EXPECT_EQ(d->Open(sql, 1, 1, 3, pgStyle::pgWordSearch, "").toInt(), 3);
    EXPECT_TRUE(aberta);
    EXPECT_EQ(erro, orvex::ui::InvalidDateMessage("31/02/2024"));
}

// The typed value of a comparison with a date column, as the server gets it.
TEST(Predicado, DatesTypedAsInADateEditGoInIsoForm) {
    using orvex::db::TFieldType;
    // A date typed without its year takes the current one, so the expected value for "5/8" is
    // worked out at run time.
    const int ano = QDate::currentDate().year();
    // A two-digit 24 becomes 2024. A date alone becomes midnight for a date-time column, while a
    // date with a time is refused for a plain date column, since the time could not be kept.
    const struct {
        const char* valor;
        const char* operador;
        TFieldType tipo;
        QString esperado;  // empty: refused
    } casos[] = {
        {"05/08/2024", "=", TFieldType::ftDate, "2024-08-05"},
        {"05082024", "<", TFieldType::ftDate, "2024-08-05"},
        {"5/8/24", ">=", TFieldType::ftDate, "2024-08-05"},
        {"5/8", "<>", TFieldType::ftDate, QString("%1-08-05").arg(ano)},
        {"050824", "=", TFieldType::ftDateTime, "2024-08-05 00:00:00"},
        {"05/08/2024 14:30", "=", TFieldType::ftDateTime, "2024-08-05 14:30:00"},
        // The like operators search the text as shown: what is typed stays as typed.
        {"0508", "Contendo", TFieldType::ftDate, "0508"},
        {"31/02", "Iniciado", TFieldType::ftDate, "31/02"},
        // Not a date column.
        {"31/02/2024", "=", TFieldType::ftString, "31/02/2024"},
        // Refused.
        {"31/02/2024", "=", TFieldType::ftDate, ""},
        {"99/99/9999", ">", TFieldType::ftDateTime, ""},
        {"05/08/2024 14:30", "=", TFieldType::ftDate, ""},
        {"x", "<", TFieldType::ftDate, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.valor) + " " + c.operador);
        if (c.esperado.isEmpty()) {
            // Caught by hand because the message is checked too; it has to name the text exactly
            // as it was typed.
            try {
                ValorPesquisa(c.valor, c.operador, c.tipo);
                ADD_FAILURE() << "accepted";
            } catch (const orvex::ui::EConvertError& e) {
                EXPECT_EQ(e.Message(), orvex::ui::InvalidDateMessage(c.valor));
            }
        } else {
            EXPECT_EQ(ValorPesquisa(c.valor, c.operador, c.tipo), c.esperado);
        }
    }
}

// The lookups open at their sizes and show whole values, dates and amounts.
TEST_F(Pesquisa, LookupsOpenAtTheirSizesWithNothingCut) {
    // A single row with a long amount, a date and a date with time, the values most likely to be
    // cut by a narrow column.
    const QString sql =
        "SELECT c.codigo \"Código\", c.nome \"Nome\", c.valor \"Valor\", c.data \"Data\", "
        "c.emissao \"Emissão\" FROM (SELECT 1 codigo, 'Banco do Brasil S.A.' nome, "
        "CAST(1234567.89 AS numeric(15,2)) valor, DATE '2024-03-15' data, "
        "TIMESTAMP '2024-03-15 10:20:30' emissao) c";
    // A column must be as wide as its displayed text in the grid's font plus 6 pixels. Titles are
    // not measured.
    auto cabe = [](orvex::ui::TDBGrid* g, const char* nome) {
        const QFontMetrics fm(g->font());
        for (int c = 0; c < g->ColumnCount(); ++c) {
            // A hidden column shows nothing to the user, so its width does not matter.
            if (!g->Columns(c)->Visible()) continue;
            for (int r = 0; r < g->RowCount(); ++r) {
                const QString t = g->DisplayText(r, g->Columns(c));
                EXPECT_GE(g->columnWidth(c), fm.horizontalAdvance(t) + 6)
                    << nome << ": " << t.toStdString();
            }
        }
    };
    auto foto = [](QWidget& f, const char* nome) {
        // Pictures are written when the variable names a folder; otherwise the tests leave no
        // files behind.
        const QByteArray fora = qgetenv("ORVEX_TEST_OUTPUT");
        if (!fora.isEmpty()) f.grab().save(QString::fromLocal8Bit(fora) + "/" + nome + ".png");
    };
    modal = [&](TForm& f) {
        EXPECT_EQ(f.size(), QSize(426, 336));
        foto(f, "pesquisa1");
        f.close();
    };
    F_PesquisaGlobal->Query->SetSQLText(kBancos1);
    F_PesquisaGlobal->WordSearch = true;
    F_PesquisaGlobal->ResultField = 1;
    F_PesquisaGlobal->Open();

    modal = [&](TForm& f) {
        EXPECT_EQ(f.size(), QSize(705, 440));
        // The amount is checked as shown, with points between thousands and a comma before the
        // cents, which makes it longer than the number in the SQL.
        EXPECT_EQ(F_PesquisaGlobal2->DBGrid1->DisplayText(0, F_PesquisaGlobal2->DBGrid1->Columns(2)),
                  "1.234.567,89");
        cabe(F_PesquisaGlobal2->DBGrid1, "segunda");
        foto(f, "pesquisa2");
        f.close();
    };
    F_PesquisaGlobal2->Open(sql, 1, 2, 1, pgStyle::pgWordSearch);

    modal = [&](TForm& f) {
        EXPECT_EQ(f.size(), QSize(540, 438));
        cabe(F_PesquisaGlobal5->DBGrid1, "quinta");
        foto(f, "pesquisa5");
        f.close();
    };
    F_PesquisaGlobal5->Open(sql, 1, 2, 1, pgStyle::pgWordSearch, "");
}

// A lookup whose query runs too long is stopped by the statement time-out.
TEST_F(Pesquisa, ASlowLookupIsStoppedByTheStatementTimeOut) {
    qputenv("ORVEX_STATEMENT_TIMEOUT_MS", "200");
    // Takes the limit away on any exit from the test, so that the lookups of later tests are not
    // cut off.
    struct Volta {
        ~Volta() { qunsetenv("ORVEX_STATEMENT_TIMEOUT_MS"); }
    } volta;
    // Should the window open after all, it is closed at once and the failure below is reported,
    // instead of the test waiting for input.
    modal = [&](TForm& f) { f.close(); };
    try {
        F_PesquisaGlobal5->Open("SELECT 1 \"A\", pg_sleep(1)::text \"B\"", 1, 1, 1,
                                pgStyle::pgWordSearch, "");
        ADD_FAILURE() << "not stopped";
    } catch (const orvex::db::EDBEngineError& e) {
        // The error reaches the caller of Open with PostgreSQL's code for a cancelled query,
        // 57014, still readable.
        EXPECT_EQ(e.SqlState(), "57014");
        EXPECT_TRUE(e.Message().startsWith("A consulta passou do tempo máximo"));
    }
}

// Leste is the inactive one of four. SEL is the tick column, 0 for not ticked, and the text ends
// without a WHERE so that a test can add one.
const char* kSituacoes =
    "SELECT 0 SEL, c.codigo \"Código\", c.nome \"Nome\", c.ativo "
    "FROM (VALUES (1, 'Norte', 1), (2, 'Sul', 1), (3, 'Leste', 0), (4, 'Oeste', 1)) "
    "c(codigo, nome, ativo)";

TEST_F(Pesquisa, MultiSelectReturnsTheTickedRowsInTheQuerysOrder) {
    auto* d = F_PesquisaGlobal5Report.get();
    QStringList nomes;
    modal = [&](TForm&) {
        auto* v = d->cxGrid1DBTableView1;
        EXPECT_TRUE(d->pnlMultiplasSelecao->isVisible());
        EXPECT_TRUE(d->pnlAtivo->isVisible());  // the SQL names ATIVO
        EXPECT_EQ(d->ComboBox1->count(), 2);    // SEL and ATIVO are not searched
        EXPECT_EQ(d->ComboBox1->currentText(), "Nome");
        EXPECT_TRUE(d->grdColunSelecionado->Visible());
        EXPECT_EQ(d->grdColunSelecionado->Caption(), "");
        EXPECT_TRUE(d->grdColunas[1]->Visible());  // Nome
        EXPECT_FALSE(d->grdColunas[2]->Visible());
        // Column 2 is the name, after SEL and the code. The list is taken before any ticking and
        // shows what is listed on opening.
        nomes = Coluna(v, 2);
        // Tick Oeste and Norte.
        v->Model()->setData(v->Model()->index(v->RowOfRecNo(3), 0), Qt::Checked,
                            Qt::CheckStateRole);
        // Norte is ticked after Oeste, but the result below is "1" and then "4": the order comes
        // from the query. Record numbers count the filtered rows, so Oeste is 3 here and not 4.
        v->Model()->setData(v->Model()->index(v->RowOfRecNo(1), 0), Qt::Checked,
                            Qt::CheckStateRole);
        d->B_OK->click();
    };
    // The request is passed through this structure and not through arguments of Open, so it has to
    // be filled in before each call.
    d->parametrosPesquisa.Sql = kSituacoes;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    const auto lista = d->Open();
    ASSERT_TRUE(lista.has_value());
    // Only the active ones at first.
    EXPECT_EQ(nomes, (QStringList{"Norte", "Sul", "Oeste"}));
    EXPECT_EQ(*lista, (QStringList{"1", "4"}));
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());  // reset for the next caller
}

TEST_F(Pesquisa, SelectAllInvertAndTheActiveFilterOfTheMultiSelectLookup) {
    auto* d = F_PesquisaGlobal5Report.get();
    QStringList nomes;
    QColor corLeste;
    modal = [&](TForm&) {
        auto* v = d->cxGrid1DBTableView1;
        // Ticking the inactive box adds Leste to the three active rows, which gives the four names
        // checked after the dialog.
        QTest::mouseClick(d->chkInativos, Qt::LeftButton);
        nomes = Coluna(v, 2);
        orvex::ui::TCellDraw cell;
        // The drawing handler works with record numbers, so the row found by its displayed name is
        // converted first.
        cell.recNo = v->RecNoOfRow(nomes.indexOf("Leste"));
        // The handler is called directly with a cell of that record; it answers by setting the
        // text colour, which saves reading pixels.
        v->OnCustomDrawCell(cell);
        corLeste = cell.textColor;
        // Neither: the user is told and nothing changes.
        QTest::mouseClick(d->chkInativos, Qt::LeftButton);
        EXPECT_EQ(v->RowCount(), 3);
        // The inactive box was just cleared, so clearing this one too would leave no situation to
        // show. That is refused with a message, and the three active rows stay.
        QTest::mouseClick(d->chkAtivos, Qt::LeftButton);
        EXPECT_EQ(v->RowCount(), 3);
        // Ticks the box again. One message is expected in total, so this click must not ask.
        QTest::mouseClick(d->chkAtivos, Qt::LeftButton);
        d->b_SelecionarTodos->click();
        // Inverting a full selection leaves nothing ticked. Sul is then ticked by itself, and any
        // other name in the result would mean that one of the two buttons missed a row.
        d->b_InverterSelecao->click();
        v->Model()->setData(v->Model()->index(v->RowOfRecNo(2), 0), Qt::Checked,
                            Qt::CheckStateRole);
        d->B_OK->click();
    };
    d->parametrosPesquisa.Sql = kSituacoes;
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    // Field 2 gives the name here although SEL stands first in the SQL; with the default, the
    // previous test gets the code.
    d->parametrosPesquisa.ResultField = 2;
    const auto lista = d->Open();
    EXPECT_EQ(nomes, (QStringList{"Norte", "Sul", "Leste", "Oeste"}));
    EXPECT_EQ(corLeste, QColor(Qt::red));
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Informe uma das situações, \"Ativo\" ou \"Inativo\" !");
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(*lista, QStringList{"Sul"});
}

TEST_F(Pesquisa, TheMultiSelectLookupWithOneRowOrCancelledOrFailing) {
    auto* d = F_PesquisaGlobal5Report.get();
    // One row found at show: chosen at once with every field.
    modal = [&](TForm&) {};
    d->parametrosPesquisa.Sql = QString(kSituacoes) + " WHERE c.codigo = 2";
    d->parametrosPesquisa.utilizaMultiplasSelecao = true;
    auto lista = d->Open();
    ASSERT_TRUE(lista.has_value());
    // A row taken this way comes with all four fields in the order of the SELECT, SEL and ativo
    // included, whereas ticked rows give one field per row.
    EXPECT_EQ(*lista, (QStringList{"0", "2", "Sul", "1"}));

    modal = [&](TForm& f) { QTest::keyClick(&f, Qt::Key_Escape); };
    d->parametrosPesquisa.Sql = kSituacoes;
    d->parametrosPesquisa.DefaultField = 1;
    // An empty optional stands for a cancel, which keeps it apart from a list without elements.
    EXPECT_FALSE(d->Open().has_value());
    // The value set to 1 above is 2 again, so a cancelled call also puts the parameters back.
    EXPECT_EQ(d->parametrosPesquisa.DefaultField.toInt(), 2);

    d->parametrosPesquisa.Sql = "SELECT * FROM tabela_que_nao_existe";
    // A query that fails gives the same empty optional as a cancel and lets no exception out, so
    // callers have one case to handle.
    EXPECT_FALSE(d->Open().has_value());
    // The reset happens after a failure as well; otherwise the next caller would start with the
    // broken SQL.
    EXPECT_TRUE(d->parametrosPesquisa.Sql.isEmpty());

    // Single mode: a double click returns every field of the row.
    modal = [&](TForm&) {
        auto* s = d->cxGrid1DBTableView1->Site();
        // The multiple selection was switched on earlier in this test and is not switched off
        // here, so the hidden tick column also shows that the earlier call reset it.
        EXPECT_FALSE(d->grdColunSelecionado->Visible());
        // Row 1 is the second one by code, after Banco do Brasil with code 1, which makes 77 the
        // expected result.
        DuploClique(s, 1, 1);
    };
    d->parametrosPesquisa.Sql =
        "SELECT CODIGO_BANCO \"Código\", NOME \"Nome\" FROM "
        "ORVEX_FIN.BANCO ORDER BY 1";
    lista = d->Open();
    ASSERT_TRUE(lista.has_value());
    EXPECT_EQ(*lista, (QStringList{"77", "Banco D'Ávila Inter"}));
}

// The comparison written after the searched column: the value as a quoted literal, and only
// the dialogs' own operators written into the statement.
TEST(Predicado, WritesTheValueAsALiteralAndOnlyTheDialogsOperators) {
    const struct {
        const char* operador;
        const char* valor;
        const char* esperado;
    } casos[] = {
        {"Contendo", " D'Á ", "LIKE '%D''Á%' "}, {"Iniciado", "Ban", "LIKE 'Ban%' "},
        {"Finalizado", "S.A.", "LIKE '%S.A.' "}, {"=", "77", "= '77' "},
        {"<", "b", "< 'b' "},                    {"<=", "b", "<= 'b' "},
        {">", "b", "> 'b' "},                    {">=", "b", ">= 'b' "},
        {"<>", "x'; --", "<> 'x''; --' "},
        {"=", "a\\' OR 1=1 --", "= E'a\\\\'' OR 1=1 --' "},
        {"Contendo", "C:\\", "LIKE E'%C:\\\\%' "},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PredicadoPesquisa(c.operador, c.valor), QString::fromUtf8(c.esperado))
            << c.operador;
    // The names are matched exactly: "contendo" in lower case is refused, and so is LIKE, which
    // appears in the output but is not an operator the dialogs offer.
    for (const char* op : {"", "LIKE", "= '' OR 1 = 1 OR ''", "contendo", "!="})
        EXPECT_THROW(PredicadoPesquisa(op, "x"), orvex::db::EDatabaseError) << op;
}

// The literal holds exactly the typed text on the server, whatever standard_conforming_strings
// says, so a backslash can never end it early.
class PredicadoNoServidor : public orvex::test::PgTest {};

TEST_F(PredicadoNoServidor, TheLiteralIsTheTypedTextWhateverTheServerSetting) {
    // With "off" the server treats a backslash in an ordinary literal as an escape, with "on" as a
    // plain character. The E form reads the same under both, so both settings must give the same
    // answer.
    for (const char* ajuste : {"on", "off"}) {
        Raw(std::string("SET standard_conforming_strings = ") + ajuste);
        for (const char* valor : {"a\\' OR 1=1 --", "x'; --", "C:\\", "\\\\'", "plain"}) {
            const QString comparacao = PredicadoPesquisa("=", valor);
            // The typed text is sent as a parameter, which is not parsed as SQL, and compared with
            // the literal. The result is true just when the literal holds the same characters.
            const std::string sql = "SELECT (" + std::string("$1::text ") +
                                    comparacao.toStdString() + ")::text";
            const char* params[] = {valor};
            PGresult* r = PQexecParams(conn_, sql.c_str(), 1, nullptr, params, nullptr, nullptr, 0);
            ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << ajuste << " " << valor << ": "
                                                          << PQresultErrorMessage(r);
            // A boolean cast to text reads "true" in full, not the "t" that the server sends for a
            // bare boolean.
            EXPECT_STREQ(PQgetvalue(r, 0, 0), "true") << ajuste << " " << valor;
            PQclear(r);
        }
    }
}

}  // namespace
}  // namespace orvex::framework::test
