// A library loaded as the host loads the module, carrying the bank files and the helper
// threads: it makes a return and reads it, and LibExit stops what it started.
#include <exception>

#include "boleto/arquivo_texto.h"
#include "boleto/cobranca.h"
#include "platform/core/ajudantes.h"
#include "tests/boleto/arquivos_teste.h"

#define EXPORTA extern "C" __attribute__((visibility("default")))

namespace {

__attribute__((constructor)) void Carregar() { boleto::InicializaUnidades(); }

}  // namespace

// An Itaú CNAB 400 return of ATitulos details at ACaminho; false on any error.
EXPORTA bool FazerRetorno(const char* ACaminho, int ATitulos) {
    using namespace boleto;
    try {
        auto c = teste::Cobranca();
        c->SetLayoutArquivo(laCNAB400);
        TblTitulo t;
        teste::Preencher(t, "341", "0057", "", "12345", "6");
        for (int i = 0; i < ATitulos; ++i) {
            t.SetNossoNumero(QString::number(10000000 + i));
            t.SetSeuNumero(QString::number(i));
            c->Titulos().Add(t);
        }
        const QString caminho = QString::fromUtf8(ACaminho);
        c->SetNomeArquivo(caminho);
        if (!c->GerarRemessa()) return false;
        const QStringList remessa = arquivo::LerLinhasRetorno(caminho);
        arquivo::GravarArquivo(caminho, arquivo::CodificarRemessa(teste::RetornoItau(remessa)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The titles read from the return at ACaminho, or -1 on an error.
EXPORTA int LerRetorno(const char* ACaminho) {
    try {
        boleto::TblCobranca c;
        c.SetNomeArquivo(QString::fromUtf8(ACaminho));
        return c.LerRetorno() ? c.Titulos().Count() : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

EXPORTA void LibExit() { orvex::PararAjudantes(); }
