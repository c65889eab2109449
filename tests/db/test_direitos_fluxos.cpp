// The windows and the custody host worked by a plain login of its own (a member of orvex_user,
// no superuser), so that row-level security is in force all the way: the bordereau walk from
// the list to the release and its undo, and the custody remittance and return.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cctype>
#include <memory>
#include <string>

#include "receivables/U_Bordero_Liberacao.h"
#include "receivables/bordero_fixture.h"
#include "support/pg_test_db.h"

namespace orvex::receivables {
namespace {

using orvex::test::ScopedTestLogin;
using orvex::ui::TForm;
using test::Digita;

std::string Maiusculas(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The module started on the connection of a login that works in companies 1 and 2 with the
// demo user's rights. Company 3 gets a bordereau of its own, which the login never sees.
class BorderoComoLogin : public test::BorderoTest {
protected:
    PGconn* Conecta() override {
        tdb_->execute(
            "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
            "codigo_factoring, codigo_carteira) VALUES (90, 3, '2024-06-20', 10, 1)");
        // The demo's released bordereau 6 undone: the movements counted are the test's own.
        tdb_->execute(
            "UPDATE orvex_fin.bordero SET sequencial_movimento_bancario = NULL, "
            "usuario_liberacao = NULL, data_liberacao_usuario = NULL "
            "WHERE sequencial_bordero = 6");
        tdb_->execute("DELETE FROM orvex_fin.movimento_bancario");
        login_ = std::make_unique<ScopedTestLogin>(*tdb_, "janela", std::vector<int>{1, 2});
        tdb_->execute(
            "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, "
            "no_update, no_delete) VALUES ('" +
            login_->name() + "', '*', 0, 0, 1), ('" + login_->name() + "', 'TF_BORDERO', 0, 0, 0)");
        return login_->connect();
    }
    void TearDown() override {
        test::BorderoTest::TearDown();
        login_.reset();
    }

    QStringList Bordereaux() {
        QStringList r;
        const int i = lista->Q_Bordero->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).Index();
        for (int n = 1; n <= lista->Q_Bordero->RecordCount(); ++n)
            r << orvex::db::VarToStr(lista->Q_Bordero->FieldValueAt(n, i));
        return r;
    }

    std::unique_ptr<ScopedTestLogin> login_;
};

TEST_F(BorderoComoLogin, TheWalkOfABordereauFromTheListToTheReleaseAndItsUndo) {
    EXPECT_EQ(RawValue("SELECT current_setting('is_superuser')"), "off");
    // Rights of the window as the session package gives them.
    Raw("CALL pkg_orvex.set_programa('TF_BORDERO')");
    Abre();
    EXPECT_EQ(Empresas(), (QStringList{"( 01) Orvex Demonstração Ltda",
                                       "( 02) Comercial Exemplo S.A.", "<Todas>"}));
    EXPECT_EQ(Bordereaux(), (QStringList{"6", "3", "2", "1"}));
    const int todas = lista->DBLookupComboBox1->findData(QVariant(0.0));
    ASSERT_GE(todas, 0);
    lista->DBLookupComboBox1->setCurrentIndex(todas);
    emit lista->DBLookupComboBox1->activated(todas);
    EXPECT_EQ(Bordereaux(), (QStringList{"6", "5", "3", "2", "4", "1"}));  // not company 3's 90
    lista->DBLookupComboBox1->setCurrentIndex(0);
    emit lista->DBLookupComboBox1->activated(0);

    // Bordereau 3 (Itaú) gets a title by number, its release data, and is released from the
    // toolbar button; released, it is saved as the window holds it; opened again, it is undone.
    Raw("UPDATE orvex_fin.bordero SET codigo_historico = 100, "
        "data_liberacao_movimento = '2024-06-12' WHERE sequencial_bordero = 3");
    lista->Q_Bordero->Refresh();
    ASSERT_TRUE(lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), QVariant(3.0)));
    bool rodou = false;
    passos.push_back([&](TForm&) {
        rodou = true;
        TF_Bordero_Detalhe* d = Detalhe();
        d->PageControl1->setCurrentWidget(d->tbsTitulos);
        d->rgpOpcaoItens->button(0)->click();
        d->rgpOpcaoPropertiesChange();
        Digita(d->edtTitulo, QStringLiteral("10250-1"));
        d->b_adiciona->click();
        EXPECT_EQ(Mensagens(), "");
        EXPECT_EQ(Titulos(3), "5");
        // Company 2's title of the same number is not offered.
        Digita(d->edtTitulo, QStringLiteral("20015-1"));
        d->b_adiciona->click();
        EXPECT_NE(Mensagens(), "");
        EXPECT_EQ(Titulos(3), "5");

        ASSERT_TRUE(d->B_Liberacao->isVisible());
        dlg_.QueueAnswer(orvex::ui::mrYes);
        d->B_Liberacao->click();
        EXPECT_EQ(Mensagens(), T({kLiberaConfirmacao}));
        EXPECT_EQ(Um("SELECT count(*) || '|' || (min(m.valor) = min(b.valor_liquido)) || '|' || "
                     "(min(m.valor) > 0) || '|' || min(m.sequencial_conta_corrente) || '|' || "
                     "min(b.usuario_liberacao) FROM orvex_fin.movimento_bancario m "
                     "JOIN orvex_fin.bordero b ON b.sequencial_movimento_bancario = "
                     "m.sequencial_movimento_bancario"),
                  "1|true|true|2|" + Maiusculas(login_->name()));
        EXPECT_EQ(d->B_Liberacao->text().remove('&'), QStringLiteral("Desfazer Liberação"));

        // The window's save writes back what the release read: the database takes it, and the
        // release stays as the release wrote it.
        const std::string versao =
            Um("SELECT xmin FROM orvex_fin.bordero WHERE sequencial_bordero = 3");
        d->B_Grava->click();
        EXPECT_NE(Um("SELECT xmin FROM orvex_fin.bordero WHERE sequencial_bordero = 3"), versao);
    });
    lista->B_Altera->click();
    EXPECT_TRUE(rodou);
    EXPECT_EQ(Mensagens(), "");
    EXPECT_EQ(Um("SELECT b.data || '|' || count(m.*) || '|' || b.usuario_liberacao "
                 "FROM orvex_fin.bordero b JOIN orvex_fin.movimento_bancario m "
                 "ON m.sequencial_movimento_bancario = b.sequencial_movimento_bancario "
                 "WHERE b.sequencial_bordero = 3 GROUP BY b.data, b.usuario_liberacao"),
              "2024-06-12|1|" + Maiusculas(login_->name()));

