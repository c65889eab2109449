/*
 * Encodes bytes as a QR symbol with libqrencode and copies its modules into a grayscale image;
 * version 0 lets the library pick the size.
 */
#include "platform/report/qrcode.h"

#include <qrencode.h>

#include <memory>

#include "platform/report/report.h"

namespace orvex::report {

QImage DesenharQRCode(const QByteArray& ADados, int AZonaSilencio) {
    std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(int(ADados.size()), reinterpret_cast<const unsigned char*>(ADados.data()),
                          0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr) throw EReportError(QStringLiteral("Texto grande demais para um QR Code"));
    const int z = std::max(0, AZonaSilencio);
    // A 21-module symbol with a zone of 4 gives 29 pixels a side.
    const int lado = qr->width + 2 * z;
    QImage img(lado, lado, QImage::Format_Grayscale8);
    img.fill(255);
    for (int y = 0; y < qr->width; ++y) {
        uchar* linha = img.scanLine(y + z);
        // Bit 0 is the module's colour; the other bits tell its role.
        for (int x = 0; x < qr->width; ++x)
            if (qr->data[y * qr->width + x] & 1) linha[x + z] = 0;
    }
    return img;
}

}  // namespace orvex::report
