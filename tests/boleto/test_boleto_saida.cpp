// The boleto as a PDF, as page images, printed and previewed; titles loaded from files.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <utility>
#include <vector>

#include "boleto/codigo_barra.h"
#include "boleto/erros.h"
#include "boleto_teste.h"
#include "support/pdf_tools.h"

namespace boleto::teste {
namespace {

using orvex::test::Executa;

const QString kBrCode = QStringLiteral(
    "00020101021226840014br.gov.bcb.pix2562pix.exemplo.com.br/qr/v2/cobv/"
    "9d36b84fc70b478fb95c12729b90ca255204000053039865802BR5922COMERCIAL EXEMPLO LTDA6009SAO "
    "PAULO62070503***63048C27");

// Removes the PDF and its private folder.
struct TPdf {
    QString caminho;
    ~TPdf() {
        if (caminho.isEmpty()) return;
        QFile::remove(caminho);
        QDir().rmdir(QFileInfo(caminho).absolutePath());
    }
};

// What zbarimg reads on an image, one "TYPE:data" per symbol.
QStringList Codigos(const QString& png) {
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), png});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

class Gravador : public orvex::report::IReportOutputService {
public:
    void Preview(orvex::report::TQuickRep& r) override { visualizou.push_back(r.ReportTitle); }
    void Print(orvex::report::TQuickRep& r) override {
        imprimiu.push_back(r.ReportTitle);
        impressoras.push_back(r.PrinterSettings.PrinterIndex);
    }
    QStringList Printers() override { return instaladas; }
    QStringList instaladas;
    QStringList visualizou, imprimiu;
    std::vector<int> impressoras;
};

TEST(BoletoSaida, PdfDeUmaPaginaComLinhaDigitavelPagadorCodigoDeBarrasEQrCode) {
    auto t = TituloDe("itau_pix.titulo");
    QStringList mensagens{QStringLiteral("linha antiga")};
    TPdf pdf{t->GerarPDF(QString(), QStringLiteral("A"), mensagens)};
    ASSERT_TRUE(QFileInfo::exists(pdf.caminho));
    EXPECT_EQ(orvex::test::PaginasPdf(pdf.caminho), 1);
    EXPECT_EQ(orvex::test::ErrosDeReferenciasCruzadas(pdf.caminho), QStringList());
    EXPECT_TRUE(
        Executa("pdfinfo", {pdf.caminho}).contains(QRegularExpression("Page size:\\s+595")));
    EXPECT_EQ(mensagens, (QStringList{"Conceder desconto de R$ 10,00",
                                      "Cobrar juros de R$ 0,41 por dia de atraso para pagamento a "
                                      "partir de 02/03/2025",
                                      "Não receber após 30 dias do vencimento."}));

    const QString texto = Executa("pdftotext", {"-layout", pdf.caminho, "-"});
    const QString linha = t->CodigoBarra()->LinhaDigitavel();
    EXPECT_TRUE(texto.contains(linha)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"MARIA DA SILVA SOUZA"));
    EXPECT_TRUE(texto.contains(u"Ficha de Compensação"));

    // Read back at 150 dpi, the resolution where a smoothed bitmap would fail.
    QTemporaryDir dir;
    Executa("pdftoppm", {"-r", "150", "-png", "-singlefile", pdf.caminho, dir.filePath("p")});
    const QStringList lidos = Codigos(dir.filePath("p.png"));
    EXPECT_TRUE(lidos.contains("I2/5:" + t->CodigoBarra()->Codigo()))
        << lidos.join('\n').toStdString();
    EXPECT_TRUE(lidos.contains("QR-Code:" + kBrCode)) << lidos.join('\n').toStdString();
    EXPECT_TRUE(kBrCode.startsWith(u"000201"));
    // The symbol's own bytes, as an app that does not guess the encoding gets them.
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               {"--quiet", "--raw", "-Sbinary", "-Sqrcode.enable", dir.filePath("p.png")});
    ASSERT_TRUE(zbar.waitForFinished(60000));
    const QByteArray bytes = zbar.readAllStandardOutput();
    EXPECT_TRUE(bytes.startsWith("000201")) << bytes.left(16).toHex().toStdString();
}

