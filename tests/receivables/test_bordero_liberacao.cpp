// The credit release of a bordereau against PostgreSQL: the checks in order with their
// messages, the movement and the release written together, the undo, and failures in the
// middle of either leaving the database as it was.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/currency.h"
#include "platform/db/db.h"
#include "receivables/U_Bordero_Calculo.h"
#include "receivables/U_Bordero_Dados.h"
#include "receivables/U_Bordero_Liberacao.h"
#include "support/pg_fixture.h"

namespace orvex::receivables {
namespace {

using orvex::db::EDBEngineError;
using orvex::db::TDataSetState;
using orvex::db::TQuery;
using orvex::db::TUpdateSQL;
using orvex::ui::TMsgDlgType;

// Bordereau 3 of the demo: company 1, Itaú (341), account 2, dated 2024-06-12; the release is
// in force for company 1 and its gross-value account 1.1.01.02 is of the last level.
class Liberacao : public orvex::test::DataBaseTest {
protected:
    // Connects the code under test as the role orvex_demo, with that role's rights. The user is
    // appended last because libpq lets a later keyword replace an earlier one. That role is also
    // why the release is later expected to carry the user ORVEX_DEMO.
    PGconn* Conecta() override {
        return PQconnectdb((tdb_->conninfo() + " user=orvex_demo").c_str());
    }

    // Brings bordereau 3 to a state that passes each release check, so a test has only to break
    // the one thing it is about. It stops early when the base set-up skipped or failed, since the
    // statements below need a working database.
    void SetUp() override {
        DataBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The demo's released bordereau is undone first: these tests count the movements
        // they make.
        Raw("SELECT pkg_bordero.desfaz_movimento_bancario(6)");
        // The release pays only a gross value its titles give: one title of 5000.00.
        Admin("INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
              "codigo_empresa_local, data_vencimento, sequencial_bordero, situacao_aprovacao) "
              "VALUES ('10400-1', 5000.00, 1, 1, '2024-08-12', 3, 'A')");
        // The known answer: gross 5000.00 less registration 5.00, interest 70.50, fees 18.50
        // and other charges 10.00.
        TBorderoCalculo b;
        b.CustoRegistro = Currency::Parse("5.00");
        b.OutrasTaxas = Currency::Parse("10.00");
        // Worked out: 5000.00 - 70.50 - 18.50 - 5.00 - 10.00 = 4896.00. Interest and fees go in as
        // arguments, registration and other charges through the structure.
        liquido_ = CalculaLiquido(Currency::Parse("5000.00"), Currency::Parse("70.50"),
                                  Currency::Parse("18.50"), b);
        // Stores the same figures the calculation used, with taxa and recompra at zero so that
        // they take no part. The release date equals the bordereau's own date, the earliest the
        // check accepts: 2024-06-11 is refused further down.
        Raw("UPDATE orvex_fin.bordero SET valor_bruto = 5000.00, custo_registro = 5.00, "
            "taxa = 0, valor_juros = 70.50, valor_tarifa = 18.50, recompra = 0, "
            "outras_taxas = 10.00, justificativa = 'Taxa de envio.', valor_liquido = " +
            liquido_.ToString(2) +
            ", codigo_historico = 100, data_liberacao_movimento = '2024-06-12' "
            "WHERE sequencial_bordero = 3");
    }

