// Reading a whole file: only regular files, never more than the limit, never waiting.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/core/arquivo.h"

namespace {

using orvex::LeArquivoRegular;
using orvex::TFalhaLeitura;

QString Escrever(const QTemporaryDir& pasta, const char* nome, const QByteArray& bytes) {
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return caminho;
}

TEST(LeArquivoRegular, ReadsAWholeFileUpToTheLimit) {
    QTemporaryDir pasta;
    const QByteArray bytes = QByteArray("linha 1\r\nlinha 2\r\n").repeated(1000);
    const QString caminho = Escrever(pasta, "RET.TXT", bytes);
    auto r = LeArquivoRegular(caminho, bytes.size());
    EXPECT_EQ(r.Falha, TFalhaLeitura::Nenhuma);
    EXPECT_EQ(r.Conteudo, bytes);
    EXPECT_TRUE(r.Mensagem.isEmpty());

    r = LeArquivoRegular(Escrever(pasta, "VAZIO.TXT", {}), 10);
    EXPECT_EQ(r.Falha, TFalhaLeitura::Nenhuma);
    EXPECT_TRUE(r.Conteudo.isEmpty());
}

TEST(LeArquivoRegular, RefusesAFileLargerThanTheLimitWithoutReadingIt) {
    QTemporaryDir pasta;
    const QString caminho = Escrever(pasta, "RET.TXT", "0123456789");
    const auto r = LeArquivoRegular(caminho, 9);
    EXPECT_EQ(r.Falha, TFalhaLeitura::Grande);
    EXPECT_TRUE(r.Conteudo.isEmpty());
    EXPECT_EQ(r.Mensagem, "O arquivo " + caminho +
                              " não pode ser lido: tem 10 bytes, mais do que os 9 bytes que um "
                              "arquivo desse tipo pode ter");

    // A sparse file past the largest return there can be costs nothing to refuse.
    const QString grande = pasta.filePath("GRANDE.RET");
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(orvex::kTamanhoMaximoRetorno + 1));
    }
    EXPECT_EQ(LeArquivoRegular(grande, orvex::kTamanhoMaximoRetorno).Falha, TFalhaLeitura::Grande);
}

// Neither a FIFO without a writer nor an endless device is read: a wrong answer here would hang
// the test (a FIFO) or exhaust the memory (/dev/zero), so both are also bounded in time.
TEST(LeArquivoRegular, RefusesFifosDevicesAndFolders) {
    QTemporaryDir pasta;
    const QString fifo = pasta.filePath("RET.FIFO");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ::alarm(10);  // a blocked open would otherwise never return
    const QString naoComum =
        " não pode ser lido: não é um arquivo comum (é uma pasta, um "
        "dispositivo ou um pipe)";
    const std::pair<QString, QString> casos[] = {
        {fifo, naoComum},
        {QStringLiteral("/dev/zero"), naoComum},
        {pasta.path(), " não pode ser lido: é uma pasta, não um arquivo"},
    };
    for (const auto& [caminho, mensagem] : casos) {
        const auto r = LeArquivoRegular(caminho, 1 << 20);
        EXPECT_EQ(r.Falha, TFalhaLeitura::NaoRegular) << caminho.toStdString();
        EXPECT_TRUE(r.Conteudo.isEmpty());
        EXPECT_EQ(r.Mensagem, "O arquivo " + caminho + mensagem);
    }
    ::alarm(0);
}

TEST(LeArquivoRegular, GivesTheErrorOfAFileThatCannotBeOpened) {
    QTemporaryDir pasta;
    const auto r = LeArquivoRegular(pasta.filePath("NAO_EXISTE.RET"), 100);
    EXPECT_EQ(r.Falha, TFalhaLeitura::Abrir);
    EXPECT_EQ(r.Erro, ENOENT);
    EXPECT_EQ(orvex::DescricaoErro(r.Erro), "o arquivo não existe");
}

// The user reads why in Portuguese, not in the system's English.
TEST(DescricaoErro, SaysInPortugueseWhatWentWrong) {
    const std::pair<int, const char*> casos[] = {
        {EACCES, "não há permissão de acesso"},   {ENOTDIR, "uma parte do caminho não é uma pasta"},
        {ENOSPC, "não há espaço livre no disco"}, {EIO, "erro de leitura ou gravação no disco"},
        {99999, "erro 99999 do sistema"},
    };
    for (const auto& [erro, texto] : casos) EXPECT_EQ(orvex::DescricaoErro(erro), texto) << erro;
}

