// The workbook as the interest calculation uses it: named cells for the variables and the
// result, recalculation, circular references, and the .xlsx file it writes.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "platform/formula/formula.h"

using namespace orvex::formula;

namespace {

const QString kJuros = QStringLiteral(
    "ROUND(VALOR*(VALOR_CDI*PERCENTUAL_CDI/100+SPREAD)/100/30*ANTECIPACAO_DIAS_UTEIS,2)");
const QStringList kVariaveis = {QStringLiteral("VALOR"), QStringLiteral("VALOR_CDI"),
                                QStringLiteral("PERCENTUAL_CDI"), QStringLiteral("SPREAD"),
                                QStringLiteral("ANTECIPACAO_DIAS_UTEIS")};

// The result in B1 under the name RESULTADO_FORMULA, the n-th variable in B(n+1) under its
// own name, each labelled in blue in column A.
void MontaPlanilha(TWorkbook& wb) {
    auto nome = [&](const QString& n, int row) {
        wb.AddName(n, wb.SheetName(0) + QStringLiteral("!$B$") + QString::number(row + 1));
        wb.SetCellText(0, row, 0, n + QLatin1Char(':'));
        wb.SetCellFontColor(0, row, 0, TWorkbook::kBlue);
    };
    wb.ClearSheet(0);
    nome(QStringLiteral("RESULTADO_FORMULA"), 0);
    for (int i = 0; i < kVariaveis.size(); ++i) nome(kVariaveis[i], i + 1);
}

double Juros(TWorkbook& wb, double valor, double dias) {
    MontaPlanilha(wb);
    wb.SetNameValue(QStringLiteral("VALOR"), valor);
    wb.SetNameValue(QStringLiteral("VALOR_CDI"), 1.00);
    wb.SetNameValue(QStringLiteral("PERCENTUAL_CDI"), 100);
    wb.SetNameValue(QStringLiteral("SPREAD"), 2.00);
    wb.SetNameValue(QStringLiteral("ANTECIPACAO_DIAS_UTEIS"), dias);
    wb.SetNameFormula(QStringLiteral("RESULTADO_FORMULA"), kJuros);
    wb.Recalculate();
    return wb.NameAsFloat(QStringLiteral("RESULTADO_FORMULA"));
}

TEST(DefinedNames, TheInterestRoutineGivesTheKnownAnswers) {
    TWorkbook wb;
    // One workbook rebuilt for every title, as the calculation does.
    EXPECT_EQ(Juros(wb, 1000.00, 30), 30.00);
    EXPECT_EQ(Juros(wb, 2500.00, 12), 30.00);
    EXPECT_EQ(Juros(wb, 1500.00, 7), 10.50);
    EXPECT_EQ(wb.NameReference(QStringLiteral("resultado_formula")), QStringLiteral("Sheet1!$B$1"));
    EXPECT_EQ(wb.NameReference(QStringLiteral("SPREAD")), QStringLiteral("Sheet1!$B$5"));
    EXPECT_EQ(wb.CellValue(0, 0, 0).AsText(), QStringLiteral("RESULTADO_FORMULA:"));
    quint32 rgb = 0;
    ASSERT_TRUE(wb.CellFontColor(0, 3, 0, &rgb));
    EXPECT_EQ(rgb, 0x0000FFu);
}

TEST(DefinedNames, NamesIgnoreCaseAndAVariableLeftUnsetIsZero) {
    TWorkbook wb;
    MontaPlanilha(wb);
    wb.SetNameValue(QStringLiteral("valor"), 200);
    // SPREAD never gets a value: its cell is empty, and an empty cell is 0.
    wb.SetNameFormula(QStringLiteral("Resultado_Formula"), QStringLiteral("Valor*(1+spread)"));
    wb.Recalculate();
    EXPECT_EQ(wb.NameAsFloat(QStringLiteral("RESULTADO_FORMULA")), 200.0);
    EXPECT_TRUE(wb.HasName(QStringLiteral("antecipacao_dias_uteis")));
    EXPECT_FALSE(wb.HasName(QStringLiteral("ANTECIPACAO")));
}

TEST(DefinedNames, ReadingAnErrorOrAStaleValueIsRefusedWithItsCause) {
    TWorkbook wb;
    MontaPlanilha(wb);
    const auto resultado = [&](const QString& f) {
        wb.SetNameFormula(QStringLiteral("RESULTADO_FORMULA"), f);
        wb.Recalculate();
        return wb.NameAsFloat(QStringLiteral("RESULTADO_FORMULA"));
    };
    auto message = [&](const QString& f) -> std::string {
        try {
            resultado(f);
        } catch (const EFormulaError& e) {
            return e.Message().toStdString();
        }
        return "no error";
    };
    EXPECT_EQ(message(QStringLiteral("VALOR/SPREAD")),
              "O valor de RESULTADO_FORMULA é #DIV/0! (divisão por zero)");
    EXPECT_EQ(message(QStringLiteral("VALOR*VALOR_CDII")),
              "O valor de RESULTADO_FORMULA é #NAME? (nome desconhecido 'VALOR_CDII')");
    EXPECT_EQ(message(QStringLiteral("\"abc\"")),
              "O valor de RESULTADO_FORMULA é o texto 'abc', não um número");
    EXPECT_EQ(resultado(QStringLiteral("\"12.5\"")), 12.5);
    EXPECT_EQ(resultado(QStringLiteral("1>0")), 1.0);

    // A change after the recalculation: the old result is not handed out.
    wb.SetNameValue(QStringLiteral("VALOR"), 5);
    EXPECT_THROW(wb.NameAsFloat(QStringLiteral("RESULTADO_FORMULA")), EFormulaError);
    wb.Recalculate();
    EXPECT_EQ(wb.NameAsFloat(QStringLiteral("RESULTADO_FORMULA")), 1.0);
    EXPECT_THROW(wb.NameAsFloat(QStringLiteral("NAO_EXISTE")), EFormulaError);
    EXPECT_THROW(wb.SetNameValue(QStringLiteral("NAO_EXISTE"), 1), EFormulaError);
}

TEST(DefinedNames, OnlyValidNamesAndReferencesAreTaken) {
    TWorkbook wb;
    for (const char* bad :
         {"A1", "xfd1048576", "TRUE", "false", "R1C1", "R", "c", "1ABC", "MY NAME", "TAXA-1", ""}) {
        EXPECT_THROW(wb.AddName(QString::fromUtf8(bad), QStringLiteral("Sheet1!$B$2")),
                     EFormulaError)
            << bad;
    }
    for (const char* good : {"VALOR_CDI", "Taxa.Anual", "_x", "\\y", "ÍNDICE_AÇÃO", "XFE1", "AB"}) {
        EXPECT_NO_THROW(wb.AddName(QString::fromUtf8(good), QStringLiteral("Sheet1!$B$2"))) << good;
    }
    for (const char* bad :
         {"Sheet1!$B$2:$B$3", "Outra!$B$2", "Sheet1!", "B0", "1+1", "Sheet1!$B$1048577"}) {
        EXPECT_THROW(wb.AddName(QStringLiteral("N"), QString::fromUtf8(bad)), EFormulaError) << bad;
    }
    // Adding a name again moves it.
    wb.AddName(QStringLiteral("N"), QStringLiteral("=B3"));
    wb.AddName(QStringLiteral("n"), QStringLiteral("Sheet1!C4"));
    EXPECT_EQ(wb.NameReference(QStringLiteral("N")), QStringLiteral("Sheet1!$C$4"));
}

TEST(DefinedNames, SheetsAreReachedByNameQuotedWhenNeeded) {
    TWorkbook wb;
    const int dados = wb.AddSheet(QStringLiteral("Minha planilha"));
    EXPECT_THROW(wb.AddSheet(QStringLiteral("minha PLANILHA")), EFormulaError);
    EXPECT_THROW(wb.AddSheet(QStringLiteral("a/b")), EFormulaError);
    wb.SetCellNumber(dados, 1, 1, 4);
    wb.AddName(QStringLiteral("TAXA"), QStringLiteral("'Minha planilha'!$B$2"));
    EXPECT_EQ(wb.NameReference(QStringLiteral("TAXA")), QStringLiteral("'Minha planilha'!$B$2"));
    wb.SetCellFormula(0, 0, 0,
                      QStringLiteral("TAXA*'minha planilha'!B2+SUM('Minha planilha'!A1:C3)"));
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 20.0);
}

