// The row check of the update objects against the real server, as a clerk's login: a modify or
// delete of a row that another session changed after the dataset read it is refused and writes
// nothing, at READ COMMITTED, REPEATABLE READ and SERIALIZABLE; a row written again unchanged,
// a change of what the dataset did not read from the row, and the dataset's own saves pass.

#include <QDateTime>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "db_fixture.h"
#include "support/pg_sessao.h"

namespace orvex::db::test {
namespace {

using orvex::test::ScopedTestLogin;
using orvex::test::TSessao;

const QString kAlterado = QStringLiteral(
    "Outro usuário alterou este registro depois que ele foi lido. Nada foi gravado; feche e abra "
    "o registro de novo para ver os dados atuais.");

// A header written again unchanged by its lines' trigger, as the suite's headers are; read
// through a view, with a looked-up group name and computed columns beside its own.
const char* const kEsquema = R"SQL(
CREATE TABLE public.grupo (id int PRIMARY KEY, nome varchar(30));
CREATE TABLE public.cabecalho (
    id       int PRIMARY KEY,
    nome     varchar(30) NOT NULL,
    valor    numeric(15,2),
    taxa     numeric(15,2) NOT NULL DEFAULT 0,
    data     date,
    momento  timestamp(0),
    grupo    int REFERENCES public.grupo,
    obs      text);
CREATE TABLE public.linha (id int PRIMARY KEY,
                           cabecalho int NOT NULL REFERENCES public.cabecalho);
CREATE FUNCTION public.marca_cabecalho() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
    UPDATE public.cabecalho SET id = id WHERE id = NEW.cabecalho;
    RETURN NULL;
END $$;
CREATE TRIGGER marca AFTER INSERT ON public.linha
    FOR EACH ROW EXECUTE FUNCTION public.marca_cabecalho();
CREATE VIEW public.v_cabecalho WITH (security_invoker = true) AS
    SELECT c.*, upper(c.nome)::varchar(30) AS apelido FROM public.cabecalho c;
GRANT SELECT, INSERT, DELETE ON public.grupo, public.cabecalho, public.linha TO orvex_user;
GRANT UPDATE (nome, valor, taxa, data, momento, grupo, obs) ON public.cabecalho TO orvex_user;
GRANT UPDATE (nome) ON public.grupo TO orvex_user;
GRANT SELECT ON public.v_cabecalho TO orvex_user;
INSERT INTO public.grupo VALUES (1, 'Um'), (2, 'Dois');
)SQL";

const char* const kLinhas =
    "DELETE FROM public.linha; DELETE FROM public.cabecalho;"
    "INSERT INTO public.cabecalho VALUES "
    "(1, 'Primeiro', 5000.00, 18.50, '2024-06-03', '2024-06-03 10:00:00', 1, 'nota'),"
    "(2, 'Segundo', NULL, 0, NULL, NULL, NULL, NULL)";

const char* const kConsulta =
    "SELECT V.ID, V.NOME, V.VALOR, V.TAXA, V.DATA, V.MOMENTO, V.GRUPO, G.NOME NOME_GRUPO,\n"
    "       V.APELIDO, V.VALOR * 2 DOBRO\n"
    "  FROM PUBLIC.V_CABECALHO V LEFT JOIN PUBLIC.GRUPO G ON G.ID = V.GRUPO\n"
    " ORDER BY V.ID";

// The clerk's connection is a login made as the README says; the tables are the owner's.
class RowCheck : public DbTest {
protected:
    PGconn* Conecta() override {
        tdb_->execute(kEsquema);
        tdb_->execute(kLinhas);
        login_ = std::make_unique<ScopedTestLogin>(*tdb_, "escriturario", std::vector<int>{1});
        return login_->connect();
    }
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        admin_ = std::make_unique<TSessao>(tdb_->connect());
        outro_ = std::make_unique<TSessao>(login_->connect());
    }
    void TearDown() override {
        outro_.reset();
        admin_.reset();
        DbTest::TearDown();
        login_.reset();
    }

