// Start-up, DBSync with the host's session rows, the after-connect of an own connection, the
// clock check of ex_bordero and LibExit, against the real server.

#include <QApplication>
#include <QTimer>
#include <functional>

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "module/U_Erro.h"
#include "module_fixture.h"
#include "platform/db/db.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/format.h"
#include "receivables/U_Bordero.h"
#include "suite/host_custodia.h"

namespace orvex::module::test {
namespace {

using orvex::ui::TMsgDlgType;

// The borderô tests compare the whole text, so a change in the module's wording has to be made
// here too.
const QString kAviso = "Data/hora do servidor é muito diferente do computador local.";

// Notes and closes the first modal window that opens while it lives.
class FechaModal {
public:
    // Build this before the modal call. That call does not return until its window closes, and the
    // close comes from a tick delivered by the window's own event loop. The connection needs no
    // context object, because the timer that sends the signal is a member and dies with this
    // object.
    FechaModal() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                aberta = w->objectName();
                w->close();
            }
        });
        timer_.start(5);
    }
    // Stays a null QString when no modal window was seen, which is how a test tells that nothing
    // opened.
    QString aberta;

private:
    QTimer timer_;
};

// Criada() reports a dialog without making it, while get() and the conversion to a pointer make it
// on first use. Comparing with nullptr makes nothing either, so the checks before the list see the
// state that start-up left.
TEST_F(ModuloTest, StartUpArmsTheDialogsAndTheirFirstUseCreatesThemOwnedByTheApplication) {
    ASSERT_NE(F_PesquisaGlobal, nullptr);
    ASSERT_NE(F_PesquisaGlobal2, nullptr);
    ASSERT_NE(F_PesquisaGlobal5, nullptr);
    ASSERT_NE(F_PesquisaGlobal5Report, nullptr);
    ASSERT_NE(F_Erro, nullptr);
    ASSERT_NE(DataModule_Library, nullptr);
    auto& app = orvex::ui::Application();
    // Only the data module is made at load.
    EXPECT_EQ(F_PesquisaGlobal.Criada(), nullptr);
    EXPECT_EQ(F_PesquisaGlobal2.Criada(), nullptr);
    EXPECT_EQ(F_PesquisaGlobal5.Criada(), nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report.Criada(), nullptr);
    EXPECT_EQ(F_Erro.Criada(), nullptr);
    // The one component is the data module; the five dialogs used below bring the count to 6.
    EXPECT_EQ(app.ComponentCount(), 1);
    EXPECT_TRUE(app.Owns(DataModule_Library));
    // Building this list is the first use: each cast creates its dialog. Checks that expect a null
    // Criada() must therefore stay above it.
    const std::vector<std::pair<QObject*, QString>> dialogos = {
        {static_cast<QObject*>(F_PesquisaGlobal), "F_PesquisaGlobal"},
        {static_cast<QObject*>(F_PesquisaGlobal2), "F_PesquisaGlobal2"},
        {static_cast<QObject*>(F_PesquisaGlobal5), "F_PesquisaGlobal5"},
        {static_cast<QObject*>(F_PesquisaGlobal5Report), "F_PesquisaGlobal5Report"},
        {static_cast<QObject*>(F_Erro), "F_Erro"}};
    for (const auto& [o, nome] : dialogos) {
        SCOPED_TRACE(nome.toStdString());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->objectName(), nome);
        EXPECT_TRUE(app.Owns(o));
        // Ownership lies with the application object and not with a Qt parent, so no parent
        // widget's destruction can take a dialog along.
        EXPECT_EQ(o->parent(), nullptr);
        EXPECT_FALSE(static_cast<QWidget*>(o)->isVisible());
    }
    // The second use finds the same dialog.
    EXPECT_EQ(static_cast<QObject*>(F_PesquisaGlobal), dialogos[0].first);
    EXPECT_EQ(F_Erro.get(), F_Erro.Criada());
    EXPECT_EQ(app.ComponentCount(), 6);
    EXPECT_EQ(Database1().DatabaseName(), "Data_Base");
    // The lookup ignores case: the database was registered as "Data_Base".
    EXPECT_EQ(orvex::db::TDatabase::FindDatabase("data_base"), &Database1());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->LangNames(),
              (QStringList{"Portuguese", "Spanish", "English"}));
    // Languages count from 1 in the order of LangNames, so 1 is Portuguese and 3 is English.
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), 1);
    EXPECT_EQ(orvex::ui::ShortDateFormat(), "dd/mm/yyyy");
    EXPECT_TRUE(orvex::ui::dxInitialized());
    // The application has no handle until DBSync supplies the host; the exception handler test
    // finds it allocated afterwards.
    EXPECT_FALSE(app.HandleAllocated());
    // No translation file beside the test program: the grids keep their own texts.
    EXPECT_FALSE(DataModule_Library->cxLocalizer->Active());
}