// One PDF of the boletos of eight banks, twice over: every page reads back (its barcode, the
// PIX title's QR code, its typed line and payer), and the second round adds far less than the
// first, what the pages share being written once.
TEST(BoletoSaida, UmPdfDeOitoBancosLeCadaPagina) {
    const char* const bancos[] = {
        "Cedente.ContaBancaria.Banco.Codigo=033\nCedente.ContaBancaria.CodigoAgencia=4321\n"
        "Cedente.CodigoCedente=1234567\nCarteira=101\nNossoNumero=12345678",
        "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
        "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
        "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\nCarteira=09\n"
        "NossoNumero=12345678901",
        "Cedente.ContaBancaria.Banco.Codigo=748\nCedente.ContaBancaria.CodigoAgencia=0710\n"
        "Cedente.ContaBancaria.PostoAgencia=05\nCarteira=1\nNossoNumero=24123456\n"
        "Cedente.CodigoCedente=12345",
        "Cedente.ContaBancaria.Banco.Codigo=021\nCedente.ContaBancaria.CodigoAgencia=0102\n"
        "Cedente.ContaBancaria.NumeroConta=1234567\nCedente.ContaBancaria.DigitoConta=8\n"
        "Cedente.CodigoCedente=12345678901\nCedente.DigitoCodigoCedente=2\nCarteira=11\n"
        "NossoNumero=12345678",
        "Cedente.ContaBancaria.Banco.Codigo=104\nCedente.ContaBancaria.CodigoAgencia=0123\n"
        "Carteira=1\nNossoNumero=14000000000012346\nCedente.CodigoCedente=123456\n"
        "Cedente.DigitoCodigoCedente=7",
        "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.CodigoCedente=1234567\n"
        "NossoNumero=1234567890123456\nCobrancaRegistrada=0\nDataJuliana=0605",
        "Cedente.ContaBancaria.Banco.Codigo=001\nCedente.ContaBancaria.CodigoAgencia=1234\n"
        "Cedente.ContaBancaria.NumeroConta=12345\nCedente.CodigoCedente=87654321\n"
        "Cedente.CodigoConvenio=1234567\nCarteira=17\nNossoNumero=123",
    };
    std::vector<std::unique_ptr<TblTitulo>> titulos;
    titulos.push_back(TituloDe("itau_pix.titulo"));
    for (const char* b : bancos) titulos.push_back(TituloDe("comum.titulo", QString::fromUtf8(b)));
    QTemporaryDir dir;
    auto gera = [&](int rodadas, const QString& nome) {
        orvex::report::TQRPdfDocument pdf(QStringLiteral("Boletos"));
        for (int r = 0; r < rodadas; ++r)
            for (const auto& t : titulos) pdf.AddPages(*CriarBoletoPreenchido(*t));
        pdf.Save(dir.filePath(nome));
        return pdf.PageCount();
    };
    ASSERT_EQ(gera(1, "um.pdf"), 8);
    ASSERT_EQ(gera(2, "dois.pdf"), 16);
    const qint64 um = QFileInfo(dir.filePath("um.pdf")).size();
    const qint64 dois = QFileInfo(dir.filePath("dois.pdf")).size();
    EXPECT_LT(dois - um, um / 2) << um << " " << dois;
    EXPECT_EQ(orvex::test::PaginasPdf(dir.filePath("dois.pdf")), 16);

    Executa("pdftoppm", {"-r", "150", "-png", dir.filePath("dois.pdf"), dir.filePath("p")});
    for (int n = 1; n <= 16; ++n) {
        SCOPED_TRACE(n);
        TblTitulo& t = *titulos[(n - 1) % 8];
        const QString png =
            dir.filePath(QStringLiteral("p-%1.png").arg(n, 2, 10, QLatin1Char('0')));
        const QStringList lidos = Codigos(png);
        EXPECT_TRUE(lidos.contains("I2/5:" + t.CodigoBarra()->Codigo()))
            << lidos.join('\n').toStdString();
        if ((n - 1) % 8 == 0) {
            EXPECT_TRUE(lidos.contains("QR-Code:" + kBrCode));
        }
        const QString texto =
            Executa("pdftotext", {"-layout", "-f", QString::number(n), "-l", QString::number(n),
                                  dir.filePath("dois.pdf"), "-"});
        EXPECT_TRUE(texto.contains(t.CodigoBarra()->LinhaDigitavel())) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"MARIA DA SILVA SOUZA"));
        EXPECT_TRUE(texto.contains(u"Ficha de Compensação"));
    }
}

