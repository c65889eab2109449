#include "platform/ui/services.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>
#include <stdexcept>

namespace orvex::ui {

namespace {

bool NobodyCanAnswer() {
    return qApp == nullptr || QGuiApplication::platformName() == QLatin1String("offscreen");
}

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

class TSystemPrinter : public IPrinterService {
public:
    void Print(const QString& jobTitle, const QPageLayout& layout, const QString& printerName,
               const TPrintRender& render) override {
        const QString name =
            printerName.isEmpty() ? QPrinterInfo::defaultPrinterName() : printerName;
        if (name.isEmpty() || QPrinterInfo::printerInfo(name).isNull())
            throw std::runtime_error(printerName.isEmpty()
                                         ? std::string("Nenhuma impressora está instalada.")
                                         : "A impressora " + printerName.toStdString() +
                                               " não está instalada.");
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName(name);
        printer.setDocName(jobTitle);
        printer.setPageLayout(layout);
        render(printer);
        if (printer.printerState() == QPrinter::Error)
            throw std::runtime_error("Não foi possível imprimir " + jobTitle.toStdString() + ".");
    }

    void Preview(const QString& jobTitle, const QPageLayout& layout,
                 const TPrintRender& render) override {
        if (NobodyCanAnswer()) {
            std::fprintf(stderr, "[Visualização] %s\n", jobTitle.toLocal8Bit().constData());
            return;
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(jobTitle);
        printer.setPageLayout(layout);
        QPrintPreviewDialog dlg(&printer);
        dlg.setWindowTitle(jobTitle);
        dlg.setWindowState(Qt::WindowMaximized);
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                         [&](QPrinter* p) { render(*p); });
        dlg.exec();
    }
};

IClipboardService* clipboard = nullptr;
IPrinterService* printerService = nullptr;

int hourGlassDepth = 0;

}  // namespace

IClipboardService& Clipboard() {
    static TSystemClipboard system;
    return clipboard ? *clipboard : system;
}

void SetClipboardService(IClipboardService* service) { clipboard = service; }

IPrinterService& Printer() {
    static TSystemPrinter system;
    return printerService ? *printerService : system;
}

void SetPrinterService(IPrinterService* service) { printerService = service; }

TScopedClipboardService::TScopedClipboardService(IClipboardService& service)
    : previous_(clipboard) {
    clipboard = &service;
}

TScopedClipboardService::~TScopedClipboardService() { clipboard = previous_; }

TScopedPrinterService::TScopedPrinterService(IPrinterService& service) : previous_(printerService) {
    printerService = &service;
}

TScopedPrinterService::~TScopedPrinterService() { printerService = previous_; }

THourGlass::THourGlass() {
    if (hourGlassDepth++ == 0 && qApp) QApplication::setOverrideCursor(Qt::WaitCursor);
}

THourGlass::~THourGlass() {
    if (--hourGlassDepth == 0 && qApp) QApplication::restoreOverrideCursor();
}

bool THourGlass::Showing() { return hourGlassDepth > 0; }

}  // namespace orvex::ui
