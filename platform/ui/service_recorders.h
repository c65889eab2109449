#pragma once
// A clipboard for tests: it keeps its text.

#include <QString>

#include "platform/ui/services.h"

namespace orvex::ui {

class TClipboardRecorder : public IClipboardService {
public:
    QString AsText() override { return text; }
    void SetAsText(const QString& t) override {
        text = t;
        ++writes;
    }
    QString text;
    int writes = 0;
};

}  // namespace orvex::ui