// A document longer than what its spool keeps in memory: every page is its own, in order,
// the cross-reference table exact; a document saved, given more pages and saved again holds
// them all.
TEST(BoletoSaida, PdfDeMuitasPaginasGuardaCadaUmaEmOrdem) {
    const char* const bancos[] = {
        "Cedente.ContaBancaria.Banco.Codigo=033\nCedente.ContaBancaria.CodigoAgencia=4321\n"
        "Cedente.CodigoCedente=1234567\nCarteira=101",
        "Cedente.ContaBancaria.Banco.Codigo=748\nCedente.ContaBancaria.CodigoAgencia=0710\n"
        "Cedente.ContaBancaria.PostoAgencia=05\nCarteira=1\nCedente.CodigoCedente=12345",
        "Cedente.ContaBancaria.Banco.Codigo=104\nCedente.ContaBancaria.CodigoAgencia=0123\n"
        "Carteira=1\nCedente.CodigoCedente=123456\nCedente.DigitoCodigoCedente=7",
    };
    constexpr int kPaginas = 240;
    std::vector<std::unique_ptr<TblTitulo>> titulos;
    for (int i = 0; i < kPaginas; ++i)
        titulos.push_back(TituloDe(
            "comum.titulo",
            QStringLiteral("Sacado.Nome=Pagador %1\nNossoNumero=%2\n").arg(i + 1).arg(20000 + i) +
                QString::fromUtf8(bancos[i % std::size(bancos)])));
    QTemporaryDir dir;
    const QString metade = dir.filePath("metade.pdf"), todas = dir.filePath("todas.pdf");
    {
        orvex::report::TQRPdfDocument pdf(QStringLiteral("Boletos"));
        for (int i = 0; i < kPaginas; ++i) {
            pdf.AddPages(*CriarBoletoPreenchido(*titulos[i]));
            if (i + 1 == kPaginas / 2) pdf.Save(metade);
        }
        pdf.Save(todas);
    }
    // Past what the spool keeps in memory (a quarter of a megabyte).
    EXPECT_GT(QFileInfo(todas).size(), 300 * 1024);
    for (const auto& [arquivo, paginas] :
         {std::pair{metade, kPaginas / 2}, std::pair{todas, kPaginas}}) {
        SCOPED_TRACE(arquivo.toStdString());
        EXPECT_EQ(orvex::test::ErrosDeReferenciasCruzadas(arquivo), QStringList());
        EXPECT_EQ(orvex::test::PaginasPdf(arquivo), paginas);
        for (int n : {1, paginas / 2, paginas}) {
            SCOPED_TRACE(n);
            const QString texto = Executa("pdftotext", {"-layout", "-f", QString::number(n), "-l",
                                                        QString::number(n), arquivo, "-"});
            EXPECT_TRUE(texto.contains(QStringLiteral("PAGADOR %1\n").arg(n)) ||
                        texto.contains(QStringLiteral("PAGADOR %1 ").arg(n)))
                << texto.toStdString();
            EXPECT_TRUE(texto.contains(titulos[n - 1]->CodigoBarra()->LinhaDigitavel()));
        }
    }
    // The last page's barcode reads back.
    Executa("pdftoppm", {"-r", "150", "-png", "-singlefile", "-f", QString::number(kPaginas), "-l",
                         QString::number(kPaginas), todas, dir.filePath("p")});
    EXPECT_TRUE(Codigos(dir.filePath("p.png"))
                    .contains("I2/5:" + titulos[kPaginas - 1]->CodigoBarra()->Codigo()));
}

