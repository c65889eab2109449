#pragma once
// Bank files on disk. A remittance is ASCII with CR LF after every line, no byte-order mark,
// written whole or not at all. A return is decoded by its byte-order mark (UTF-8, UTF-16) or,
// without one, as Windows-1252, the Latin code page the files come in; its lines may end with
// CR LF, LF or CR. Nothing here depends on the locale.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/core/arquivo.h"

namespace boleto::arquivo {

// Every line followed by CR LF. A character outside ASCII is refused (the writers never make
// one: every field goes through FormatarCampo).
QByteArray CodificarRemessa(const QStringList& ALinhas);

// The text of a return file's bytes; ANomeArquivo names the file in the error of a text that is
// not valid in the encoding its byte-order mark announces.
QString DecodificarRetorno(const QByteArray& ABytes, const QString& ANomeArquivo);

// The lines of a text; a break at the very end does not start another line.
QStringList DividirLinhas(const QString& ATexto);

// The lines of a return file's bytes: DividirLinhas of DecodificarRetorno, without holding the
// text of the whole file besides its lines.
QStringList LinhasRetorno(const QByteArray& ABytes, const QString& ANomeArquivo);

// The whole file. Raises the platform's file error when it cannot be read, and refuses what is
// not a regular file (a FIFO, a device) and a file larger than ALimite bytes.
QByteArray LerArquivo(const QString& ACaminho, qint64 ALimite = orvex::kTamanhoMaximoRetorno);

// LinhasRetorno of the file ACaminho, with the errors of LerArquivo, read piece by piece: the
// bytes of a large return are never held whole besides its lines.
QStringList LerLinhasRetorno(const QString& ACaminho,
                             qint64 ALimite = orvex::kTamanhoMaximoRetorno);

// Writes the file whole or not at all: the bytes go to a new file with a temporary name in the
// same folder (created exclusively, readable and writable by the owner only), flushed to disk,
// which then replaces ACaminho in one step. On any failure the temporary file is removed and
// an existing file at ACaminho stays as it was.
void GravarArquivo(const QString& ACaminho, const QByteArray& AConteudo);

// GravarArquivo of CodificarRemessa, without a copy of the whole file in memory: a line outside
// ASCII is refused before anything is created.
void GravarRemessa(const QString& ACaminho, const QStringList& ALinhas);

}  // namespace boleto::arquivo
