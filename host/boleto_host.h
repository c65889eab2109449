#pragma once
// The host's boleto command: prints a title described by a "path=value" file (see
// boleto/titulo_arquivo.h) to a PDF and, when asked, to a PNG page image.

#include <QString>

class QImage;

namespace orvex::host {

// Writes the image aside and moves it into place: a failed write (a full disk) leaves an
// earlier file whole instead of a truncated image.
bool GravaPng(const QImage& AImagem, const QString& AArquivo);

// 0 when done; errors go to stderr with 1.
int ImprimeBoleto(const QString& ATitulo, const QString& APdf, const QString& APng, int ADpi);

}  // namespace orvex::host
