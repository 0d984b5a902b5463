#pragma once
// The printer as the slip layouts use it: a list of printers and of each
// printer's paper sizes addressed by position, an orientation, the setup
// dialog, and one document of pages drawn with a QPainter in device pixels.
//
// The list of printers is the installed queues in the system's order followed
// by one entry for PDF file output, which is always there; with no queue
// installed, PDF is the only printer and the default.
//
// The program's backend is QtPrinterWrapper over QPrinter (CUPS queues and
// PDF files); the tests bring one of their own.
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QPrintDialog;
class QPaintDevice;
class QWidget;

namespace platform {

enum class PageOrientation { Portrait, Landscape };

// Name of the PDF entry of the printer list. A queue name cannot hold a
// space, so no installed printer can carry it.
QString pdfPrinterName();

// The settings a printer wrapper holds between the setters and the device.
struct PrinterSettings {
    int printer = 0; // position in printerNames()
    int paper = -1;  // position in paperSizes(printer); -1 when none
    PageOrientation orientation = PageOrientation::Portrait;
    // Colour switched on, which a printer without colour ignores; off leaves
    // the printer's own colour mode (or the one the setup dialog chose).
    bool color = false;

    bool operator==(const PrinterSettings&) const = default;
};

// What the setup dialog chooses for: a document on paper or in a PDF
// file, or a preview, which lays the pages out for the chosen paper and
// writes no file whatever printer is chosen.
enum class DialogFor { Output, Preview };

class PrinterWrapper {
public:
    virtual ~PrinterWrapper();

    // Installed printers in order, then the PDF entry.
    QStringList printerNames() const;
    bool hasInstalledPrinters() const;

    // Selects a printer by position; -1 is the system's default printer.
    // False (nothing changed) below -1 or beyond the list. The paper follows
    // to the same size on the new printer where it has it.
    bool setIndex(int index);
    int index() const { return settings_.printer; }
    QString printerName() const;
    // Position of a printer by name, -1 when it is not installed.
    int indexOfPrinter(const QString& name) const;

    QList<QPageSize> paperSizes() const;
    // False (nothing changed) for -1 or beyond the selected printer's list.
    bool setPaperSizeIndex(int index);
    // -1 when the current paper is not in the printer's list.
    int paperSizeIndex() const { return settings_.paper; }

    void setOrientation(PageOrientation orientation);
    PageOrientation orientation() const { return settings_.orientation; }

    // Whether the selected printer can print in colour (PDF output can).
    bool supportsColor() const;
    // Colour on or off from the next applySettings; the dialog's choice
    // replaces it.
    void setColor(bool on);
    bool color() const { return settings_.color; }

    // The settings made by the setters become the device's settings.
    void applySettings();

    // The setup dialog: printer, paper and orientation. True on OK, after
    // which the getters report the choice made. Its title says so when no
    // printer is installed and PDF is all there is. For a preview it asks
    // nothing about the PDF file and neither makes nor removes one.
    bool setupDialog(QWidget* parent = nullptr, DialogFor use = DialogFor::Output);
    QString setupDialogTitle() const;

    // Printable area of the page in device pixels, and the resolution (dpi).
    virtual QSize pageSizePixels() const = 0;
    virtual int resolution() const = 0;

    // One document: begin (page 1 open), new page, end; abort abandons it
    // and leaves no output file. False when refused (a document already
    // open, none open, or the device failed).
    bool beginDoc(const QString& title);
    // The painter of the page being drawn, nullptr outside a document. Fetch
    // it again after every newPage: the layouts never keep it across pages.
    QPainter* canvas();
    bool newPage();
    bool endDoc();
    void abortDoc();
    bool printing() const;

protected:
    // Installed printers only, without the PDF entry.
    virtual QStringList installedPrinters() const = 0;
    // Position of the system's default among installedPrinters(), -1 for none.
    virtual int defaultInstalledPrinter() const = 0;
    virtual QList<QPageSize> paperSizesOf(int printer) const = 0;
    virtual bool colorSupportedBy(int printer) const = 0;
    virtual void applyToDevice(const PrinterSettings& settings) = 0;
    // Shows the dialog starting from settings; on OK writes the choice back.
    virtual bool execDialog(QWidget* parent, const QString& title, PrinterSettings& settings,
                            DialogFor use) = 0;
    // The device of a new document, nullptr when it cannot be opened.
    virtual QPaintDevice* openDevice(const QString& title) = 0;
    virtual bool deviceNewPage() = 0;
    // Before the painter of an abandoned document ends: a device that can
    // cancel its job does it here.
    virtual void abandonDevice();
    // After the painter has ended; aborted: the output must not remain.
    virtual void closeDevice(bool aborted) = 0;

    // Every call of the protocol, for backends that keep a record of it.
    virtual void note(const QString& call);

    // Selects the default printer and its first A4 paper (else its first).
    // Backends call it at the end of their constructor.
    void selectDefault();
    bool isPdfEntry(int printer) const;
    int paperPositionOf(int printer, const QPageSize& size) const;
    const PrinterSettings& settings() const { return settings_; }

private:
    PrinterSettings settings_;
    std::unique_ptr<QPainter> painter_;
};

// Paper sizes offered for PDF output.
QList<QPageSize> pdfPaperSizes();

// Puts file into the print dialog's PDF file box, which the dialog
// otherwise fills from the working folder when the printer is a queue.
void offerPdfFile(QPrintDialog& dialog, const QString& file);

class QtPrinterWrapper : public PrinterWrapper {
public:
    QtPrinterWrapper();
    ~QtPrinterWrapper() override;

    // File that PDF output goes to unless the dialog named another.
    void setPdfFileName(const QString& path);
    QString pdfFileName() const;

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
    void abandonDevice() override;
    void closeDevice(bool aborted) override;

private:
    // Output, resolution, paper, orientation and margins of one choice.
    void configure(QPrinter& printer, const PrinterSettings& settings);

    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace platform