TEST(BoletoSaida, PdfPrivadoComONomeDoTitulo) {
    auto t = TituloDe("itau_pix.titulo", "NumeroDocumento=NF/47:11");
    QStringList mensagens;
    TPdf pdf{t->GerarPDF(QStringLiteral("X"), QString(), mensagens)};
    const QFileInfo info(pdf.caminho);
    // "Tit" + nosso número + document number without the characters a name cannot hold + 14
    // digits of the date and time.
    EXPECT_TRUE(
        QRegularExpression("^Tit12345678NF4711\\d{14}\\.pdf$").match(info.fileName()).hasMatch())
        << info.fileName().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pdf.caminho).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(info.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_NE(info.absolutePath(), QDir(QDir::tempPath()).absolutePath());

    // Two calls never share a file.
    TPdf outro{t->GerarPDF(QString(), QString(), mensagens)};
    EXPECT_NE(outro.caminho, pdf.caminho);

    // A temporary folder that is not there, a file in its place, one that cannot be written:
    // the system's error, in Portuguese, and no PDF.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("so_leitura"));
    ASSERT_TRUE(
        QFile::setPermissions(dir.filePath("so_leitura"), QFile::ReadOwner | QFile::ExeOwner));
    {
        QFile f(dir.filePath("arquivo"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    std::vector<std::pair<QString, QString>> casos = {
        {dir.filePath("sem"), "a pasta não existe"},
        {dir.filePath("arquivo"), "uma parte do caminho não é uma pasta"},
    };
    if (::geteuid() != 0)  // root writes anywhere
        casos.emplace_back(dir.filePath("so_leitura"), "não há permissão de acesso");
    const bool havia = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray antes = qgetenv("TMPDIR");
    for (const auto& [temporaria, motivo] : casos) {
        qputenv("TMPDIR", QFile::encodeName(temporaria));
        QString erro;
        try {
            t->GerarPDF(QString(), QString(), mensagens);
        } catch (const Exception& e) {
            erro = e.Message();
        }
        EXPECT_EQ(erro, "Não foi possível criar uma pasta em \"" + temporaria + "\": " + motivo);
    }
    if (havia)
        qputenv("TMPDIR", antes);
    else
        qunsetenv("TMPDIR");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"arquivo", "so_leitura"}));
}

TEST(BoletoSaida, ImprimirEVisualizarNaImpressoraDoFormulario) {
    Gravador g;
    orvex::report::TScopedReportOutputService servico(g);
    auto t = TituloDe("itau_pix.titulo");
    QStringList m;
    TPdf a{t->GerarPDF(QStringLiteral("Imprimir"), QString(), m)};
    TPdf b{t->GerarPDF(QStringLiteral("V"), QStringLiteral("A"), m)};
    TPdf c{t->GerarPDF(QString(), QString(), m)};
    EXPECT_EQ(g.imprimiu.size(), 1);
    EXPECT_EQ(g.visualizou.size(), 1);
    t->Imprimir();
    t->Visualizar();
    EXPECT_EQ(g.imprimiu.size(), 2);
    EXPECT_EQ(g.visualizou.size(), 2);
    EXPECT_EQ(g.imprimiu.last(),
              u" Cobrança - NF-4711  Banco Itaú S.A. - Sacado: Maria da Silva Souza");
    // Without a printer named "PDF" the form keeps its printer (the system's default).
    EXPECT_EQ(g.impressoras, (std::vector<int>{-1, -1}));
}

// Unless the origin is "A", the first printer whose name holds "PDF" (in any case) prints the
// boleto; the printer list is the output service's, the system's default is left alone.
TEST(BoletoSaida, GerarPdfEscolheAPrimeiraImpressoraPdf) {
    Gravador g;
    g.instaladas = {QStringLiteral("HP LaserJet"), QStringLiteral("Cups-pdf"),
                    QStringLiteral("Microsoft Print to PDF")};
    orvex::report::TScopedReportOutputService servico(g);
    const QString padrao = orvex::report::SystemPrinters().join('|');
    auto t = TituloDe("itau_pix.titulo");
    QStringList m;
    struct Caso {
        const char* origem;
        int impressora;
    };
    for (const Caso& c : {Caso{"", 1}, Caso{"M", 1}, Caso{"a", 1}, Caso{"A", -1}}) {
        SCOPED_TRACE(c.origem);
        g.impressoras.clear();
        TPdf pdf{t->GerarPDF(QStringLiteral("I"), QString::fromLatin1(c.origem), m)};
        EXPECT_TRUE(QFileInfo::exists(pdf.caminho));
        EXPECT_EQ(g.impressoras, std::vector<int>{c.impressora});
    }
    // No printer named "PDF": the PDF is still written and the form's printer stays.
    g.instaladas = {QStringLiteral("HP LaserJet"), QStringLiteral("Epson")};
    g.impressoras.clear();
    TPdf pdf{t->GerarPDF(QStringLiteral("I"), QString(), m)};
    EXPECT_TRUE(QFileInfo::exists(pdf.caminho));
    EXPECT_EQ(g.impressoras, std::vector<int>{-1});
    EXPECT_EQ(orvex::report::SystemPrinters().join('|'), padrao);
    EXPECT_EQ(orvex::report::InstalledPrinters(), g.instaladas);
}

