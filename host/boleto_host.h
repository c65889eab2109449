#pragma once
// The host's boleto command: prints a title described by a "path=value" file (see
// boleto/titulo_arquivo.h) to a PDF and, when asked, to a PNG page image.

#include <QString>

namespace orvex::host {

// 0 when done; errors go to stderr with 1.
int ImprimeBoleto(const QString& ATitulo, const QString& APdf, const QString& APng, int ADpi);

}  // namespace orvex::host