    // A dataset of the headers on a database, as a window holds it.
    struct Janela {
        std::unique_ptr<TUpdateSQL> upd = std::make_unique<TUpdateSQL>();
        std::unique_ptr<TQuery> q = std::make_unique<TQuery>();
    };
    static std::unique_ptr<Janela> Abre(TDatabase* db, bool cached = true) {
        auto j = std::make_unique<Janela>();
        j->upd->SetModifySQL(
            "UPDATE PUBLIC.CABECALHO SET NOME = :NOME, VALOR = :VALOR, TAXA = COALESCE(:TAXA, 0),\n"
            "       DATA = :DATA, MOMENTO = :MOMENTO, GRUPO = :GRUPO\n"
            " WHERE ID = :OLD_ID");
        j->upd->SetInsertSQL(
            "INSERT INTO PUBLIC.CABECALHO (ID, NOME, VALOR, TAXA, DATA, MOMENTO, GRUPO)\n"
            "VALUES (:ID, :NOME, :VALOR, COALESCE(:TAXA, 0), :DATA, :MOMENTO, :GRUPO)");
        j->upd->SetDeleteSQL("DELETE FROM PUBLIC.CABECALHO WHERE ID = :OLD_ID");
        j->q->SetDatabase(db);
        j->q->SetSQLText(kConsulta);
        j->q->SetCachedUpdates(cached);
        j->q->SetUpdateObject(j->upd.get());
        j->q->Open();
        return j;
    }

    // A save as the windows make it: post, apply and commit in a transaction, rolled back on
    // error; the error's message, or "" when it saved.
    static QString Grava(TQuery& q) {
        TDatabase* db = q.Database();
        const bool propria = !db->InTransaction();
        if (propria) db->StartTransaction();
        try {
            q.CheckBrowseMode();
            q.ApplyUpdates();
            if (propria) db->Commit();
        } catch (const EDatabaseError& e) {
            if (propria && db->InTransaction()) db->Rollback();
            return e.Message();
        }
        q.CommitUpdates();
        return {};
    }

    std::string Linha(int id) {
        return admin_->Valor("SELECT row_to_json(c)::text FROM public.cabecalho c WHERE id = " +
                             std::to_string(id));
    }

    std::unique_ptr<ScopedTestLogin> login_;
    std::unique_ptr<TSessao> admin_;
    std::unique_ptr<TSessao> outro_;  // another session of the same clerk
};

TEST_F(RowCheck, ASaveOfARowAnotherSessionChangedIsRefusedAndWritesNothing) {
    struct Caso {
        int id;
        const char* outro;  // what the other session committed
        const char* coluna;
    };
    const Caso casos[] = {
        {1, "valor = 3500", "valor"},                       // an amount
        {1, "valor = NULL", "valor"},                       // emptied
        {1, "nome = 'Outro'", "nome"},                      // a text
        {1, "taxa = 16", "taxa"},                           // a column with a default
        {1, "data = '2024-06-04'", "data"},                 // a date
        {1, "momento = '2024-06-03 10:00:01'", "momento"},  // a second later
        {1, "grupo = 2", "grupo"},                          // the key of a looked-up row
        {2, "valor = 0", "valor"},                          // NULL filled in
        {2, "data = '2024-06-04'", "data"},
    };
    for (const Caso& c : casos)
        for (bool digitou : {false, true}) {
            SCOPED_TRACE(std::string(c.outro) +
                         (digitou ? ", with a change typed" : ", with nothing typed"));
            admin_->Valor(kLinhas);
            auto b = Abre(db_.get());
            ASSERT_TRUE(b->q->Locate("ID", c.id));
            outro_->Valor(std::string("UPDATE public.cabecalho SET ") + c.outro +
                          " WHERE id = " + std::to_string(c.id));
            const std::string doOutro = Linha(c.id);
            b->q->Edit();
            if (digitou) b->q->FieldByName("NOME").SetAsString("Digitado");
            b->q->Post();
            try {
                b->q->ApplyUpdates();
                ADD_FAILURE() << "not refused";
            } catch (const ERecordChanged& e) {
                EXPECT_EQ(e.Message(), kAlterado);
                EXPECT_EQ(e.Columns(), QStringList{c.coluna});
            }
            EXPECT_FALSE(db_->InTransaction());
            EXPECT_TRUE(b->q->UpdatesPending());
            EXPECT_EQ(Linha(c.id), doOutro);
            // Read again, the row saves.
            b->q->CancelUpdates();
            b->q->Refresh();
            ASSERT_TRUE(b->q->Locate("ID", c.id));
            b->q->Edit();
            b->q->FieldByName("NOME").SetAsString("Relido");
            EXPECT_EQ(Grava(*b->q), "");
            EXPECT_EQ(admin_->Valor("SELECT nome FROM public.cabecalho WHERE id = " +
                                    std::to_string(c.id)),
                      "Relido");
        }
}

