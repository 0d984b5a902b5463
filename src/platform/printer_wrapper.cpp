/*
 * Keeps the chosen printer, paper, orientation and colour, and runs a print job from start to end,
 * leaving the device work to a derived class. Printers are numbered by position: the installed
 * ones first, then the PDF entry. Setters only store a choice, which reaches the device through
 * applySettings or an accepted setup dialog. A job runs from beginDoc through canvas and newPage
 * to endDoc or abortDoc, and the painter exists only in between.
 */
#include "platform/printer_wrapper.h"

#include <QPainter>

namespace platform {

// Also stored in choice files as the printer's name, so after a change here saved PDF choices
// would no longer be found.
QString pdfPrinterName() {
    return QStringLiteral("PDF ファイル");
}

// Paper positions count into this list and are saved in choice files, so a new size belongs at the
// end.
QList<QPageSize> pdfPaperSizes() {
    return {QPageSize(QPageSize::A4), QPageSize(QPageSize::A5), QPageSize(QPageSize::A3),
            QPageSize(QPageSize::JisB4), QPageSize(QPageSize::JisB5)};
}

// ---------------------------------------------------------------- PrinterWrapper

PrinterWrapper::~PrinterWrapper() = default;

void PrinterWrapper::note(const QString&) {}

// Empty for devices with nothing to cancel; abortDoc calls it while the painter is still active.
void PrinterWrapper::abandonDevice() {}

QStringList PrinterWrapper::printerNames() const {
    QStringList names = installedPrinters();
    // Being last puts the PDF entry at the installed count, which isPdfEntry relies on: with three
    // printers it is position 3. It also means the list is never empty.
    names << pdfPrinterName();
    return names;
}

bool PrinterWrapper::hasInstalledPrinters() const {
    return !installedPrinters().isEmpty();
}

bool PrinterWrapper::isPdfEntry(int printer) const {
    return printer == installedPrinters().size();
}

QString PrinterWrapper::printerName() const {
    // value() gives an empty name for a position outside the list.
    return printerNames().value(settings_.printer);
}

int PrinterWrapper::indexOfPrinter(const QString& name) const {
    return static_cast<int>(printerNames().indexOf(name));
}

int PrinterWrapper::paperPositionOf(int printer, const QPageSize& size) const {
    const QList<QPageSize> sizes = paperSizesOf(printer);
    for (qsizetype i = 0; i < sizes.size(); ++i)
        if (sizes.at(i).isEquivalentTo(size)) return static_cast<int>(i);
    return -1;
}

// Falls back to the PDF entry when there is no default printer, and from A4 to the first paper, or
// -1 when the printer lists none. Nothing is sent to the device here.
void PrinterWrapper::selectDefault() {
    const int installedDefault = defaultInstalledPrinter();
    settings_.printer =
        installedDefault >= 0 ? installedDefault : static_cast<int>(installedPrinters().size());
    const int a4 = paperPositionOf(settings_.printer, QPageSize(QPageSize::A4));
    settings_.paper = a4 >= 0 ? a4 : (paperSizesOf(settings_.printer).isEmpty() ? -1 : 0);
}

bool PrinterWrapper::setIndex(int index) {
    const int count = static_cast<int>(printerNames().size());
    if (index < -1 || index >= count) {
        note(QStringLiteral("setIndex %1 refused").arg(index));
        return false;
    }
    note(QStringLiteral("setIndex %1").arg(index));
    // Taken before the printer changes, since the paper position counts into the old printer's
    // list.
    const QPageSize paper = paperSizes().value(settings_.paper);
    if (index == -1) {
        const int installedDefault = defaultInstalledPrinter();
        index = installedDefault >= 0 ? installedDefault : count - 1;
    }
    settings_.printer = index;
    // Keeps the paper by size, not by position: A5 at 4 on the old printer may be at 1 on the new
    // one. Without a match it takes A4, then the first paper, then -1.
    const int same = paper.isValid() ? paperPositionOf(index, paper) : -1;
    const int a4 = paperPositionOf(index, QPageSize(QPageSize::A4));
    settings_.paper = same >= 0 ? same : (a4 >= 0 ? a4 : (paperSizesOf(index).isEmpty() ? -1 : 0));
    return true;
}

QList<QPageSize> PrinterWrapper::paperSizes() const {
    return paperSizesOf(settings_.printer);
}

bool PrinterWrapper::setPaperSizeIndex(int index) {
    // Unlike setIndex, -1 is refused here, so a choice without a paper leaves the current one
    // standing.
    if (index < 0 || index >= paperSizes().size()) {
        note(QStringLiteral("setPaperSizeIndex %1 refused").arg(index));
        return false;
    }
    note(QStringLiteral("setPaperSizeIndex %1").arg(index));
    settings_.paper = index;
    return true;
}

void PrinterWrapper::setOrientation(PageOrientation orientation) {
    note(orientation == PageOrientation::Landscape ? QStringLiteral("setOrientation landscape")
                                                   : QStringLiteral("setOrientation portrait"));
    settings_.orientation = orientation;
}

bool PrinterWrapper::supportsColor() const {
    return colorSupportedBy(settings_.printer);
}

void PrinterWrapper::setColor(bool on) {
    note(on ? QStringLiteral("setColor on") : QStringLiteral("setColor off"));
    // Stored even when the printer has no colour; the Qt wrapper checks that when it applies the
    // settings.
    settings_.color = on;
}

void PrinterWrapper::applySettings() {
    note(QStringLiteral("applySettings"));
    applyToDevice(settings_);
}

QString PrinterWrapper::setupDialogTitle() const {
    if (hasInstalledPrinters()) return QStringLiteral("プリンタの設定");
    return QStringLiteral(
        "プリンタの設定 - プリンタがインストールされていません（PDF ファイルにだけ出力できます）");
}

bool PrinterWrapper::setupDialog(QWidget* parent, DialogFor use) {
    const QString title = setupDialogTitle();
    note(QStringLiteral("setupDialog ") + title);
    // The dialog works on a copy, so cancelling leaves settings_ as it was.
    PrinterSettings chosen = settings_;
    if (!execDialog(parent, title, chosen, use)) return false;
    // A dialog may hand back positions of a list that changed meanwhile.
    if (chosen.printer < 0 || chosen.printer >= printerNames().size()) chosen.printer = settings_.printer;
    // Checked after the printer, because the valid range depends on the printer finally kept.
    if (chosen.paper < -1 || chosen.paper >= paperSizesOf(chosen.printer).size()) chosen.paper = -1;
    settings_ = chosen;
    applyToDevice(settings_);
    return true;
}

bool PrinterWrapper::printing() const {
    return painter_ && painter_->isActive();
}

bool PrinterWrapper::beginDoc(const QString& title) {
    if (printing()) {
        note(QStringLiteral("beginDoc %1 refused").arg(title));
        return false;
    }
    note(QStringLiteral("beginDoc %1").arg(title));
    painter_ = std::make_unique<QPainter>();
    QPaintDevice* device = openDevice(title);
    // On failure the painter goes before the device is closed, and closeDevice(true) lets a
    // derived class remove partial output.
    if (!device || !painter_->begin(device)) {
        painter_.reset();
        closeDevice(true);
        note(QStringLiteral("beginDoc failed"));
        return false;
    }
    return true;
}

// The wrapper keeps ownership; the pointer is good only until endDoc or abortDoc.
QPainter* PrinterWrapper::canvas() {
    return printing() ? painter_.get() : nullptr;
}

// For the second page onward: beginning the job already opens the first.
bool PrinterWrapper::newPage() {
    if (!printing()) {
        note(QStringLiteral("newPage refused"));
        return false;
    }
    note(QStringLiteral("newPage"));
    return deviceNewPage();
}

bool PrinterWrapper::endDoc() {
    if (!printing()) {
        note(QStringLiteral("endDoc refused"));
        return false;
    }
    note(QStringLiteral("endDoc"));
    // Ending the painter completes the output, so it comes before closeDevice.
    const bool ok = painter_->end();
    painter_.reset();
    closeDevice(false);
    return ok;
}

// Does nothing without a running job, so a destructor can call it freely. The device is told to
// abandon the job before the painter ends, since ending would otherwise complete it.
void PrinterWrapper::abortDoc() {
    if (!printing()) return;
    note(QStringLiteral("abortDoc"));
    abandonDevice();
    painter_->end();
    painter_.reset();
    closeDevice(true);
}

} // namespace platform