// A file that cannot be written says why in the writer's words: "no such file" there is its
// folder that is missing. Nothing is left behind, and reading keeps its own words.
TEST(GravaArquivoCompleto, SaysWhyAFileCannotBeWrittenAndLeavesNothing) {
    QTemporaryDir pasta;
    Escrever(pasta, "ARQUIVO", "x");
    ASSERT_TRUE(QDir(pasta.path()).mkdir("PASTA"));
    ASSERT_TRUE(QDir(pasta.path()).mkdir("SO_LEITURA"));
    ASSERT_TRUE(
        QFile::setPermissions(pasta.filePath("SO_LEITURA"), QFile::ReadOwner | QFile::ExeOwner));
    struct TCaso {
        const char* caminho;
        int erro;
        const char* motivo;
    };
    std::vector<TCaso> casos = {
        {"NAO_EXISTE/X.TXT", ENOENT, "a pasta não existe"},
        {"NAO/EXISTE/X.TXT", ENOENT, "a pasta não existe"},
        {"ARQUIVO/X.TXT", ENOTDIR, "uma parte do caminho não é uma pasta"},
        {"PASTA", EISDIR, "é uma pasta, não um arquivo"},
    };
    if (::geteuid() != 0)  // root writes anywhere
        casos.push_back({"SO_LEITURA/X.TXT", EACCES, "não há permissão de acesso"});
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.caminho);
        const QString caminho = pasta.filePath(QString::fromUtf8(c.caminho));
        const int erro = orvex::GravaArquivoCompleto(caminho, "conteudo");
        EXPECT_EQ(erro, c.erro);
        EXPECT_EQ(orvex::DescricaoErroGravacao(erro), QString::fromUtf8(c.motivo));
        // Written piece by piece: the same failure, from the first call on.
        orvex::TGravacaoArquivo gravacao(caminho);
        gravacao.Escreve("conteudo", 8);
        EXPECT_EQ(gravacao.Conclui(), c.erro);
    }
    const auto arquivos = [&](const char* sub) {
        return QDir(pasta.filePath(sub)).entryList(QDir::Files | QDir::Hidden);
    };
    EXPECT_EQ(arquivos("."), QStringList{"ARQUIVO"});
    EXPECT_EQ(arquivos("PASTA"), QStringList());
    EXPECT_EQ(arquivos("SO_LEITURA"), QStringList());
    EXPECT_EQ(orvex::DescricaoErro(ENOENT), "o arquivo não existe");
    EXPECT_EQ(orvex::DescricaoErroGravacao(ENOSPC), "não há espaço livre no disco");
}

// The same reading handed over in pieces: the same bytes, in order, and the same refusals,
// made before any piece is handed over.
TEST(LeArquivoRegularEmBlocos, GivesTheBytesInPiecesAndTheSameRefusals) {
    QTemporaryDir pasta;
    const auto emBlocos = [](const QString& caminho, qint64 limite, int* pedacos = nullptr) {
        QByteArray juntos;
        int n = 0;
        auto r = orvex::LeArquivoRegularEmBlocos(caminho, limite, [&](QByteArrayView b) {
            EXPECT_LE(b.size(), orvex::kBlocoLeitura);
            juntos.append(b);
            ++n;
        });
        if (pedacos) *pedacos = n;
        EXPECT_TRUE(r.Conteudo.isEmpty());
        r.Conteudo = juntos;
        return r;
    };
    QByteArray bytes;
    for (int i = 0; bytes.size() < 3 * orvex::kBlocoLeitura + 17; ++i)
        bytes += QByteArray::number(i) + "\r\n";
    int pedacos = 0;
    auto r = emBlocos(Escrever(pasta, "RET.TXT", bytes), bytes.size(), &pedacos);
    EXPECT_EQ(r.Falha, TFalhaLeitura::Nenhuma);
    EXPECT_EQ(r.Conteudo, bytes);
    EXPECT_GE(pedacos, 4);
    r = emBlocos(Escrever(pasta, "VAZIO.TXT", {}), 10, &pedacos);
    EXPECT_EQ(r.Falha, TFalhaLeitura::Nenhuma);
    EXPECT_EQ(pedacos, 0);

    const QString dez = Escrever(pasta, "DEZ.TXT", "0123456789");
    ::alarm(10);
    const QString fifo = pasta.filePath("RET.FIFO");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto& [caminho, limite] : std::initializer_list<std::pair<QString, qint64>>{
             {dez, 9}, {fifo, 100}, {QStringLiteral("/dev/zero"), 100}, {pasta.path(), 100},
             {pasta.filePath("NAO_EXISTE.RET"), 100}}) {
        SCOPED_TRACE(caminho.toStdString());
        const auto esperado = LeArquivoRegular(caminho, limite);
        r = emBlocos(caminho, limite, &pedacos);
        EXPECT_NE(r.Falha, TFalhaLeitura::Nenhuma);
        EXPECT_EQ(r.Falha, esperado.Falha);
        EXPECT_EQ(r.Erro, esperado.Erro);
        EXPECT_EQ(r.Mensagem, esperado.Mensagem);
        EXPECT_EQ(pedacos, 0);
    }
    ::alarm(0);
}

}  // namespace
