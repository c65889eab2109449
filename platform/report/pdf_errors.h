#pragma once
// libharu's error codes in the user's words.

#include <hpdf.h>

#include <QString>

namespace orvex::report {

// What a libharu error code means, in Portuguese, for those a document can meet; the others
// are named by their codes.
QString HpdfError(HPDF_STATUS code, HPDF_STATUS detail);

}  // namespace orvex::report
