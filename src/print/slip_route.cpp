#include "print/slip_route.h"

#include <algorithm>

namespace print {

int layoutCapacity(int lineChoice) {
    static constexpr int kCapacity[] = {5, 7, 24, 36};
    return lineChoice >= 0 && lineChoice < 4 ? kCapacity[lineChoice] : kCapacity[3];
}

SlipRouteLayout lineLayout(int lineChoice) {
    switch (lineChoice) {
    case 0:
        return SlipRouteLayout::FiveLine;
    case 1:
        return SlipRouteLayout::SevenLine;
    case 2:
        return SlipRouteLayout::Lines24;
    default:
        return SlipRouteLayout::Lines36;
    }
}

SlipRoute routeSlip(const SlipRouteInput& in) {
    SlipRoute route;
    if (std::none_of(in.kinds.begin(), in.kinds.end(), [](bool k) { return k; })) return route;
    // Form No. 2 holds the slips proper only; order forms alone print in the
    // chosen layout in as many row groups as the lines need.
    const bool slipKind = std::any_of(in.kinds.begin(), in.kinds.begin() + 4, [](bool k) { return k; });
    const bool tooLong = in.formTwoAvailable && slipKind && in.lines > layoutCapacity(in.lineChoice);
    if (tooLong && !in.formTwo) {
        route.tickFormTwo = true;
        route.askCapacity = in.sender != SlipSender::PrintAgain;
    }
    route.layout = slipKind && (in.formTwo || tooLong) ? SlipRouteLayout::FormTwo : lineLayout(in.lineChoice);
    return route;
}

} // namespace print
