#pragma once
// The stand-in host: its connection, the session rows it leaves for the module, and the
// module loaded with dlopen.

#include <libpq-fe.h>

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace orvex::host {

class IRemessaCustodiaCheque;
class IRetornoCustodiaCheque;

class EHost : public std::runtime_error {
public:
    explicit EHost(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Opens the host's connection (libpq connection string; empty: libpq's environment).
PGconn* Conecta(const QString& conninfo);

// What the suite's host does at login: the suite's role, the national-language settings and
// the current company.
void IniciaSessao(PGconn* conn, int empresa);

// Writes the session rows: the connection parameters (never the password), "LANGUAGE" and
// "DEFAULT COMPANY", each as NAME "*BDE*" + parameter.
void GravaParametrosSessao(PGconn* conn, const QString& idioma, const QString& empresa);

// The programs of the windows the host opens: the user's rights in a window are those of its
// program (orvex.permissao_programa).
inline constexpr const char* kProgramaBordero = "TF_BORDERO";
inline constexpr const char* kProgramaRemessaCustodia = "TF_REMESSACUSTODIACHEQUE";
inline constexpr const char* kProgramaRetornoCustodia = "TF_RETORNOCUSTODIACHEQUE";

// Sets the session's current program, as the suite's host does before it opens a window.
void DefinePrograma(PGconn* conn, const char* programa);

// The module loaded with dlopen and its five exports.
class TModulo {
public:
    explicit TModulo(const QString& caminho);
    ~TModulo();
    TModulo(const TModulo&) = delete;
    TModulo& operator=(const TModulo&) = delete;

    void (*DBSync)(void*, PGconn*, void*) = nullptr;
    void (*ex_bordero)(void*, unsigned char) = nullptr;
    // The custody exports take the forms' contract (suite/host_custodia.h), not the forms.
    void (*ex_remessa_custodia_cheque_bradesco)(IRemessaCustodiaCheque**) = nullptr;
    void (*ex_retorno_custodia_cheque_bradesco)(IRetornoCustodiaCheque*) = nullptr;
    void (*LibExit)() = nullptr;

private:
    void* handle_ = nullptr;
};

// Opens the module's bordereau window in its program (modal: returns once it is closed).
void AbreBordero(PGconn* conn, TModulo& modulo, bool modal);

}  // namespace orvex::host
