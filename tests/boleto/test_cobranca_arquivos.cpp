// The collection's files on disk: remittances written whole or not at all, returns read with
// their encoding and line ends, the bank class found by name, and round trips through the
// stand-in bank.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

#include "arquivos_teste.h"
#include "boleto/arquivo_texto.h"
#include "boleto/cnab.h"
#include "boleto/codigo_barra.h"
#include "boleto/erros.h"
#include "boleto/rotinas.h"
#include "boleto/titulo_arquivo.h"
#include "platform/registry/registry.h"
#include "titulos.h"

using namespace boleto;
using namespace boleto::teste;
using orvex::Currency;

namespace {

QByteArray Conteudo(const QString& caminho) {
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return "(missing)";
    return f.readAll();
}

void Gravar(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray Bytes(const QStringList& linhas, const char* fim = "\r\n") {
    QByteArray out;
    for (const QString& l : linhas) out += l.toLatin1() + fim;
    return out;
}

// Files in the folder besides the ones named.
QStringList Restos(const QDir& pasta, const QStringList& esperados) {
    QStringList r;
    for (const QString& n : pasta.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!esperados.contains(n)) r << n;
    return r;
}

class CobrancaArquivos : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pasta.isValid());
        InicializaUnidades();
    }
    QString Caminho(const char* nome) const { return pasta.filePath(nome); }

    QTemporaryDir pasta;
};

std::unique_ptr<TblCobranca> Cobranca341(int titulos) {
    auto c = Cobranca();
    for (int i = 0; i < titulos; ++i) {
        TblTitulo t;
        Preencher(t, "341", "0057", "", "12345", "6");
        t.SetNossoNumero(QString::number(1000 + i));
        t.SetSeuNumero(QString("DOC-%1").arg(i));
        t.SetValorDocumento(Currency::FromCents(10000 + i));
        c->Titulos().Add(t);
    }
    return c;
}

}  // namespace

TEST_F(CobrancaArquivos, RemittanceFileIsTheBankLinesWithCrLf) {
    auto c = Cobranca341(3);
    c->SetNomeArquivo(Caminho("REM.TXT"));
    c->SetTipoMovimento(tmRetorno);
    Gravar(Caminho("REM.TXT"), "old contents that must go");
    ASSERT_TRUE(c->GerarRemessa());
    EXPECT_EQ(c->TipoMovimento(), tmRemessa);

    const QByteArray bytes = Conteudo(Caminho("REM.TXT"));
    EXPECT_EQ(bytes.size(), 5 * 402);  // five records of 400, each ended by CR LF
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QByteArray> linhas = bytes.split('\n');
    ASSERT_EQ(linhas.size(), 6);
    EXPECT_TRUE(linhas[5].isEmpty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(linhas[i].size(), 401);
        EXPECT_TRUE(linhas[i].endsWith('\r'));
    }
    EXPECT_TRUE(linhas[0].startsWith("01REMESSA01COBRANCA"));
    EXPECT_TRUE(linhas[0].endsWith("000001\r"));
    EXPECT_TRUE(linhas[3].endsWith("000004\r"));
    EXPECT_EQ(linhas[4], "9" + QByteArray(393, ' ') + "000005\r");

    // The permissions of a newly created file, and nothing else left in the folder.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Caminho("REM.TXT")).constData(), &st), 0);
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mascara);
    EXPECT_EQ(Restos(QDir(pasta.path()), {"REM.TXT"}), QStringList());

    // A test remittance stays one, and bank 104's CNAB 240 header says so.
    auto c104 = Cobranca();
    c104->SetLayoutArquivo(laCNAB240);
    c104->SetTipoMovimento(tmRemessaTeste);
    TblTitulo t;
    Preencher(t, "104", "1234", "5", "123456", "7");
    c104->Titulos().Add(t);
    c104->SetNomeArquivo(Caminho("REM240.TXT"));
    ASSERT_TRUE(c104->GerarRemessa());
    EXPECT_EQ(c104->TipoMovimento(), tmRemessaTeste);
    const QByteArray b240 = Conteudo(Caminho("REM240.TXT"));
    EXPECT_EQ(b240.size(), 6 * 242);
    EXPECT_EQ(b240.mid(191, 13), "REMESSA-TESTE");
}

