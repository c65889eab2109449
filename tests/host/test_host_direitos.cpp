// The host opens the bordereau window in the window's own program, so a user's rights there are
// those of TF_BORDERO and not the login's general ones. Run in this process with the host's own
// session code and the module loaded as the host loads it; the list is worked by keyboard.

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string>

#include "framework/tinta.h"
#include "host/host.h"
#include "support/pg_test_db.h"

namespace {

using orvex::test::ScopedTestDatabase;
using orvex::test::ScopedTestLogin;
using orvex::test::TintaMaisEscura;

// What the process writes to stderr meanwhile: without a screen, the module's dialogs write
// their text there and take their first button.
class Stderr {
public:
    Stderr() {
        EXPECT_TRUE(arquivo_.open());
        std::fflush(stderr);
        salvo_ = ::dup(2);
        ::dup2(arquivo_.handle(), 2);
    }
    ~Stderr() { Restaura(); }
    QString Texto() {
        Restaura();
        QFile f(arquivo_.fileName());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    void Restaura() {
        if (salvo_ < 0) return;
        std::fflush(stderr);
        ::dup2(salvo_, 2);
        ::close(salvo_);
        salvo_ = -1;
    }
    QTemporaryFile arquivo_;
    int salvo_ = -1;
};

struct Lista {
    bool abriu = false;
    bool exclui = false;  // "&Exclui" enabled
    bool novo = false;    // "&Novo" enabled
    QImage barra;         // the tool bar as drawn
    QRect botaoExclui;    // where "&Exclui" is in it
    QColor cinza;         // the window's text colour of a disabled button
    QString dialogos;     // what the dialogs said
};

class DireitosDaJanela : public ::testing::Test {
protected:
    void SetUp() override {
        ORVEX_REQUIRE_TEST_SERVER();
        tdb_ = std::make_unique<ScopedTestDatabase>();
    }
    void TearDown() override { tdb_.reset(); }

    // A clerk of company 1 with rights in every program and others in the bordereau window
    // (0 allowed, 1 denied).
    std::unique_ptr<ScopedTestLogin> Usuario(const char* nome, const char* geral,
                                             const char* bordero) {
        auto login = std::make_unique<ScopedTestLogin>(*tdb_, nome, std::vector<int>{1});
        tdb_->execute(
            "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
            "no_delete) VALUES ('" +
            login->name() + "', '*', " + geral + "), ('" + login->name() + "', 'TF_BORDERO', " +
            bordero + ")");
        return login;
    }

    // The host's start for the login, the bordereau window opened as the host opens it, and
    // the user pressing Ctrl+Delete on the list's current row, then "&Sair".
    Lista AbreEExclui(const ScopedTestLogin& login) {
        Lista l;
        PGconn* c = orvex::host::Conecta(QString::fromStdString(login.conninfo()));
        orvex::host::IniciaSessao(c, 1);
        orvex::host::GravaParametrosSessao(c, QStringLiteral("1"), QStringLiteral("1"));
        {
            orvex::host::TModulo modulo(QStringLiteral(ORVEX_MODULE_PATH));
            modulo.DBSync(nullptr, c, nullptr);
            Stderr saida;
            QTimer usuario;
            QObject::connect(&usuario, &QTimer::timeout, [&] {
                QWidget* w = QApplication::activeModalWidget();
                if (!w || !w->isVisible() || w->objectName() != QLatin1String("F_Bordero")) return;
                usuario.stop();
                l.abriu = true;
                auto* barra = w->findChild<QWidget*>(QStringLiteral("ToolBar1"));
                auto* exclui = w->findChild<QAbstractButton*>(QStringLiteral("B_Exclui"));
                l.exclui = exclui->isEnabled();
                l.novo = w->findChild<QAbstractButton*>(QStringLiteral("B_Novo"))->isEnabled();
                l.barra = barra->grab().toImage();
                l.botaoExclui = QRect(exclui->mapTo(barra, QPoint(0, 0)), exclui->size());
                l.cinza = w->palette().color(QPalette::Disabled, QPalette::ButtonText);
                QWidget* foco = QApplication::focusWidget() ? QApplication::focusWidget() : w;
                QTest::keyClick(foco, Qt::Key_Delete, Qt::ControlModifier);
                w->findChild<QAbstractButton*>(QStringLiteral("B_Sair"))->click();
            });
            usuario.start(20);
            orvex::host::AbreBordero(c, modulo, true);
            l.dialogos = saida.Texto();
            modulo.LibExit();
        }
        PQfinish(c);
        return l;
    }

    std::unique_ptr<ScopedTestDatabase> tdb_;
};

TEST_F(DireitosDaJanela, TheListsDeleteFollowsTheUsersRightInTheBorderoWindow) {
    const QString pergunta = QStringLiteral("Deseja excluir registro?");
    // Denied deletes in general, allowed in the bordereau window: asked.
    {
        auto login = Usuario("com_direito", "0, 0, 1", "0, 0, 0");
        const Lista l = AbreEExclui(*login);
        ASSERT_TRUE(l.abriu);
        EXPECT_TRUE(l.exclui);
        EXPECT_TRUE(l.novo);
        EXPECT_TRUE(l.dialogos.contains(pergunta)) << l.dialogos.toStdString();
        EXPECT_EQ(TintaMaisEscura(l.barra, l.botaoExclui), QColor("navy"));
        EXPECT_TRUE(l.barra.save(QDir::current().filePath("bordero_exclui_habilitado.png")));
    }
    // Allowed in general, denied in the bordereau window: the button is disabled and the
    // keys ask nothing.
    {
        auto login = Usuario("sem_direito", "0, 0, 0", "1, 0, 1");
        const Lista l = AbreEExclui(*login);
        ASSERT_TRUE(l.abriu);
        EXPECT_FALSE(l.exclui);
        EXPECT_FALSE(l.novo);
        EXPECT_FALSE(l.dialogos.contains(pergunta)) << l.dialogos.toStdString();
        // Drawn disabled: its caption in the disabled grey, far lighter than navy.
        const QColor tinta = TintaMaisEscura(l.barra, l.botaoExclui);
        EXPECT_EQ(tinta, l.cinza);
        EXPECT_GT(tinta.lightness(), QColor("navy").lightness() + 50);
        EXPECT_TRUE(l.barra.save(QDir::current().filePath("bordero_exclui_desabilitado.png")));
    }
}

}  // namespace
