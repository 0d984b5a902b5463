#pragma once
// The envelope, the long No. 3 envelope and the postal dispatch label: one
// drawing routine each over a page sink, fed by the addressee as plain
// values. The window reads its controls into these values; the routines
// read nothing of it.
#include "print/slip_layout.h"
#include "slip/money.h"

#include <QImage>
#include <QString>
#include <vector>

namespace platform {
class PrinterWrapper;
}

namespace print {

class PageSink;

// The customer an envelope or label goes to.
struct Addressee {
    QString yubin, add1, add2, name1, name2, keisyou, tel;
};

// An honorific that prints as nothing: empty, one blank or one full-width
// blank. The commands then tell the user before printing.
bool honorificBlank(const QString& keisyou);

// The name lines of an addressee in order: name 1 alone and name 2 with the
// honorific when there are two names, else name 1 with the honorific; none
// without names. The honorific follows a full-width blank, also when it is
// empty. indented: the second line stands a little to the right.
struct NameLine {
    QString text;
    bool indented = false;
};
std::vector<NameLine> nameLines(const Addressee& to);

struct EnvelopeRequest : PrintRequest {
    Addressee to;
    QImage logo;
};

// The envelope on a page lying across (4066 x 2878 units): the addressee
// and, unless "[封筒自社名]=" is "印刷しない", the sender block. Printed or
// recorded for the preview; the printer keeps no choice file and starts from
// whatever the last run left. With neither name 1 nor address line 1 the
// user is asked whether it is a window envelope (sender block only).
LayoutResult printEnvelope(platform::PrinterWrapper& printer, PageSink& sink, const EnvelopeRequest& request);

// The long No. 3 envelope, measured in 0.1 mm from the printable corner,
// its addressee lines stacked by their heights, its printer kept in
// "PRINTF.ixi".
LayoutResult printLongEnvelope(platform::PrinterWrapper& printer, PageSink& sink,
                               const EnvelopeRequest& request);

struct PostalLabelRequest : PrintRequest {
    Addressee to;
    // As typed in the item box (the first line's item by default).
    QString itemName;
    // The slip's amount total as the last computation left it.
    slip::Money total = 0;
};

// The postal dispatch label, in 0.1 mm from the printable corner moved by
// the offsets of "YUBIN.ixi", its printer kept in "PRINTU.ixi". Printer only.
LayoutResult printPostalLabel(platform::PrinterWrapper& printer, PageSink& sink,
                              const PostalLabelRequest& request);

} // namespace print
