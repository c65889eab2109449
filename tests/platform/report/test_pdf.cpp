// PDF files read back by an independent reader (poppler's tools): a document of many pages whose
// cross-reference table the reader takes as written, the Unicode face fontconfig finds, and
// failures told in Portuguese.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "mem_dataset.h"
#include "platform/report/report.h"
#include "support/pdf_tools.h"

using namespace orvex::report;
using orvex::db::TFieldType;
using orvex::report::test::TMemDataSet;

namespace {

// What a tool printed, and what it complained of on its error output: poppler says there when
// it had to repair a file ("Syntax Error", "xref"...), even though it goes on and succeeds.
struct TLeitura {
    QString saida;
    QString queixas;
    int codigo = -1;
};

TLeitura Le(const QString& programa, const QStringList& args) {
    QProcess p;
    p.start(programa, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << programa.toStdString();
    return {QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError()), p.exitCode()};
}

const char* kLista = R"({
  "page": {"paper": "A4", "orientation": "portrait",
           "margins": {"top": 10, "bottom": 10, "left": 10, "right": 10}},
  "reportTitle": "Lista", "font": {"family": "Arial", "size": 9},
  "bands": [
    {"name": "Cabecalho", "type": "rbPageHeader", "height": 30, "components": [
      {"class": "TQRSysData", "name": "Pagina", "left": 0, "top": 2, "width": 200,
       "height": 16, "data": "qrsPageNumber", "text": "Página "}]},
    {"name": "Detalhe", "type": "rbDetail", "height": 18, "components": [
      {"class": "TQRDBText", "name": "Nome", "left": 0, "top": 0, "width": 300, "height": 16,
       "dataField": "NOME"}]},
    {"name": "Resumo", "type": "rbSummary", "height": 40, "components": [
      {"class": "TQRLabel", "name": "Fim", "left": 0, "top": 0, "width": 700, "height": 16,
       "caption": "Fim da lista"}]}
  ]})";

class Pdf : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        layout = dir.filePath("lista.qrl.json");
        QFile f(layout);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kLista);
    }

    std::unique_ptr<TMemDataSet> Nomes(int n) {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= n; ++i) rows.push_back({QStringLiteral("Nome %1").arg(i)});
        auto ds = std::make_unique<TMemDataSet>(
            std::vector<TMemDataSet::Column>{{"NOME", TFieldType::ftString}}, std::move(rows));
        ds->Open();
        return ds;
    }

    QTemporaryDir dir;
    QString layout;
};

// Hundreds of pages (past what the writer keeps in memory before its spool goes to a file):
// poppler reads the page count, the texts of the first and last pages and draws the last one
// without a word of complaint. A table broken on purpose shows that a complaint is caught.
TEST_F(Pdf, AReaderTakesTheCrossReferenceTableOfALongDocumentAsWritten) {
    constexpr int kNomes = 30000;
    auto ds = Nomes(kNomes);
    TQuickRep rep;
    rep.LoadLayout(layout);
    rep.DataSet = ds.get();
    const QString pdf = dir.filePath("lista.pdf");
    rep.ExportToPdf(pdf);
    const int paginas = rep.PageCount();
    ASSERT_GT(paginas, 200);
    ASSERT_GT(QFileInfo(pdf).size(), 256 * 1024);

    const TLeitura info = Le("pdfinfo", {pdf});
    EXPECT_EQ(info.codigo, 0);
    EXPECT_EQ(info.queixas, QString());
    EXPECT_TRUE(
        info.saida.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(paginas))))
        << info.saida.toStdString();
    struct TPagina {
        int numero;
        QStringList textos;
    };
    for (const TPagina& p :
         std::vector<TPagina>{{1, {"Página 1", "Nome 1\n"}},
                              {paginas / 2, {QStringLiteral("Página %1").arg(paginas / 2)}},
                              {paginas,
                               {QStringLiteral("Página %1").arg(paginas),
                                QStringLiteral("Nome %1\n").arg(kNomes), "Fim da lista"}}}) {
        SCOPED_TRACE(p.numero);
        const QString n = QString::number(p.numero);
        const TLeitura texto = Le("pdftotext", {"-f", n, "-l", n, pdf, "-"});
        EXPECT_EQ(texto.codigo, 0);
        EXPECT_EQ(texto.queixas, QString());
        for (const QString& t : p.textos) EXPECT_TRUE(texto.saida.contains(t)) << t.toStdString();
    }
    const QString n = QString::number(paginas);
    const TLeitura imagem =
        Le("pdftoppm", {"-f", n, "-l", n, "-r", "20", "-png", pdf, dir.filePath("ultima")});
    EXPECT_EQ(imagem.codigo, 0);
    EXPECT_EQ(imagem.queixas, QString());

    // The same file with one entry of its table pointing a byte off.
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    const qsizetype tabela = bytes.lastIndexOf("\nxref\n0 ");
    ASSERT_GT(tabela, 0);
    const qsizetype entrada = bytes.indexOf("\n", bytes.indexOf("65535 f", tabela)) + 1;
    const QByteArray errada =
        QByteArray::number(bytes.mid(entrada, 10).toLongLong() + 1).rightJustified(10, '0');
    bytes.replace(entrada, 10, errada);
    const QString quebrado = dir.filePath("quebrado.pdf");
    QFile q(quebrado);
    ASSERT_TRUE(q.open(QIODevice::WriteOnly));
    q.write(bytes);
    q.close();
    const TLeitura reparo = Le("pdftotext", {"-f", "1", "-l", "1", quebrado, "-"});
    EXPECT_NE(reparo.queixas, QString()) << "a repaired table went unnoticed";
}

