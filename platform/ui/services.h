#pragma once
// The clipboard behind a service that tests replace (as the message dialogs are, dialogs.h;
// printing goes through the report engine's output service, platform/report), and the
// hourglass cursor.

#include <QString>

namespace orvex::ui {

class IClipboardService {
public:
    virtual ~IClipboardService() = default;
    virtual QString AsText() = 0;
    // Replaces the clipboard's contents with the text.
    virtual void SetAsText(const QString& text) = 0;
};

IClipboardService& Clipboard();
// nullptr puts the default service back; the caller keeps ownership.
void SetClipboardService(IClipboardService* service);

// Puts a service in place for one scope and the previous one back afterwards.
class TScopedClipboardService {
public:
    explicit TScopedClipboardService(IClipboardService& service);
    ~TScopedClipboardService();
    TScopedClipboardService(const TScopedClipboardService&) = delete;
    TScopedClipboardService& operator=(const TScopedClipboardService&) = delete;

private:
    IClipboardService* previous_;
};

// The hourglass cursor for as long as the object lives, the normal cursor back afterwards, also
// when the work raises. Nested ones keep the hourglass until the outermost ends.
class THourGlass {
public:
    THourGlass();
    ~THourGlass();
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

    // True while any hourglass is up.
    static bool Showing();
};

}  // namespace orvex::ui
