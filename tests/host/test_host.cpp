// The host program end to end: it connects, leaves the session rows, loads the module, opens
// the bordereau window or writes a custody remittance of the demo database.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "support/pg_test_db.h"

namespace {

struct Saida {
    int rc = -1;
    QString erro;
    QString saida;
};

class Host : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        tdb_ = std::make_unique<orvex::test::ScopedTestDatabase>();
        ASSERT_TRUE(dir_.isValid());
        // The host runs as a clerk of company 1 with every right, made as the README says;
        // the owner only sets up and reads back.
        escrivao_ =
            std::make_unique<orvex::test::ScopedTestLogin>(*tdb_, "host", std::vector<int>{1});
        tdb_->execute("INSERT INTO orvex.permissao_programa VALUES ('" + escrivao_->name() +
                      "', '*', 0, 0, 0)");
    }

    // limiteArquivo > 0: no file the host writes may grow past it (a full disk).
    Saida Roda(QStringList args, const QString& conninfo = {}, rlim_t limiteArquivo = 0) {
        QProcess p;
        if (limiteArquivo > 0)
            p.setChildProcessModifier([limiteArquivo] {
                ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails, the host goes on
                const rlimit limite{limiteArquivo, limiteArquivo};
                ::setrlimit(RLIMIT_FSIZE, &limite);
            });
        QStringList todos{
            "--module", ORVEX_MODULE_PATH, "--conninfo",
            conninfo.isEmpty() ? QString::fromStdString(escrivao_->conninfo()) : conninfo};
        todos << args;
        p.start(ORVEX_HOST_PATH, todos);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardError()),
                QString::fromLocal8Bit(p.readAllStandardOutput())};
    }

    void Sql(const char* sql) {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c, sql);
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
    }

    std::unique_ptr<orvex::test::ScopedTestDatabase> tdb_;
    std::unique_ptr<orvex::test::ScopedTestLogin> escrivao_;
    QTemporaryDir dir_;
};

QByteArray B(int n) { return QByteArray(n, ' '); }

// The demo batch 1, worked out by hand from its rows: account 12345-6 at agency 1234, custody
// code 4321, branch 12; a CPF customer, a CNPJ customer and an issuer who is no customer.
const QByteArray kDemo =
    "0"
    "20240510"
    "CUSTODIA"
    "00000"
    "004321"
    "143015"
    "237"
    "01234"
    "0000000012345"
    "6"
    " "
    "00012" +
    B(118) + "0000000001" + B(60) + "\r\n" +
    "1"
    "018"
    "341"
    "0123"
    "7"
    "000000123456"
    "4"
    "000101"
    "8"
    "00000000000150000"
    "5"
    "20240502"
    "20240615"
    "123456789"
    "00000"
    "09"
    "000"
    "00000000000000000000"
    "0000001"
    "000"
    "0004"
    "000000000001"
    "0000000000001" +
    B(36) + "0000000002" + B(60) + "\r\n" +
    "1"
    "237"
    "237"
    "4567"
    "9"
    "000007654321"
    "1"
    "002233"
    "2"
    "00000000001234567"
    "5"
    "20240503"
    "20240701"
    "011444777"
    "00001"
    "61"
    "000"
    "00000000000000000000"
    "0000001"
    "000"
    "0004"
    "000000000001"
    "0000000000002" +
    B(36) + "0000000003" + B(60) + "\r\n" +
    "1"
    "041"
    "104"
    "0999"
    "0"
    "000000987654"
    "3"
    "045678"
    "1"
    "00000000000025000"
    "5"
    "20240504"
    "20240531"
    "000000000"
    "00000"
    "00"
    "000"
    "00000000000000000000"
    "0000001"
    "000"
    "0006"
    "000000000001"
    "0000000000003" +
    B(36) + "0000000004" + B(60) + "\r\n" +
    "9"
    "20240510"
    "CUSTODIA"
    "000000003"
    "00000000001409567" +
    B(137) + "0000000005" + B(60) + "\r\n";

TEST_F(Host, WritesTheDemoBatchRemittance) {
    const QString arquivo = dir_.filePath("CUST0510.REM");
    Saida s = Roda({"--remessa", "1", "--output", arquivo, "--language", "três", "--company", "x"});
    ASSERT_EQ(s.rc, 0) << s.erro.toStdString();
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(f.readAll()), QString::fromLatin1(kDemo));
}

