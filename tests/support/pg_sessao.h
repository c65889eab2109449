#pragma once
// A test's own connection for plain SQL: values read back as text, a server error raised (or
// returned, for statements that must fail).

#include <libpq-fe.h>

#include <stdexcept>
#include <string>

namespace orvex::test {

class TSessao {
public:
    explicit TSessao(PGconn* c) : c_(c) {}
    ~TSessao() { PQfinish(c_); }
    TSessao(const TSessao&) = delete;
    TSessao& operator=(const TSessao&) = delete;

    // The first column of the first row ("" when null; without rows, the count of rows the
    // statement touched, "" for statements that count none); the server's error raises.
    std::string Valor(const std::string& sql) {
        PGresult* r = PQexec(c_, sql.c_str());
        const auto st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
            std::string e = m ? m : PQerrorMessage(c_);
            PQclear(r);
            throw std::runtime_error(e);
        }
        std::string v = PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : PQcmdTuples(r);
        PQclear(r);
        return v;
    }
    // The first column of every row, a line each.
    std::string Linhas(const std::string& sql) {
        PGresult* r = PQexec(c_, sql.c_str());
        std::string v;
        for (int i = 0; i < PQntuples(r); ++i) v += std::string(PQgetvalue(r, i, 0)) + "\n";
        PQclear(r);
        return v;
    }
    // The server's message for a statement that must fail ("<no error>" when it did not).
    std::string Erro(const std::string& sql) {
        try {
            Valor(sql);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "<no error>";
    }

    // A statement sent without waiting for it (it may wait on another session's lock), and its
    // end: "<no error>" or the server's message, as Erro gives them.
    void Envia(const std::string& sql) {
        if (!PQsendQuery(c_, sql.c_str())) throw std::runtime_error(PQerrorMessage(c_));
    }
    std::string Recebe() {
        std::string e = "<no error>";
        while (PGresult* r = PQgetResult(c_)) {
            const auto st = PQresultStatus(r);
            if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
                const char* m = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
                e = m ? m : PQerrorMessage(c_);
            }
            PQclear(r);
        }
        return e;
    }
    // The server process of this session.
    int Pid() const { return PQbackendPID(c_); }

    // What the server reports for a statement that fails.
    struct TFalha {
        std::string mensagem, detalhe, sqlstate, restricao, tabela, coluna;
    };
    TFalha Falha(const std::string& sql) {
        PGresult* r = PQexec(c_, sql.c_str());
        auto campo = [r](int f) {
            const char* v = PQresultErrorField(r, f);
            return std::string(v ? v : "");
        };
        TFalha e{campo(PG_DIAG_MESSAGE_PRIMARY), campo(PG_DIAG_MESSAGE_DETAIL),
                 campo(PG_DIAG_SQLSTATE),        campo(PG_DIAG_CONSTRAINT_NAME),
                 campo(PG_DIAG_TABLE_NAME),      campo(PG_DIAG_COLUMN_NAME)};
        PQclear(r);
        return e;
    }

private:
    PGconn* c_;
};

}  // namespace orvex::test
