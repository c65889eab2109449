#pragma once
// Text helpers for fixed-width records.

#include <QString>

#include "platform/core/texto.h"

namespace orvex::module {

// A text of n blanks; empty for n of 0 or less.
QString Espacos(int n);

// Leading and trailing blanks and control characters removed, as the platform trims.
using orvex::Trim;

}  // namespace orvex::module
