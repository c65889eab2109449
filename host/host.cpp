/*
 * Prepares a PostgreSQL session and drives a dynamically loaded library from it. The connection
 * from Conecta must first go through IniciaSessao, which sets its role and company. The rows of
 * GravaParametrosSessao are then inserted on that same connection. SQL statements go through one
 * helper that turns a server error into EHost. TModulo resolves its exports while it is
 * constructed, so a constructed object has no missing entry point.
 */
#include "host/host.h"

#include <dlfcn.h>

#include <QByteArray>
#include <memory>
#include <string>
#include <vector>

namespace orvex::host {

namespace {

struct PGresultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Resultado = std::unique_ptr<PGresult, PGresultDeleter>;

Resultado Executa(PGconn* conn, const char* sql, const std::vector<QByteArray>& valores = {}) {
    std::vector<const char*> ps;
    // The array holds pointers into valores, so the byte arrays must stay alive and unchanged
    // until PQexecParams returns. QByteArray ends its data with a zero byte, which text-format
    // parameters need.
    for (const auto& v : valores) ps.push_back(v.constData());
    Resultado r(PQexecParams(conn, sql, static_cast<int>(ps.size()), nullptr, ps.data(), nullptr,
                             nullptr, 0));
    const auto st = PQresultStatus(r.get());
    // Commands such as CALL and INSERT, and queries that return rows, both count as success. On a
    // throw the text is already copied into the exception when r clears the result.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw EHost(QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed());
    return r;
}

}  // namespace

PGconn* Conecta(const QString& conninfo) {
    PGconn* conn = PQconnectdb(conninfo.toUtf8().constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        // The error text belongs to the connection, so it is copied before PQfinish frees it. A
        // failed connection must still be finished.
        QString erro = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        PQfinish(conn);
        throw EHost(QStringLiteral("Não foi possível conectar ao banco de dados: ") + erro);
    }
    return conn;
}

void IniciaSessao(PGconn* conn, int empresa) {
    // The role comes first, so both calls below run with the rights of orvex_user.
    Executa(conn, "SET ROLE orvex_user");
    Executa(conn, "CALL orvex.set_nls_parameters()");
    Executa(conn, "CALL pkg_orvex.set_empresa($1)", {QByteArray::number(empresa)});
}

void GravaParametrosSessao(PGconn* conn, const QString& idioma, const QString& empresa) {
    std::vector<std::pair<QString, QString>> linhas;
    auto adiciona = [&](const char* nome, const char* valor) {
        // A null or empty value leaves no row.
        if (valor && *valor) linhas.emplace_back(QString::fromUtf8(nome), QString::fromUtf8(valor));
    };
    // What the module needs to connect on its own; the password stays with libpq's own
    // settings (PGPASSWORD, the password file), never in a table.
    adiciona("host", PQhost(conn));
    adiciona("port", PQport(conn));
    adiciona("dbname", PQdb(conn));
    adiciona("user", PQuser(conn));
    linhas.emplace_back(QStringLiteral("LANGUAGE"), idioma);
    linhas.emplace_back(QStringLiteral("DEFAULT COMPANY"), empresa);
    int ordem = 0;
    // Numbering follows the rows kept: with all four connection values present LANGUAGE gets 5,
    // with one skipped it gets 4.
    for (const auto& [nome, valor] : linhas)
        Executa(conn,
                "INSERT INTO orvex.orvex_session (name, n_value, c_value) VALUES ($1, $2, $3)",
                {(QStringLiteral("*BDE*") + nome).toUtf8(), QByteArray::number(++ordem),
                 valor.toUtf8()});
}

void DefinePrograma(PGconn* conn, const char* programa) {
    Executa(conn, "CALL pkg_orvex.set_programa($1)", {QByteArray(programa)});
}

void AbreBordero(PGconn* conn, TModulo& modulo, bool modal) {
    DefinePrograma(conn, kProgramaBordero);
    modulo.ex_bordero(nullptr, modal ? 1 : 0);
}

TModulo::TModulo(const QString& caminho) {
    // RTLD_NOW makes an unresolved function fail here instead of at its first call.
    handle_ = dlopen(caminho.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        throw EHost(QStringLiteral("Não foi possível carregar o módulo: ") +
                    QString::fromLocal8Bit(dlerror()));
    auto busca = [this](const char* nome) {
        void* f = dlsym(handle_, nome);
        if (!f)
            throw EHost(QStringLiteral("O módulo não exporta %1").arg(QString::fromLatin1(nome)));
        return f;
    };
    // A constructor that throws never reaches the destructor, so the handle is closed here.
    try {
        DBSync = reinterpret_cast<decltype(DBSync)>(busca("DBSync"));
        ex_bordero = reinterpret_cast<decltype(ex_bordero)>(busca("ex_bordero"));
        ex_remessa_custodia_cheque_bradesco =
            reinterpret_cast<decltype(ex_remessa_custodia_cheque_bradesco)>(
                busca("ex_remessa_custodia_cheque_bradesco"));
        ex_retorno_custodia_cheque_bradesco =
            reinterpret_cast<decltype(ex_retorno_custodia_cheque_bradesco)>(
                busca("ex_retorno_custodia_cheque_bradesco"));
        LibExit = reinterpret_cast<decltype(LibExit)>(busca("LibExit"));
    } catch (...) {
        dlclose(handle_);
        throw;
    }
}

TModulo::~TModulo() {
    // The exported pointers are invalid after this. LibExit isn't called here: the owner must call
    // it while the object lives.
    if (handle_) dlclose(handle_);
}

}  // namespace orvex::host
