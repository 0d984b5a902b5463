/*
 * Carries a layout's printer, paper and orientation between its choice file and the printer
 * wrapper. Reading and writing build their keys the same way from the prefix, and numbers read are
 * bounded before use. Applying a choice looks the printer up by name first and uses the stored
 * position only when no name was saved.
 */
#include "platform/printer_choice.h"

#include "platform/dialog_hook.h"
#include "platform/picture_format.h"
#include "platform/text_file.h"

namespace platform {
namespace {

// The keys with the file's prefix inside the brackets.
struct ChoiceKeys {
    // Each key includes its closing bracket and "=", so a value can be appended directly and
    // "[PRINTER]=" does not match inside "[PRINTERNAME]=".
    QString orient, printer, paper, name;
    explicit ChoiceKeys(const QString& prefix)
        : orient(key(prefix, "ORIENT")), printer(key(prefix, "PRINTER")), paper(key(prefix, "PAPER")),
          // Written last: a key is found on the first line that holds it
          // anywhere, and a printer's name must not hide the numbers.
          name(key(prefix, "PRINTERNAME")) {}
    static QString key(const QString& prefix, const char* word) {
        return QLatin1Char('[') + prefix + QLatin1String(word) + QStringLiteral("]=");
    }
};

// Text that is no number becomes -1, the same as no choice; 20000 becomes 9999, which the wrapper
// still checks against its own list.
int choiceNumber(const QString& text) {
    return settingNumber(text, -1, kMaxPrinterChoiceIndex, -1);
}

} // namespace

PrinterChoice readPrinterChoice(const QString& path, const QString& keyPrefix) {
    return printerChoiceFrom(SettingsRead::of(path), keyPrefix);
}

PrinterChoice printerChoiceFrom(const SettingsRead& file, const QString& keyPrefix) {
    const ChoiceKeys keys(keyPrefix);
    PrinterChoice c;
    c.orientation = file.value(keys.orient) == QStringLiteral("1") ? PageOrientation::Landscape
                                                                   : PageOrientation::Portrait;
    c.printer = choiceNumber(file.value(keys.printer));
    c.paper = choiceNumber(file.value(keys.paper));
    c.printerName = file.value(keys.name);
    return c;
}

bool writePrinterChoice(const QString& path, const PrinterChoice& choice, const QString& keyPrefix,
                        const ReadOrigin& from) {
    const ChoiceKeys keys(keyPrefix);
    QStringList lines{keys.orient + (choice.orientation == PageOrientation::Landscape ? QStringLiteral("1")
                                                                                      : QStringLiteral("0")),
                      keys.printer + QString::number(choice.printer),
                      keys.paper + QString::number(choice.paper)};
    // Without this line the choice reads back with an empty name, and applyPrinterChoice goes by
    // position.
    if (!choice.printerName.isEmpty()) lines << keys.name + choice.printerName;
    return bool(writeHeldLines(path, lines, from));
}

PrinterChoice currentPrinterChoice(const PrinterWrapper& printer) {
    // Filled by position, so the order must follow the fields of PrinterChoice. The PDF entry has
    // a name too and is found again like any printer.
    return {printer.orientation(), printer.index(), printer.paperSizeIndex(), printer.printerName()};
}

ChoiceOutcome applyPrinterChoice(PrinterWrapper& printer, const PrinterChoice& choice) {
    ChoiceOutcome outcome = ChoiceOutcome::Applied;
    if (choice.printerName.isEmpty()) {
        // -1 selects the default printer; a position past the end of the list is refused and the
        // current printer stays.
        printer.setIndex(choice.printer);
    } else if (const int at = printer.indexOfPrinter(choice.printerName); at >= 0) {
        // The name outweighs the saved position: a printer saved at 2 and now listed at 0 is
        // selected at 0.
        printer.setIndex(at);
    } else {
        outcome = ChoiceOutcome::PrinterGone;
        showNotice(QStringLiteral(
                       "前回使ったプリンタ「%1」が見つかりません。\r\n印刷するプリンタを選び直してください。")
                       .arg(choice.printerName));
        // setIndex also picks a paper the default printer has, which is why the saved paper
        // position is left out in this case.
        printer.setIndex(-1);
    }
    // A paper position belongs to the printer it was chosen on.
    if (outcome == ChoiceOutcome::Applied) printer.setPaperSizeIndex(choice.paper);
    printer.setOrientation(choice.orientation);
    // The setters above only change the wrapper's settings; this hands them to the device, so it
    // comes last.
    printer.applySettings();
    return outcome;
}

} // namespace platform
