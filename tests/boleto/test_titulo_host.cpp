// Title files with characters a text has no place for: refused by their line before anything is
// set, and the host's message written whole, on one line, whatever the file held.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "boleto/erros.h"
#include "boleto_teste.h"

namespace boleto::teste {
namespace {

// A NUL, an escape, a CR that ends no line or a C1 control in any line (a comment too) refuses
// the text by that line; nothing of it is set. A tab stays within a value.
TEST(TituloArquivo, CaractereDeControleRecusaOTextoPelaLinha) {
    struct Caso {
        QString texto;
        QString erro;  // empty: read
    };
    const Caso casos[] = {
        {QStringLiteral("NossoNumero=1\nSeuNumero=A") + QChar(0) + QStringLiteral("B\n"),
         QStringLiteral("t, linha 2: o texto tem um caractere de controle (U+0000)")},
        {QStringLiteral("NossoNumero=1\n# nota \x1B[2J\nSeuNumero=AB"),
         QStringLiteral("t, linha 2: o texto tem um caractere de controle (U+001B)")},
        {QStringLiteral("NossoNumero=1\r\nSeuNumero=A\u0085B\r\n"),
         QStringLiteral("t, linha 2: o texto tem um caractere de controle (U+0085)")},
        {QStringLiteral("NossoNumero=1\nSeuNumero=A\rB"),
         QStringLiteral("t, linha 2: o texto tem um caractere de controle (U+000D)")},
        {QStringLiteral("NossoNumero=1\r\nSeuNumero=A\tB\r\n"), QString()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        TblTitulo t;
        try {
            CarregarTituloTexto(t, c.texto, QStringLiteral("t"));
            EXPECT_TRUE(c.erro.isEmpty());
            EXPECT_EQ(t.SeuNumero(), QStringLiteral("A\tB"));
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.erro);
            EXPECT_TRUE(t.NossoNumero().isEmpty());
        }
    }
}

struct Saida {
    int codigo;
    QByteArray erro;  // the host's own lines of stderr (Qt may warn there too)
};

Saida Host(const QByteArray& ATitulo, const QString& APasta) {
    const QString arquivo = APasta + QStringLiteral("/t.titulo");
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(ATitulo);
    f.close();
    QProcess p;
    p.start(ORVEX_HOST_PATH, {"--boleto", arquivo, "--pdf", APasta + QStringLiteral("/b.pdf")});
    EXPECT_TRUE(p.waitForFinished(60000));
    QByteArray erro;
    for (const QByteArray& linha : p.readAllStandardError().split('\n'))
        if (linha.startsWith("orvex_host: ")) erro += linha + '\n';
    return {p.exitCode(), erro};
}

// The host says which line of the file holds the NUL, in full; a message that carries a
// character that would end, break or turn the line (a line separator, a right-to-left override)
// shows its code instead, on the one line the message takes. No PDF is written.
TEST(BoletoHost, ArquivoComNulOuCaracteresEstranhosDaUmaMensagemInteira) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("t.titulo");
    const Saida nul = Host(QByteArray("NossoNumero=1\nSeuNumero=A\0B\n", 28), dir.path());
    EXPECT_EQ(nul.codigo, 1);
    EXPECT_EQ(nul.erro, "orvex_host: " + arquivo.toUtf8() +
                            ", linha 2: o texto tem um caractere de controle (U+0000)\n");

    const Saida estranha =
        Host(QStringLiteral("NossoNumero=1\nSacado.\u202ENome=x\n").toUtf8(), dir.path());
    EXPECT_EQ(estranha.codigo, 1);
    EXPECT_EQ(estranha.erro, "orvex_host: " + arquivo.toUtf8() +
                                 ", linha 2: propriedade desconhecida \"Sacado.\\u202eNome\"\n");

    const Saida separador =
        Host(QStringLiteral("NossoNumero=1\nValorDocumento=1\u20282\n").toUtf8(), dir.path());
    EXPECT_EQ(separador.codigo, 1);
    EXPECT_EQ(separador.erro, "orvex_host: " + arquivo.toUtf8() +
                                  ", linha 2: valor inválido \"1\\u20282\" para ValorDocumento\n");
    EXPECT_FALSE(QFile::exists(dir.filePath("b.pdf")));
}

// A number the title's bank cannot carry, whichever field it is, is named with the file and the
// line that set it (the last one, when a path is set twice); a page image into a folder that does
// not exist says so. Nothing is written either way.
TEST(BoletoHost, ORecusadoDoArquivoTemALinhaQueODefiniu) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath("t.titulo");
    QFile comum(ArquivoTitulo("comum.titulo"));
    ASSERT_TRUE(comum.open(QIODevice::ReadOnly));
    const QByteArray base = comum.readAll();
    const int linhas = int(base.count('\n'));
    const QByteArray itau =
        "Cedente.ContaBancaria.Banco.Codigo=341\nCedente.ContaBancaria.CodigoAgencia=0057\n"
        "Cedente.ContaBancaria.NumeroConta=12345\nCarteira=109\nNossoNumero=12345678\n";
    struct Caso {
        QByteArray linha;  // the last line of the file
        QString mensagem;
    };
    const Caso casos[] = {
        {"NossoNumero=123456789",
         "NossoNumero \"123456789\" não cabe em 8 posições sem perder dígitos"},
        {"Cedente.ContaBancaria.CodigoAgencia=10057",
         "Cedente.ContaBancaria.CodigoAgencia \"10057\" não cabe em 4 posições sem perder "
         "dígitos"},
        {"Cedente.ContaBancaria.NumeroConta=123456",
         "Cedente.ContaBancaria.NumeroConta \"123456\" não cabe em 5 posições sem perder "
         "dígitos"},
        {"Carteira=1234", "Carteira \"1234\" não cabe em 3 posições sem perder dígitos"},
        {"Sacado.NumeroCPFCGC=123.456.789-012",
         "Sacado.NumeroCPFCGC \"123.456.789-012\" não cabe em 11 posições sem perder dígitos"},
        {"Sacado.Endereco.CEP=13010-0501",
         "Sacado.Endereco.CEP \"13010-0501\" não cabe em 8 posições sem perder dígitos"},
    };
    const int linha = linhas + int(itau.count('\n')) + 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linha.toStdString());
        const Saida s = Host(base + itau + c.linha + "\n", dir.path());
        EXPECT_EQ(s.codigo, 1);
        EXPECT_EQ(QString::fromUtf8(s.erro), QStringLiteral("orvex_host: %1, linha %2: %3\n")
                                                 .arg(arquivo)
                                                 .arg(linha)
                                                 .arg(c.mensagem));
        EXPECT_FALSE(QFile::exists(dir.filePath("b.pdf")));
    }

    // The title prints, but its page image goes to a folder that is not there.
    const QString png = dir.filePath("nao/existe/b.png");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(base + itau);
    f.close();
    QProcess p;
    p.start(ORVEX_HOST_PATH, {"--boleto", arquivo, "--png", png});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains("orvex_host: Não foi possível gravar o arquivo \"" + png +
                              "\": a pasta não existe\n"));
}

}  // namespace
}  // namespace boleto::teste