TEST(BoletoSaida, ErroDePreenchimentoNaoGeraPdf) {
    Gravador g;
    orvex::report::TScopedReportOutputService servico(g);
    auto t = TituloDe("itau_pix.titulo", "NossoNumero=0");
    QStringList m{QStringLiteral("antiga")};
    EXPECT_THROW(t->GerarPDF(QStringLiteral("I"), QString(), m), Exception);
    EXPECT_THROW(t->Imprimir(), Exception);
    EXPECT_TRUE(g.imprimiu.isEmpty());
}

TEST(BoletoSaida, ImagensDaPaginaEDaFichaDeCompensacao) {
    auto t = TituloDe("itau_pix.titulo");
    const QImage pagina = t->ImagemBoleto();
    EXPECT_EQ(pagina.size(), QSize(794, 1123));
    EXPECT_EQ(pagina.format(), QImage::Format_Mono);
    const QImage ficha = t->ImagemFichaCompensacao();
    EXPECT_EQ(ficha.size(), QSize(794, 404));
    // Both carry a barcode a reader takes, even at screen resolution; the slip's starts at
    // the crop's left edge, so it reads once the crop lies on a white margin.
    QImage margem(ficha.width() + 80, ficha.height() + 80, QImage::Format_RGB32);
    margem.fill(Qt::white);
    QPainter p(&margem);
    p.drawImage(40, 40, ficha);
    p.end();
    QTemporaryDir dir;
    ASSERT_TRUE(pagina.save(dir.filePath("pagina.png")));
    ASSERT_TRUE(margem.save(dir.filePath("ficha.png")));
    const QString codigo = "I2/5:" + t->CodigoBarra()->Codigo();
    EXPECT_TRUE(Codigos(dir.filePath("pagina.png")).contains(codigo));
    EXPECT_TRUE(Codigos(dir.filePath("pagina.png")).contains("QR-Code:" + kBrCode));
    EXPECT_TRUE(Codigos(dir.filePath("ficha.png")).contains(codigo));

    // Pixel for pixel what Qt's own threshold conversion makes of the page in colour, its last
    // pixels too (794 is no multiple of eight).
    auto form = CriarBoletoPreenchido(*t, true);
    const QImage cor = form->PageImage(1, orvex::report::kUnitsPerInch);
    const QImage qt = cor.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    EXPECT_EQ(pagina, qt);
    EXPECT_EQ(pagina.dotsPerMeterX(), cor.dotsPerMeterX());
}

TEST(BoletoSaida, ImagemDaVarianteUsaOFormularioGeral) {
    auto t = TituloDe("comum.titulo",
                      "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.CodigoCedente=1234567\n"
                      "NossoNumero=1234567890123456\nCobrancaRegistrada=0\nDataJuliana=0605");
    EXPECT_EQ(t->ImagemBoleto().size(), QSize(794, 1123));
}

TEST(BoletoSaida, ModuloHsbcSomaOsTextos) {
    TblTitulo t;
    EXPECT_EQ(t.ModuloHsbc("1", "2", "3,5"), u"6,5");
    EXPECT_EQ(t.ModuloHsbc("1,5", "2,5", "3"), u"7");
    EXPECT_THROW(t.ModuloHsbc("1", "x", "3"), EConvertError);
}