// The edge cases of the host's session rows.
TEST_F(ModuloTest, DBSyncTurnsTheSessionRowsIntoParametersAndDeletesThem) {
    // Each entry of linhas is name, position and value. The list in params is compared in order,
    // and idioma is the active language expected after DBSync.
    struct Caso {
        const char* nome;
        std::vector<std::tuple<QString, int, QString>> linhas;
        QStringList params;
        int idioma;
    };
    // The cases share one start-up, so each begins with the language of the one before. "três"
    // follows English and must bring 3 back to 1, not leave it. For the repeated name, position 4
    // goes ahead of position 9, giving LANGUAGE=2 then LANGUAGE=3, and the first one decides the
    // language.
    const std::vector<Caso> casos = {
        {"no rows", {}, {}, 1},
        {"English", {{"*BDE*LANGUAGE", 1, "3"}}, {"LANGUAGE=3"}, 3},
        {"not a number", {{"*BDE*LANGUAGE", 1, "três"}}, {"LANGUAGE=três"}, 1},
        {"no such language", {{"*BDE*LANGUAGE", 1, "7"}}, {"LANGUAGE=7"}, 1},
        {"prefix twice", {{"*BDE*SERVER*BDE* NAME", 1, "orvex"}}, {"SERVER NAME=orvex"}, 1},
        {"same name twice, lower position first",
         {{"*BDE*LANGUAGE", 9, "3"}, {"*BDE*LANGUAGE", 4, "2"}},
         {"LANGUAGE=2", "LANGUAGE=3"},
         2},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        for (const auto& [nome, n, valor] : caso.linhas) Linha(nome, n, valor);
        // A row without the *BDE* prefix belongs to someone else: it must stay in the table and
        // out of the parameters.
        Linha("OUTRA", 1, "fica");
        DBSync(nullptr, conn_, nullptr);
        EXPECT_EQ(Database1().Params(), caso.params);
        EXPECT_EQ(DataModule_Library->siLangDispatcher_Main->ActiveLanguage(), caso.idioma);
        EXPECT_EQ(Database1().Handle(), conn_);
        // In LIKE the asterisks are plain characters and the percent sign is the wildcard, so this
        // counts names that start with *BDE*.
        EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.orvex_session WHERE name LIKE '*BDE*%'"),
                  "0");
        EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.orvex_session WHERE name = 'OUTRA'"), "1");
        // Without this, the OUTRA row of one case would still be there in the next and its count
        // would be 2.
        Raw("DELETE FROM orvex.orvex_session");
    }
}

TEST_F(ModuloTest, DBSyncInstallsTheErrorDialogAsTheExceptionHandler) {
    DBSync(nullptr, conn_, nullptr);
    auto& app = orvex::ui::Application();
    EXPECT_TRUE(app.HandleAllocated());
    // The first error that reaches the application makes the dialog that translates it.
    ASSERT_EQ(F_Erro.Criada(), nullptr);
    // RunGuarded catches what the function throws and passes it to the application's handler, so
    // the exception does not reach the test.
    orvex::ui::RunGuarded(nullptr, [] { throw std::runtime_error("falhou no evento"); });
    ASSERT_NE(F_Erro.Criada(), nullptr);
    EXPECT_TRUE(app.Owns(F_Erro.Criada()));
    // An empty list shows that the error went to the dialog and not to a message box.
    EXPECT_TRUE(dlg_.messages.empty());
    EXPECT_EQ(F_Erro->Memo1->toPlainText(), "falhou no evento");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "falhou no evento");
}