    // Builds the pair of queries the release functions work on: the bordereau's row and its
    // company's financial parameters. Changes made to the database before this call are seen by
    // the queries; later ones are not until they are opened again.
    void Abre(int bordero = 3) {
        upd_ = std::make_unique<TUpdateSQL>();
        upd_->ModifySQL() = sql::BorderoModify();
        bordero_ = std::make_unique<TQuery>();
        bordero_->SetDatabase(db_.get());
        bordero_->SetSQLText(QStringLiteral(
            "SELECT * FROM orvex_fin.v_bordero WHERE sequencial_bordero = :S"));
        bordero_->ParamByName(QStringLiteral("S")).SetAsInteger(bordero);
        // With cached updates a Post stays in memory until ApplyUpdates sends it through the
        // update object, and CommitUpdates then clears the cache. That is why the three calls
        // always appear together and in this order.
        bordero_->SetCachedUpdates(true);
        bordero_->SetUpdateObject(upd_.get());
        upd_->SetDataSet(bordero_.get());
        bordero_->Open();
        parametros_ = std::make_unique<TQuery>();
        parametros_->SetDatabase(db_.get());
        parametros_->SetSQL(sql::ParametroFinanceiro());
        // The company comes from the row just read, so the bordereau must be open before the
        // parameters are.
        parametros_->ParamByName(QStringLiteral("codigo_empresa"))
            .SetAsFloat(bordero_->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
        parametros_->Open();
    }

    // Opened, checked and saved, as the window leaves it before the release.
    void Prepara() {
        Abre();
        // The check is not read-only: in bank mode it puts the release account into the row. The
        // save below is what carries that edit to the database before a release.
        ASSERT_FALSE(Verifica().has_value());
        bordero_->Post();
        bordero_->ApplyUpdates();
        bordero_->CommitUpdates();
    }

    // A failure injected into the named table's statement (the table owner's connection).
    void Falha(const std::string& gatilho) {
        // The parameter is the middle of a CREATE TRIGGER statement: timing, table and condition.
        // The function has a fixed name and is created without OR REPLACE, so one test can inject
        // one failure only. The raised text is what the caller sees as the error message.
        Admin("CREATE FUNCTION public.falha() RETURNS trigger LANGUAGE plpgsql AS "
              "$$BEGIN RAISE EXCEPTION 'falha injetada'; END$$");
        Admin("CREATE TRIGGER falha " + gatilho + " EXECUTE FUNCTION public.falha()");
    }
    // Runs on a connection of its own and commits at once, so a transaction opened with Raw
    // neither contains the change nor rolls it back. It is for statements that return no rows: a
    // SELECT would end with another status and fail the expectation.
    void Admin(const std::string& sql) {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
    }

    // An empty result means the release may go ahead; otherwise it holds the first refusal. With
    // modoBanco false the release bank and account are taken as they stand in the row, which lets
    // a test leave them empty or mismatched.
    std::optional<TRecusaLiberacao> Verifica(bool modoBanco = true) {
        return VerificaLiberacao(*db_, *bordero_, *parametros_, modoBanco);
    }

    // The bordereau's release as the database holds it, and the movements.
    std::string Estado(int bordero = 3) {
        // Gives one comparable line: movement key, user, whether the release is stamped, account,
        // number of movements. An unreleased bordereau 3 reads "-|-|false|2|0". The coalesce calls
        // are needed because joining a NULL with || would make the whole line NULL.
        return Comitado(
            "SELECT coalesce(b.sequencial_movimento_bancario::text, '-') || '|' || "
            "coalesce(b.usuario_liberacao, '-') || '|' || "
            "(b.data_liberacao_usuario IS NOT NULL) || '|' || "
            "coalesce(b.conta_corrente_movimento::text, '-') || '|' || "
            "(SELECT count(*) FROM orvex_fin.movimento_bancario) "
            "FROM orvex_fin.bordero b WHERE b.sequencial_bordero = " + std::to_string(bordero));
    }

    Currency liquido_;
    // Declared before the queries so that it is destroyed after them: bordero_ holds a plain
    // pointer to this object.
    std::unique_ptr<TUpdateSQL> upd_;
    std::unique_ptr<TQuery> bordero_, parametros_;
};

// Takes one bordereau through check, save, release, a second release, undo and a new release. Each
// step starts from what the previous one left, so the order matters.
TEST_F(Liberacao, KnownAnswerReleasesOneMovementOfTheNetValueAndTheUndoRemovesIt) {
    EXPECT_EQ(liquido_.ToString(2), "4896.00");
    Abre();
    ASSERT_FALSE(Verifica().has_value());
    // "Banco" mode: the release account is the bordereau's own.
    EXPECT_EQ(bordero_->FieldByName(QStringLiteral("CONTA_CORRENTE_MOVIMENTO")).AsInteger(), 2);
    EXPECT_EQ(bordero_->FieldByName(QStringLiteral("CODIGO_BANCO_MOVIMENTO")).AsInteger(), 341);
    // The window saves the row before the release.
    bordero_->Post();
    bordero_->ApplyUpdates();
    bordero_->CommitUpdates();

    const double chave = LiberaCredito(*db_, *bordero_);
    EXPECT_GT(chave, 0);
    // The count comes first: with exactly one movement, each min() is simply that movement's own
    // value.
    EXPECT_EQ(Comitado("SELECT count(*) || '|' || min(valor) || '|' || min(tipo) || '|' || "
                       "min(sequencial_conta_corrente) || '|' || min(codigo_historico) || '|' || "
                       "min(data) FROM orvex_fin.movimento_bancario"),
              "1|4896.00|C|2|100|2024-06-12");
    // The key is printed with format 'f' and no decimals to match the database's text; the default
    // format would turn 1234567 into 1.23457e+06.
    EXPECT_EQ(Comitado("SELECT sequencial_movimento_bancario || '|' || usuario_liberacao "
                       "FROM orvex_fin.bordero WHERE sequencial_bordero = 3"),
              QString::number(chave, 'f', 0).toStdString() + "|ORVEX_DEMO");
    // The row holds what was stored, with nothing left to write.
    EXPECT_EQ(bordero_->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(bordero_->UpdatesPending());
    EXPECT_EQ(bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).AsFloat(), chave);
    EXPECT_EQ(bordero_->FieldByName(QStringLiteral("USUARIO_LIBERACAO")).AsString(),
              QStringLiteral("ORVEX_DEMO"));
    EXPECT_FALSE(bordero_->FieldByName(QStringLiteral("DATA_LIBERACAO_USUARIO")).IsNull());

    // Pressing again makes no second movement.
    EXPECT_THROW(LiberaCredito(*db_, *bordero_), EDBEngineError);
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "1");

