/*
 * Recognises compressed data by its first bytes and inflates it under a cap. Inflar picks the
 * format and, for a ZIP entry, finds where its data starts; Stream then runs zlib block by block.
 * The caller's output is assigned only on Ok, so a failure leaves it untouched.
 */
#include "platform/http/descompressao.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace http {

namespace {

quint16 Le16(const uchar* p) { return quint16(p[0] | (p[1] << 8)); }
quint32 Le32(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

// windowBits: 15 + 32 reads gzip or zlib, -15 raw deflate.
TInflar Stream(const uchar* dados, qsizetype tamanho, int windowBits, qint64 maximo,
               QByteArray& saida) {
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (inflateInit2(&s, windowBits) != Z_OK) return TInflar::Corrompido;
    QByteArray out;
    s.next_in = const_cast<Bytef*>(dados);
    s.avail_in = static_cast<uInt>(tamanho);
    char bloco[64 * 1024];
    int rc = Z_OK;
    TInflar resultado = TInflar::Ok;
    while (rc != Z_STREAM_END) {
        s.next_out = reinterpret_cast<Bytef*>(bloco);
        s.avail_out = sizeof bloco;
        rc = inflate(&s, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            resultado = TInflar::Corrompido;
            break;
        }
        const qsizetype n = qsizetype(sizeof bloco - s.avail_out);
        // Tested before appending: with a cap of 100000, a first full block of 65536 fits and a
        // second would make 131072, so it is dropped.
        if (out.size() + n > maximo) {
            resultado = TInflar::Excedeu;
            break;
        }
        out.append(bloco, n);
        if (rc == Z_OK && n == 0 && s.avail_in == 0) {  // truncated input
            resultado = TInflar::Corrompido;
            break;
        }
    }
    inflateEnd(&s);
    if (resultado == TInflar::Ok) saida = std::move(out);
    return resultado;
}

}  // namespace

TInflar Inflar(const QByteArray& dados, qint64 maximo, QByteArray& saida) {
    const auto* p = reinterpret_cast<const uchar*>(dados.constData());
    const qsizetype n = dados.size();
    if (n >= 2 && p[0] == 0x1f && p[1] == 0x8b) return Stream(p, n, 15 + 32, maximo, saida);
    // A zlib header has method 8 in the low nibble, a window code up to 7 in the high one, and
    // both bytes together divisible by 31: 0x78 0x9C is 30876, or 31 * 996.
    if (n >= 2 && (p[0] & 0x0f) == 8 && (p[0] >> 4) <= 7 && ((p[0] << 8) | p[1]) % 31 == 0)
        return Stream(p, n, 15 + 32, maximo, saida);
    if (n >= 30 && std::memcmp(p, "PK\x03\x04", 4) == 0) {
        const quint16 metodo = Le16(p + 8);
        const quint32 comprimido = Le32(p + 18);
        // The fixed ZIP header takes 30 bytes, followed by the file name and the extra field:
        // lengths 5 and 0 put the data at 35.
        const qsizetype inicio = 30 + Le16(p + 26) + Le16(p + 28);
        if (inicio > n) return TInflar::Corrompido;
        // A size of 0 is written when the entry was streamed: take the rest.
        const qsizetype tamanho =
            comprimido == 0 ? n - inicio : std::min<qsizetype>(comprimido, n - inicio);
        if (metodo == 0) {
            if (tamanho > maximo) return TInflar::Excedeu;
            saida = dados.mid(inicio, tamanho);
            return TInflar::Ok;
        }
        // ZIP entries hold deflate data with no zlib or gzip header, hence -15.
        if (metodo == 8) return Stream(p + inicio, tamanho, -15, maximo, saida);
        return TInflar::Corrompido;
    }
    return TInflar::NaoComprimido;
}

}  // namespace http