TEST(TituloArquivo, CaminhosAninhadosTiposEErrosComALinha) {
    InicializaUnidades();
    TblTitulo t;
    CarregarTituloTexto(t,
                        "# comentário\n\nCedente.ContaBancaria.ImprimirDigitoBoleto=1\n"
                        "Cedente.ContaBancaria.Banco.Codigo=1\nSacado.Endereco.Estado=SPX\n"
                        "ValorDocumento=1.234,56\nDataVencimento=01/03/2025\n"
                        "Cedente.TipoInscricao=tiOutro\nCedente.Cedente7posicoes=1\n"
                        "Instrucoes=a\nInstrucoes=b=c\nEmissaoQrCode.Gerar=1\n",
                        "t");
    EXPECT_EQ(t.Cedente().ContaBancaria().ImprimirDigitoBoleto(), 1);
    EXPECT_EQ(t.Cedente().ContaBancaria().Banco().Codigo(), u"001");
    EXPECT_EQ(t.Sacado().Endereco().Estado(), u"SP");
    EXPECT_EQ(t.ValorDocumento(), orvex::Currency::Parse("1234.56"));
    EXPECT_EQ(t.DataVencimento().date(), QDate(2025, 3, 1));
    EXPECT_EQ(t.Cedente().TipoInscricao(), tiOutro);
    EXPECT_TRUE(t.Cedente().Cedente7posicoes());
    EXPECT_EQ(t.Instrucoes(), (QStringList{"a", "b=c"}));
    EXPECT_EQ(t.EmissaoQrCode().Gerar(), 1);

    struct Erro {
        const char* texto;
        const char* mensagem;
    };
    const Erro erros[] = {
        {"NossoNumero=1\nCedente.Conta.Numero=1",
         "t, linha 2: propriedade desconhecida \"Cedente.Conta.Numero\""},
        {"ValorDocumento=12,3,4", "t, linha 1: valor inválido \"12,3,4\" para ValorDocumento"},
        {"\nDataVencimento=31/02/2025",
         "t, linha 2: valor inválido \"31/02/2025\" para DataVencimento"},
        {"Sacado.TipoInscricao=juridica",
         "t, linha 1: valor inválido \"juridica\" para Sacado.TipoInscricao"},
        {"Cedente.ContaBancaria.ImprimirDigitoBoleto=sim!",
         "t, linha 1: valor inválido \"sim!\" para Cedente.ContaBancaria.ImprimirDigitoBoleto"},
        {"NossoNumero", "t, linha 1: esperado caminho=valor em \"NossoNumero\""},
    };
    for (const Erro& e : erros) {
        TblTitulo x;
        try {
            CarregarTituloTexto(x, QString::fromUtf8(e.texto), "t");
            ADD_FAILURE() << e.texto;
        } catch (const Exception& ex) {
            EXPECT_EQ(ex.Message(), QString::fromUtf8(e.mensagem));
        }
    }
    EXPECT_THROW(CarregarTitulo(t, ArquivoTitulo("nao_existe.titulo")), Exception);
    EXPECT_TRUE(CaminhosTitulo().contains("SacadoAvalista.ContaBancaria.Banco.Codigo"));
    EXPECT_TRUE(CaminhosTitulo().contains("QRCodePix.QrCode"));
}

// The message of loading a title file, or empty when it loaded.
QString ErroCarga(const QString& AArquivo) {
    TblTitulo t;
    try {
        CarregarTitulo(t, AArquivo);
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// Only a regular file of a few megabytes is read: a FIFO would hold the loader until a writer
// came, /dev/zero and a huge file would be read until the memory ran out (the alarm ends a test
// that would hang).
TEST(TituloArquivo, SoUmArquivoComumDeTamanhoRazoavelELido) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("titulo.fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString grande = dir.filePath("grande.titulo");
    {
        QFile f(grande);  // sparse: nothing is written
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Q_INT64_C(8) << 30));
    }
    const QString naoComum =
        " não pode ser lido: não é um arquivo comum (é uma pasta, um "
        "dispositivo ou um pipe)";
    const struct {
        QString arquivo;
        QString mensagem;
    } casos[] = {
        {fifo, "O arquivo " + fifo + naoComum},
        {"/dev/zero", "O arquivo /dev/zero" + naoComum},
        {dir.path(), "O arquivo " + dir.path() + " não pode ser lido: é uma pasta, não um arquivo"},
        {grande, "O arquivo " + grande +
                     " não pode ser lido: tem 8589934592 bytes, mais do que os "
                     "4194304 bytes que um arquivo desse tipo pode ter"},
        {dir.filePath("nao_existe.titulo"), "Não foi possível abrir \"" +
                                                dir.filePath("nao_existe.titulo") +
                                                "\": o arquivo não existe"},
    };
    ::alarm(20);
    for (const auto& c : casos) EXPECT_EQ(ErroCarga(c.arquivo), c.mensagem);
    // The host's command says the same and stops.
    QProcess p;
    p.start(ORVEX_HOST_PATH, {"--boleto", fifo, "--pdf", dir.filePath("f.pdf")});
    ASSERT_TRUE(p.waitForFinished(15000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(naoComum));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("f.pdf")));
    ::alarm(0);
}