TEST_F(CobrancaArquivos, RemittanceWrittenWholeOrNotAtAll) {
    const QString destino = Caminho("REM.TXT");
    const QByteArray antigo = "previous remittance";

    // The bank's writer raises after some lines: the file stays as it was.
    auto c = Cobranca341(2);
    TblTitulo outro;
    Preencher(outro, "237", "0057", "", "12345", "6");
    c->Titulos().Add(outro);
    c->SetNomeArquivo(destino);
    Gravar(destino, antigo);
    EXPECT_EQ(MensagemDe([&] { c->GerarRemessa(); }),
              "Titulo não pertence ao banco 341 - Banco Itaú S.A.");
    EXPECT_EQ(Conteudo(destino), antigo);

    // Titles of a bank whose writer returns False: no file, False.
    auto c237 = Cobranca();
    c237->Titulos().Add(outro);
    c237->SetNomeArquivo(destino);
    EXPECT_FALSE(c237->GerarRemessa());
    EXPECT_EQ(Conteudo(destino), antigo);
    c237->SetNomeArquivo(Caminho("NOVO.TXT"));
    EXPECT_FALSE(c237->GerarRemessa());
    EXPECT_FALSE(QFile::exists(Caminho("NOVO.TXT")));

    // A folder that cannot be written: the platform's error, nothing left behind.
    QDir(pasta.path()).mkdir("ro");
    QFile::setPermissions(Caminho("ro"), QFile::ReadOwner | QFile::ExeOwner);
    auto c2 = Cobranca341(1);
    c2->SetNomeArquivo(Caminho("ro/REM.TXT"));
    if (::geteuid() != 0) {  // root writes anywhere
        EXPECT_EQ(MensagemDe([&] { c2->GerarRemessa(); }), "Não foi possível gravar o arquivo \"" +
                                                               Caminho("ro/REM.TXT") +
                                                               "\": não há permissão de acesso");
        EXPECT_TRUE(QDir(Caminho("ro")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    c2->SetNomeArquivo(Caminho("missing/REM.TXT"));
    EXPECT_EQ(MensagemDe([&] { c2->GerarRemessa(); }), "Não foi possível gravar o arquivo \"" +
                                                           Caminho("missing/REM.TXT") +
                                                           "\": a pasta não existe");
    EXPECT_EQ(Restos(QDir(pasta.path()), {"REM.TXT"}), QStringList());
}

// A value that no place of its bank can hold without losing a digit stops the remittance, naming
// the title's property, the widest place and the title; nothing is written. Padded with zeros on
// the left, a number goes, and the file is the one the number without them gives. A CPF or
// CNPJ has its field's places only, and is written as its digits.
TEST_F(CobrancaArquivos, ValorLongoDemaisParaOCampoParaARemessa) {
    struct Caso {
        const char* banco;
        TLayoutArquivo layout;
        const char* campo;  // the title's property the case sets
        QString valor;
        int largura;  // 0: written, as the value with its zeros taken away
        QString semZeros;
    };
    const QString quarenta = QStringLiteral("1234567890123456789012345678901234567890");
    const Caso casos[] = {
        {"341", laCNAB400, "NossoNumero", "123456789", 8, {}},
        {"341", laCNAB400, "NossoNumero", quarenta, 8, {}},
        {"341", laCNAB400, "NossoNumero", "0000000012345678", 0, "12345678"},
        {"341", laCNAB400, "Carteira", "12345678901234567890", 3, {}},
        {"341", laCNAB400, "Carteira", "000109", 0, "109"},
        {"341", laCNAB400, "Sacado.NumeroCPFCGC", "123456789012345", 14, {}},
        {"341", laCNAB400, "Cedente.ContaBancaria.CodigoAgencia", "10057", 4, {}},
        {"653", laCNAB400, "NossoNumero", quarenta, 8, {}},
        {"341", laCNAB400, "Sacado.NumeroCPFCGC", "123.456.789-09", 0, "12345678909"},
        {"341", laCNAB400, "Cedente.NumeroCPFCGC", "12.345.678/0001-95", 0, "12345678000195"},
        // Bank 104's boleto holds 17 digits of the number, its CNAB 240 file 16 of the beneficiary
        // code, and the company's reference has 25 places in the text field of segment P.
        {"104", laCNAB240, "NossoNumero", "123456789012345678", 17, {}},
        {"104", laCNAB240, "NossoNumero", "0000012345678", 0, "12345678"},
        {"104", laCNAB240, "Cedente.CodigoCedente", "12345678901234567", 16, {}},
        {"104", laCNAB240, "Sacado.NumeroCPFCGC", "1234567890123456", 15, {}},
        {"104", laCNAB240, "Sacado.NumeroCPFCGC", "123.456.789-09", 0, "12345678909"},
        {"104", laCNAB240, "SeuNumero", "10020030040050060070080090", 25, {}},
        {"104", laCNAB400, "NossoNumero", "123456789012345678", 17, {}},
        {"104", laCNAB400, "Carteira", "123", 2, {}},
        {"104", laCNAB400, "Carteira", "009", 0, "09"},
        {"104", laCNAB400, "Cedente.NumeroCPFCGC", "012.345.678/0001-95", 0, "12345678000195"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.banco) + " " + k.campo + "=" + k.valor.toStdString());
        const auto cobranca = [&](const QString& AValor) {
            auto c = Cobranca();
            c->SetLayoutArquivo(k.layout);
            TblTitulo t;
            Preencher(t, k.banco, "0057", "1", "12345", "6");
            if (QLatin1String(k.banco) == QLatin1String("104")) t.SetCarteira("09");
            CarregarTituloTexto(t, QLatin1String(k.campo) + "=" + AValor, "caso");
            c->Titulos().Add(t);
            return c;
        };
        auto c = cobranca(k.valor);
        c->SetNomeArquivo(Caminho("REM.TXT"));
        if (k.largura > 0) {
            const TblTitulo& t = c->Titulos().Items(0);
            EXPECT_EQ(MensagemDe([&] { c->GerarRemessa(); }),
                      QStringLiteral("%1 \"%2\" não cabe em %3 posições sem perder dígitos - "
                                     "Nosso número: %4 / Seu número: %5")
                          .arg(QLatin1String(k.campo), k.valor)
                          .arg(k.largura)
                          .arg(t.NossoNumero(), t.SeuNumero()));
            EXPECT_FALSE(QFile::exists(Caminho("REM.TXT")));
            continue;
        }
        ASSERT_TRUE(c->GerarRemessa());
        auto semZeros = cobranca(k.semZeros);
        semZeros->SetNomeArquivo(Caminho("SEMZEROS.TXT"));
        ASSERT_TRUE(semZeros->GerarRemessa());
        EXPECT_EQ(Conteudo(Caminho("REM.TXT")), Conteudo(Caminho("SEMZEROS.TXT")));
        QFile::remove(Caminho("REM.TXT"));
    }

    // The collection's file number: five places in bank 104's CNAB 400, six in its CNAB 240.
    for (const auto& [layout, numero, largura] :
         {std::tuple{laCNAB400, 123456, 5}, std::tuple{laCNAB240, 1234567, 6}}) {
        auto c = Cobranca(numero);
        c->SetLayoutArquivo(layout);
        TblTitulo t;
        Preencher(t, "104", "0057", "1", "12345", "6");
        t.SetCarteira("09");
        c->Titulos().Add(t);
        c->SetNomeArquivo(Caminho("REM.TXT"));
        EXPECT_EQ(MensagemDe([&] { c->GerarRemessa(); }),
                  QStringLiteral("NumeroArquivo \"%1\" não cabe em %2 posições sem perder dígitos")
                      .arg(numero)
                      .arg(largura));
        EXPECT_FALSE(QFile::exists(Caminho("REM.TXT")));
    }

    // Record numbers are not cut either: bank 104's CNAB 240 numbers the two records of each
    // title within its one batch in five places, so 49,999 titles fit and one more does not.
    for (const int titulos : {49999, 50000}) {
        SCOPED_TRACE(titulos);
        auto c = Cobranca();
        c->SetLayoutArquivo(laCNAB240);
        TblTitulo t;
        Preencher(t, "104", "1234", "5", "123456", "7");
        for (int i = 0; i < titulos; ++i) c->Titulos().Add(t);
        c->SetNomeArquivo(Caminho("REM.TXT"));
        if (titulos == 49999) {
            ASSERT_TRUE(c->GerarRemessa());
            const QByteArray b = Conteudo(Caminho("REM.TXT"));
            EXPECT_EQ(b.size(), (2 * titulos + 4) * 242);
            EXPECT_EQ(b.mid((2 * titulos + 1) * 242 + 8, 5), "99998");  // the last segment Q
            QFile::remove(Caminho("REM.TXT"));
            continue;
        }
        EXPECT_TRUE(MensagemDe([&] { c->GerarRemessa(); })
                        .startsWith(QStringLiteral("Número sequencial do registro \"100000\" "
                                                   "não cabe em 5 posições sem perder dígitos")));
        EXPECT_FALSE(QFile::exists(Caminho("REM.TXT")));
    }
}

// Bank 104 prints the 17 digits of a title number and sends it in both of its files, each
// keeping what its field holds: CNAB 240 its last 11 (segment P, 47-57), CNAB 400 its last 10
// and the check digit of all 17 (positions 63 to 73). A beneficiary code of 16 digits goes whole
// into CNAB 240 and as its last 7 into the barcode.
TEST_F(CobrancaArquivos, OsDezesseteDigitosDoBanco104VaoAoBoletoEAosDoisArquivos) {
    TblTitulo t;
    Preencher(t, "104", "1234", "5", "123456", "7");
    t.SetCarteira("09");
    t.SetNossoNumero("14000000000012346");
    t.Cedente().SetCodigoCedente("1234567890123456");
    t.Cedente().SetCedente7posicoes(true);
    // 6*2+4*3+3*4+2*5+1*6+4*9+1*2 = 90, remainder 2, digit 9.
    EXPECT_EQ(t.CalcularDigitoNossoNumero(), "9");
    EXPECT_EQ(t.CodigoBarra()->Codigo().mid(19, 7), "0123456");

    for (const auto& [layout, linha, inicio, esperado] :
         {std::tuple{laCNAB240, 2, 47, QByteArray("00000012346")},
          std::tuple{laCNAB400, 1, 63, QByteArray("00000123469")}}) {
        SCOPED_TRACE(int(layout));
        auto c = Cobranca();
        c->SetLayoutArquivo(layout);
        c->Titulos().Add(t);
        c->SetNomeArquivo(Caminho("REM.TXT"));
        ASSERT_TRUE(c->GerarRemessa());
        const QList<QByteArray> linhas = Conteudo(Caminho("REM.TXT")).split('\n');
        EXPECT_EQ(linhas[linha].mid(inicio - 1, 11), esperado);
        if (layout == laCNAB240) {
            EXPECT_EQ(linhas[0].mid(32, 16), "1234567890123456");  // the file header's code
        }
        QFile::remove(Caminho("REM.TXT"));
    }
}

// What the system says of a file that cannot be written or read reaches the user in Portuguese.
TEST_F(CobrancaArquivos, SystemErrorsInPortuguese) {
    Gravar(Caminho("ARQ.TXT"), "x");
    const QString sob = Caminho("ARQ.TXT") + "/REM.TXT";  // under a file, not a folder
    const QString naoPasta = "\": uma parte do caminho não é uma pasta";
    const struct {
        const char* oque;
        std::function<void()> chamada;
        QString mensagem;
    } casos[] = {
        {"remittance", [&] { arquivo::GravarRemessa(sob, {"1"}); },
         "Não foi possível gravar o arquivo \"" + sob + naoPasta},
        {"whole file", [&] { arquivo::GravarArquivo(sob, "1"); },
         "Não foi possível gravar o arquivo \"" + sob + naoPasta},
        {"read whole", [&] { arquivo::LerArquivo(sob); },
         "Não foi possível abrir o arquivo \"" + sob + naoPasta},
        {"read in pieces", [&] { arquivo::LerLinhasRetorno(sob); },
         "Não foi possível abrir o arquivo \"" + sob + naoPasta},
    };
    for (const auto& c : casos) EXPECT_EQ(MensagemDe(c.chamada), c.mensagem) << c.oque;
}

// The remittance goes to disk in pieces: lines longer than a piece, lines that end exactly at
// a piece's end and empty lines come out as the encoded whole; a refused character or a write
// that fails half way leaves the old file and nothing else.
TEST_F(CobrancaArquivos, RemittanceWrittenInPiecesIsTheWholeText) {
    const QString destino = Caminho("REM.TXT");
    QStringList linhas{QString(70000, 'A'), QString(), QString(65534, 'B'), "C", QString(3, ' ')};
    for (int i = 0; i < 400; ++i) linhas << QString(398, QChar('0' + i % 10));
    arquivo::GravarRemessa(destino, linhas);
    EXPECT_EQ(Conteudo(destino), arquivo::CodificarRemessa(linhas));
    EXPECT_EQ(Conteudo(destino), Bytes(linhas));

    const QByteArray antigo = Conteudo(destino);
    QStringList acento = linhas;
    acento.last() = "PRAÇA";
    EXPECT_EQ(MensagemDe([&] { arquivo::GravarRemessa(destino, acento); }),
              "Caractere 'Ç' fora do padrão ASCII na linha 405 do arquivo remessa");
    EXPECT_EQ(Conteudo(destino), antigo);
    // The character is what is reported, even where the disk would fail too.
    EXPECT_EQ(MensagemDe([&] { arquivo::GravarRemessa(Caminho("missing/REM.TXT"), acento); }),
              "Caractere 'Ç' fora do padrão ASCII na linha 405 do arquivo remessa");

    // A file-size limit makes the disk refuse the bytes after the first 100,000.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit antes{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &antes), 0);
    rlimit limite = antes;
    limite.rlim_cur = 100000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
    const QString erro = MensagemDe([&] { arquivo::GravarRemessa(destino, linhas + linhas); });
    const QString erroAcento =
        MensagemDe([&] { arquivo::GravarRemessa(destino, linhas + acento); });
    ::setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    EXPECT_EQ(erro, "Não foi possível gravar o arquivo \"" + destino +
                        "\": o arquivo ficaria grande demais");
    EXPECT_EQ(erroAcento, "Caractere 'Ç' fora do padrão ASCII na linha 810 do arquivo remessa");
    EXPECT_EQ(Conteudo(destino), antigo);
    EXPECT_EQ(Restos(QDir(pasta.path()), {"REM.TXT"}), QStringList());
}

TEST_F(CobrancaArquivos, RemittanceRefusalsBeforeTheBank) {
    TblCobranca vazia;
    vazia.SetNomeArquivo(Caminho("REM.TXT"));
    vazia.SetTipoMovimento(tmRetorno);
    EXPECT_EQ(MensagemDe([&] { vazia.GerarRemessa(); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    EXPECT_EQ(vazia.TipoMovimento(), tmRetorno);

    // The class is looked up by the first title's bank code: 1 is TblBanco001.
    auto c = Cobranca();
    TblTitulo t;
    Preencher(t, "1", "0057", "", "12345", "6");
    c->Titulos().Add(t);
    c->SetNomeArquivo(Caminho("REM.TXT"));
    EXPECT_EQ(MensagemDe([&] { c->GerarRemessa(); }),
              "Geração de arquivo remessa não está disponível para o banco 001 - Banco do Brasil "
              "SA");
    c->Titulos().Items(0).Cedente().ContaBancaria().Banco().SetCodigo("999");
    EXPECT_EQ(MensagemDe([&] { c->GerarRemessa(); }),
              "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");

    // A class without a published GerarRemessa.
    struct TblBanco998 : orvex::TPersistent {};
    orvex::registry::RegisterClass<TblBanco998>("TblBanco998");
    c->Titulos().Items(0).Cedente().ContaBancaria().Banco().SetCodigo("998");
    EXPECT_EQ(MensagemDe([&] { c->GerarRemessa(); }),
              "A geração de arquivo remessa para o banco 998 não está disponível");
    EXPECT_FALSE(QFile::exists(Caminho("REM.TXT")));
}

// A FIFO would hold the reader until some writer came, /dev/zero would be read until the memory
// ran out: both are refused before a byte is read (the alarm ends a test that would hang).
TEST_F(CobrancaArquivos, AReturnThatIsNoRegularFileIsRefused) {
    const QString fifo = Caminho("RET.FIFO");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ::alarm(10);
    for (const QString& caminho : {fifo, QStringLiteral("/dev/zero")}) {
        TblCobranca c;
        c.SetNomeArquivo(caminho);
        EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
                  "O arquivo " + caminho +
                      " não pode ser lido: não é um arquivo comum (é uma pasta, um dispositivo ou "
                      "um pipe)");
        EXPECT_EQ(c.Titulos().Count(), 0);
    }
    ::alarm(0);

    // Past the largest return there can be (a sparse file: nothing is written or read).
    const QString grande = Caminho("GRANDE.RET");
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(orvex::kTamanhoMaximoRetorno + 1));
    }
    TblCobranca c;
    c.SetNomeArquivo(grande);
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "O arquivo " + grande + " não pode ser lido: tem " +
                  QString::number(orvex::kTamanhoMaximoRetorno + 1) + " bytes, mais do que os " +
                  QString::number(orvex::kTamanhoMaximoRetorno) +
                  " bytes que um arquivo desse tipo pode ter");
}

TEST_F(CobrancaArquivos, ReturnRefusalsAndLayoutChoice) {
    TblCobranca c;
    c.Titulos().Add(TblTitulo());
    c.SetNomeArquivo(Caminho("RET.TXT"));
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "O arquivo " + Caminho("RET.TXT") + " não foi localizado");
    EXPECT_EQ(c.Titulos().Count(), 0);
    c.SetNomeArquivo(pasta.path());  // a folder is no file, and is called a folder
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "O arquivo " + pasta.path() + " não pode ser lido: é uma pasta, não um arquivo");
    EXPECT_EQ(c.Titulos().Count(), 0);

    const QString ret = Caminho("RET.TXT");
    c.SetNomeArquivo(ret);
    const QString h400 = TLinhaTeste(400)
                             .Em(1, "02RETORNO01COBRANCA")
                             .Em(77, "341")
                             .Em(95, "150325")
                             .Em(109, "00001");
    const QString h240 = TLinhaTeste(240).Em(1, "10400000").Em(143, "2");
    struct Caso {
        QStringList linhas;
        const char* mensagem;  // nullptr: returns False
        TLayoutArquivo layout;
    } casos[] = {
        {{h400, TLinhaTeste(400).Em(1, "9")}, nullptr, laOutro},
        {{h400, TLinhaTeste(400).Em(1, "9"), "", "  "}, nullptr, laOutro},
        {{TLinhaTeste(300), "x", "y"},
         " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400",
         laOutro},
        {{TLinhaTeste(240).Em(1, "10400000").Em(143, "1"), "x", "y"},
         " não é um arquivo de retorno de cobrança com layout CNAB240",
         laCNAB240},
        {{TLinhaTeste(400).Em(1, "01REMESSA01COBRANCA"), "x", "y"},
         " não é um arquivo de retorno de cobrança com layout CNAB400",
         laCNAB400},
        {{TLinhaTeste(400).Em(1, "02RETORNO01COBRANCA").Em(77, "999"), "x", "y"},
         "Processamento de arquivos remessa / retorno para o banco 999 não está disponível",
         laCNAB400},
        {{TLinhaTeste(240).Em(1, "99900000").Em(143, "2"), "x", "y"},
         "Processamento de arquivos remessa / retorno para o banco 999 não está disponível",
         laCNAB240},
        {{TLinhaTeste(400).Em(1, "02RETORNO01COBRANCA").Em(77, "001"), "x", "y"},
         "Processamento de arquivo retorno não está disponível para o banco 001 - Banco do "
         "Brasil SA",
         laCNAB400},
        {{TLinhaTeste(400).Em(1, "02RETORNO01COBRANCA").Em(77, " 41"), "x", "y"},
         "Processamento de arquivos remessa / retorno para o banco  41 não está disponível",
         laCNAB400},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.mensagem ? k.mensagem : "False");
        Gravar(ret, Bytes(k.linhas));
        c.SetLayoutArquivo(laOutro);
        c.SetTipoMovimento(tmOutro);
        c.Titulos().Add(TblTitulo());
        if (!k.mensagem) {
            EXPECT_FALSE(c.LerRetorno());
        } else {
            QString esperado = QString::fromUtf8(k.mensagem);
            if (esperado.startsWith(' ')) esperado.prepend(ret);
            EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }), esperado);
        }
        EXPECT_EQ(c.Titulos().Count(), 0);
        EXPECT_EQ(c.LayoutArquivo(), k.layout);
    }

    // A class without a published LerRetorno.
    struct TblBanco997 : orvex::TPersistent {};
    orvex::registry::RegisterClass<TblBanco997>("TblBanco997");
    Gravar(ret, Bytes({TLinhaTeste(400).Em(1, "02RETORNO01COBRANCA").Em(77, "997"), "x", "y"}));
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "O processamento de arquivo retorno do banco 997 não está disponível");
    EXPECT_EQ(c.TipoMovimento(), tmRetorno);

    // A bank whose reader returns False without a word: the collection says False too.
    Gravar(ret, Bytes({TLinhaTeste(400).Em(1, "02RETORNO01COBRANCA").Em(77, "237"), "x", "y"}));
    EXPECT_FALSE(c.LerRetorno());
    Gravar(ret, Bytes({TLinhaTeste(240).Em(1, "237").Em(143, "2"), "x", "y"}));
    EXPECT_FALSE(c.LerRetorno());
    EXPECT_EQ(c.Titulos().Count(), 0);

    // A bank reader's error reaches the caller with the line it names.
    Gravar(ret, Bytes({h240, TLinhaTeste(240).Em(9, "T01").Em(184, "1").Em(192, "01012025"),
                       TLinhaTeste(240).Em(8, "3").Em(14, "Z"), TLinhaTeste(240).Em(8, "5"),
                       TLinhaTeste(240).Em(8, "9")}));
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "Linha 3 do arquivo retorno: registro desconhecido no lote de cobrança (tipo '3', "
              "segmento 'Z')");
}