TEST_F(RowCheck, WhatLeavesTheColumnsReadAsTheyWereDoesNotStopASave) {
    const char* const casos[] = {
        // A line's trigger writes the header again, unchanged: a new row version, same values.
        "INSERT INTO public.linha VALUES (1, 1)",
        "UPDATE public.cabecalho SET valor = 5000, data = data WHERE id = 1",
        // An amount the column stores as the dataset read it.
        "UPDATE public.cabecalho SET valor = 5000.001 WHERE id = 1",
        // A column the dataset did not read, and the looked-up group's name.
        "UPDATE public.cabecalho SET obs = 'outra nota' WHERE id = 1",
        "UPDATE public.grupo SET nome = 'Grupo um' WHERE id = 1",
    };
    for (const char* outro : casos) {
        SCOPED_TRACE(outro);
        admin_->Valor(kLinhas);
        auto b = Abre(db_.get());
        outro_->Valor(outro);
        const std::string obs = admin_->Valor("SELECT obs FROM public.cabecalho WHERE id = 1");
        ASSERT_TRUE(b->q->Locate("ID", 1));
        b->q->Edit();
        b->q->FieldByName("VALOR").SetAsString("4321,10");
        EXPECT_EQ(Grava(*b->q), "");
        EXPECT_EQ(admin_->Valor("SELECT valor || ' ' || coalesce(obs, '-') FROM public.cabecalho "
                                "WHERE id = 1"),
                  "4321.10 " + obs);
    }
}

TEST_F(RowCheck, ADeleteOfAChangedRowIsRefusedAndOfAnUnchangedRowGoes) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "applied at once");
        admin_->Valor(kLinhas);
        auto b = Abre(db_.get(), cached);
        ASSERT_TRUE(b->q->Locate("ID", 2));
        outro_->Valor("UPDATE public.cabecalho SET nome = 'Renomeado' WHERE id = 2");
        try {
            b->q->Delete();
            if (cached) b->q->ApplyUpdates();
            ADD_FAILURE() << "not refused";
        } catch (const ERecordChanged& e) {
            EXPECT_EQ(e.Message(), kAlterado);
            EXPECT_EQ(e.Columns(), QStringList{"nome"});
        }
        EXPECT_FALSE(db_->InTransaction());
        EXPECT_EQ(admin_->Valor("SELECT nome FROM public.cabecalho WHERE id = 2"), "Renomeado");
        // Read again, it goes; another row written again unchanged goes as well.
        if (cached) b->q->CancelUpdates();
        b->q->Refresh();
        outro_->Valor("UPDATE public.cabecalho SET nome = nome WHERE id = 1");
        for (int id : {2, 1}) {
            ASSERT_TRUE(b->q->Locate("ID", id));
            b->q->Delete();
        }
        if (cached) {
            EXPECT_EQ(Grava(*b->q), "");
        }
        EXPECT_EQ(admin_->Valor("SELECT count(*) FROM public.cabecalho"), "0");
    }
}

