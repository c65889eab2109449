/*
 * Hands out one clipboard, the system's or a substitute set for the whole process, and counts
 * nested hourglasses so that just the outermost one changes Qt's cursor. Substitutes are held by
 * plain pointer and must outlive their use.
 */
#include "platform/ui/services.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

namespace orvex::ui {

namespace {

class TSystemClipboard : public IClipboardService {
public:
    QString AsText() override {
        QClipboard* c = QGuiApplication::clipboard();
        return c ? c->text() : QString();
    }
    void SetAsText(const QString& text) override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
    }
};

IClipboardService* clipboard = nullptr;

int hourGlassDepth = 0;

}  // namespace

IClipboardService& Clipboard() {
    static TSystemClipboard system;
    return clipboard ? *clipboard : system;
}

void SetClipboardService(IClipboardService* service) { clipboard = service; }

// Scopes must end in reverse order of their creation, because each one puts back the service it
// found when it began.
TScopedClipboardService::TScopedClipboardService(IClipboardService& service)
    : previous_(clipboard) {
    clipboard = &service;
}

TScopedClipboardService::~TScopedClipboardService() { clipboard = previous_; }

THourGlass::THourGlass() {
    if (hourGlassDepth++ == 0 && qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

THourGlass::~THourGlass() {
    if (--hourGlassDepth == 0 && qApp) QApplication::restoreOverrideCursor();
}

bool THourGlass::Showing() { return hourGlassDepth > 0; }

}  // namespace orvex::ui
