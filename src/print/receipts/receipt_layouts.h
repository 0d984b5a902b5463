#pragma once
// The receipt (customer copy with its "(控)" stub below the cut marks of an
// A4 sheet, or on a second A5 page) and the small receipt (one third of an
// A4 sheet, its stub on the left): drawn from a receipt value, printed or
// recorded for the preview. The statement's receipts draw the same pages
// from the statement's values.
#include "print/company_block.h"
#include "print/print_frame.h"
#include "print/print_ini.h"
#include "print/receipts/receipt_value.h"
#include "print/slip_layout.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

namespace platform {
class Canvas;
class PrinterWrapper;
} // namespace platform

namespace print {

class PageSink;

// The settings of a receipt run, read once before it draws.
struct ReceiptLook {
    QColor copyColour;         // C: frame, lines, captions, company block
    QColor stubColour;         // S: the same on the A4/A5 receipt's stub
    int corner = 30;           // device pixels
    int frameWidth = 8;        // device pixels
    bool pictureNamed = false; // "[領収証BMP]=" names a file ...
    bool pictureFound = false; // ... that exists
    QImage picture;            // ... loaded (null when it could not be)
    bool crossHatch = false;
    QColor hatchColour;
    bool stubPlain = false; // the stub's box stays white
    bool era = false;       // era name and year instead of the year
    bool breakdown = true;
    QString dataFace;  // "[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]=", "" for the receipt's own face
    QColor dataColour; // the small receipt's stub figures
    CompanyTexts company;
};
ReceiptLook readReceiptLook(const PrintIni& ini, const QString& settingsFolder);

// Origins of the receipt on its page (device pixels): the horizontal
// shift of everything, the customer copy's top and the stub's top below
// the cut marks.
struct ReceiptOrigins {
    int x = 0, copyY = 0, stubY = 0;
};
ReceiptOrigins receiptOrigins(const LogicalPage& page, const PrintIni& ini);

// One copy of the receipt at the page's origin: the customer copy, or the
// stub in its own colour with "(控)" and its free lines spread at a pitch.
void drawReceiptCopy(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                     const ReceiptLook& look, const ReceiptValue& value, bool stub);

// The receipt's pages into an open document: the customer copy, then the
// stub below the cut marks, or on a new page in A5 mode; no stub when
// withStub is false.
void drawReceipt(PageSink& sink, const RunPage& onPaper, const PrintIni& ini, const ReceiptLook& look,
                 const ReceiptValue& value, bool withStub);

// The small receipt at the page's origin (its top, moved by
// "[s領収証y位置]="). physicalOffsetY: the printer's unprintable top
// margin in device pixels, which shortens the amount box.
void drawSmallReceipt(platform::Canvas& canvas, const LogicalPage& page, const PrintIni& ini,
                      const ReceiptLook& look, const ReceiptValue& value, int physicalOffsetY);

struct ReceiptRequest : PrintRequest {
    ReceiptValue value;
    // The choice made in the dialog is not written back (the preview of
    // the receipt).
    bool keepChoiceFile = false;
    // The printer use leaves the stub out when "RYOSYUU_PDF.ixi" holds
    // "[領収証控え]=0".
    bool honoursStubSwitch = true;
    // Once the printer is chosen, before the document begins: completes
    // the value (the statement takes its number here, so that a cancelled
    // dialog takes none). False ends the run as cancelled, nothing drawn;
    // it has told the user why.
    std::function<bool(ReceiptValue&)> completeValue;
};

// The date question and the proviso box before a receipt, the window's
// grid repainted after each: the proviso to print (the one proposed when
// the box is cancelled); nothing when the question was not answered yes.
std::optional<QString> askReceiptProviso(const QString& question, const QString& proposed,
                                         const QString& ownerTag, const std::function<void()>& repaint);

// The receipt: A4 sheets ("PRINT24.ixi") or, with "[A5縦]=" or "[A5横]="
// set, A5 pages ("PRINT7.ixi", then tickA5). The dialog is left out under
// noPrnDialog, and with it the choice file's rewrite.
LayoutResult printReceipt(platform::PrinterWrapper& printer, PageSink& sink, const ReceiptRequest& request);
// The small receipt on an A4 sheet ("PRINT24.ixi"), the same way.
LayoutResult printSmallReceipt(platform::PrinterWrapper& printer, PageSink& sink,
                               const ReceiptRequest& request);

} // namespace print
