#pragma once
// Which layout prints the slip: one decision for the print command, the
// preview command and the preview window's print button, so that printing
// again gives the pages the preview showed.
#include <array>

namespace print {

enum class SlipSender {
    Print,      // 印刷
    Preview,    // ﾌﾟﾚﾋﾞｭｰ
    PrintAgain, // the preview window's 印刷, after a preview of the slip
};

enum class SlipRouteLayout { NoKind, FiveLine, SevenLine, Lines24, Lines36, FormTwo };

struct SlipRouteInput {
    // 納品書, 請求書, 受領書, 伝票控 (the slips proper), then the two order forms.
    std::array<bool, 6> kinds{};
    bool formTwo = false;         // 様式２号 ticked
    bool formTwoAvailable = true; // a slip may move to Form No. 2 at all
    int lines = 0;                // the last grid row holding a line
    int lineChoice = 0;           // the 伝票行数 item
    SlipSender sender = SlipSender::Print;
};

struct SlipRoute {
    SlipRouteLayout layout = SlipRouteLayout::NoKind;
    // The slip is longer than its layout: 様式２号 is ticked for the run.
    bool tickFormTwo = false;
    // ... and the user is asked first (No stops). Printing again does not
    // ask: the preview it repeats was made only after a yes.
    bool askCapacity = false;
};

// Lines one slip of each 伝票行数 item holds.
int layoutCapacity(int lineChoice);
// The line layout of a 伝票行数 item.
SlipRouteLayout lineLayout(int lineChoice);

SlipRoute routeSlip(const SlipRouteInput& in);

} // namespace print