TEST_F(RowCheck, OwnSavesOneAfterAnotherTakeWhatTheServerStored) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "cached" : "applied at once");
        admin_->Valor(kLinhas);
        auto b = Abre(db_.get(), cached);
        auto salva = [&] { return cached ? Grava(*b->q) : (b->q->Post(), QString()); };
        // A new row: the rate left empty is stored as 0.
        b->q->Append();
        b->q->FieldByName("ID").SetAsInteger(3);
        b->q->FieldByName("NOME").SetAsString("Terceiro");
        EXPECT_EQ(salva(), "");
        EXPECT_EQ(b->q->FieldByName("TAXA").AsString(), "0");
        // Amounts rounded to the column's cents and a time to its second.
        b->q->Edit();
        b->q->FieldByName("VALOR").SetAsFloat(12.345);
        b->q->FieldByName("MOMENTO").SetAsDateTime(
            QDateTime(QDate(2024, 6, 21), QTime(10, 32, 0, 700)));
        EXPECT_EQ(salva(), "");
        EXPECT_EQ(b->q->FieldByName("VALOR").AsString(), "12.35");
        EXPECT_EQ(b->q->FieldByName("MOMENTO").AsDateTime(),
                  QDateTime(QDate(2024, 6, 21), QTime(10, 32, 1)));
        // The line's trigger writes the row again unchanged; the next saves pass.
        outro_->Valor("INSERT INTO public.linha VALUES (" + std::string(cached ? "1" : "2") +
                      ", 3)");
        for (const char* nome : {"Terceiro bis", "Terceiro ter"}) {
            b->q->Edit();
            b->q->FieldByName("NOME").SetAsString(nome);
            EXPECT_EQ(salva(), "");
        }
        EXPECT_EQ(admin_->Valor("SELECT nome || ' ' || valor || ' ' || taxa || ' ' || momento "
                                "FROM public.cabecalho WHERE id = 3"),
                  "Terceiro ter 12.35 0.00 2024-06-21 10:32:01");
        admin_->Valor("DELETE FROM public.linha");
    }
}

TEST_F(RowCheck, ARefusalInsideTheCallersTransactionUndoesTheApplyAndLeavesItUsable) {
    auto b = Abre(db_.get());
    for (int id : {2, 1}) {
        ASSERT_TRUE(b->q->Locate("ID", id));
        b->q->Edit();
        b->q->FieldByName("NOME").SetAsString("Mudado");
        b->q->Post();
    }
    outro_->Valor("UPDATE public.cabecalho SET valor = 1 WHERE id = 1");
    db_->StartTransaction();
    EXPECT_THROW(b->q->ApplyUpdates(), ERecordChanged);
    ASSERT_TRUE(db_->InTransaction());
    auto leitura = Query("SELECT string_agg(nome, ',' ORDER BY id) N FROM public.cabecalho");
    leitura->SetDatabase(db_.get());
    leitura->Open();
    EXPECT_EQ(leitura->FieldByName("N").AsString(), "Primeiro,Segundo");
    db_->Rollback();
    EXPECT_TRUE(b->q->UpdatesPending());
}