TEST(Recalculation, CircularReferencesAreAnErrorNotAHang) {
    TWorkbook wb;
    wb.SetCellFormula(0, 0, 1, QStringLiteral("B2+1"));
    wb.SetCellFormula(0, 1, 1, QStringLiteral("SUM(B1:B3)"));
    wb.SetCellNumber(0, 4, 1, 1);
    try {
        wb.Recalculate();
        FAIL() << "no error";
    } catch (const EFormulaError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Referência circular em Sheet1!B")))
            << e.Message().toStdString();
    }
    EXPECT_THROW(wb.CellValue(0, 0, 1), EFormulaError);
    EXPECT_EQ(wb.CellValue(0, 4, 1).AsNumber(), 1.0);

    wb.SetCellFormula(0, 1, 1, QStringLiteral("B5*2"));
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 0, 1).AsNumber(), 3.0);

    // A name that refers to its own cell.
    wb.AddName(QStringLiteral("EU"), QStringLiteral("Sheet1!$D$1"));
    wb.SetNameFormula(QStringLiteral("EU"), QStringLiteral("EU+1"));
    EXPECT_THROW(wb.Recalculate(), EFormulaError);
}

TEST(Recalculation, LongChainsAreComputedOrRefusedButNeverCrash) {
    TWorkbook wb;
    wb.SetCellNumber(0, 0, 0, 1);
    for (int r = 1; r < 1000; ++r) wb.SetCellFormula(0, r, 0, QStringLiteral("A%1+1").arg(r));
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 999, 0).AsNumber(), 1000.0);
    // A chain far past any sensible formula sheet is refused.
    for (int r = 1000; r < 5000; ++r)
        wb.SetCellFormula(0, r, 1, QStringLiteral("B%1+1").arg(r + 2));
    EXPECT_THROW(wb.Recalculate(), EFormulaError);
}