TEST_F(CobrancaArquivos, ReturnEncodingsAndLineEnds) {
    const QString ret = Caminho("RET.TXT");
    TblCobranca c;
    c.SetNomeArquivo(ret);
    const QString header = TLinhaTeste(400)
                               .Em(1, "02RETORNO01COBRANCA")
                               .Em(47, "EMPRESA AÇÚCAR")
                               .Em(77, "341")
                               .Em(95, "150325")
                               .Em(109, "00001");
    const QString detalhe = TLinhaTeste(400)
                                .Em(1, "1")
                                .Em(2, "01")
                                .Em(63, "00000123")
                                .Em(109, "02")
                                .Em(153, Zeros(13))
                                .Em(176, Zeros(13))
                                .Em(215, Zeros(13 * 3))
                                .Em(267, Zeros(13 * 2))
                                .Em(296, "000000")
                                .Em(325, "JOÃO “€” ÇÃO");
    const QString trailer = TLinhaTeste(400).Em(1, "9");

    // Windows-1252 without a byte-order mark, with CR LF, LF or CR line ends.
    QByteArray cp1252;
    for (const QString& l : {header, detalhe, trailer}) {
        for (QChar ch : l) {
            const char16_t u = ch.unicode();
            cp1252 += u == 0x201C ? '\x93' : u == 0x201D ? '\x94' : u == 0x20AC ? '\x80' : char(u);
        }
        cp1252 += "\r\n";
    }
    for (const char* fim : {"\r\n", "\n", "\r"}) {
        QByteArray b = cp1252;
        b.replace("\r\n", fim);
        Gravar(ret, b);
        ASSERT_TRUE(c.LerRetorno()) << fim;
        ASSERT_EQ(c.Titulos().Count(), 1);
        EXPECT_EQ(c.Titulos()[0].Cedente().Nome(), "EMPRESA AÇÚCAR");
        EXPECT_EQ(c.Titulos()[0].Sacado().Nome(), "JOÃO “€” ÇÃO" + Brancos(18));
    }

    // A byte-order mark gives the encoding.
    const QString texto = header + "\r\n" + detalhe + "\r\n" + trailer + "\r\n";
    QByteArray utf16le("\xFF\xFE", 2);
    for (QChar ch : texto) utf16le += char(ch.unicode() & 0xFF), utf16le += char(ch.unicode() >> 8);
    QByteArray utf16be("\xFE\xFF", 2);
    for (QChar ch : texto) utf16be += char(ch.unicode() >> 8), utf16be += char(ch.unicode() & 0xFF);
    for (const QByteArray& b : {QByteArray("\xEF\xBB\xBF") + texto.toUtf8(), utf16le, utf16be}) {
        Gravar(ret, b);
        ASSERT_TRUE(c.LerRetorno());
        ASSERT_EQ(c.Titulos().Count(), 1);
        EXPECT_EQ(c.Titulos()[0].Sacado().Nome(), "JOÃO “€” ÇÃO" + Brancos(18));
    }
    Gravar(ret, QByteArray("\xEF\xBB\xBF") + texto.toUtf8().replace("Ç", "\xC3\x28"));
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "O arquivo " + ret + " não é um texto UTF-8 válido");
    Gravar(ret, utf16le + "x");
    EXPECT_EQ(MensagemDe([&] { c.LerRetorno(); }),
              "O arquivo " + ret + " não é um texto UTF-16 válido");

    // Every Windows-1252 byte decodes to one character.
    QByteArray todos;
    for (int b = 0; b < 256; ++b) todos += char(b);
    const QString decodificado = arquivo::DecodificarRetorno(todos, "x");
    ASSERT_EQ(decodificado.size(), 256);
    EXPECT_EQ(decodificado[0x80], QChar(0x20AC));
    EXPECT_EQ(decodificado[0x81], QChar(0x81));
    EXPECT_EQ(decodificado[0x9F], QChar(0x178));
    EXPECT_EQ(decodificado[0xE7], QChar(0xE7));
    EXPECT_EQ(arquivo::DividirLinhas("a\r\n\nb\rc\n\r"), (QStringList{"a", "", "b", "c", ""}));
}

