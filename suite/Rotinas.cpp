/*
 * Makes the blank runs that fill unused columns in fixed-width records.
 */
#include "suite/Rotinas.h"

namespace orvex::module {

QString Espacos(int n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

}  // namespace orvex::module