TEST_F(ModuloTest, BindingSharesTheHostSessionAndOnlyAnOwnConnectRunsTheAfterConnect) {
    LinhasDeConexao();
    // The company travels as a parameter. Binding to the host's handle reads it but does not apply
    // it; it takes effect at the module's own connect.
    Linha("*BDE*DEFAULT COMPANY", 5, "2");
    const std::string papel = RawValue("SELECT current_user");
    DBSync(nullptr, conn_, nullptr);
    // Bound to the host's handle: the session as the host left it.
    EXPECT_EQ(RawValue("SELECT current_user"), papel);
    // The company is NULL until something sets it, and coalesce turns that into a text that can be
    // compared.
    EXPECT_EQ(RawValue("SELECT coalesce(pkg_orvex.get_empresa()::text, 'nula')"), "nula");

    // Asks through a query bound to the database by name, so the answer comes from whatever
    // connection Database1 holds at that moment.
    auto valor = [](const QString& sql) {
        orvex::db::TQuery q;
        q.SetDatabaseName("Data_Base");
        q.SetSQLText(sql);
        q.Open();
        return q.Fields(0).AsString();
    };
    // Close lets go of the host's handle. Open then connects with the parameters DBSync left
    // behind and runs the after-connect steps.
    Database1().Close();
    Database1().Open();
    EXPECT_NE(Database1().Handle(), conn_);
    EXPECT_EQ(valor("SELECT current_user"), "orvex_user");
    // The login role is unchanged while current_user is now orvex_user: the after-connect switches
    // the role inside the session and does not log in as another user.
    EXPECT_EQ(valor("SELECT session_user"), QString::fromStdString(papel));
    EXPECT_EQ(valor("SELECT pkg_orvex.get_empresa()"), "2");
    // Dates are written in ISO form, and an ambiguous input such as 03/04/2024 is read day first,
    // as 3 April.
    EXPECT_EQ(valor("SELECT current_setting('DateStyle')"), "ISO, DMY");

    // A company that is not a number: 1.
    Database1().Close();
    // The parameter list is edited in place, and a change counts from the next connect, so each
    // edit sits between a Close and an Open.
    Database1().Params().replaceInStrings("DEFAULT COMPANY=2", "DEFAULT COMPANY=dois");
    Database1().Open();
    EXPECT_EQ(valor("SELECT pkg_orvex.get_empresa()"), "1");

    // A failing after-connect step fails the connect with the server's message.
    Database1().Close();
    Database1().Params().replaceInStrings("DEFAULT COMPANY=dois", "DEFAULT COMPANY=999");
    try {
        Database1().Open();
        FAIL() << "connected";
    } catch (const orvex::db::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("Empresa 999 não cadastrada"))
            << e.Message().toStdString();
    }
}

// Company 2 is registered and 999 is not. The change is made on the session shared with the host,
// with no new connect.
TEST_F(ModuloTest, SetEmpresaSetsTheSessionsCompany) {
    DBSync(nullptr, conn_, nullptr);
    DataModule_Library->SetEmpresa(2);
    EXPECT_EQ(RawValue("SELECT pkg_orvex.get_empresa()"), "2");
    EXPECT_THROW(DataModule_Library->SetEmpresa(999), orvex::db::EDatabaseError);
}

TEST(Relogios, ThreeHoursApartPassAndOneSecondMoreDoesNot) {
    // Starting at 23:00, three hours more is 02:00 on the next day. That pair must pass, so the
    // check has to compare full dates and times: the times of day alone would look 21 hours apart.
    const QDateTime local(QDate(2024, 3, 15), QTime(23, 0, 0));
    struct Caso {
        qint64 segundos;
        bool passa;
    };
    // The limit is 3 x 3600 = 10800 seconds, inclusive and the same in both directions. A full day
    // apart has equal times of day and must still fail.
    for (const Caso& c : std::vector<Caso>{{0, true},
                                           {10800, true},
                                           {-10800, true},
                                           {10801, false},
                                           {-10801, false},
                                           {86400, false}}) {
        EXPECT_EQ(RelogiosCompativeis(local.addSecs(c.segundos), local), c.passa) << c.segundos;
    }
    // A millisecond past the limit on the local side also counts.
    EXPECT_FALSE(RelogiosCompativeis(local, local.addMSecs(10800001)));
}

