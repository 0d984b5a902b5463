#pragma once
// A printer for the tests: the protocol of every call, the documents begun,
// and pages that go into a PDF file or nowhere, never to a print service.
#include "platform/printer_wrapper.h"

#include <QList>
#include <QMarginsF>
#include <QPaintDevice>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace platform {

// Test printer: A4 and A5 on every printer, colour on the PDF entry and
// on the queues named colour-capable. PDF output is 600 dpi with the
// printable area the whole paper; the installed queues print at 600 dpi
// on the whole paper too unless setQueueDevice gives them a resolution and
// unprintable edges of their own. A job on the PDF entry goes to the PDF
// file when one is named, a job on a queue to the queue's stand-in file
// when one is named, else nowhere. Every call of the protocol is logged in
// the order made, and every document begun is kept in jobs().
class FakePrinterWrapper : public PrinterWrapper {
public:
    static constexpr int kResolution = 600;

    // A document as the device took it at beginDoc.
    struct Job {
        QString printer; // a queue's name, or pdfPrinterName()
        QString file;    // where its pages went; empty: nowhere
        int resolution = 0;
        QSize page; // printable area, device pixels
        bool color = false;

        bool operator==(const Job&) const = default;
    };

    // Installed printer names; the first is the system's default.
    explicit FakePrinterWrapper(const QStringList& installed = {});
    ~FakePrinterWrapper() override;

    void setPdfFileName(const QString& path);
    // The PDF file that stands in for the paper of every queue.
    void setQueueFileName(const QString& path);
    // The queues' resolution and unprintable edges, in millimetres.
    void setQueueDevice(int dpi, const QMarginsF& edgesMm);
    // Answers the setup dialog: gets the settings it starts from and may
    // change them; true is OK. Without one, every dialog is confirmed as is.
    void setDialogAnswer(std::function<bool(PrinterSettings&)> answer);
    // "setIndex 2", "applySettings", "setupDialog <title>", "beginDoc <title>",
    // "newPage", "endDoc", "abortDoc", ... ; refused calls end in " refused".
    const QStringList& log() const { return log_; }
    void clearLog() { log_.clear(); }
    const QList<Job>& jobs() const { return jobs_; }
    // What each setup dialog was shown for, in order.
    const QList<DialogFor>& dialogUses() const { return dialogUses_; }
    int pagesBegun() const { return pages_; }
    // Removes or adds installed printers after construction (a printer
    // removed between two runs).
    void setInstalled(const QStringList& installed);
    // The queues that print in colour; the others print black only.
    void setColorQueues(const QStringList& queues);

    QSize pageSizePixels() const override;
    int resolution() const override;

protected:
    QStringList installedPrinters() const override;
    int defaultInstalledPrinter() const override;
    QList<QPageSize> paperSizesOf(int printer) const override;
    bool colorSupportedBy(int printer) const override;
    void applyToDevice(const PrinterSettings& settings) override;
    bool execDialog(QWidget* parent, const QString& title, PrinterSettings& settings, DialogFor use) override;
    QPaintDevice* openDevice(const QString& title) override;
    bool deviceNewPage() override;
    void closeDevice(bool aborted) override;
    void note(const QString& call) override;

private:
    QStringList installed_, colorQueues_;
    QString pdfFileName_, queueFileName_, openFile_;
    int queueDpi_ = kResolution;
    QMarginsF queueEdgesMm_;
    std::function<bool(PrinterSettings&)> dialogAnswer_;
    PrinterSettings applied_;
    QStringList log_;
    QList<Job> jobs_;
    QList<DialogFor> dialogUses_;
    int pages_ = 0;
    std::unique_ptr<QPaintDevice> device_;
};

} // namespace platform