// A file saved in Latin-1 is refused by the line that is not UTF-8, and sets nothing; UTF-8
// accents, with or without a byte-order mark, read as written.
TEST(TituloArquivo, UmArquivoQueNaoEUtf8ERecusadoPelaLinha) {
    QTemporaryDir dir;
    const auto grava = [&](const char* nome, const QByteArray& bytes) {
        QFile f(dir.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString latin1 =
        grava("latin1.titulo",
              "NossoNumero=1\r\nSacado.Nome=" + QStringLiteral("João").toLatin1() +
                  "\r\nSacado.Endereco.Cidade=" + QStringLiteral("São Paulo").toLatin1() + "\r\n");
    EXPECT_EQ(ErroCarga(latin1),
              latin1 + ", linha 2: o texto não está em UTF-8 (grave o arquivo em UTF-8)");
    const QString ultima = grava("ultima.titulo", "NossoNumero=1\n\nSacado.Nome=Jo\xE3o");
    EXPECT_EQ(ErroCarga(ultima),
              ultima + ", linha 3: o texto não está em UTF-8 (grave o arquivo em UTF-8)");
    const QString truncado = grava("truncado.titulo", "Sacado.Nome=Jo\xC3");
    EXPECT_EQ(ErroCarga(truncado),
              truncado + ", linha 1: o texto não está em UTF-8 (grave o arquivo em UTF-8)");

    for (const QByteArray& bom : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        const QString utf8 = grava(
            "utf8.titulo", bom + "Sacado.Nome=" + QStringLiteral("João Ávila").toUtf8() + "\n");
        TblTitulo t;
        CarregarTitulo(t, utf8);
        EXPECT_EQ(t.Sacado().Nome(), QStringLiteral("João Ávila"));
    }
}

}  // namespace
}  // namespace boleto::teste

namespace boleto::teste {
namespace {

// The host's command: a title file to a PDF and a PNG, or the file's error.
TEST(BoletoHost, ImprimeOArquivoDoTituloEmPdfEPng) {
    QTemporaryDir dir;
    QProcess p;
    p.start(ORVEX_HOST_PATH, {"--boleto", ArquivoTitulo("itau_pix.titulo"), "--pdf",
                              dir.filePath("b.pdf"), "--png", dir.filePath("b.png")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(orvex::test::PaginasPdf(dir.filePath("b.pdf")), 1);
    EXPECT_TRUE(Codigos(dir.filePath("b.png")).contains("QR-Code:" + kBrCode));

    QFile ruim(dir.filePath("ruim.titulo"));
    ASSERT_TRUE(ruim.open(QIODevice::WriteOnly));
    ruim.write("NossoNumero=1\nSacado.Telefone=1\n");
    ruim.close();
    QProcess e;
    e.start(ORVEX_HOST_PATH, {"--boleto", ruim.fileName(), "--pdf", dir.filePath("r.pdf")});
    ASSERT_TRUE(e.waitForFinished(60000));
    EXPECT_EQ(e.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(e.readAllStandardError())
                    .contains("linha 2: propriedade desconhecida \"Sacado.Telefone\""));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("r.pdf")));
}

// A PNG that cannot be written whole (here the file-size limit stands in for a full disk)
// leaves the earlier file as it was: the image is written aside and moved into place.
TEST(BoletoHost, UmPngQueNaoPodeSerGravadoDeixaOArquivoAnterior) {
    QTemporaryDir dir;
    const QString png = dir.filePath("b.png");
    {
        QFile f(png);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a imagem anterior");
    }
    QProcess p;
    p.setChildProcessModifier([] {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the host
        const rlimit limite{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limite);
    });
    p.start(ORVEX_HOST_PATH, {"--boleto", ArquivoTitulo("itau_pix.titulo"), "--png", png});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains("Não foi possível gravar o arquivo \"" + png + "\": "));
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "a imagem anterior");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Without the limit the image takes the old file's place.
    QProcess ok;
    ok.start(ORVEX_HOST_PATH, {"--boleto", ArquivoTitulo("itau_pix.titulo"), "--png", png});
    ASSERT_TRUE(ok.waitForFinished(60000));
    EXPECT_EQ(ok.exitCode(), 0) << ok.readAllStandardError().toStdString();
    EXPECT_FALSE(QImage(png).isNull());
}

}  // namespace
}  // namespace boleto::teste