// A return is read in pieces: a line or a line break cut by the end of a piece, bytes of the
// code page's upper half anywhere, and a byte-order mark all give the lines of the whole text.
TEST_F(CobrancaArquivos, ReturnReadInPiecesGivesTheLinesOfTheWholeText) {
    const qsizetype bloco = orvex::kBlocoLeitura;
    const auto linha = [](qsizetype tamanho, char c) {
        QByteArray l(tamanho, c);
        for (qsizetype i = 7; i < tamanho; i += 61) l[i] = "\x80\x93\xC7\x9F\xE3"[i % 5];
        return l;
    };
    const QByteArray crNoFim = linha(bloco - 1, 'A') + "\r\n" + linha(400, 'B') + "\r\n";
    const QByteArray longa = linha(400, 'C') + "\n" + linha(2 * bloco + 5, 'D') + "\n\n" + "fim";
    const QByteArray soCR = linha(bloco - 1, 'E') + "\r\r" + linha(bloco, 'F') + "\r";
    QByteArray muitas;
    for (int i = 0; i < 2000; ++i) muitas += linha(240 + i % 3, char('a' + i % 26)) + "\r\n";
    // Megabytes of lines of every length, empty ones and all three breaks among them: most
    // pieces are decoded on helper threads.
    QByteArray mistas;
    for (int i = 0; i < 30000; ++i)
        mistas += linha(i * 37 % 301, char('A' + i % 26)) + (i % 7 == 0 ? "\r"
                                                             : i % 3    ? "\r\n"
                                                                        : "\n");
    const QString texto = QString::fromLatin1(linha(bloco + 3, 'G')) + "\r\nÇÃO “€”\n";
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + texto.toUtf8();

    const QString ret = Caminho("RET.TXT");
    for (const QByteArray& bytes : {crNoFim, longa, soCR, muitas, mistas, utf8, QByteArray("ab"),
                                    QByteArray("\xFF\xFE"), QByteArray()}) {
        SCOPED_TRACE(bytes.left(8).toHex().toStdString());
        Gravar(ret, bytes);
        const QStringList esperadas =
            arquivo::DividirLinhas(arquivo::DecodificarRetorno(bytes, ret));
        EXPECT_EQ(arquivo::LerLinhasRetorno(ret), esperadas);
        EXPECT_EQ(arquivo::LinhasRetorno(bytes, ret), esperadas);
    }
    EXPECT_EQ(arquivo::LerLinhasRetorno(ret), QStringList());
    Gravar(ret, crNoFim);
    const QStringList linhas = arquivo::LerLinhasRetorno(ret);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0].size(), bloco - 1);
    EXPECT_EQ(linhas[0][7], QChar(0xC7));
    EXPECT_EQ(linhas[0][68], QChar(0x178));

    // Lines share their text: one changed or kept after the others leaves the rest as read.
    Gravar(ret, mistas);
    const QStringList esperadas = arquivo::DividirLinhas(arquivo::DecodificarRetorno(mistas, ret));
    QStringList todas = arquivo::LerLinhasRetorno(ret);
    ASSERT_EQ(todas.size(), 30000);
    const QStringList lidas = todas;
    todas[20000].append("XYZ");
    todas[20001][0] = QLatin1Char('#');
    EXPECT_EQ(todas[20000], esperadas[20000] + "XYZ");
    EXPECT_EQ(lidas, esperadas);
    EXPECT_EQ(todas[20002], esperadas[20002]);
    const QString guardada = todas[19999];
    todas.clear();
    EXPECT_EQ(guardada, esperadas[19999]);
    // Ended by a null, as any text.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(guardada.utf16())), guardada);
}

