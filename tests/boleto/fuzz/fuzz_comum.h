#pragma once
// What every return-reader fuzz target shares: the input decoded and split as a return file
// is, and the check that a reader either reads or refuses with the library's own error.

#include <cstdint>
#include <cstdlib>
#include <QStringList>

#include "boleto/arquivo_texto.h"
#include "boleto/boleto_init.h"
#include "boleto/cobranca.h"
#include "boleto/erros.h"

namespace fuzz {

inline QStringList Linhas(const uint8_t* dados, size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), qsizetype(tamanho));
    try {
        return boleto::arquivo::DividirLinhas(boleto::arquivo::DecodificarRetorno(bytes, "fuzz"));
    } catch (const boleto::Exception&) {
        return {};
    }
}

// Runs a reader: a refusal must be one of the library's errors; anything else escapes and
// stops the fuzzer. A reader never makes more titles than there are lines.
template <class F>
void Ler(const QStringList& linhas, F&& leitor) {
    boleto::InicializaUnidades();
    boleto::TblCobranca cobranca;
    try {
        leitor(cobranca, linhas);
    } catch (const boleto::Exception&) {
    }
    if (cobranca.Titulos().Count() > linhas.size()) std::abort();
}

}  // namespace fuzz
