#pragma once
// The clipboard and the printer, each behind one service that tests replace (as the message
// dialogs are, dialogs.h). The default services use the system clipboard and the system's
// printers (CUPS).

#include <QPageLayout>
#include <QString>
#include <functional>

class QPrinter;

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

// Draws the pages of a job on the printer it is given (calling newPage() between pages).
using TPrintRender = std::function<void(QPrinter& printer)>;

class IPrinterService {
public:
    virtual ~IPrinterService() = default;
    // Prints on the named printer (empty: the default one) without asking anything. Raises
    // when there is no printer or the job cannot be printed.
    virtual void Print(const QString& jobTitle, const QPageLayout& layout,
                       const QString& printerName, const TPrintRender& render) = 0;
    // Shows the pages in a print preview, from which the user may print or save them.
    virtual void Preview(const QString& jobTitle, const QPageLayout& layout,
                         const TPrintRender& render) = 0;
};

IPrinterService& Printer();
void SetPrinterService(IPrinterService* service);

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

class TScopedPrinterService {
public:
    explicit TScopedPrinterService(IPrinterService& service);
    ~TScopedPrinterService();
    TScopedPrinterService(const TScopedPrinterService&) = delete;
    TScopedPrinterService& operator=(const TScopedPrinterService&) = delete;

private:
    IPrinterService* previous_;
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
