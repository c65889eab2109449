#pragma once
// Inflating a reply, never past a cap: a small compressed body must not become gigabytes.

#include <QByteArray>

namespace http {

enum class TInflar { NaoComprimido, Ok, Excedeu, Corrompido };

// gzip, zlib or the first entry of a ZIP archive, told apart by their first bytes; anything
// else is NaoComprimido and `saida` is left alone.
TInflar Inflar(const QByteArray& dados, qint64 maximo, QByteArray& saida);

}  // namespace http