    EXPECT_FALSE(MovimentoConciliado(*db_, bordero_->FieldByName(
                                                QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).Value()));
    DesfazLiberacao(*db_, *bordero_);
    EXPECT_EQ(Estado(), "-|-|false|2|0");
    EXPECT_TRUE(bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).IsNull());
    EXPECT_TRUE(bordero_->FieldByName(QStringLiteral("DATA_LIBERACAO_USUARIO")).IsNull());
    // The release bank, account, history and date stay.
    EXPECT_EQ(Comitado("SELECT codigo_banco_movimento || '|' || conta_corrente_movimento || '|' || "
                       "codigo_historico || '|' || data_liberacao_movimento "
                       "FROM orvex_fin.bordero WHERE sequencial_bordero = 3"),
              "341|2|100|2024-06-12");

    // Releasing again creates a new movement.
    const double outra = LiberaCredito(*db_, *bordero_);
    // The undo deleted the first movement, so the count is 1 again while the key is a new one.
    EXPECT_NE(outra, chave);
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "1");
}

// Each case spoils one condition of the releasable bordereau, so the refusal can be traced to a
// single check.
TEST_F(Liberacao, EachCheckRefusesInOrderWithItsMessageAndNothingIsWritten) {
    struct Caso {
        const char* nome;
        std::string sql;  // what makes the check fail
        // The bank and account cases need false here: in bank mode the check fills in the
        // bordereau's own account and would hide what they spoil.
        bool modoBanco;
        QString mensagem;
        TEditLiberacao edit;
        // Only the last case expects aborta to be false: a date before the bordereau's gives a
        // message without stopping the release.
        bool paraAba, aborta;
        TMsgDlgType tipo;
    };
    // The leading space separates the condition from the statement it is appended to.
    const std::string b3 = " WHERE sequencial_bordero = 3";
    const Caso casos[] = {
        {"net value 0", "UPDATE orvex_fin.bordero SET valor_liquido = 0" + b3, true,
         kValorLiquidoZero, TEditLiberacao::Nenhum, false, true, TMsgDlgType::mtError},
        {"account not of the last level",
         "UPDATE orvex_fin.parametros SET conta_contabil_valor_bruto = '1.1.01' "
         "WHERE codigo_empresa = 1",
         true, kContaContabilNivel, TEditLiberacao::Nenhum, true, true, TMsgDlgType::mtError},
        {"no release bank",
         "UPDATE orvex_fin.bordero SET codigo_banco_movimento = NULL" + b3, false,
         kBancoLiberacao, TEditLiberacao::Banco, true, true, TMsgDlgType::mtError},
        {"no release account",
         "UPDATE orvex_fin.bordero SET codigo_banco_movimento = 341, "
         "conta_corrente_movimento = NULL" + b3,
         false, kContaLiberacao, TEditLiberacao::Conta, true, true, TMsgDlgType::mtError},
        {"account of another bank",
         "UPDATE orvex_fin.bordero SET codigo_banco_movimento = 341, "
         "conta_corrente_movimento = 1" + b3,
         false, kContaNaoPertenceLiberacao, TEditLiberacao::Conta, true, true,
         TMsgDlgType::mtWarning},
        {"no history", "UPDATE orvex_fin.bordero SET codigo_historico = NULL" + b3, true,
         kHistoricoLiberacao, TEditLiberacao::Historico, true, true, TMsgDlgType::mtError},
        {"history that makes a movement",
         "UPDATE orvex_fin.bordero SET codigo_historico = 101" + b3, true,
         kHistoricoGeraMovimento, TEditLiberacao::Historico, true, true, TMsgDlgType::mtError},
        {"no accounting account in the parameters",
         "UPDATE orvex_fin.parametros SET conta_contabil_valor_bruto = NULL "
         "WHERE codigo_empresa = 1",
         true, kContaContabilParametro, TEditLiberacao::Nenhum, true, true, TMsgDlgType::mtError},
        {"no release date",
         "UPDATE orvex_fin.bordero SET data_liberacao_movimento = NULL" + b3, true,
         kDataLiberacao, TEditLiberacao::DataLiberacao, true, true, TMsgDlgType::mtError},
        {"release date before the bordereau's",
         "UPDATE orvex_fin.bordero SET data_liberacao_movimento = '2024-06-11'" + b3, true,
         kDataLiberacaoAnterior, TEditLiberacao::Nenhum, false, false, TMsgDlgType::mtError},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The financial parameters are the owner's to change (and to put back).
        const bool parametros = c.sql.find("orvex_fin.parametros") != std::string::npos;
        // Changes made by Raw stay inside this transaction. BEGIN alone takes no snapshot, so a
        // parameter change that Admin commits next is still seen when Abre reads.
        Raw("BEGIN");
        if (parametros)
            Admin(c.sql);
        else
            Raw(c.sql);
        Abre();
        const std::string antes = Estado();
        const auto r = Verifica(c.modoBanco);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->Mensagem, c.mensagem);
        EXPECT_EQ(r->Edit, c.edit);
        EXPECT_EQ(r->ParaAba, c.paraAba);
        EXPECT_EQ(r->Aborta, c.aborta);
        EXPECT_EQ(r->Tipo, c.tipo);
        EXPECT_EQ(Estado(), antes);
        EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
        EXPECT_EQ(RawValue("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
        // Back to the releasable bordereau for the next case.
        bordero_.reset();
        parametros_.reset();
        Raw("ROLLBACK");
        if (parametros)
            Admin("UPDATE orvex_fin.parametros SET conta_contabil_valor_bruto = '1.1.01.02' "
                  "WHERE codigo_empresa = 1");
    }
}

// A net value of 0 is the first refusal in the table above. Here the same value passes, because
// the company's parameter turns the movement off.
TEST_F(Liberacao, NothingToCheckWhenTheReleaseMakesNoMovement) {
    Admin("UPDATE orvex_fin.parametros SET gera_movimentobanc_lib_credito = 0 WHERE codigo_empresa = 1");
    Raw("UPDATE orvex_fin.bordero SET valor_liquido = 0 WHERE sequencial_bordero = 3");
    Abre();
    EXPECT_FALSE(Verifica().has_value());
}

// Starts from bank 237 and account 1, which belong together, so nothing would be refused. The
// movement must still go to account 2, showing that the check overwrites the stored choice.
TEST_F(Liberacao, BankModeAlwaysReleasesToTheBordereausOwnAccount) {
    Raw("UPDATE orvex_fin.bordero SET codigo_banco_movimento = 237, conta_corrente_movimento = 1 "
        "WHERE sequencial_bordero = 3");
    Abre();
    ASSERT_FALSE(Verifica(true).has_value());
    bordero_->Post();
    bordero_->ApplyUpdates();
    bordero_->CommitUpdates();
    LiberaCredito(*db_, *bordero_);
    EXPECT_EQ(Comitado("SELECT sequencial_conta_corrente FROM orvex_fin.movimento_bancario"), "2");
}

TEST_F(Liberacao, AFailureInTheMiddleOfTheReleaseLeavesNoMovement) {
    // The bordereau's release fails after the movement was inserted.
    Falha("BEFORE UPDATE OF sequencial_movimento_bancario ON orvex_fin.bordero "
          "FOR EACH ROW WHEN (NEW.sequencial_movimento_bancario IS NOT NULL)");
    // The trigger already exists when this save runs, but its WHEN condition ignores a row whose
    // movement key is NULL. Only the release, which sets the key, sets it off.
    Prepara();
    const std::string antes = Estado();
    try {
        LiberaCredito(*db_, *bordero_);
        FAIL() << "the release went through";
    } catch (const EDBEngineError& e) {
        // Comparing the text proves that the injected failure stopped the release and not some
        // earlier error.
        EXPECT_EQ(e.Message(), QStringLiteral("falha injetada"));
    }
    EXPECT_EQ(Estado(), antes);
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.movimento_bancario"), "0");
    // The row in memory must match the rolled-back database too, or the window would show a
    // release that does not exist.
    EXPECT_TRUE(bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).IsNull());
    EXPECT_TRUE(bordero_->FieldByName(QStringLiteral("DATA_LIBERACAO_USUARIO")).IsNull());
}

