#include "suite/Rotinas.h"

namespace orvex::module {

QString Espacos(int n) { return n > 0 ? QString(n, QLatin1Char(' ')) : QString(); }

QString Trim(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= u' ') ++b;
    while (e > b && s.at(e - 1).unicode() <= u' ') --e;
    return s.mid(b, e - b);
}

}  // namespace orvex::module