// A return of the demo batch: header of agency 1234 and account 12345, its first cheque by
// item number and its second by the magnetic-ink text, then the trailer.
QByteArray RetornoDemo() {
    auto linha = [](std::initializer_list<std::pair<int, QByteArray>> campos) {
        QByteArray l(250, ' ');
        for (const auto& [pos, texto] : campos) l.replace(pos - 1, texto.size(), texto);
        return l + "\r\n";
    };
    return linha({{1, "0"}, {48, "1234"}, {56, "0000012345"}, {78, "COMPE"}}) +
           linha({{1, "3410123018000000001234567"}, {132, "0000000000001"}}) +
           linha({{1, "23723745671000007654321900223320000000000000000000500"},
                  {132, "0000000000000"}}) +
           QByteArray(250, '9') + "\r\n";
}

TEST_F(Host, ImportsACustodyReturnAndSavesIt) {
    const QString arquivo = dir_.filePath("CUST0513.RET");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(RetornoDemo());
    f.close();
    // The return window is shown and worked as a user would: import, then save.
    const QString png = dir_.filePath("retorno.png");
    Saida s = Roda({"--retorno", "1", "--arquivo", arquivo, "--screenshot", png});
    ASSERT_EQ(s.rc, 0) << s.erro.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(640, 420));
    PGconn* c = tdb_->connect();
    PGresult* r =
        PQexec(c,
               "SELECT string_agg(id_custodia_cheque_item::text, ',' ORDER BY 1), "
               "max(r.nome_arquivo) FROM orvex_fin.custodia_cheque_retorno_item i "
               "JOIN orvex_fin.custodia_cheque_retorno r USING (id_custodia_cheque_retorno)");
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "1,2");
    EXPECT_EQ(QString::fromUtf8(PQgetvalue(r, 0, 1)), arquivo);
    PQclear(r);
    PQfinish(c);

    // The same file again: refused with the system's message, nothing more written, and the
    // host says that the return was not saved.
    s = Roda({"--retorno", "1", "--arquivo", arquivo});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(
        s.erro.contains("Existem registros que já foram importados anteriormente. Linha: 2"))
        << s.erro.toStdString();
    EXPECT_TRUE(s.erro.contains("o retorno 1 não foi gravado")) << s.erro.toStdString();
    c = tdb_->connect();
    r = PQexec(c, "SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item");
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "2");
    PQclear(r);
    PQfinish(c);

    // A missing file and a return that does not exist: the error dialog tells it (its text
    // goes to stderr without a screen).
    s = Roda({"--retorno", "1", "--arquivo", dir_.filePath("NENHUM.RET")});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("[Mensagem] Não foi possível abrir o arquivo de retorno"))
        << s.erro.toStdString();
    s = Roda({"--retorno", "99", "--arquivo", arquivo});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("Retorno de custódia 99 não encontrado.")) << s.erro.toStdString();
    EXPECT_EQ(Roda({"--retorno", "1"}).rc, 2);
}

// Whether a return was saved is what the database holds, whatever else went wrong on the way:
// a picture that could not be written fails the run, and the host says the return was saved
// all the same. A later run that saves nothing does not take the earlier save for its own.
TEST_F(Host, SaysAReturnWasSavedWhenAnErrorCameOnTheWay) {
    const QString arquivo = dir_.filePath("CUST0513.RET");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(RetornoDemo());
    }
    const auto itens = [this] {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c,
                             "SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item "
                             "WHERE id_custodia_cheque_retorno = 1");
        const std::string n = PQgetvalue(r, 0, 0);
        PQclear(r);
        PQfinish(c);
        return n;
    };
    const QString foto = dir_.filePath("nao/retorno.png");
    Saida s = Roda({"--retorno", "1", "--arquivo", arquivo, "--screenshot", foto});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(
        s.erro.contains("Não foi possível gravar o arquivo \"" + foto + "\": a pasta não existe"))
        << s.erro.toStdString();
    EXPECT_TRUE(
        s.erro.contains("o retorno 1 foi gravado com 2 itens, mas houve um erro nesta "
                        "execução (veja a mensagem anterior)"))
        << s.erro.toStdString();
    EXPECT_FALSE(s.erro.contains("não foi gravado")) << s.erro.toStdString();
    EXPECT_EQ(itens(), "2");

    s = Roda({"--retorno", "1", "--arquivo", arquivo});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("orvex_host: o retorno 1 não foi gravado\n"))
        << s.erro.toStdString();
    EXPECT_FALSE(s.erro.contains("foi gravado com")) << s.erro.toStdString();
    EXPECT_EQ(itens(), "2");
}

// One item is "1 item", in what the run prints and in what it says after an error on the way.
TEST_F(Host, SaysOneItemInTheSingular) {
    const QString arquivo = dir_.filePath("CUST0514.RET");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QList<QByteArray> linhas = RetornoDemo().split('\n');
        f.write(linhas[0] + '\n' + linhas[1] + '\n' + linhas[3] + '\n');  // no second cheque
    }
    const QString foto = dir_.filePath("nao/retorno.png");
    const Saida s = Roda({"--retorno", "1", "--arquivo", arquivo, "--screenshot", foto});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.saida.contains("Retorno 1 gravado com 1 item\n")) << s.saida.toStdString();
    EXPECT_TRUE(
        s.erro.contains("o retorno 1 foi gravado com 1 item, mas houve um erro nesta "
                        "execução (veja a mensagem anterior)"))
        << s.erro.toStdString();
}