// ---------------------------------------------------------------------------------------------
// Round trips: the collection writes a remittance, the stand-in bank answers it, the collection
// reads the answer; each title comes back with its numbers, amounts and payer.

namespace {

void ConfereVolta(const TblCobranca& ida, const TblCobranca& volta, int digitosNosso, bool carteira,
                  bool especie) {
    ASSERT_EQ(volta.Titulos().Count(), ida.Titulos().Count());
    for (int i = 0; i < ida.Titulos().Count(); ++i) {
        SCOPED_TRACE(i);
        const TblTitulo& a = ida.Titulos()[i];
        const TblTitulo& b = volta.Titulos()[i];
        EXPECT_EQ(b.NossoNumero(),
                  a.NossoNumero().right(digitosNosso).rightJustified(digitosNosso, '0'));
        EXPECT_TRUE(b.SeuNumero().contains(a.SeuNumero()));
        EXPECT_EQ(b.ValorDocumento(), a.ValorDocumento());
        EXPECT_EQ(b.DataCredito(), Dia(16, 4, 2025));
        EXPECT_EQ(Trim(b.Sacado().Nome()), "JOSE DA SILVA GONCALVES");
        EXPECT_EQ(b.Cedente().Nome(), "EMPRESA EXEMPLO LTDA");
        EXPECT_EQ(b.Cedente().ContaBancaria().Banco().Codigo(),
                  a.Cedente().ContaBancaria().Banco().Codigo());
        if (carteira) {
            EXPECT_EQ(b.Carteira(), a.Carteira());
        }
        if (especie) {
            EXPECT_EQ(b.EspecieDocumento(), a.EspecieDocumento());
        }
        EXPECT_EQ(b.ValorDespesaCobranca(), Currency::Parse("2.50"));
    }
}

}  // namespace

