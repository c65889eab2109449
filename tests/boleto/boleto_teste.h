#pragma once
// Titles of the boleto tests, loaded from the fixture files of titulos/ plus lines of their own.

#include <gtest/gtest.h>

#include <memory>

#include "boleto/boleto_form.h"
#include "boleto/boleto_init.h"
#include "boleto/titulo_arquivo.h"

namespace boleto::teste {

inline QString ArquivoTitulo(const char* ANome) {
    return QStringLiteral(ORVEX_TITULOS_DIR "/") + QLatin1String(ANome);
}

// The fixture file, then the extra lines.
inline std::unique_ptr<TblTitulo> TituloDe(const char* AArquivo, const QString& AMais = {}) {
    InicializaUnidades();
    auto t = std::make_unique<TblTitulo>();
    CarregarTitulo(*t, ArquivoTitulo(AArquivo));
    CarregarTituloTexto(*t, AMais, QStringLiteral("caso"));
    return t;
}

inline QString Texto(const TBoleto& f, const QString& ANome) { return f.Label(ANome).Caption; }

}  // namespace boleto::teste