// Runs f on a thread whose stack is an eighth of the 8 MB a program gets by default, so a
// recalculation that needs a stack growing with the workbook fails here long before it would in
// a program, whatever limit the machine running the tests sets.
void ComPilhaPequena(const std::function<void()>& f) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
    pthread_t thread;
    auto corpo = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, corpo, const_cast<std::function<void()>*>(&f)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Cells that wait on each other, each with an operator chain or deep parentheses: the depth of
// the cells and the depth within each formula do not add up on the stack.
TEST(Recalculation, DeepCellsAndDeepFormulasStayWithinASmallStack) {
    const QString zeros = QStringLiteral("+0").repeated(10);
    const QString abre = QString(99, QLatin1Char('(')), fecha = QString(99, QLatin1Char(')'));
    struct Caso {
        const char* what;
        int cells;
        std::function<QString(int)> formula;  // of the cell on row r, which waits on row r+1
    };
    const Caso casos[] = {
        {"operator chains", 1000, [&](int r) { return QStringLiteral("A%1").arg(r + 2) + zeros; }},
        {"99 parentheses", 200,
         [&](int r) { return abre + QStringLiteral("A%1").arg(r + 2) + fecha; }},
        {"both, up to the chain limit", 1999,
         [&](int r) { return abre + QStringLiteral("A%1").arg(r + 2) + zeros + fecha + zeros; }},
        {"ranges", 1999,
         [&](int r) { return QStringLiteral("SUM(A%1:A%2)").arg(r + 2).arg(r + 2); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.what);
        ComPilhaPequena([&] {
            TWorkbook wb;
            for (int r = 0; r < c.cells; ++r) wb.SetCellFormula(0, r, 0, c.formula(r));
            wb.SetCellNumber(0, c.cells, 0, 7);
            wb.Recalculate();
            EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 7.0);
            EXPECT_EQ(wb.CellValue(0, c.cells - 1, 0).AsNumber(), 7.0);
        });
    }

    // Within one formula: 4,000 operators, 8,000 percent signs, 99 parentheses around a chain;
    // read, computed, written back and freed.
    const QString soma = QStringLiteral("1") + QStringLiteral("+1").repeated(4000);
    ComPilhaPequena([&] {
        TWorkbook wb;
        wb.SetCellFormula(0, 0, 0, soma);
        wb.SetCellFormula(0, 1, 0, QStringLiteral("1") + QString(8000, QLatin1Char('%')));
        wb.SetCellFormula(0, 2, 0,
                          abre + QStringLiteral("2") + QStringLiteral("*1").repeated(3000) + fecha);
        wb.Recalculate();
        EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 4001.0);
        EXPECT_EQ(wb.CellValue(0, 1, 0).AsNumber(), 0.0);
        EXPECT_EQ(wb.CellValue(0, 2, 0).AsNumber(), 2.0);
        EXPECT_EQ(wb.CellFormula(0, 0, 0), soma);
        EXPECT_EQ(wb.CellFormula(0, 1, 0).size(), 8001);
        wb.SetCellNumber(0, 0, 0, 1);  // the deep trees are freed here
        wb.SetCellNumber(0, 1, 0, 1);
    });
}