TEST_F(Liberacao, AReconciledMovementBlocksTheUndo) {
    Prepara();
    LiberaCredito(*db_, *bordero_);
    // No WHERE is needed: SetUp removed the demo's movement, so the one just released is the only
    // one.
    Admin("UPDATE orvex_fin.movimento_bancario SET situacao = 'C'");  // the reconciliation's
    const QVariant mov = bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).Value();
    EXPECT_TRUE(MovimentoConciliado(*db_, mov));
    const std::string antes = Estado();
    try {
        DesfazLiberacao(*db_, *bordero_);
        FAIL() << "the undo went through";
    } catch (const EDBEngineError& e) {
        // The undo refuses by itself, even when the caller has not asked MovimentoConciliado
        // first.
        EXPECT_EQ(e.Message(), kMovimentoConciliado);
    }
    EXPECT_EQ(Estado(), antes);
    EXPECT_EQ(bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).Value(), mov);
}

TEST_F(Liberacao, AFailureInTheMiddleOfTheUndoKeepsTheRelease) {
    Prepara();
    LiberaCredito(*db_, *bordero_);
    // The release is cleared first, then the delete fails.
    Falha("BEFORE DELETE ON orvex_fin.movimento_bancario FOR EACH ROW");
    const std::string antes = Estado();
    const QVariant mov = bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).Value();
    EXPECT_THROW(DesfazLiberacao(*db_, *bordero_), EDBEngineError);
    EXPECT_EQ(Estado(), antes);
    // The line ends with the number of movements. Checking for "|1" makes sure the comparison
    // above was made on a released bordereau and not on one that never had a movement.
    EXPECT_EQ(antes.substr(antes.size() - 2), "|1");
    EXPECT_EQ(bordero_->FieldByName(QStringLiteral("SEQUENCIAL_MOVIMENTO_BANCARIO")).Value(), mov);
    EXPECT_FALSE(bordero_->FieldByName(QStringLiteral("DATA_LIBERACAO_USUARIO")).IsNull());
}

}  // namespace
}  // namespace orvex::receivables
