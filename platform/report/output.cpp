// Output of prepared reports: PDF files, printers (CUPS through QPrinter) and the preview.

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>
#include <QToolButton>
#include <cstdio>

#include "platform/report/report.h"

namespace orvex::report {

namespace {

// The switch has no default, so the compiler can warn when a paper size is added without a case.
// The return after it covers a value outside the enumeration.
QPageSize PageSizeOf(const TQuickRep& report) {
    switch (report.Page.PaperSize) {
        case TQRPaperSize::A4:
            return QPageSize(QPageSize::A4);
        case TQRPaperSize::Letter:
            return QPageSize(QPageSize::Letter);
        case TQRPaperSize::Legal:
            return QPageSize(QPageSize::Legal);
    }
    return QPageSize(QPageSize::A4);
}

QPageLayout::Orientation OrientationOf(const TQuickRep& report) {
    return report.Page.Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                       : QPageLayout::Portrait;
}

// Pages go to the device as they are: the report keeps its own margins.
void SetUpPrinter(QPrinter& printer, const TQuickRep& report) {
    // Puts the painter's origin at the corner of the paper instead of the printable area. Together
    // with the zero margins below, this keeps the device's margins from being added to the
    // report's.
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(PageSizeOf(report), OrientationOf(report), QMarginsF()));
    printer.setDocName(report.ReportTitle);
}

// Pages count from 1. The device already has its first page open when painting begins, so newPage
// is called between pages: twice for three pages.
void RenderAll(TQuickRep& report, QPainter& painter, const std::function<bool()>& newPage) {
    for (int n = 1; n <= report.PageCount(); ++n) {
        if (n > 1 && !newPage())
            throw EReportError(QStringLiteral("Não foi possível iniciar a página %1").arg(n));
        report.RenderPage(n, painter);
    }
}

// Zoom as document readers do: Ctrl+plus and Ctrl+minus (Ctrl+= too, where plus needs Shift).
// The dialog zooms on the clicks of its tool buttons, not on their actions, so the keys click
// the buttons: its zoom box and fitting follow as they do for a click.
void AtalhosZoom(QPrintPreviewDialog& dlg, QToolBar& bar) {
    const auto liga = [&](const char* texto, const QList<QKeySequence>& teclas) {
        // The text the dialog gave its action, in the translation of Qt in force.
        const QString nome = QCoreApplication::translate("QPrintPreviewDialog", texto);
        for (QAction* a : bar.actions()) {
            // The toolbar also holds widgets that are not tool buttons, such as the zoom box; for
            // those the cast gives null and the action is passed over.
            auto* botao = qobject_cast<QToolButton*>(bar.widgetForAction(a));
            if (a->text() != nome || !botao) continue;
            auto* atalho = new QAction(&dlg);
            atalho->setShortcuts(teclas);
            dlg.addAction(atalho);
            QObject::connect(atalho, &QAction::triggered, botao, &QToolButton::click);
            // Stops at the first match, since Qt triggers neither of two actions that share a key.
            // If no text matches, the shortcut is simply not added.
            return;
        }
    };
    liga("Zoom in", {QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                     QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    liga("Zoom out", {QKeySequence::ZoomOut});
}

class TDefaultOutputService : public IReportOutputService {
public:
    void Preview(TQuickRep& report) override { ShowPreviewDialog(report); }
    void Print(TQuickRep& report) override { PrintOnPrinter(report); }
};

TDefaultOutputService& DefaultService() {
    static TDefaultOutputService service;
    return service;
}

// Null means the default service. The pointer is not owned and has no lock, so it must not be
// changed while another thread is printing.
IReportOutputService* g_service = nullptr;

}  // namespace

QStringList SystemPrinters() { return QPrinterInfo::availablePrinterNames(); }

QStringList IReportOutputService::Printers() { return SystemPrinters(); }

// Asks the service in force, so a PrinterIndex is a position in that service's list, which need
// not be the system's.
QStringList InstalledPrinters() { return ReportOutputService().Printers(); }

// Bypasses both the output service and QPrinter. Pages already prepared are reused, so exporting
// from the preview does not prepare the report again.
void TQuickRep::ExportToPdf(const QString& fileName) {
    if (!prepared_) Prepare();
    TQRPdfDocument pdf(ReportTitle);
    pdf.AddPages(*this);
    pdf.Save(fileName);
}

void TQuickRep::Print(QPrinter& printer) {
    if (!prepared_) Prepare();
    // Must come before begin: Qt ignores a document name set while the printer is painting.
    SetUpPrinter(printer, *this);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("Não foi possível imprimir na impressora \"%1\"")
                               .arg(printer.printerName()));
    RenderAll(*this, painter, [&] { return printer.newPage(); });
    // Ended by hand because the painter's destructor would discard the result, and a failed job
    // would pass for a printed one.
    if (!painter.end())
        throw EReportError(
            QStringLiteral("A impressão na impressora \"%1\" falhou").arg(printer.printerName()));
}

// By default this goes through PrintOnPrinter to the overload taking a QPrinter. A service must
// not call this overload from its own Print, or the two would call each other without end.
void TQuickRep::Print() { ReportOutputService().Print(*this); }

void TQuickRep::Preview() { ReportOutputService().Preview(*this); }

void PrintOnPrinter(TQuickRep& report) {
    const QStringList printers = InstalledPrinters();
    QString name;
    const int index = report.PrinterSettings.PrinterIndex;
    // With two printers, 0 and 1 are valid. A negative index, or one left over from a longer list,
    // falls back to the system's default printer.
    if (index >= 0 && index < printers.size())
        name = printers[index];
    else
        name = QPrinterInfo::defaultPrinterName();
    if (name.isEmpty()) throw EReportError(QStringLiteral("Nenhuma impressora está instalada."));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(name);
    if (!printer.isValid())
        throw EReportError(QStringLiteral("A impressora \"%1\" não está disponível.").arg(name));
    // A count of 0 or less still prints one copy.
    printer.setCopyCount(std::max(1, report.PrinterSettings.Copies));
    report.Print(printer);
}

// The dialog's handlers keep references to the report and the printer, so both must outlive it.
std::unique_ptr<QPrintPreviewDialog> CreatePreviewDialog(TQuickRep& report, QPrinter& printer) {
    if (!report.Prepared()) report.Prepare();
    SetUpPrinter(printer, report);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer);
    QPrintPreviewDialog* dlg = dialog.get();
    dlg->setWindowTitle(report.ReportTitle.isEmpty() ? QStringLiteral("Visualização")
                                                     : report.ReportTitle);
    QObject::connect(dlg, &QPrintPreviewDialog::paintRequested, dlg, [&report](QPrinter* p) {
        // The dialog can ask for the pages again after its user has changed the page setup, so the
        // report's own paper and orientation are put back before each painting.
        SetUpPrinter(*p, report);
        QPainter painter;
        if (!painter.begin(p)) return;
        // An exception must not travel through Qt's signal delivery. It goes to stderr and the
        // preview keeps the pages drawn so far.
        try {
            RenderAll(report, painter, [p] { return p->newPage(); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
    });
    if (QToolBar* bar = dlg->findChild<QToolBar*>()) {
        AtalhosZoom(*dlg, *bar);
        // Saving goes to PDF.
        bar->addSeparator();
        QAction* save = bar->addAction(QStringLiteral("Salvar PDF"));
        save->setObjectName(QStringLiteral("SalvarPDF"));
        QObject::connect(save, &QAction::triggered, dlg, [dlg, &report] {
            const QString file = QFileDialog::getSaveFileName(
                dlg, QStringLiteral("Salvar como"),
                (report.ReportTitle.isEmpty() ? QStringLiteral("relatorio") : report.ReportTitle) +
                    QStringLiteral(".pdf"),
                QStringLiteral("Arquivos PDF (*.pdf)"));
            // An empty name means the user cancelled.
            if (file.isEmpty()) return;
            try {
                report.ExportToPdf(file);
            } catch (const EReportError& e) {
                QMessageBox::critical(dlg, QStringLiteral("Erro"), e.Message());
            }
        });
    }
    if (auto* view = dlg->findChild<QPrintPreviewWidget*>()) view->fitInView();
    dlg->setWindowState(Qt::WindowMaximized);
    return dialog;
}

void ShowPreviewDialog(TQuickRep& report) {
    if (!report.Prepared()) report.Prepare();
    // On the offscreen platform nobody can close a window, so exec would wait forever. The report
    // is prepared first even so, which makes the page count available for the message.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "[visualização] %s: %d página(s)\n",
                     report.ReportTitle.toLocal8Bit().constData(), report.PageCount());
        return;
    }
    // Declared before the dialog so that it is destroyed after it.
    QPrinter printer(QPrinter::HighResolution);
    auto dialog = CreatePreviewDialog(report, printer);
    dialog->exec();
}

IReportOutputService& ReportOutputService() { return g_service ? *g_service : DefaultService(); }

// Passing null brings the default service back. The caller keeps ownership and must keep the
// service alive while it is set.
void SetReportOutputService(IReportOutputService* service) { g_service = service; }

// The old service is saved before being replaced, so scopes nest: B opened inside A gives way to A
// again when it ends. They must therefore end in reverse order.
TScopedReportOutputService::TScopedReportOutputService(IReportOutputService& service)
    : previous_(g_service) {
    g_service = &service;
}

TScopedReportOutputService::~TScopedReportOutputService() { g_service = previous_; }

}  // namespace orvex::report