// The order of computing is the one a cell-by-cell evaluation gives: what a cell waits on is
// done first, ranges in their order, and a circle is named at the cell where it closes.
TEST(Recalculation, CellsAreComputedInTheOrderTheyAreNeeded) {
    TWorkbook wb;
    wb.SetCellFormula(0, 0, 0, QStringLiteral("SUM(B1:B3)+C1"));
    wb.SetCellFormula(0, 0, 1, QStringLiteral("B2*2"));
    wb.SetCellFormula(0, 1, 1, QStringLiteral("B3+1"));
    wb.SetCellNumber(0, 2, 1, 5);
    wb.SetCellFormula(0, 0, 2, QStringLiteral("IF(B1>10,B2,1/0)"));
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 12.0 + 6 + 5 + 6);
    EXPECT_EQ(wb.CellValue(0, 0, 2).AsNumber(), 6.0);

    // The branch not taken is not followed, so a circle through it is none.
    wb.SetCellFormula(0, 0, 2, QStringLiteral("IF(B1>100,A1,3)"));
    wb.Recalculate();
    EXPECT_EQ(wb.CellValue(0, 0, 0).AsNumber(), 12.0 + 6 + 5 + 3);

    // A circle closed inside a range is named where it closes.
    wb.SetCellFormula(0, 1, 1, QStringLiteral("SUM(A1:A2)"));
    try {
        wb.Recalculate();
        FAIL() << "no error";
    } catch (const EFormulaError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Referência circular em Sheet1!A1"));
    }
}

// The text of one part of an .xlsx, through unzip.
QString Part(const QString& xlsx, const QString& part) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, part});
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

