// A row that names a header (a title or an instruction its bordereau, a cheque its custody
// batch, a return row its custody return) writes the header once per transaction, through the
// savepoint the data layer runs each statement in and the one it applies cached updates in. A
// savepoint rolled back takes its write away, and the next row writes the header again. Run by
// a login through the data layer, as the windows run their statements. The server counts the
// writes (the header table's updates in the transaction), an update rolled back as one made.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "db/direitos_fixture.h"
#include "platform/db/db.h"

namespace {

using orvex::db::EDatabaseError;
using orvex::db::TDatabase;
using orvex::db::TQuery;
using orvex::db::TUpdateSQL;
using orvex::test::Direitos;

class Cabecalho : public Direitos {
protected:
    void SetUp() override {
        Direitos::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        conexao_ = um_->connect();
        camada_ = std::make_unique<TDatabase>();
        camada_->SetHandle(conexao_);
        // As the module starts its session.
        Executa("SET ROLE orvex_user");
        Executa("CALL pkg_orvex.set_empresa(1)");
    }
    void TearDown() override {
        camada_.reset();
        if (conexao_) PQfinish(conexao_);
        conexao_ = nullptr;
        Direitos::TearDown();
    }

public:
    // A statement through the data layer: in a transaction, in a savepoint of its own.
    void Executa(const std::string& sql) {
        TQuery q;
        q.SetDatabase(camada_.get());
        q.SetSQLText(QString::fromStdString(sql));
        q.ExecSQL();
    }
    std::string Erro(const std::string& sql) {
        try {
            Executa(sql);
        } catch (const EDatabaseError& e) {
            return e.Message().toStdString();
        }
        return "<no error>";
    }
    // A transaction, and the count of the header table's updates from its start.
    void Inicia(const std::string& tabela) {
        camada_->StartTransaction();
        tabela_ = tabela;
        antes_ = 0;
        antes_ = Escritas();
    }
    // The updates in the transaction, rolled-back ones too. The server's count for the
    // transaction may still hold the session's earlier transactions, until it reports them.
    int Escritas() {
        TQuery q;
        q.SetDatabase(camada_.get());
        q.SetSQLText(
            QStringLiteral("SELECT n_tup_upd FROM pg_stat_xact_user_tables "
                           "WHERE schemaname = 'orvex_fin' AND relname = :TABELA"));
        q.ParamByName(QStringLiteral("TABELA")).SetAsString(QString::fromStdString(tabela_));
        q.Open();
        return int(q.FieldByName(QStringLiteral("N_TUP_UPD")).AsInteger()) - antes_;
    }