// Both clocks are replaced by fixed values, so the difference is exact and the time the test takes
// cannot push a boundary case over the limit.
TEST_F(ModuloTest, ModalBorderoChecksTheClocksAtTheBoundaries) {
    DBSync(nullptr, conn_, nullptr);
    const QDateTime servidor(QDate(2024, 3, 15), QTime(12, 0, 0));
    RelogioServidor = [&] { return servidor; };
    for (qint64 segundos : {0LL, 10800LL, -10800LL, 10801LL, -10801LL}) {
        SCOPED_TRACE(segundos);
        dlg_.messages.clear();
        RelogioLocal = [&] { return servidor.addSecs(segundos); };
        // A new one for each round, so that aberta starts null and cannot carry over the name from
        // the previous round.
        FechaModal fecha;
        // The second argument chooses the mode: 1 shows the form modally and returns after it
        // closes, 0 shows it and returns at once.
        ex_bordero(nullptr, 1);
        const bool passa = std::abs(segundos) <= 10800;
        EXPECT_EQ(fecha.aberta, passa ? QString("F_Bordero") : QString());
        if (passa) {
            EXPECT_TRUE(dlg_.messages.empty());
        } else {
            // This has to be an ASSERT, because the lines below index the first message.
            ASSERT_EQ(dlg_.messages.size(), 1u);
            EXPECT_EQ(dlg_.messages[0].text, kAviso);
            EXPECT_EQ(dlg_.messages[0].type, TMsgDlgType::mtWarning);
            EXPECT_EQ(dlg_.messages[0].buttons,
                      orvex::ui::TMsgDlgButtons{orvex::ui::TMsgDlgBtn::mbOK});
        }
        // Freed in both cases.
        EXPECT_TRUE(F_Bordero.isNull());
    }
}

TEST_F(ModuloTest, ModelessBorderoNeverWarnsAndLivesOn) {
    DBSync(nullptr, conn_, nullptr);
    // Two days apart would fail the clock check of the modal call, so an empty message list shows
    // that the modeless call does not warn.
    RelogioLocal = [] { return QDateTime::currentDateTime().addDays(2); };
    ex_bordero(nullptr, 0);
    EXPECT_TRUE(dlg_.messages.empty());
    ASSERT_FALSE(F_Bordero.isNull());
    EXPECT_TRUE(F_Bordero->isVisible());
    EXPECT_TRUE(orvex::ui::Application().Owns(F_Bordero));
}

// Neither clock is replaced in this test, so it needs the server and the test machine to agree to
// within three hours.
TEST_F(ModuloTest, ModalBorderoWithTheRealClocksOpens) {
    DBSync(nullptr, conn_, nullptr);
    FechaModal fecha;
    ex_bordero(nullptr, 1);
    EXPECT_EQ(fecha.aberta, "F_Bordero");
    EXPECT_TRUE(dlg_.messages.empty());
}

TEST_F(ModuloTest, BadCallsFromTheHostGetClearErrors) {
    EXPECT_THROW(ex_bordero(nullptr, 1), std::logic_error);  // before DBSync
    EXPECT_THROW(DBSync(nullptr, nullptr, nullptr), std::invalid_argument);
    // PQconnectdb hands back an object even when the connection fails. It is not null, so this
    // reaches a different check than the call above, and it still has to be released with
    // PQfinish.
    PGconn* morta = PQconnectdb("host=/nonexistent/orvex port=1");
    EXPECT_THROW(DBSync(nullptr, morta, nullptr), std::runtime_error);
    PQfinish(morta);

    // The refused calls leave the module usable: a good handle is still accepted after them.
    DBSync(nullptr, conn_, nullptr);
    EXPECT_THROW(ex_remessa_custodia_cheque_bradesco(nullptr), std::invalid_argument);
    // A valid pointer to a null interface is a separate case from a null pointer, and both are
    // refused.
    orvex::host::IRemessaCustodiaCheque* nenhuma = nullptr;
    EXPECT_THROW(ex_remessa_custodia_cheque_bradesco(&nenhuma), std::invalid_argument);
    EXPECT_THROW(ex_retorno_custodia_cheque_bradesco(nullptr), std::invalid_argument);
}

TEST_F(ModuloTest, ASessionWithoutTheSuiteTablesFailsDBSyncWithTheServersMessage) {
    PGconn* outra = PQconnectdb("dbname=postgres");
    ASSERT_EQ(PQstatus(outra), CONNECTION_OK);
    try {
        DBSync(nullptr, outra, nullptr);
        // ADD_FAILURE records the failure and goes on, whereas FAIL would leave the test and skip
        // the LibExit and PQfinish below.
        ADD_FAILURE() << "attached";
    } catch (const orvex::db::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("orvex_session")) << e.Message().toStdString();
    }
    // The module is shut down before the handle it was given is closed.
    LibExit();
    PQfinish(outra);
}

