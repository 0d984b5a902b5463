#pragma once
// The printer choice file of a layout ("PRINT7.ixi", "PRINT24.ixi",
// "PRINTF.ixi", "PRINTU.ixi"): orientation, printer position and paper
// position as the printer wrapper numbers them, and the printer's name, so
// that a printer list that changed between two runs does not silently send
// the slips to another printer. The envelope and label files put a prefix
// inside the brackets of every key ("[封筒ORIENT]=").
#include "platform/printer_wrapper.h"
#include "platform/settings_read.h"

#include <QString>

namespace platform {

// Highest printer or paper position a hand-edited file may name.
constexpr int kMaxPrinterChoiceIndex = 9999;

struct PrinterChoice {
    PageOrientation orientation = PageOrientation::Portrait;
    int printer = -1;    // -1: the system's default printer
    int paper = -1;      // -1: the printer's current paper
    QString printerName; // empty: the file names none (older files)

    bool operator==(const PrinterChoice&) const = default;
};

// Missing file or keys give the defaults; numbers are held to
// [-1, kMaxPrinterChoiceIndex]; "[ORIENT]=" is landscape only when exactly "1".
PrinterChoice readPrinterChoice(const QString& path, const QString& keyPrefix = QString());
// The same from the one read of the file a print run holds.
PrinterChoice printerChoiceFrom(const SettingsRead& file, const QString& keyPrefix = QString());

// Rewrites the file whole (through a file beside it, so a failed write
// leaves the old one); false when it could not be written, or when from
// tells that the choice stood in for a read of the file that failed.
bool writePrinterChoice(const QString& path, const PrinterChoice& choice, const QString& keyPrefix = QString(),
                        const ReadOrigin& from = {});

// What the wrapper holds now, for the file.
PrinterChoice currentPrinterChoice(const PrinterWrapper& printer);

enum class ChoiceOutcome { Applied, PrinterGone };

// Sets printer, paper and orientation from the choice, each on its own (a
// position the wrapper refuses leaves that setting as it was), then applies
// them. A printer named in the choice is found by its name. When that
// printer is no longer installed the user is told, the default printer is
// selected, and PrinterGone asks the caller to show the setup dialog even
// where it would have skipped it.
ChoiceOutcome applyPrinterChoice(PrinterWrapper& printer, const PrinterChoice& choice);

} // namespace platform
