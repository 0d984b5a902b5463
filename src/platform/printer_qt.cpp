#include "platform/folders.h"
#include "platform/printer_wrapper.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {
namespace {

// PDF pages carry the resolution the layouts measure their fonts with; 600
// dpi keeps thin lines and small text sharp without large files.
constexpr int kPdfResolution = 600;

// A folder PDF output can go to, made when missing: the print dialog
// refuses a file in a folder that does not exist.
bool usableFolder(const QString& folder) {
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QString defaultPdfFileName() {
    const QString name = QStringLiteral("print.pdf");
    for (const QString& folder : {documentsFolder(), withTrailingSlash(QDir::homePath())})
        if (usableFolder(folder)) return folder + name;
    return withTrailingSlash(QDir::tempPath()) + name;
}

// The file itself where its folder is there or can be made, else the
// default file.
QString usablePdfFileName(const QString& path) {
    return !path.isEmpty() && usableFolder(folderOf(path)) ? path : defaultPdfFileName();
}

// Keeps the widget disabled whenever the dialog enables it again (on
// showing, and on every change of printer).
class StaysDisabled : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isEnabled()) w->setEnabled(false);
        return false;
    }
};

// The dialog tries its PDF file when it is accepted with PDF output chosen:
// it asks whether to overwrite one that is there and makes and removes one
// that is not. Only an enabled file box is tried; a preview's stays off.
void leaveTheFileUntried(QPrintDialog& dialog) {
    for (const char* name : {"filename", "fileBrowser"}) {
        if (auto* w = dialog.findChild<QWidget*>(QLatin1String(name))) {
            w->setEnabled(false);
            w->installEventFilter(new StaysDisabled(w));
        }
    }
}

} // namespace

void offerPdfFile(QPrintDialog& dialog, const QString& file) {
    if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) box->setText(file);
}

struct QtPrinterWrapper::Impl {
    std::unique_ptr<QPrinter> printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QString pdfFileName;
};

QtPrinterWrapper::QtPrinterWrapper() : d_(std::make_unique<Impl>()) {
    d_->pdfFileName = defaultPdfFileName();
    selectDefault();
    applyToDevice(settings());
}

QtPrinterWrapper::~QtPrinterWrapper() {
    abortDoc();
}

void QtPrinterWrapper::setPdfFileName(const QString& path) {
    d_->pdfFileName = path;
    QPrinter& p = *d_->printer;
    if (p.outputFormat() != QPrinter::PdfFormat) return;
    d_->pdfFileName = usablePdfFileName(path);
    p.setOutputFileName(d_->pdfFileName);
}

QString QtPrinterWrapper::pdfFileName() const {
    return d_->pdfFileName;
}

QStringList QtPrinterWrapper::installedPrinters() const {
    return QPrinterInfo::availablePrinterNames();
}

int QtPrinterWrapper::defaultInstalledPrinter() const {
    return static_cast<int>(installedPrinters().indexOf(QPrinterInfo::defaultPrinterName()));
}

QList<QPageSize> QtPrinterWrapper::paperSizesOf(int printer) const {
    const QStringList installed = installedPrinters();
    if (printer == installed.size()) return pdfPaperSizes();
    if (printer < 0 || printer > installed.size()) return {};
    return QPrinterInfo::printerInfo(installed.at(printer)).supportedPageSizes();
}

bool QtPrinterWrapper::colorSupportedBy(int printer) const {
    const QStringList installed = installedPrinters();
    if (printer == installed.size()) return true;
    if (printer < 0 || printer > installed.size()) return false;
    return QPrinterInfo::printerInfo(installed.at(printer)).supportedColorModes().contains(QPrinter::Color);
}

