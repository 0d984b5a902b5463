// Which layout prints the slip, for the print command, the preview command
// and the preview window's print button.
#include "print/slip_route.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using print::SlipRoute;
using print::SlipRouteInput;
using print::SlipRouteLayout;
using print::SlipSender;

// "15": kinds 1 and 5 ticked.
std::array<bool, 6> kinds(const std::string& codes) {
    // Starts with nothing ticked. A digit's place is its value less one, so "15" sets places 0 and
    // 4. There is no range check, so codes may hold only the digits 1 to 6.
    std::array<bool, 6> k{};
    for (const char c : codes)
        k[std::size_t(c - '1')] = true;
    return k;
}

// Lets the tests compare layouts as text, so a failure names them. Each layout needs a text of its
// own, or two different ones would pass as equal. A new layout has to be added here, since those
// left out would share the "?".
const char* name(SlipRouteLayout l) {
    switch (l) {
    case SlipRouteLayout::NoKind:
        return "no kind";
    case SlipRouteLayout::FiveLine:
        return "5 lines";
    case SlipRouteLayout::SevenLine:
        return "7 lines";
    case SlipRouteLayout::Lines24:
        return "24 lines";
    case SlipRouteLayout::Lines36:
        return "36 lines";
    case SlipRouteLayout::FormTwo:
        return "Form No. 2";
    }
    return "?";
}

// Line choices 0 to 3 hold 5, 7, 24 and 36 lines, and an unknown choice counts as 36. If kinds 1
// to 4 include a ticked one and the lines pass the capacity, the route changes to Form No. 2:
// choice 2 keeps 24 lines, but 25 move over. Kinds 5 and 6 alone stay on their own layout, even
// with Form No. 2 ticked.
TEST(SlipRouteTest, KindsFormTwoCapacityAndSender) {
    constexpr auto P = SlipSender::Print;
    constexpr auto V = SlipSender::Preview;
    constexpr auto A = SlipSender::PrintAgain;
    constexpr auto Five = SlipRouteLayout::FiveLine;
    constexpr auto Two = SlipRouteLayout::FormTwo;
    struct Case {
        const char* what;
        std::string kinds;
        bool formTwo, available;
        int lines, choice;
        SlipSender sender;
        SlipRouteLayout layout;
        // tick is true only when the route itself turns Form No. 2 on, not when it was ticked
        // before. ask goes with it, except for PrintAgain, which changes over without a question.
        bool tick, ask;
    };
    const Case cases[] = {
        {"nothing ticked", "", false, true, 3, 0, P, SlipRouteLayout::NoKind, false, false},
        {"nothing ticked, Form No. 2", "", true, true, 3, 0, A, SlipRouteLayout::NoKind, false, false},
        {"fits the 5-line layout", "1", false, true, 5, 0, P, Five, false, false},
        {"one line too many: asked", "1", false, true, 6, 0, P, Two, true, true},
        {"one line too many, preview: asked", "2", false, true, 6, 0, V, Two, true, true},
        {"one line too many, again: not asked", "3", false, true, 6, 0, A, Two, true, false},
        {"receipt copy counts as a slip", "4", false, true, 6, 0, P, Two, true, true},
        {"already Form No. 2", "1", true, true, 6, 0, P, Two, false, false},
        {"Form No. 2 ticked, short slip", "1", true, true, 1, 2, V, Two, false, false},
        {"7 fit the 7-line layout", "1", false, true, 7, 1, P, SlipRouteLayout::SevenLine, false, false},
        {"8 do not", "1", false, true, 8, 1, V, Two, true, true},
        {"24 fit", "12", false, true, 24, 2, P, SlipRouteLayout::Lines24, false, false},
        {"25 do not", "12", false, true, 25, 2, P, Two, true, true},
        {"36 fit", "1", false, true, 36, 3, A, SlipRouteLayout::Lines36, false, false},
        {"37 do not", "1", false, true, 37, 3, A, Two, true, false},
        {"unknown item is 36 lines", "1", false, true, 30, 9, P, SlipRouteLayout::Lines36, false, false},
        {"order form only: row groups", "5", false, true, 6, 0, P, Five, false, false},
        {"order forms only, Form No. 2 ticked", "56", true, true, 6, 0, V, Five, false, false},
        {"order form only, Form No. 2, again", "5", true, true, 2, 1, A, SlipRouteLayout::SevenLine, false,
         false},
        {"slip and order form, Form No. 2", "15", true, true, 2, 0, A, Two, false, false},
        {"no Form No. 2 yet: own layout", "1", false, false, 40, 3, P, SlipRouteLayout::Lines36, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so nothing carries over from the one before.
        SlipRouteInput in;
        in.kinds = kinds(c.kinds);
        in.formTwo = c.formTwo;
        in.formTwoAvailable = c.available;
        in.lines = c.lines;
        in.lineChoice = c.choice;
        in.sender = c.sender;
        const SlipRoute r = print::routeSlip(in);
        EXPECT_STREQ(name(r.layout), name(c.layout));
        EXPECT_EQ(r.tickFormTwo, c.tick);
        EXPECT_EQ(r.askCapacity, c.ask);
    }
}

// Printing again repeats the preview: whatever the preview routed to, the
// preview window's print button routes to the same layout.
TEST(SlipRouteTest, PrintAgainFollowsThePreview) {
    // Runs through all 64 sets of kinds, bit k standing for kind k + 1, so mask 17 is kinds 1 and
    // 5. The line counts lie on both sides of the capacities: 5 and 6 around the first, 6 and 8
    // around 7, 30 between 24 and 36, and 40 above them all.
    for (int mask = 0; mask < 64; ++mask) {
        for (const bool formTwo : {false, true}) {
            for (const int choice : {0, 1, 2, 3}) {
                for (const int lines : {0, 5, 6, 8, 30, 40}) {
                    SlipRouteInput in;
                    for (std::size_t k = 0; k < 6; ++k)
                        in.kinds[k] = (mask >> k) & 1;
                    in.formTwo = formTwo;
                    in.lines = lines;
                    in.lineChoice = choice;
                    in.sender = SlipSender::Preview;
                    const SlipRoute preview = print::routeSlip(in);
                    // The preview window is open: 様式２号 is as the preview set it.
                    in.formTwo = formTwo || preview.tickFormTwo;
                    // Apart from the tick and the sender the input is unchanged. With kind 1,
                    // choice 0 and 6 lines, the preview moves to Form No. 2 and ticks it; the
                    // second call then finds it ticked and gives the same layout without asking.
                    in.sender = SlipSender::PrintAgain;
                    const SlipRoute again = print::routeSlip(in);
                    SCOPED_TRACE(testing::Message() << "kinds " << mask << " formTwo " << formTwo << " item "
                                                    << choice << " lines " << lines);
                    EXPECT_STREQ(name(again.layout), name(preview.layout));
                    EXPECT_FALSE(again.askCapacity);
                }
            }
        }
    }
}

} // namespace
