#pragma once
// The faces of the PDF writer's texts: the standard faces take WinAnsi, and a text WinAnsi
// cannot hold takes a Unicode TrueType face that fontconfig finds.

#include <QByteArray>
#include <QStringView>
#include <string>
#include <vector>

namespace orvex::report {

// The text in WinAnsi (code page 1252); false when a character has no code there. Control
// characters become blanks.
bool ToWinAnsi(QStringView text, std::string& out);

// The TrueType files of a sans-serif face with Arial's metrics (Liberation Sans where
// installed), best first, looked up once per process; empty when fontconfig offers none.
const std::vector<QByteArray>& UnicodeFaces(bool bold);

}  // namespace orvex::report
