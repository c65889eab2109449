#pragma once
// Compressed bodies for the HTTP tests: windowBits 31 gives gzip, 15 zlib, -15 raw deflate.
#include <zlib.h>

#include <QByteArray>

namespace pixteste {

inline QByteArray Comprimir(const QByteArray& dados, int windowBits) {
    z_stream s{};
    deflateInit2(&s, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&s, uLong(dados.size()))) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.constData()));
    s.avail_in = uInt(dados.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(int(s.total_out));
    deflateEnd(&s);
    return out;
}

}  // namespace pixteste