    // Opened again, the release is undone.
    ASSERT_TRUE(lista->Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), QVariant(3.0)));
    rodou = false;
    passos.push_back([&](TForm&) {
        rodou = true;
        TF_Bordero_Detalhe* d = Detalhe();
        ASSERT_EQ(d->B_Liberacao->text().remove('&'), QStringLiteral("Desfazer Liberação"));
        dlg_.QueueAnswer(orvex::ui::mrYes);
        d->B_Liberacao->click();
        EXPECT_EQ(Mensagens(), T({kDesfazConfirmacao}));
        EXPECT_EQ(Um("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
        EXPECT_EQ(d->B_Liberacao->text().remove('&'), QStringLiteral("Liberação Crédito"));
        d->B_Sair->click();
    });
    lista->B_Altera->click();
    EXPECT_TRUE(rodou);
    EXPECT_TRUE(abertasSemPasso.isEmpty());
    EXPECT_EQ(Um("SELECT data_liberacao_usuario IS NULL FROM orvex_fin.bordero "
                 "WHERE sequencial_bordero = 3"),
              "t");
}

// The stand-in host run as a program by a login of its own.
class HostComoLogin : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        tdb_ = std::make_unique<orvex::test::ScopedTestDatabase>();
        um_ = std::make_unique<ScopedTestLogin>(*tdb_, "um", std::vector<int>{1});
        dois_ = std::make_unique<ScopedTestLogin>(*tdb_, "dois", std::vector<int>{2});
        ASSERT_TRUE(dir_.isValid());
    }

    struct Saida {
        int rc = -1;
        QString erro;
    };
    Saida Roda(const std::string& conninfo, QStringList args) {
        QProcess p;
        QStringList todos{"--module", ORVEX_MODULE_PATH, "--conninfo",
                          QString::fromStdString(conninfo)};
        p.start(ORVEX_HOST_PATH, todos + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAllStandardError())};
    }
    std::string Valor(const char* sql) {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c, sql);
        std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
        PQclear(r);
        PQfinish(c);
        return v;
    }

    std::unique_ptr<orvex::test::ScopedTestDatabase> tdb_;
    std::unique_ptr<ScopedTestLogin> um_, dois_;
    QTemporaryDir dir_;
};

