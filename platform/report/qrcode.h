#pragma once
// QR symbols for report images: the text in byte mode, one pixel per module, black on white,
// with a quiet zone of the given number of modules around it.

#include <QByteArray>
#include <QImage>

namespace orvex::report {

// Error-correction level M. Raises EReportError when the text does not fit a QR symbol.
QImage DesenharQRCode(const QByteArray& ADados, int AZonaSilencio);

}  // namespace orvex::report
