#pragma once
// What the painter and the PDF writer share when they draw a prepared page.

#include <QImage>
#include <QRectF>
#include <vector>

#include "platform/report/report.h"

namespace orvex::report {

// The target rectangle of a picture in the device rectangle dr, drawn stretched, or at its own
// size (scaled by sx, sy) proportional and/or centred.
QRectF PictureRect(const QRectF& dr, const TQRPrintedItem& item, qreal sx, qreal sy);

// The dark modules of a barcode or QR picture as rectangles, in module units: a run of dark
// pixels in a row is one rectangle, and rows equal to the one above extend its rectangles
// downwards (one rectangle per bar of a barcode).
struct TModuleRun {
    int x0, x1, y0, y1;
};
std::vector<TModuleRun> ModuleRuns(const QImage& picture);

}  // namespace orvex::report