QByteArray Conteudo(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(HostComoLogin, TheCustodyFilesAreWrittenAndReadForThePermittedCompanyOnly) {
    // The remittance of company 1's batch: the same file as the owner's.
    const QString dono = dir_.filePath("DONO.REM"), um = dir_.filePath("UM.REM");
    ASSERT_EQ(Roda(tdb_->conninfo(), {"--remessa", "1", "--output", dono}).rc, 0);
    Saida s = Roda(um_->conninfo(), {"--remessa", "1", "--output", um});
    ASSERT_EQ(s.rc, 0) << s.erro.toStdString();
    EXPECT_EQ(Conteudo(um), Conteudo(dono));
    EXPECT_EQ(Conteudo(um).count("\r\n"), 5);
    // Company 2's login does not reach it: nothing is written.
    const QString dois = dir_.filePath("DOIS.REM");
    s = Roda(dois_->conninfo(), {"--company", "2", "--remessa", "1", "--output", dois});
    EXPECT_EQ(s.rc, 1) << s.erro.toStdString();
    EXPECT_FALSE(QFile::exists(dois));

    // A return of that batch: its first cheque by item number, its second by the
    // magnetic-ink text.
    auto linha = [](std::initializer_list<std::pair<int, QByteArray>> campos) {
        QByteArray l(250, ' ');
        for (const auto& [pos, texto] : campos) l.replace(pos - 1, texto.size(), texto);
        return l + "\r\n";
    };
    const QString retorno = dir_.filePath("CUST0513.RET");
    QFile f(retorno);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(linha({{1, "0"}, {48, "1234"}, {56, "0000012345"}, {78, "COMPE"}}) +
            linha({{1, "3410123018000000001234567"}, {132, "0000000000001"}}) +
            linha({{1, "23723745671000007654321900223320000000000000000000500"},
                   {132, "0000000000000"}}) +
            QByteArray(250, '9') + "\r\n");
    f.close();
    s = Roda(dois_->conninfo(), {"--company", "2", "--retorno", "1", "--arquivo", retorno});
    EXPECT_EQ(s.rc, 1);
    EXPECT_TRUE(s.erro.contains("Retorno de custódia 1 não encontrado.")) << s.erro.toStdString();
    EXPECT_EQ(Valor("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item"), "0");

    s = Roda(um_->conninfo(), {"--retorno", "1", "--arquivo", retorno});
    ASSERT_EQ(s.rc, 0) << s.erro.toStdString();
    EXPECT_EQ(Valor("SELECT string_agg(id_custodia_cheque_item::text, ',' ORDER BY "
                    "id_custodia_cheque_item) "
                    "FROM orvex_fin.custodia_cheque_retorno_item"),
              "1,2");
    EXPECT_EQ(
        QString::fromStdString(Valor("SELECT nome_arquivo FROM orvex_fin.custodia_cheque_retorno")),
        retorno);
}

}  // namespace
}  // namespace orvex::receivables