// A text WinAnsi cannot hold is written in the sans-serif TrueType face that fontconfig offers
// for Arial, embedded (Liberation Sans where installed, as on the machines the tests run on).
TEST_F(Pdf, TheUnicodeFaceIsFoundThroughFontconfigAndEmbedded) {
    TQuickRep rep;
    rep.LoadLayout(layout);
    rep.Component<TQRLabel>("Fim").Caption = QStringLiteral("Łódź Ωmega");
    const QString pdf = dir.filePath("unicode.pdf");
    rep.ExportToPdf(pdf);
    // (poppler warns of the ToUnicode map libharu writes for such a face, and reads the text
    // through the face's own map.)
    const TLeitura fontes = Le("pdffonts", {pdf});
    EXPECT_EQ(fontes.codigo, 0);
    bool embutida = false;
    for (const QString& linha : fontes.saida.split('\n'))
        if (linha.contains("LiberationSans") && linha.contains("yes")) embutida = true;
    EXPECT_TRUE(embutida) << fontes.saida.toStdString();
    EXPECT_TRUE(Le("pdftotext", {pdf, "-"}).saida.contains(QStringLiteral("Łódź Ωmega")));
}

// What went wrong, in Portuguese: the target's folder missing, a file where a folder should
// be, a folder that cannot be written, a folder in the target's place, a line too long for a
// PDF string. Nothing is left behind.
TEST_F(Pdf, AFailureSaysWhatWentWrongInPortuguese) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("pasta"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("so_leitura"));
    ASSERT_TRUE(
        QFile::setPermissions(dir.filePath("so_leitura"), QFile::ReadOwner | QFile::ExeOwner));
    struct TCaso {
        const char* arquivo;
        int caracteres;
        const char* motivo;
    };
    std::vector<TCaso> casos = {
        {"nao/existe/x.pdf", 10, "Não foi possível gravar o arquivo \"%1\": a pasta não existe"},
        {"lista.qrl.json/x.pdf", 10,
         "Não foi possível gravar o arquivo \"%1\": uma parte do caminho não é uma pasta"},
        {"pasta", 10, "Não foi possível gravar o arquivo \"%1\": é uma pasta, não um arquivo"},
        {"longo.pdf", 70000,
         "Não foi possível gerar o PDF: o texto de \"Fim\" tem uma linha longa demais "
         "(70000 caracteres)"}};
    if (::geteuid() != 0)  // root writes anywhere
        casos.push_back({"so_leitura/x.pdf", 10,
                         "Não foi possível gravar o arquivo \"%1\": não há permissão de acesso"});
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        TQuickRep rep;
        rep.LoadLayout(layout);
        rep.Component<TQRLabel>("Fim").Caption = QString(c.caracteres, QLatin1Char('x'));
        const QString caminho = dir.filePath(QString::fromUtf8(c.arquivo));
        try {
            rep.ExportToPdf(caminho);
            ADD_FAILURE() << "written";
        } catch (const EReportError& e) {
            const QString motivo = QString::fromUtf8(c.motivo);
            EXPECT_EQ(e.Message(), motivo.contains("%1") ? motivo.arg(caminho) : motivo);
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"lista.qrl.json"});

    // A long text that wraps prints: only a line of a PDF has a limit.
    TQuickRep rep;
    rep.LoadLayout(layout);
    auto& fim = rep.Component<TQRLabel>("Fim");
    fim.WordWrap = true;
    fim.Caption =
        QString(30000, QLatin1Char(' ')).replace(QLatin1String(" "), QLatin1String("ab "));
    EXPECT_NO_THROW(rep.ExportToPdf(dir.filePath("quebrado_em_linhas.pdf")));
}

}  // namespace
