// Tying titles to a bordereau and untying them against PostgreSQL, on the demo data: each
// refusal with its message and nothing written, the company and bank of the bordereau kept,
// removal all or none, and two sessions racing for one title.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/db/db.h"
#include "receivables/U_Bordero_Dados.h"
#include "receivables/U_Bordero_Titulos.h"
#include "support/pg_fixture.h"

namespace orvex::receivables {
namespace {

using orvex::db::TDatabase;
using orvex::db::TQuery;

// Demo bordereaux: 1 company 1 at Bradesco (237), 2 company 1 at a factoring, 4 company 2 at
// Bradesco with a remittance generated from it for title 11.
const TBorderoTitulos kBanco{1, 1, 237, true};
const TBorderoTitulos kFactoring{2, 1, 0, false};
const TBorderoTitulos kEmpresa2{4, 2, 237, true};

class Titulos : public orvex::test::DataBaseTest {
protected:
    PGconn* Conecta() override {
        return PQconnectdb((tdb_->conninfo() + " user=orvex_demo").c_str());
    }

    // Which bordereau each title is in ("-" when free), by key: "1:1 2:1 3:2 ...".
    std::string Vinculos() {
        return Comitado(
            "SELECT string_agg(sequencial_titulo_receber || ':' || "
            "coalesce(sequencial_bordero::text, '-'), ' ' ORDER BY sequencial_titulo_receber) "
            "FROM orvex_fin.titulo_receber");
    }
    std::string BorderoDe(int titulo) {
        return Comitado("SELECT coalesce(sequencial_bordero::text, '-') FROM "
                        "orvex_fin.titulo_receber WHERE sequencial_titulo_receber = " +
                        std::to_string(titulo));
    }
    // On the table owner's connection.
    void Admin(const std::string& sql) {
        PGconn* c = tdb_->connect();
        PGresult* r = PQexec(c, sql.c_str());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQresultErrorMessage(r);
        PQclear(r);
        PQfinish(c);
    }
    // The window's verificaRemessa without its dialog.
    std::function<bool(double)> SemRemessa(const TBorderoTitulos& b) {
        return [this, b](double chave) {
            TQuery q;
            q.SetDatabase(db_.get());
            q.SetSQLText(sql::RemessaDoBordero(true));
            q.ParamByName(QStringLiteral("SEQUENCIAL_BORDERO")).SetAsFloat(b.Sequencial);
            q.ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsFloat(chave);
            q.Open();
            return q.IsEmpty();
        };
    }
    static QString Recusa(const std::function<void()>& acao) {
        try {
            acao();
        } catch (const ERecusaTitulo& e) {
            return e.Mensagem();
        }
        return QStringLiteral("(aceito)");
    }
};

TEST_F(Titulos, ByNumberEachRefusalHasItsMessageAndTiesNothing) {
    struct Caso {
        const char* numero;
        TBorderoTitulos bordero;
        QString mensagem;
    };
    const Caso casos[] = {
        {"10270-1", kFactoring, kTituloNaoAutorizado},  // not approved
        {"10261-1", kFactoring, kTituloPix},            // boleto with a PIX QR code
        {"10261-1", kBanco, kTituloPix},
        {"10199-1", kFactoring, kTituloInexistente},    // written off
        {"10231-1", kFactoring, kTituloInexistente},    // already in bordereau 1
        {"20015-1", kFactoring, kTituloInexistente},    // of company 2
        {"99999-9", kFactoring, kTituloInexistente},
        {"x' OR ''='", kFactoring, kTituloInexistente},
    };
    const std::string antes = Vinculos();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_EQ(Recusa([&] {
                      const double chave =
                          TituloDoNumero(*db_, c.bordero, QString::fromUtf8(c.numero), {}, {});
                      VinculaTitulo(*db_, c.bordero, chave);
                  }),
                  c.mensagem);
        EXPECT_EQ(Vinculos(), antes);
    }
}

TEST_F(Titulos, ByNumberTheCompanysFreeTitleIsTied) {
    // "10250-1" is also a title of company 2 (14): only company 1's (5) is found.
    const double chave = TituloDoNumero(*db_, kFactoring, QStringLiteral("10250-1"), {}, {});
    EXPECT_EQ(chave, 5);
    VinculaTitulo(*db_, kFactoring, chave);
    EXPECT_EQ(BorderoDe(5), "2");
    EXPECT_EQ(BorderoDe(14), "-");
    // In "Banco" mode a title goes by number when a remittance sent it to the bank.
    VinculaTitulo(*db_, kBanco, TituloDoNumero(*db_, kBanco, QStringLiteral("10280-1"), {}, {}));
    EXPECT_EQ(BorderoDe(10), "1");
}

TEST_F(Titulos, ASharedNumberAsksWhichTitleAndChecksTheApprovalOfThePickedOne) {
    // A second open title with number 10250-2 in company 1, not approved, after the approved 6.
    Admin("INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
          "codigo_empresa_local, data_vencimento, situacao_aprovacao) "
          "VALUES ('10250-2', 99.00, 1, 1, '2024-09-01', 'P')");
    const double nova = std::stod(RawValue("SELECT max(sequencial_titulo_receber) FROM orvex_fin.titulo_receber"));
    QString perguntou;
    auto cancela = [&](const QString& sql) {
        perguntou = sql;
        return QVariant();
    };
    EXPECT_EQ(Recusa([&] { TituloDoNumero(*db_, kFactoring, QStringLiteral("10250-2"), {}, cancela); }),
              kOperacaoCancelada);
    EXPECT_TRUE(perguntou.contains(QStringLiteral("TR.NUMERO_TITULO = '10250-2'")));
    // The unapproved one picked: refused, though the first title with the number is approved.
    auto escolheNova = [&](const QString&) { return QVariant(qint64(nova)); };
    EXPECT_EQ(Recusa([&] { TituloDoNumero(*db_, kFactoring, QStringLiteral("10250-2"), {}, escolheNova); }),
              kTituloNaoAutorizado);
    auto escolhe6 = [&](const QString&) { return QVariant(qint64(6)); };
    EXPECT_EQ(TituloDoNumero(*db_, kFactoring, QStringLiteral("10250-2"), {}, escolhe6), 6);
    // A pick in the lookup wins over the number query.
    EXPECT_EQ(TituloDoNumero(*db_, kFactoring, QStringLiteral("10250-2"), QVariant(qint64(5)), {}), 5);
    // The tie itself refuses an unapproved title, whatever picked it.
    EXPECT_EQ(Recusa([&] { VinculaTitulo(*db_, kFactoring, nova); }), kTituloInexistente);
    EXPECT_EQ(BorderoDe(int(nova)), "-");
}

TEST_F(Titulos, AStalePickNeverMovesATitleOutOfAnotherBordereau) {
    // Title 1 is in bordereau 1; a pick made before that still names it.
    EXPECT_EQ(Recusa([&] { VinculaTitulo(*db_, kFactoring, 1); }), kTituloInexistente);
    EXPECT_EQ(BorderoDe(1), "1");
    // Nor a PIX title, a written-off one or one of another company, by key.
    for (int chave : {7, 9, 13}) {
        SCOPED_TRACE(chave);
        EXPECT_EQ(Recusa([&] { VinculaTitulo(*db_, kFactoring, chave); }), kTituloInexistente);
        EXPECT_EQ(BorderoDe(chave), "-");
    }
}

TEST_F(Titulos, ByRemittanceTheEligibleTitlesGoTogetherAndThePixOnesAreLeftOut) {
    EXPECT_TRUE(VinculaRemessa(*db_, kBanco, QStringLiteral("2")));
    EXPECT_EQ(BorderoDe(5), "1");
    EXPECT_EQ(BorderoDe(6), "1");
    EXPECT_EQ(BorderoDe(7), "-");  // PIX
    // Remittance 3 went to Itaú: not for a Bradesco bordereau, and tying nothing it is
    // refused as the user cannot tell it from a typo.
    EXPECT_EQ(Recusa([&] { VinculaRemessa(*db_, kBanco, QStringLiteral("3")); }),
              kRemessaInexistente);
    EXPECT_EQ(BorderoDe(10), "-");
    // Remittance 4 holds company 2's titles: not for company 1's bordereau.
    const std::string antes = Vinculos();
    EXPECT_EQ(Recusa([&] { VinculaRemessa(*db_, kFactoring, QStringLiteral("4")); }),
              kRemessaInexistente);
    EXPECT_EQ(Vinculos(), antes);
    EXPECT_EQ(Recusa([&] { VinculaRemessa(*db_, kBanco, QStringLiteral("999")); }),
              kRemessaInexistente);
    EXPECT_EQ(Recusa([&] { VinculaRemessa(*db_, kBanco, QStringLiteral("2;x")); }),
              QStringLiteral("'2;x' não é um valor inteiro válido"));
    EXPECT_EQ(Vinculos(), antes);
}

TEST_F(Titulos, ByInstructionOnlyTheCompanysTitlesAndInBankModeItsBanks) {
    // Bradesco bordereau: titles 5 and 6 (remittance 2 at Bradesco); not 10 (sent to Itaú),
    // not 7 (PIX), not 13 (company 2).
    EXPECT_EQ(VinculaInstrucao(*db_, kBanco, QStringLiteral("1")), 2);
    EXPECT_EQ(Vinculos(), "1:1 2:1 3:2 4:2 5:1 6:1 7:- 8:- 9:- 10:- 11:4 12:4 13:- 14:- 15:6 16:6 17:6");
    // Factoring bordereau of company 1: whatever the bank.
    EXPECT_EQ(VinculaInstrucao(*db_, kFactoring, QStringLiteral(" 1 ")), 1);
    EXPECT_EQ(BorderoDe(10), "2");
    EXPECT_EQ(Recusa([&] { VinculaInstrucao(*db_, kFactoring, QStringLiteral("77")); }),
              kInstrucaoSemTitulos);
    // Nothing left with instruction 1 for the factoring bordereau.
    EXPECT_EQ(Recusa([&] { VinculaInstrucao(*db_, kFactoring, QStringLiteral("1")); }),
              kInstrucaoSemTitulos);
    EXPECT_EQ(DescricaoInstrucao(*db_, QStringLiteral(" 2")), QStringLiteral("Pedido de baixa"));
    EXPECT_EQ(DescricaoInstrucao(*db_, QStringLiteral("77")), QString());
}

TEST_F(Titulos, RemovingSeveralTitlesUntiesAllOrNone) {
    EXPECT_TRUE(DesvinculaTitulos(*db_, kBanco, {1, 2}, SemRemessa(kBanco)));
    EXPECT_EQ(BorderoDe(1), "-");
    EXPECT_EQ(BorderoDe(2), "-");
    // Title 11 of bordereau 4 went in a remittance generated from it: 12 stays too.
    EXPECT_FALSE(DesvinculaTitulos(*db_, kEmpresa2, {12, 11}, SemRemessa(kEmpresa2)));
    EXPECT_EQ(BorderoDe(11), "4");
    EXPECT_EQ(BorderoDe(12), "4");
}

TEST_F(Titulos, AFailureInTheMiddleOfARemovalUntiesNothing) {
    // The second title's update fails, after the first one's went through.
    Admin("CREATE FUNCTION public.falha() RETURNS trigger LANGUAGE plpgsql AS "
          "$$BEGIN RAISE EXCEPTION 'falha injetada'; END$$");
    Admin("CREATE TRIGGER falha BEFORE UPDATE ON orvex_fin.titulo_receber FOR EACH ROW "
          "WHEN (OLD.sequencial_titulo_receber = 2) EXECUTE FUNCTION public.falha()");
    const std::string antes = Vinculos();
    EXPECT_THROW(DesvinculaTitulos(*db_, kBanco, {1, 2}, SemRemessa(kBanco)),
                 orvex::db::EDBEngineError);
    EXPECT_EQ(Vinculos(), antes);
    EXPECT_FALSE(db_->InTransaction());
}

TEST_F(Titulos, AUserWithoutUpdateRightsNeitherAddsNorRemoves) {
    PGconn* c = PQconnectdb((tdb_->conninfo() + " user=orvex_consulta").c_str());
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    {
        TDatabase consulta;
        consulta.SetHandle(c);
        const std::string antes = Vinculos();
        EXPECT_EQ(Recusa([&] { VinculaTitulo(consulta, kFactoring, 5); }), kSemDireitoAlterar);
        EXPECT_EQ(Recusa([&] { VinculaRemessa(consulta, kBanco, QStringLiteral("2")); }),
                  kSemDireitoAlterar);
        EXPECT_EQ(Recusa([&] { VinculaInstrucao(consulta, kBanco, QStringLiteral("1")); }),
                  kSemDireitoAlterar);
        EXPECT_EQ(Recusa([&] { DesvinculaTitulos(consulta, kBanco, {1}, {}); }), kSemDireitoAlterar);
        EXPECT_EQ(Vinculos(), antes);
    }
    PQfinish(c);
}

TEST_F(Titulos, TwoSessionsRacingForOneTitleTieItOnce) {
    // The first session ties title 5 to bordereau 1 and has not committed yet.
    Raw("BEGIN");
    Raw("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 1 "
        "WHERE sequencial_titulo_receber = 5 AND sequencial_bordero IS NULL");
    const std::string pid = RawValue("SELECT pg_backend_pid()");

    // The second picked the same title while it was free.
    QString resultado;
    std::thread outra([&] {
        PGconn* c = PQconnectdb((tdb_->conninfo() + " user=orvex_demo").c_str());
        {
            TDatabase db;
            db.SetHandle(c);
            resultado = Recusa([&] { VinculaTitulo(db, kFactoring, 5); });
        }
        PQfinish(c);
    });
    // Until the second waits on the first's row lock.
    while (Comitado("SELECT count(*) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                    "WHERE NOT l.granted AND a.datname = current_database() AND a.pid <> " +
                    pid) == "0")
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Raw("COMMIT");
    outra.join();
    EXPECT_EQ(resultado, kTituloInexistente);
    EXPECT_EQ(BorderoDe(5), "1");
}

}  // namespace
}  // namespace orvex::receivables
