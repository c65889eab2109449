#pragma once
// The host's boleto command: prints a title described by a "path=value" file (see
// boleto/titulo_arquivo.h) to a PDF and, when asked, to a PNG page image.

#include <QString>

class QImage;

namespace orvex::host {

// Writes the image aside and moves it into place: a failed write (a full disk) leaves an
// earlier file whole instead of a truncated image. Empty when written; otherwise what went
// wrong, for the user ("Não foi possível gravar o arquivo "x.png": a pasta não existe").
QString GravaPng(const QImage& AImagem, const QString& AArquivo);

// "orvex_host: " and the message on one line of stderr, in UTF-8, written whole: a NUL cannot
// cut it short nor a control character garble it (those are written as \xNN or \uNNNN).
void Erro(const QString& AMensagem);

// 0 when done; errors go to stderr with 1.
int ImprimeBoleto(const QString& ATitulo, const QString& APdf, const QString& APng, int ADpi);

}  // namespace orvex::host
