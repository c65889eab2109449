#pragma once
// Text in the Windows ANSI code page 1252, the code page of the bank files.

#include <QByteArray>
#include <QString>
#include <optional>

namespace orvex::receivables {

// The bytes of the text, or nothing when a character has no place in the code page (the index
// of the first such character goes to `posicaoInvalida`).
std::optional<QByteArray> ParaCp1252(const QString& texto, qsizetype* posicaoInvalida = nullptr);

}  // namespace orvex::receivables