TEST(WorkbookFile, HoldsTheFormulasTheirValuesTheNamesAndTheColours) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TWorkbook wb;
    ASSERT_EQ(Juros(wb, 1500.00, 7), 10.50);
    wb.SetCellFormula(0, 7, 1, QStringLiteral("IF(VALOR>1000,\"alto\",\"baixo\")&\"<&>\""));
    wb.Recalculate();
    const QString path = dir.filePath(QStringLiteral("calculos_juros_dd.xls"));
    wb.SaveToFile(path);

    const QString sheet = Part(path, QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty()) << "unzip could not read " << path.toStdString();
    EXPECT_TRUE(sheet.contains(
        QStringLiteral("<c r=\"B1\"><f>ROUND(VALOR*(VALOR_CDI*PERCENTUAL_CDI/100+SPREAD)/100/30*"
                       "ANTECIPACAO_DIAS_UTEIS,2)</f><v>10.5</v></c>")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B2\"><v>1500</v></c>")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"B6\"><v>7</v></c>"))) << sheet.toStdString();
    EXPECT_TRUE(
        sheet.contains(QStringLiteral("<f>IF(VALOR&gt;1000,\"alto\",\"baixo\")&amp;\"&lt;&amp;&gt;"
                                      "\"</f><v>alto&lt;&amp;&gt;</v>")))
        << sheet.toStdString();

    const QString book = Part(path, QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(book.contains(
        QStringLiteral("<definedName name=\"RESULTADO_FORMULA\">Sheet1!$B$1</definedName>")))
        << book.toStdString();
    EXPECT_TRUE(book.contains(
        QStringLiteral("<definedName name=\"ANTECIPACAO_DIAS_UTEIS\">Sheet1!$B$6</definedName>")));

    EXPECT_TRUE(Part(path, QStringLiteral("xl/sharedStrings.xml"))
                    .contains(QStringLiteral("RESULTADO_FORMULA:")));
    EXPECT_TRUE(Part(path, QStringLiteral("xl/styles.xml"))
                    .contains(QStringLiteral("<color rgb=\"FF0000FF\"/>")));
    // Nothing of the writing is left beside the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(WorkbookFile, AFailedWriteRaisesAndLeavesTheOldFile) {
    QTemporaryDir dir;
    TWorkbook wb;
    wb.SetCellNumber(0, 0, 0, 1);
    EXPECT_THROW(wb.SaveToFile(dir.filePath(QStringLiteral("nao/existe/x.xlsx"))), EFormulaError);

    const QString path = dir.filePath(QStringLiteral("x.xlsx"));
    wb.SaveToFile(path);
    const QByteArray before = [&] {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A text longer than a cell of the file can hold makes the write fail half-way.
    TWorkbook bad;
    bad.SetCellNumber(0, 0, 0, 2);
    bad.SetCellText(0, 1, 0, QString(40000, QLatin1Char('x')));
    EXPECT_THROW(bad.SaveToFile(path), EFormulaError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// The reason for a failed write, the system's or the library's, reaches the message in
// Portuguese; a missing folder is named as such.
TEST(WorkbookFile, AFailedWriteSaysWhyInPortuguese) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pasta")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("so_leitura")));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath(QStringLiteral("so_leitura")),
                                      QFile::ReadOwner | QFile::ExeOwner));
    {
        QFile f(dir.filePath(QStringLiteral("arquivo")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TWorkbook wb;
    wb.SetCellNumber(0, 0, 0, 1);
    TWorkbook longo;
    longo.SetCellText(0, 0, 0, QString(40000, QLatin1Char('x')));
    struct TCaso {
        const char* arquivo;
        const TWorkbook* planilha;
        const char* motivo;
    };
    std::vector<TCaso> casos = {
        {"nao/existe/x.xlsx", &wb, "a pasta não existe"},
        {"arquivo/x.xlsx", &wb, "uma parte do caminho não é uma pasta"},
        {"pasta", &wb, "é uma pasta, não um arquivo"},
        {"longo.xlsx", &longo, "um texto é mais longo do que o arquivo aceita"},
    };
    if (::geteuid() != 0)  // root writes anywhere
        casos.push_back({"so_leitura/x.xlsx", &wb, "não há permissão de acesso"});
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        const QString caminho = dir.filePath(QString::fromUtf8(c.arquivo));
        try {
            c.planilha->SaveToFile(caminho);
            ADD_FAILURE() << "written";
        } catch (const EFormulaError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Não foi possível gravar a planilha \"%1\": %2")
                                       .arg(caminho, QString::fromUtf8(c.motivo)));
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("arquivo")});
}

TEST(WorkbookFile, ALinkAtTheFilesNameIsReplacedNotFollowed) {
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("outro.txt"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("intocado");
    }
    const QString path = dir.filePath(QStringLiteral("calculos_juros_dd.xls"));
    ASSERT_TRUE(QFile::link(other, path));
    TWorkbook wb;
    wb.SaveToFile(path);
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("intocado"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_FALSE(Part(path, QStringLiteral("xl/workbook.xml")).isEmpty());
}

}  // namespace
