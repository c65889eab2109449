#pragma once
// Text in the Windows ANSI code page 1252, the code page of the bank files: the one codec of
// the project.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace orvex {

// The bytes of the text, or nothing when a character has no place in the code page (the index
// of the first such character goes to `posicaoInvalida`).
std::optional<QByteArray> ParaCp1252(const QString& texto, qsizetype* posicaoInvalida = nullptr);

// The text of bytes in the code page; the five bytes it leaves unused read as the control
// characters of the same number, as Windows reads them.
QString DeCp1252(QByteArrayView bytes);

// The same into n UTF-16 units at destino, for text that is put in place by the caller.
void AlargarCp1252(const char* bytes, qsizetype n, char16_t* destino);

}  // namespace orvex