TEST_F(ModuloTest, LibExitFreesTheGlobalsButTheMultiSelectLookup) {
    DBSync(nullptr, conn_, nullptr);
    // get() creates the dialogs so that LibExit has something to free. A QPointer turns null when
    // its object is destroyed, which tells a freed dialog from a global that was merely cleared.
    QPointer<orvex::framework::TF_PesquisaGlobal5Report> relatorio = F_PesquisaGlobal5Report.get();
    QPointer<orvex::framework::TF_PesquisaGlobal> pesquisa = F_PesquisaGlobal.get();
    QPointer<TF_Erro> erro = F_Erro.get();
    QPointer<QObject> dm = DataModule_Library;
    LibExit();
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_TRUE(pesquisa.isNull());
    EXPECT_TRUE(erro.isNull());
    EXPECT_TRUE(dm.isNull());
    // This dialog outlives LibExit and goes with FinalizaModulo, as the end of the test shows.
    EXPECT_FALSE(relatorio.isNull());
    EXPECT_EQ(F_PesquisaGlobal5Report.Criada(), relatorio.data());
    EXPECT_FALSE(orvex::ui::dxInitialized());
    EXPECT_EQ(orvex::db::TDatabase::FindDatabase("Data_Base"), nullptr);
    // The host's connection is still the host's.
    EXPECT_EQ(PQstatus(conn_), CONNECTION_OK);
    EXPECT_EQ(RawValue("SELECT 1"), "1");
    // After LibExit the module refuses a new DBSync; it takes FinalizaModulo and InicializaModulo
    // to start again.
    EXPECT_THROW(DBSync(nullptr, conn_, nullptr), std::logic_error);
    // A freed dialog is not made again behind LibExit's back.
    EXPECT_THROW(F_PesquisaGlobal->Open(), std::logic_error);
    EXPECT_EQ(F_PesquisaGlobal.get(), nullptr);
    FinalizaModulo();
    EXPECT_TRUE(relatorio.isNull());
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
}

// LibExit and unloading free only the dialogs that were used; the others are never made.
TEST_F(ModuloTest, LibExitAndUnloadingWithDialogsNeverUsed) {
    DBSync(nullptr, conn_, nullptr);
    auto& app = orvex::ui::Application();
    // No dialog has been used at this point, so LibExit may lower the count by the data module
    // alone.
    const int antes = app.ComponentCount();
    LibExit();
    EXPECT_EQ(F_PesquisaGlobal.Criada(), nullptr);
    EXPECT_EQ(F_Erro.Criada(), nullptr);
    EXPECT_EQ(app.ComponentCount(), antes - 1);  // the data module
    // An error after LibExit is shown in a box: no dialog is made for it.
    orvex::ui::RunGuarded(nullptr, [] { throw std::runtime_error("depois do LibExit"); });
    // The reverse of the earlier handler test: there the dialog took the error and no box was
    // shown.
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "depois do LibExit");
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(app.ComponentCount(), antes - 1);
    FinalizaModulo();
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(orvex::ui::TApplication::Instance(), nullptr);
}

// Loaded again in the same process: the dialogs of the new start-up are new ones.
TEST_F(ModuloTest, StartingAgainArmsNewDialogs) {
    DBSync(nullptr, conn_, nullptr);
    // get() makes the dialog, so there is an old one whose end can be observed.
    QPointer<orvex::framework::TF_PesquisaGlobal5> antiga = F_PesquisaGlobal5.get();
    LibExit();
    FinalizaModulo();
    EXPECT_TRUE(antiga.isNull());
    // The order is fixed: LibExit, FinalizaModulo, InicializaModulo, and then DBSync is accepted
    // again.
    InicializaModulo();
    DBSync(nullptr, conn_, nullptr);
    // The first run's use of the dialog leaves no trace: the new start-up is armed but has made
    // nothing yet.
    EXPECT_EQ(F_PesquisaGlobal5.Criada(), nullptr);
    auto* nova = F_PesquisaGlobal5.get();
    ASSERT_NE(nova, nullptr);
    EXPECT_TRUE(orvex::ui::Application().Owns(nova));
}

}  // namespace
}  // namespace orvex::module::test