void QtPrinterWrapper::configure(QPrinter& p, const PrinterSettings& settings) {
    if (isPdfEntry(settings.printer)) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setResolution(kPdfResolution);
        d_->pdfFileName = usablePdfFileName(d_->pdfFileName);
        p.setOutputFileName(d_->pdfFileName);
        // A PDF page has no unprintable edge.
        p.setFullPage(true);
        p.setPageMargins(QMarginsF());
    } else {
        // No file name: the job goes to the queue, not into a file.
        p.setOutputFileName(QString());
        p.setPrinterName(printerNames().value(settings.printer));
        p.setFullPage(false);
    }
    const QPageSize paper = paperSizesOf(settings.printer).value(settings.paper);
    if (paper.isValid()) p.setPageSize(paper);
    p.setPageOrientation(settings.orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                                            : QPageLayout::Portrait);
}

void QtPrinterWrapper::applyToDevice(const PrinterSettings& settings) {
    const QPrinter& old = *d_->printer;
    if (old.printerState() == QPrinter::Active) return;
    // A printer keeps what it was set to when another output is chosen (a
    // PDF job's resolution, margins and file stay on the queue chosen after
    // it), so every choice starts from a printer as new as at start-up: the
    // queue's own resolution and margins, or the PDF page.
    auto fresh = std::make_unique<QPrinter>(QPrinter::HighResolution);
    configure(*fresh, settings);
    // What the dialog chose besides printer, paper and orientation holds
    // while the output stays the same.
    if (fresh->outputFormat() == old.outputFormat() && fresh->printerName() == old.printerName()) {
        fresh->setCopyCount(old.copyCount());
        fresh->setCollateCopies(old.collateCopies());
        fresh->setDuplex(old.duplex());
        fresh->setColorMode(old.colorMode());
    }
    if (settings.color && colorSupportedBy(settings.printer)) fresh->setColorMode(QPrinter::Color);
    d_->printer = std::move(fresh);
}

bool QtPrinterWrapper::execDialog(QWidget* parent, const QString& title, PrinterSettings& settings,
                                  DialogFor use) {
    applyToDevice(settings);
    QPrinter& p = *d_->printer;
    bool accepted = false;
    {
        QPrintDialog dialog(&p, parent);
        // Building the dialog switches the printer to a queue (the named or
        // the default one) before the dialog looks for PDF output: the
        // starting choice is put back so that it opens on it, PDF included.
        configure(p, settings);
        dialog.setWindowTitle(title);
        dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
        // For a printer queue the dialog would offer a PDF file in the
        // working folder (the settings folder, when started there).
        offerPdfFile(dialog, usablePdfFileName(d_->pdfFileName));
        if (use == DialogFor::Preview) leaveTheFileUntried(dialog);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) {
        // The dialog writes into the printer as the user changes it; a
        // cancelled choice must not stay behind.
        applyToDevice(this->settings());
        return false;
    }
    if (p.outputFormat() == QPrinter::PdfFormat) {
        settings.printer = static_cast<int>(installedPrinters().size());
        if (!p.outputFileName().isEmpty()) d_->pdfFileName = p.outputFileName();
    } else {
        const int at = indexOfPrinter(p.printerName());
        settings.printer = at >= 0 ? at : settings.printer;
    }
    settings.paper = paperPositionOf(settings.printer, p.pageLayout().pageSize());
    settings.orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? PageOrientation::Landscape
                                                                                  : PageOrientation::Portrait;
    settings.color = p.colorMode() == QPrinter::Color;
    return true;
}

QSize QtPrinterWrapper::pageSizePixels() const {
    return d_->printer->pageRect(QPrinter::DevicePixel).size().toSize();
}

int QtPrinterWrapper::resolution() const {
    return d_->printer->resolution();
}

QPaintDevice* QtPrinterWrapper::openDevice(const QString& title) {
    d_->printer->setDocName(title);
    return d_->printer.get();
}

bool QtPrinterWrapper::deviceNewPage() {
    return d_->printer->newPage();
}

void QtPrinterWrapper::abandonDevice() {
    // Qt's PDF and CUPS engines cannot cancel; their output is removed or
    // sent when the painter ends.
    d_->printer->abort();
}

void QtPrinterWrapper::closeDevice(bool aborted) {
    if (!aborted) return;
    // A half-written PDF is worse than none.
    if (d_->printer->outputFormat() == QPrinter::PdfFormat) QFile::remove(d_->printer->outputFileName());
}

} // namespace platform