TEST_F(CobrancaArquivos, RoundTripsThroughTheStandInBank) {
    const QString rem = Caminho("REM.TXT"), ret = Caminho("RET.TXT");
    auto linhas = [&]() {
        return arquivo::DividirLinhas(arquivo::DecodificarRetorno(Conteudo(rem), rem));
    };

    for (const char* banco : {"341", "653"}) {
        SCOPED_TRACE(banco);
        auto ida = Cobranca();
        for (int i = 0; i < 4; ++i) {
            TblTitulo t;
            Preencher(t, banco, "0057", "", "12345", "6");
            t.SetNossoNumero(QString::number(7000 + i));
            t.SetSeuNumero(QString("PED-%1").arg(i));
            t.SetValorDocumento(Currency::FromCents(99999 * (i + 1)));
            t.SetEspecieDocumento(i % 2 ? edNotaDebito : edDuplicataServico);
            t.SetValorIOF(Currency::FromCents(i));
            ida->Titulos().Add(t);
        }
        ida->SetNomeArquivo(rem);
        ASSERT_TRUE(ida->GerarRemessa());
        Gravar(ret, Bytes(RetornoItau(linhas())));

        TblCobranca volta;
        volta.SetNomeArquivo(ret);
        ASSERT_TRUE(volta.LerRetorno());
        EXPECT_EQ(volta.LayoutArquivo(), laCNAB400);
        EXPECT_EQ(volta.TipoMovimento(), tmRetorno);
        EXPECT_EQ(volta.DataArquivo(), Dia(15, 3, 2025));
        EXPECT_EQ(volta.NumeroArquivo(), 42);
        ConfereVolta(*ida, volta, 8, true, true);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(volta.Titulos()[i].ValorIOF(), Currency::FromCents(i));
            EXPECT_EQ(volta.Titulos()[i].ValorMoraJuros(), Currency::Parse("0.41"));
            EXPECT_EQ(volta.Titulos()[i].TipoOcorrencia(), toRetornoRegistroConfirmado);
        }
    }

    for (TLayoutArquivo layout : {laCNAB240, laCNAB400}) {
        SCOPED_TRACE(layout);
        auto ida = Cobranca();
        ida->SetLayoutArquivo(layout);
        for (int i = 0; i < 3; ++i) {
            TblTitulo t;
            Preencher(t, "104", "1234", "5", "123456", "7");
            t.SetNossoNumero(QString::number(100 + i).rightJustified(17, u'0'));
            t.SetSeuNumero(QString::number(500 + i));
            t.SetCarteira("12");
            t.SetValorDocumento(Currency::FromCents(123456789 + i));
            t.SetValorDesconto(Currency::FromCents(100 * i));
            t.SetDataDesconto(Dia(1, 4, 2025));
            ida->Titulos().Add(t);
        }
        ida->SetNomeArquivo(rem);
        ASSERT_TRUE(ida->GerarRemessa());
        Gravar(ret,
               Bytes(layout == laCNAB240 ? Retorno240Caixa(linhas()) : Retorno400Caixa(linhas())));

        TblCobranca volta;
        volta.SetNomeArquivo(ret);
        ASSERT_TRUE(volta.LerRetorno());
        EXPECT_EQ(volta.LayoutArquivo(), layout);
        EXPECT_EQ(volta.NumeroArquivo(), 42);
        EXPECT_EQ(volta.DataArquivo(), Dia(15, 3, 2025));
        ConfereVolta(*ida, volta, 10, layout == laCNAB400, false);
        if (layout == laCNAB240)
            for (int i = 0; i < 3; ++i) {
                const TblTitulo& b = volta.Titulos()[i];
                EXPECT_EQ(b.ValorDesconto(), Currency::FromCents(100 * i));
                EXPECT_EQ(b.ValorMoraJuros(), Currency::Parse("0.41"));
                EXPECT_EQ(b.DataVencimento(), Dia(15, 4, 2025));
                EXPECT_EQ(b.Sacado().NumeroCPFCGC(), "000012345678909");
                EXPECT_EQ(b.Sacado().TipoInscricao(), tiPessoaFisica);
                EXPECT_EQ(b.Cedente().CodigoCedente(), "0000000000123456");
                EXPECT_EQ(b.TipoOcorrencia(), toRetornoRegistroConfirmado);
            }
    }
}
