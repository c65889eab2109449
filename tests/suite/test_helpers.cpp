// The shared helpers against the real server, on a database of their own bound as the host
// binds its handle.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "platform/ui/dbcontrols.h"

#include "platform/db/db.h"
#include "suite/Rotinas.h"
#include "suite/U_ORVEX.h"
#include "support/pg_fixture.h"

// A class of its own derived from an edit (the exact-class rules must not take it).
class TOutraEdit : public QLineEdit {
    Q_OBJECT
};

namespace orvex::module {
namespace {

using orvex::db::TDatabase;
using orvex::db::TQuery;

// Gives each database test the connection of the base fixture with company 1 selected. Raw and
// RawValue let a test prepare or inspect the server's state, while the helpers under test go
// through db_.
class Helpers : public orvex::test::DataBaseTest {
protected:
    void SetUp() override {
        DataBaseTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so control still
        // comes back here; without this check the call below would run with no usable database.
        if (IsSkipped() || HasFatalFailure()) return;
        // The company is kept per connection, so each test starts from a known one and changes it
        // itself when it needs another.
        Raw("CALL pkg_orvex.set_empresa(1)");
    }
};

TEST_F(Helpers, ServerDateTimeHasWholeSecondsAndFollowsTheServerClock) {
    // to_char drops the fraction, so both sides are cut to whole seconds and the order holds:
    // 10:00:05.7 reads as 10:00:05, and a helper call at 10:00:05.9 also gives 10:00:05, which
    // passes the >= below.
    const QDateTime antes = QDateTime::fromString(
        QString::fromStdString(RawValue("SELECT to_char(localtimestamp, 'YYYY-MM-DD HH24:MI:SS')")),
        "yyyy-MM-dd HH:mm:ss");
    const QDateTime agora = DataHoraServidor();
    ASSERT_TRUE(agora.isValid());
    EXPECT_EQ(agora.time().msec(), 0);
    EXPECT_GE(agora, antes);
    EXPECT_LE(antes.secsTo(agora), 60);
    // Inside a long transaction it still reads the clock, not the transaction's start.
    Raw("BEGIN");
    // The pause is longer than one second so that the truncated time must move on: 5.0 becomes 6.1
    // and reads as 6. A time frozen at BEGIN would stand still however long the pause.
    Raw("SELECT pg_sleep(1.1)");
    EXPECT_GT(DataHoraServidor(), agora);
    Raw("ROLLBACK");
}

TEST_F(Helpers, CurrentCompanyAndCompanyNames) {
    EXPECT_EQ(EmpresaAtual(), QVariant(1));
    Raw("CALL pkg_orvex.set_empresa(2)");
    EXPECT_EQ(EmpresaAtual(), QVariant(2));
    EXPECT_EQ(BuscaNomeEmpresa(1), "ORVEX DEMONSTRAÇÃO LTDA");
    // An unknown company gives an empty name, not an exception.
    EXPECT_EQ(BuscaNomeEmpresa(99), "");
    // No query at all for "all companies": it works without a database.
    db_.reset();
    // Zero and negative codes are answered before any database access, which is why they still
    // work after db_ has been destroyed. These checks must therefore stay last in the test.
    EXPECT_EQ(BuscaNomeEmpresa(0), "<Todas>");
    EXPECT_EQ(BuscaNomeEmpresa(-3), "<Todas>");
}

TEST_F(Helpers, CurrentCompanyReadsZeroWhenNoneIsSet) {
    // A second connection to the same database on which set_empresa was not called; the company
    // chosen in SetUp does not carry over to it.
    PGconn* outra = tdb_->connect();
    db_->SetHandle(outra);
    EXPECT_EQ(EmpresaAtual(), QVariant(0));
    // The fixture's handle goes back before outra is closed, so db_ does not keep pointing at a
    // finished connection.
    db_->SetHandle(conn_);
    PQfinish(outra);
}

// The logo follows the current company: company 1 supplies the real image, company 2 is altered to
// try the cases without one. A null column, undecodable bytes and a failing query all end in the
// same empty optional.
TEST_F(Helpers, TheCompanyLogoOrNone) {
    auto logo = LogotipoEmpresa();
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->size(), QSize(48, 24));
    Raw("UPDATE orvex_fis.empresa SET logotipo = NULL WHERE codigo_empresa = 2");
    Raw("CALL pkg_orvex.set_empresa(2)");
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    Raw("UPDATE orvex_fis.empresa SET logotipo = 'not a bitmap'::bytea WHERE codigo_empresa = 2");
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    // A failure on the way gives no logo, and the host's transaction goes on.
    Raw("BEGIN");
    // Renaming the column makes the helper's query fail. PostgreSQL refuses further statements in
    // a transaction after an uncontained error, so the count that follows succeeds only if the
    // helper confined its own failure. The rename is transactional too, and the ROLLBACK undoes
    // it.
    Raw("ALTER TABLE orvex_fis.empresa RENAME COLUMN logotipo TO logo");
    EXPECT_FALSE(LogotipoEmpresa().has_value());
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex_fis.empresa WHERE codigo_empresa = 2"), "1");
    Raw("ROLLBACK");
}

TEST_F(Helpers, TheDatabaseUserIsTheLoginNotTheRole) {
    // Read before the role changes. SET ROLE alters current_user but leaves session_user alone, so
    // a helper based on current_user would return orvex_user here.
    const std::string login = RawValue("SELECT session_user");
    Raw("SET ROLE orvex_user");
    EXPECT_EQ(UsuarioBanco().toStdString(), login);
}

TEST_F(Helpers, AConfigurationColumnOrNull) {
    EXPECT_EQ(ValorConfiguracao("NOME_SISTEMA").toString(),
              QString::fromStdString(RawValue("SELECT nome_sistema FROM orvex.config_orvex")));
    // The column name is accepted in lower case as well as upper case.
    EXPECT_EQ(ValorConfiguracao("plano_contas_unificado").toInt(), 0);
    // A column name cannot be sent as a bound parameter, so the helper checks its form and throws:
    // trailing SQL, a second statement, a qualified name and an empty name are each refused.
    for (const char* ruim : {"nome_sistema FROM orvex.usuario --", "1; DROP TABLE x", "a.b", ""})
        EXPECT_THROW(ValorConfiguracao(ruim), std::invalid_argument) << ruim;
    // With no configuration row at all the result is a null value, not an exception.
    Raw("DELETE FROM orvex.config_orvex");
    EXPECT_TRUE(ValorConfiguracao("NOME_SISTEMA").isNull());
}

TEST_F(Helpers, OneFieldByKeyWithTheKeyBoundAsText) {
    EXPECT_EQ(BuscaValor("ORVEX_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 2).toString(),
              "Comercial Exemplo S.A.");
    // A numeric key travels as its text; the server converts it.
    EXPECT_EQ(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 2.0).toString(), "PR");
    EXPECT_EQ(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", "1").toString(), "SP");
    // A key without a row and a null key both give a null value, so the caller cannot tell them
    // apart from the result.
    EXPECT_TRUE(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", 42).isNull());
    EXPECT_TRUE(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", QVariant()).isNull());
    EXPECT_EQ(
        BuscaValor("ORVEX_GER.CLIENTE", "RAZAO_SOCIAL", "CGC", "", "11444777000161").toString(),
        "Mercado Bom Preço Ltda");
    // What a user typed is only ever the bound key.
    EXPECT_TRUE(BuscaValor("ORVEX_GER.CLIENTE", "RAZAO_SOCIAL", "CGC", "", "' OR '1'='1").isNull());
    // The fourth argument is a further SQL condition that must hold together with the key. Company
    // 1 is in SP, so "UF = 'SP'" still finds it while "UF = 'PR'" gives null.
    EXPECT_EQ(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'SP'", 1).toString(),
              "SP");
    EXPECT_TRUE(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'PR'", 1).isNull());
    // Table, result column and key column become part of the statement's text, so each must be a
    // plain name; the three calls break one of them at a time.
    EXPECT_THROW(BuscaValor("ORVEX_FIS.EMPRESA E, orvex.usuario", "UF", "CODIGO_EMPRESA", "", 1),
                 std::invalid_argument);
    EXPECT_THROW(BuscaValor("ORVEX_FIS.EMPRESA", "(SELECT 1)", "CODIGO_EMPRESA", "", 1),
                 std::invalid_argument);
    EXPECT_THROW(BuscaValor("ORVEX_FIS.EMPRESA", "UF", "1=1 OR CODIGO_EMPRESA", "", 1),
                 std::invalid_argument);
}

TEST_F(Helpers, NextValueOfASequenceOrTheSystemsMessage) {
    // Surrounding blanks and letter case do not matter: both spellings reach the same sequence, so
    // the second value is the first plus one.
    const double a = ProximoSequencial("  orvex_fin.SQ_CUSTODIA_RETORNO_ITEM ");
    const double b = ProximoSequencial("ORVEX_FIN.SQ_CUSTODIA_RETORNO_ITEM");
    EXPECT_EQ(b, a + 1);
    // Turns the exception into its text so the wording can be compared; "no error" makes a call
    // that unexpectedly succeeds fail the comparison.
    auto mensagem = [](const QString& nome) {
        try {
            ProximoSequencial(nome);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return QString("no error");
    };
    // The message quotes the name after trimming but otherwise as it was given, as the next check
    // shows with quotes and semicolons.
    EXPECT_EQ(mensagem("  ORVEX_FIN.SQ_NAO_EXISTE  "),
              "Sequence ORVEX_FIN.SQ_NAO_EXISTE não existe!");
    EXPECT_EQ(mensagem("x'); DROP TABLE orvex.usuario; --"),
              "Sequence x'); DROP TABLE orvex.usuario; -- não existe!");
    // Inside the host's transaction the failure does not spoil the transaction.
    Raw("BEGIN");
    EXPECT_EQ(mensagem("ORVEX_FIN.SQ_NAO_EXISTE"), "Sequence ORVEX_FIN.SQ_NAO_EXISTE não existe!");
    // Still b + 1: the failed calls in between neither aborted the transaction nor used up a value
    // of this sequence.
    EXPECT_EQ(ProximoSequencial("ORVEX_FIN.SQ_CUSTODIA_RETORNO_ITEM"), b + 1);
    Raw("COMMIT");
}

// In edit state each field is compared with its old value as text; in insert state there is no old
// row, so any filled field counts as a change. A null, closed or browsing dataset is never
// changed.
TEST_F(Helpers, RegistroAlteradoComparesTextFormsInEditAndAnyValueInInsert) {
    EXPECT_FALSE(RegistroAlterado(nullptr));
    TQuery q;
    q.SetDatabaseName("Data_Base");
    // The row is built from constants and belongs to no table, so edits are held in the dataset's
    // cache.
    q.SetCachedUpdates(true);
    q.SetSQLText(
        "SELECT CAST(1 AS numeric) CODIGO, CAST('a' AS varchar) NOME, "
        "CAST(NULL AS varchar) OBS");
    EXPECT_FALSE(RegistroAlterado(&q));  // closed
    q.Open();
    EXPECT_FALSE(RegistroAlterado(&q));  // browsing
    q.Edit();
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName("NOME").SetAsString("b");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.FieldByName("NOME").SetAsString("a");  // changed and changed back
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName("OBS").SetAsString("");  // empty and null compare equal
    EXPECT_FALSE(RegistroAlterado(&q));
    // Leaves the edit state, so that the Append below starts from a clean record and tests the
    // insert rule by itself.
    q.Cancel();
    q.Append();
    EXPECT_FALSE(RegistroAlterado(&q));
    q.FieldByName("CODIGO").SetAsInteger(2);
    EXPECT_TRUE(RegistroAlterado(&q));
    q.Cancel();
}

TEST_F(Helpers, SessionParametersAreReadInOrderThenDeleted) {
    // The rows go in as b, then a, and come out as a, then b, so the order is by name. The "*BDE*"
    // prefix is removed and c_value, not n_value, becomes the text, each line ending in \r\n. In
    // "x*BDE*" the marker is not at the start, so that row is neither returned nor deleted.
    Raw("INSERT INTO orvex.orvex_session (name, n_value, c_value) VALUES "
        "('*BDE*b', 2, 'dois'), ('*BDE*a', 1, 'um'), ('x*BDE*', 0, 'fica')");
    EXPECT_EQ(ParametrosSessaoBDE(), "a=um\r\nb=dois\r\n");
    EXPECT_EQ(RawValue("SELECT string_agg(name, ',') FROM orvex.orvex_session"), "x*BDE*");
    // Reading consumes the parameters: the first call deleted its rows, so a second one finds
    // nothing.
    EXPECT_EQ(ParametrosSessaoBDE(), "");
}

TEST(Texto, EspacosJuntaLinhasECaminhoTemporario) {
    EXPECT_EQ(Espacos(5), "     ");
    EXPECT_EQ(Espacos(0), "");
    EXPECT_EQ(Espacos(-2), "");
    // Each line is trimmed and the lines are joined by one space. The empty middle line still
    // takes part, which gives two spaces between the words; a final line break, as in "a\nb\n",
    // leaves no trailing space.
    EXPECT_EQ(JuntaLinhas("  primeira \r\n\r\n terceira  "), "primeira  terceira");
    EXPECT_EQ(JuntaLinhas("a\nb\n"), "a b");
    EXPECT_EQ(JuntaLinhas(""), "");
    // Callers can append a file name directly, because the separator is already there.
    EXPECT_TRUE(CaminhoTemporario().endsWith('/'));
}

TEST(Controles, HabilitaCampoByExactClass) {
    QLineEdit edit;
    HabilitaCampo(&edit, 0);
    EXPECT_TRUE(edit.isReadOnly());
    // ClickFocus takes the edit out of the tab order, yet a click still focuses it so its text can
    // be selected and copied.
    EXPECT_EQ(edit.focusPolicy(), Qt::ClickFocus);
    EXPECT_TRUE(edit.isEnabled());  // still selectable
    EXPECT_NE(edit.palette().color(QPalette::Base), QColor(Qt::white));
    // Disabled beforehand, so the next call has to restore the enabled state as well as clear the
    // read-only flag.
    edit.setEnabled(false);
    HabilitaDBEdit(&edit, true);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_TRUE(edit.isEnabled());
    EXPECT_EQ(edit.focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(Qt::white));

    QPlainTextEdit memo;
    // Starts from the policy a locked edit gets, so the StrongFocus expected below must have been
    // set by the helper and cannot be the memo's default.
    memo.setFocusPolicy(Qt::ClickFocus);
    HabilitaCampo(&memo, 0);
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.focusPolicy(), Qt::StrongFocus);  // a read-only memo keeps its tab stop

    // Q_OBJECT gives TOutraEdit a meta-object of its own; without it the class name would still
    // read QLineEdit, and the edit could be taken for one.
    TOutraEdit sub;
    HabilitaCampo(&sub, 0);
    EXPECT_FALSE(sub.isReadOnly());  // a subclass is none of the classes
}

// Builds one form with loose controls, a panel with a single edit, a group with two radio buttons
// and a panel with two edits, then locks and unlocks it as a whole. Edits turn read-only, while
// buttons and check boxes are disabled.
TEST(Controles, HabilitaControlesDescendsIntoContainersWithMoreThanOneControl) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* edit = new QLineEdit(&form);
    auto* data = new QDateEdit(&form);
    auto* botao = new QPushButton("&Grava", &form);
    auto* marca = new QCheckBox(&form);
    auto* painelDeUm = new QWidget(&form);
    auto* sozinha = new QLineEdit(painelDeUm);
    auto* grupo = new QGroupBox(&form);
    auto* r1 = new QRadioButton("Banco", grupo);
    auto* r2 = new QRadioButton("Factoring", grupo);
    auto* painel = new QWidget(&form);
    auto* e1 = new QLineEdit(painel);
    auto* e2 = new QLineEdit(painel);
    auto* dataDados = new orvex::ui::TDBDateEdit(&form);
    // The casts are needed because a braced list in a range-for must have a single element type.
    for (QWidget* w :
         {static_cast<QWidget*>(edit), static_cast<QWidget*>(data), static_cast<QWidget*>(botao),
          static_cast<QWidget*>(marca), painelDeUm, static_cast<QWidget*>(grupo), painel,
          static_cast<QWidget*>(dataDados)})
        layout->addWidget(w);

    HabilitaControles(&form, 0);
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(data->isReadOnly());
    EXPECT_FALSE(botao->isEnabled());
    EXPECT_FALSE(marca->isEnabled());
    // The walk enters a container only when it holds more than one control, so an edit alone in
    // its panel has to be locked by its own call.
    EXPECT_FALSE(sozinha->isReadOnly());  // a panel with one control is left alone
    EXPECT_TRUE(r1->isEnabled());         // radio items keep their state
    EXPECT_TRUE(r2->isEnabled());
    EXPECT_TRUE(e1->isReadOnly());
    EXPECT_TRUE(e2->isReadOnly());
    EXPECT_TRUE(dataDados->isReadOnly());  // the data-aware date edit is an edit as well

    HabilitaControles(&form, 1);
    EXPECT_FALSE(dataDados->isReadOnly());
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(botao->isEnabled());
    EXPECT_FALSE(e2->isReadOnly());
}

// A control the form makes read-only for good (a description beside its code) stays read-only,
// out of the tab order and in the read-only colour, however its container is unlocked.
TEST(Controles, AControlTheFormMakesReadOnlyStaysSo) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* codigo = new orvex::ui::TDBEdit(&form);
    auto* descricao = new orvex::ui::TDBEdit(&form);
    layout->addWidget(codigo);
    layout->addWidget(descricao);
    // The mark must be set before AplicaSomenteLeitura runs, since that call turns it into the
    // read-only state, focus policy and colour. Later calls find the mark still on the control and
    // leave it locked.
    descricao->setProperty(kSomenteLeitura, true);
    AplicaSomenteLeitura(&form);
    EXPECT_TRUE(descricao->isReadOnly());
    EXPECT_EQ(descricao->focusPolicy(), Qt::ClickFocus);
    // Unlocks first, then locks and unlocks again, so the mark is tried straight after being
    // applied and after a full cycle. codigo carries no mark and shows that the mode really took
    // effect each time.
    for (int modo : {1, 0, 1}) {
        SCOPED_TRACE(modo);
        HabilitaControles(&form, modo);
        EXPECT_EQ(codigo->isReadOnly(), modo == 0);
        EXPECT_TRUE(descricao->isReadOnly());
        EXPECT_EQ(descricao->focusPolicy(), Qt::ClickFocus);
        EXPECT_NE(descricao->palette().color(QPalette::Base), QColor(Qt::white));
    }
    // The mark also holds when the control is addressed directly and not through its container.
    HabilitaDBEdit(descricao, true);
    EXPECT_TRUE(descricao->isReadOnly());
}

// Every data-aware control the bordereau windows use, side by side and inside a panel.
TEST(Controles, HabilitaControlesOnEveryDataAwareControlKind) {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* painel = new QWidget(&form);
    auto* interno = new QVBoxLayout(painel);
    layout->addWidget(painel);
    std::vector<std::pair<const char*, QWidget*>> controles;
    // Adds a control to the chosen layout and records it with a readable name, which SCOPED_TRACE
    // prints when a check fails.
    auto poe = [&](const char* nome, QWidget* w, bool noPainel) {
        (noPainel ? interno : layout)->addWidget(w);
        controles.emplace_back(nome, w);
    };
    // Seven kinds in two places make 14 controls. The inner panel gets seven of them, well over
    // the one-control limit, so HabilitaControles descends into it.
    for (bool noPainel : {false, true}) {
        QWidget* dono = noPainel ? painel : &form;
        poe("edit", new orvex::ui::TDBEdit(dono), noPainel);
        poe("lookup combo", new orvex::ui::TDBLookupComboBox(dono), noPainel);
        poe("calculator edit", new orvex::ui::TcxDBCalcEdit(dono), noPainel);
        poe("combo", new orvex::ui::TDBComboBox(dono), noPainel);
        poe("memo", new orvex::ui::TDBMemo(dono), noPainel);
        poe("date edit", new orvex::ui::TcxDBDateEdit(dono), noPainel);
        poe("standard date edit", new orvex::ui::TDBDateEdit(dono), noPainel);
    }
    // Locks, unlocks and locks again, so each kind must follow the mode in both directions and not
    // just keep its initial state.
    for (int modo : {0, 1, 0}) {
        HabilitaControles(&form, modo);
        for (const auto& [nome, w] : controles) {
            SCOPED_TRACE(nome);
            // The list holds plain QWidget pointers, so the state is read through the Qt property.
            // A class without a readOnly property would yield false and fail the check in mode 0.
            EXPECT_EQ(w->property("readOnly").toBool(), modo == 0);
        }
    }
}

}  // namespace
}  // namespace orvex::module

#include "test_helpers.moc"