TEST_F(Host, OpensTheBorderoWindowAndSavesItsPicture) {
    const QString png = dir_.filePath("bordero.png");
    Saida s = Roda({"--screenshot", png});
    ASSERT_EQ(s.rc, 0) << s.erro.toStdString();
    QImage img(png);
    ASSERT_FALSE(img.isNull());
    // As wide as the list's columns.
    EXPECT_GE(img.width(), 860);
    EXPECT_GE(img.height(), 420);

    // With the edit window of the list's current row on its titles tab, as scripts/run saves
    // it: nothing is asked and nothing is written on the way out.
    auto bordereaux = [this] {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c,
                             "SELECT string_agg(row_to_json(b)::text, ',' ORDER BY 1) "
                             "FROM orvex_fin.bordero b");
        const std::string v = PQgetvalue(r, 0, 0);
        PQclear(r);
        PQfinish(c);
        return v;
    };
    const std::string antes = bordereaux();
    const QString detalhe = dir_.filePath("bordero_detalhe.png");
    s = Roda(
        {"--screenshot", png, "--screenshot-detalhe", detalhe, "--screenshot-aba", "tbsTitulos"});
    ASSERT_EQ(s.rc, 0) << s.erro.toStdString();
    EXPECT_FALSE(QImage(detalhe).isNull());
    EXPECT_GT(QImage(detalhe).width(), 860);
    EXPECT_FALSE(s.erro.contains("Dados alterados")) << s.erro.toStdString();
    EXPECT_EQ(bordereaux(), antes);

    // A picture that cannot be written whole leaves the earlier one as it was, and says so.
    const QByteArray anterior = [&] {
        QFile f(png);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GT(anterior.size(), 4096);
    s = Roda({"--screenshot", png}, {}, 4096);
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("Não foi possível gravar o arquivo \"" + png + "\": "))
        << s.erro.toStdString();
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == anterior) << "the earlier picture was changed";
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(Host, RefusesWhatCannotBeWrittenAndLeavesNoFile) {
    struct Caso {
        const char* nome;
        QString arquivo;
        QByteArray mensagem;
    };
    const std::vector<Caso> casos = {
        {"name too long", dir_.filePath("NOME_LONGO_DEMAIS_0510.REM"),
         "O nome do arquivo não pode exceder 21 caracteres"},
        {"no such folder", dir_.filePath("nao/CUST.REM"),
         "Não foi possível gravar o arquivo " + dir_.filePath("nao/CUST.REM").toUtf8() +
             ": a pasta não existe"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Saida s = Roda({"--remessa", "1", "--output", c.arquivo});
        EXPECT_EQ(s.rc, 1);
        EXPECT_TRUE(s.erro.contains(QString::fromUtf8(c.mensagem))) << s.erro.toStdString();
        EXPECT_FALSE(QFile::exists(c.arquivo));
    }
    // A batch that does not exist.
    Saida s = Roda({"--remessa", "99", "--output", dir_.filePath("CUST.REM")});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("Lote de custódia 99 não encontrado.")) << s.erro.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath("CUST.REM")));
    // An account number longer than its field.
    Sql("UPDATE orvex_fin.conta_corrente SET numero_conta = '12345678901234' "
        "WHERE sequencial_conta_corrente = 1");
    s = Roda({"--remessa", "1", "--output", dir_.filePath("CUST.REM")});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("NUMERO_CONTA")) << s.erro.toStdString();
    EXPECT_FALSE(QFile::exists(dir_.filePath("CUST.REM")));
}

TEST_F(Host, BadStartsGetClearErrors) {
    Saida s = Roda({}, "host=/nonexistent/orvex port=1");
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("Não foi possível conectar ao banco de dados"))
        << s.erro.toStdString();

    QProcess p;
    p.start(ORVEX_HOST_PATH, {"--bordero"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);

    s = Roda({"--remessa", "um", "--output", dir_.filePath("X.REM")});
    EXPECT_EQ(s.rc, 2);

    QProcess m;
    m.start(ORVEX_HOST_PATH, {"--module", dir_.filePath("nao_existe.so"), "--conninfo",
                              QString::fromStdString(tdb_->conninfo())});
    ASSERT_TRUE(m.waitForFinished(60000));
    EXPECT_EQ(m.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(m.readAllStandardError())
                    .contains("Não foi possível carregar o módulo"));
}

}  // namespace
