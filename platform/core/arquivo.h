#pragma once
#include <QByteArray>
#include <QString>

namespace orvex {

// Writes the whole content to the path, or nothing at all: the bytes go to a temporary file
// in the same folder (created exclusively, readable by the owner only while it is written),
// reach the disk, take the permissions of a newly created file and are then renamed over the
// path, so a reader never sees half a file and a failure leaves the old file as it was.
// Returns 0, or the errno of the step that failed (the temporary file is removed then).
int GravaArquivoCompleto(const QString& caminho, const QByteArray& conteudo) noexcept;

}  // namespace orvex