// Two sessions of one clerk save the same row. The second read it before the first saved and
// saves after: it waits for the first's lock, or comes once the first committed with a
// snapshot taken before or after that commit. Whatever the level, the first's save stays and
// the second writes nothing: at READ COMMITTED, and with a newer snapshot, it is refused as a
// changed row; with an older snapshot the server refuses it as a serialization failure.
TEST_F(RowCheck, TwoSessionsSavingOneRowAtEachIsolationLevel) {
    enum class Quando { Espera, InstantaneoAntigo, Depois };
    PGconn* conexaoA = login_->connect();
    TDatabase dbA;
    dbA.SetHandle(conexaoA);
    TDatabase* dbB = db_.get();
    for (const char* nivel : {"read committed", "repeatable read", "serializable"})
        for (bool exclui : {false, true})
            for (Quando quando : {Quando::Espera, Quando::InstantaneoAntigo, Quando::Depois}) {
                SCOPED_TRACE(std::string(nivel) + (exclui ? ", delete" : ", modify") +
                             (quando == Quando::Espera              ? ", waiting"
                              : quando == Quando::InstantaneoAntigo ? ", older snapshot"
                                                                    : ", after the commit"));
                admin_->Valor(kLinhas);
                for (TDatabase* d : {&dbA, dbB})
                    d->Execute(QStringLiteral("SET default_transaction_isolation = '%1'")
                                   .arg(QLatin1String(nivel)));
                auto a = Abre(&dbA);
                auto b = Abre(dbB);
                ASSERT_TRUE(a->q->Locate("ID", 1));
                ASSERT_TRUE(b->q->Locate("ID", 1));
                b->q->Edit();
                b->q->Post();  // nothing typed
                if (exclui) b->q->Delete();

                dbA.StartTransaction();
                a->q->Edit();
                a->q->FieldByName("VALOR").SetAsFloat(3500);
                a->q->FieldByName("TAXA").SetAsFloat(16);
                a->q->Post();
                a->q->ApplyUpdates();

                std::exception_ptr erro;
                auto segunda = [&] {
                    try {
                        b->q->ApplyUpdates();
                    } catch (...) {
                        erro = std::current_exception();
                    }
                };
                if (quando == Quando::Espera) {
                    dbB->StartTransaction();
                    const std::string pid = std::to_string(PQbackendPID(dbB->Handle()));
                    std::thread segundo(segunda);
                    bool esperou = false;
                    for (int i = 0; i < 10000 && !esperou; ++i) {
                        esperou = admin_->Valor(
                                      "SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid +
                                      " AND wait_event_type = 'Lock'") == "1";
                        if (!esperou) admin_->Valor("SELECT pg_sleep(0.01)");
                    }
                    EXPECT_TRUE(esperou);
                    dbA.Commit();
                    segundo.join();
                } else if (quando == Quando::InstantaneoAntigo) {
                    dbB->StartTransaction();
                    dbB->Execute("SELECT count(*) FROM public.grupo");
                    dbA.Commit();
                    segunda();
                } else {
                    dbA.Commit();
                    dbB->StartTransaction();
                    segunda();
                }
                const bool antigo =
                    quando != Quando::Depois && std::string(nivel) != "read committed";
                try {
                    if (erro) std::rethrow_exception(erro);
                    ADD_FAILURE() << "the second save went through";
                } catch (const ERecordChanged& e) {
                    EXPECT_FALSE(antigo);
                    EXPECT_EQ(e.Columns(), (QStringList{"valor", "taxa"}));
                } catch (const EDBEngineError& e) {
                    EXPECT_TRUE(antigo) << e.Message().toStdString();
                    EXPECT_EQ(e.SqlState(), "40001");
                } catch (const EDatabaseError& e) {
                    ADD_FAILURE() << e.Message().toStdString();
                }
                // The second window's save rolls back; the first's stays.
                if (dbB->InTransaction()) dbB->Rollback();
                EXPECT_EQ(admin_->Valor("SELECT valor || ' ' || taxa || ' ' || nome FROM "
                                        "public.cabecalho WHERE id = 1"),
                          "3500.00 16.00 Primeiro");
                a->q->CommitUpdates();
                // The second reads again and saves.
                b->q->CancelUpdates();
                b->q->Refresh();
                ASSERT_TRUE(b->q->Locate("ID", 1));
                if (exclui) {
                    b->q->Delete();
                } else {
                    b->q->Edit();
                    b->q->FieldByName("NOME").SetAsString("Segunda janela");
                }
                EXPECT_EQ(Grava(*b->q), "");
                EXPECT_EQ(admin_->Valor("SELECT coalesce((SELECT valor || ' ' || nome FROM "
                                        "public.cabecalho WHERE id = 1), 'excluído')"),
                          exclui ? "excluído" : "3500.00 Segunda janela");
            }
    for (TDatabase* d : {&dbA, dbB}) d->Execute("RESET default_transaction_isolation");
    dbA.SetHandle(nullptr);
    PQfinish(conexaoA);
}

}  // namespace
}  // namespace orvex::db::test
