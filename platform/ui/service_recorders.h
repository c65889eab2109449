#pragma once
// A clipboard and a printer for tests: the clipboard keeps its text, the printer writes every
// job to a PDF file and records it.

#include <QDir>
#include <QPrinter>
#include <QString>
#include <vector>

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

class TPrinterRecorder : public IPrinterService {
public:
    struct Job {
        QString title;
        QString printerName;
        bool preview = false;
        QString pdf;  // the file the pages went to
        QPageLayout layout;
    };

    // Jobs are written as PDF files into `folder` (which must exist).
    explicit TPrinterRecorder(const QString& folder) : folder_(folder) {}

    void Print(const QString& jobTitle, const QPageLayout& layout, const QString& printerName,
               const TPrintRender& render) override {
        Record(jobTitle, layout, printerName, false, render);
    }
    void Preview(const QString& jobTitle, const QPageLayout& layout,
                 const TPrintRender& render) override {
        Record(jobTitle, layout, QString(), true, render);
    }

    std::vector<Job> jobs;

private:
    void Record(const QString& title, const QPageLayout& layout, const QString& printerName,
                bool preview, const TPrintRender& render) {
        Job job{title, printerName, preview,
                QDir(folder_).filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1)), layout};
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(job.pdf);
        printer.setDocName(title);
        printer.setPageLayout(layout);
        render(printer);
        jobs.push_back(job);
    }
    QString folder_;
};

}  // namespace orvex::ui