    // The custody return reader's save: return rows kept in a cached dataset and applied at
    // once (one savepoint for all), each naming a custody item of return 1.
    std::string AplicaRetorno(const std::vector<int>& itens) {
        TQuery linhas;
        linhas.SetDatabase(camada_.get());
        linhas.SetSQLText(
            QStringLiteral("SELECT * FROM ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM WHERE 1 = 0"));
        TUpdateSQL grava;
        grava.SetInsertSQL(QStringLiteral(
            "INSERT INTO ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM (ID_CUSTODIA_CHEQUE_RETORNO, "
            "ID_CUSTODIA_CHEQUE_ITEM) VALUES (:ID_CUSTODIA_CHEQUE_RETORNO, "
            ":ID_CUSTODIA_CHEQUE_ITEM)"));
        linhas.SetCachedUpdates(true);
        linhas.SetUpdateObject(&grava);
        linhas.Open();
        for (int item : itens) {
            linhas.Append();
            linhas.FieldByName(QStringLiteral("ID_CUSTODIA_CHEQUE_RETORNO")).SetAsFloat(1);
            linhas.FieldByName(QStringLiteral("ID_CUSTODIA_CHEQUE_ITEM")).SetAsFloat(item);
            linhas.Post();
        }
        try {
            linhas.ApplyUpdates();
        } catch (const EDatabaseError& e) {
            return e.Message().toStdString();
        }
        linhas.CommitUpdates();
        return "<no error>";
    }

protected:
    PGconn* conexao_ = nullptr;
    std::unique_ptr<TDatabase> camada_;
    std::string tabela_;
    int antes_ = 0;
};

// Rows that come into a header and one that leaves in one transaction, then, in another, a row
// whose write of the header is rolled back, the row again, and one more change.
struct Vinculos {
    const char* nome;
    std::string tabela;  // the header's table
    std::string prepara;
    std::vector<std::string> entram;
    std::string sai;
    std::string desfeito;  // written, rolled back, then written again
    std::string depois;
    std::string estado;  // the rows the header has, as the owner reads them
    std::string estado1, estado2;
};

// The ways a savepoint that wrote the header ends rolled back.
struct Desfaz {
    const char* nome;
    void (*desfaz)(Cabecalho&, const std::string& sql);
};

TEST_F(Cabecalho, AHeaderIsWrittenOncePerTransactionAndAgainAfterASavepointRolledBack) {
    const std::vector<Vinculos> casos = {
        {"titles and an instruction into bordereau 3",
         "bordero",
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
         "WHERE sequencial_titulo_receber IN (5, 6, 10); "
         "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = NULL "
         "WHERE sequencial_titulo_receber = 5",
         {"UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 3 "
          "WHERE sequencial_titulo_receber = 5",
          "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 3 "
          "WHERE sequencial_titulo_receber = 6",
          "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = 3 "
          "WHERE sequencial_titulo_receber = 5"},
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
         "WHERE sequencial_titulo_receber = 6",
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 3 "
         "WHERE sequencial_titulo_receber = 10",
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
         "WHERE sequencial_titulo_receber = 5",
         "SELECT concat_ws(' / ', (SELECT string_agg(sequencial_titulo_receber::text, ',' "
         "ORDER BY 1) FROM orvex_fin.titulo_receber WHERE sequencial_bordero = 3), "
         "(SELECT string_agg(sequencial_titulo_receber::text, ',' ORDER BY 1) "
         "FROM orvex_fin.instrucao_titulo WHERE sequencial_bordero = 3))",
         "5 / 5",
         "10 / 5"},
        {"cheques into a custody batch the login makes",
         "custodia_cheque",
         "DELETE FROM orvex_fin.custodia_cheque WHERE id_custodia_cheque = 90",
         {"INSERT INTO orvex_fin.custodia_cheque (id_custodia_cheque, codigo_empresa, "
          "sequencial_conta_corrente) VALUES (90, 1, 1)",
          "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
          "sequencial_cheque_pre) VALUES (90, 1)",
          "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
          "sequencial_cheque_pre) VALUES (90, 2)",
          "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
          "sequencial_cheque_pre) VALUES (90, 3)"},
         "DELETE FROM orvex_fin.custodia_cheque_item WHERE id_custodia_cheque = 90 "
         "AND sequencial_cheque_pre = 3",
         "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, "
         "sequencial_cheque_pre) VALUES (90, 3)",
         "DELETE FROM orvex_fin.custodia_cheque_item WHERE id_custodia_cheque = 90 "
         "AND sequencial_cheque_pre = 2",
         "SELECT string_agg(sequencial_cheque_pre::text, ',' ORDER BY 1) "
         "FROM orvex_fin.custodia_cheque_item WHERE id_custodia_cheque = 90",
         "1,2",
         "1,3"},
        {"rows into custody return 1",
         "custodia_cheque_retorno",
         "DELETE FROM orvex_fin.custodia_cheque_retorno_item WHERE id_custodia_cheque_retorno = 1",
         {"INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
          "id_custodia_cheque_item) VALUES (1, 1)",
          "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
          "id_custodia_cheque_item) VALUES (1, 2)",
          "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
          "id_custodia_cheque_item) VALUES (1, 3)"},
         "DELETE FROM orvex_fin.custodia_cheque_retorno_item WHERE id_custodia_cheque_retorno = 1 "
         "AND id_custodia_cheque_item = 3",
         "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
         "id_custodia_cheque_item) VALUES (1, 3)",
         "DELETE FROM orvex_fin.custodia_cheque_retorno_item WHERE id_custodia_cheque_retorno = 1 "
         "AND id_custodia_cheque_item = 2",
         "SELECT string_agg(id_custodia_cheque_item::text, ',' ORDER BY 1) "
         "FROM orvex_fin.custodia_cheque_retorno_item WHERE id_custodia_cheque_retorno = 1",
         "1,2",
         "1,3"},
    };
    const Desfaz desfazimentos[] = {
        {"a statement that fails after writing it: the data layer rolls its savepoint back",
         [](Cabecalho& t, const std::string& sql) {
             EXPECT_EQ(t.Erro("DO $$BEGIN " + sql + "; RAISE EXCEPTION 'recusado'; END$$"),
                       "recusado");
         }},
        {"a savepoint of the caller's rolled back",
         [](Cabecalho& t, const std::string& sql) {
             t.Executa("SAVEPOINT janela");
             t.Executa(sql);
             t.Executa("ROLLBACK TO SAVEPOINT janela");
             t.Executa("RELEASE SAVEPOINT janela");
         }},
    };
    for (const Vinculos& c : casos)
        for (const Desfaz& d : desfazimentos) {
            SCOPED_TRACE(std::string(c.nome) + " / " + d.nome);
            Admin(c.prepara);

            Inicia(c.tabela);
            for (const std::string& sql : c.entram) Executa(sql);
            Executa(c.sai);
            EXPECT_EQ(Escritas(), 1);
            camada_->Commit();
            EXPECT_EQ(admin_->Valor(c.estado), c.estado1);

            Inicia(c.tabela);
            d.desfaz(*this, c.desfeito);
            EXPECT_EQ(Escritas(), 1);
            Executa(c.desfeito);
            EXPECT_EQ(Escritas(), 2);
            Executa(c.depois);
            EXPECT_EQ(Escritas(), 2);
            camada_->Commit();
            EXPECT_EQ(admin_->Valor(c.estado), c.estado2);
        }
}

// The return reader's save applies its rows in one savepoint: one write for them all, and a
// save refused on the way takes its write away, so the next save writes the return again.
TEST_F(Cabecalho, TheReturnReadersSaveWritesItsReturnOnceAndAgainAfterARefusal) {
    Inicia("custodia_cheque_retorno");
    EXPECT_EQ(AplicaRetorno({1, 99}),
              "O item de custódia 99 não pertence à empresa do retorno de custódia 1.");
    EXPECT_EQ(Escritas(), 1);
    EXPECT_EQ(AplicaRetorno({1, 2, 3}), "<no error>");
    EXPECT_EQ(Escritas(), 2);
    camada_->Commit();
    EXPECT_EQ(admin_->Valor("SELECT string_agg(id_custodia_cheque_item::text, ',' ORDER BY 1) "
                            "FROM orvex_fin.custodia_cheque_retorno_item "
                            "WHERE id_custodia_cheque_retorno = 1"),
              "1,2,3");
}

// Only the rows that name a header mark it written: a login can neither set the mark on a
// header nor make one born with it, which would spare a later transaction of its own the write.
TEST_F(Cabecalho, ALoginCannotMarkAHeaderWritten) {
    auto um = Entra(*um_, 1);
    struct Tabela {
        const char* nome;
        std::string chave, insere;
    };
    const Tabela tabelas[] = {
        {"bordero", "sequencial_bordero",
         "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
         "codigo_factoring, codigo_carteira, transacao_vinculo) "
         "VALUES (92, 1, '2024-06-20', 10, 1, "},
        {"custodia_cheque", "id_custodia_cheque",
         "INSERT INTO orvex_fin.custodia_cheque (id_custodia_cheque, codigo_empresa, "
         "sequencial_conta_corrente, transacao_vinculo) VALUES (92, 1, 1, "},
        {"custodia_cheque_retorno", "id_custodia_cheque_retorno",
         "INSERT INTO orvex_fin.custodia_cheque_retorno (id_custodia_cheque_retorno, "
         "codigo_empresa, sequencial_conta_corrente, codigo_agencia, numero_conta, "
         "transacao_vinculo) VALUES (92, 1, 1, 1234, 12345, "},
    };
    const std::string proxima = "(pg_current_xact_id()::text::bigint + 1)::text::xid8";
    for (const Tabela& t : tabelas) {
        SCOPED_TRACE(t.nome);
        const std::string tabela = std::string("orvex_fin.") + t.nome;
        EXPECT_EQ(um->Erro("UPDATE " + tabela +
                           " SET transacao_vinculo = pg_current_xact_id() "
                           "WHERE " +
                           t.chave + " = 1"),
                  std::string("permission denied for table ") + t.nome);
        for (const std::string& marca : {std::string("pg_current_xact_id()"), proxima}) {
            um->Valor("BEGIN");
            EXPECT_EQ(um->Valor(t.insere + marca + ") RETURNING transacao_vinculo IS NULL"), "t");
            EXPECT_EQ(um->Erro(t.insere + marca + ") ON CONFLICT (" + t.chave +
                               ") DO UPDATE SET transacao_vinculo = EXCLUDED.transacao_vinculo"),
                      std::string("permission denied for table ") + t.nome);
            um->Valor("ROLLBACK");
        }
    }
}

}  // namespace
