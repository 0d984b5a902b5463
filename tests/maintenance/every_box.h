#pragma once
// Settings with every box holding a value of its own: texts, numbers within
// their ranges, colours, and check boxes half on (which half by phase), the
// tax mode and the rounding each one choice, as the window keeps them.
#include "maintenance/print_settings.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace every_box {

inline maintenance::PrintSettings everyBoxSet(int phase) {
    using maintenance::Box;
    using maintenance::BoxKind;
    maintenance::PrintSettings s;
    for (int i = 0; i < maintenance::kBoxCount; ++i) {
        const Box box = static_cast<Box>(i);
        const maintenance::BoxSpec& spec = maintenance::boxSpec(box);
        switch (spec.kind) {
        case BoxKind::Text:
            s.setText(box, "値" + QString::number(i));
            break;
        case BoxKind::Font:
            s.setText(box, "書体" + QString::number(i));
            break;
        case BoxKind::Size:
            s.setText(box, QString::number(i));
            break;
        case BoxKind::Number:
            s.setNumber(box, std::clamp(i * (phase ? -1 : 1), spec.low, spec.high));
            break;
        case BoxKind::Tenth:
            s.setNumber(box, (phase ? -i : i) % 300);
            break;
        case BoxKind::Colour:
            s.setNumber(box, i * 65793 + phase);
            break;
        case BoxKind::Check:
            s.setOn(box, (i + phase) % 2 == 0);
            break;
        }
    }
    for (const Box b :
         {Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK, Box::KIRI_CHK, Box::AGE_CHK, Box::GONYU_CHK})
        s.setOn(b, false);
    s.setOn(phase ? Box::UTI_CHK : Box::HIKAZEI_CHK, true);
    s.setOn(phase ? Box::GONYU_CHK : Box::AGE_CHK, true);
    return s;
}

// Every box of b holds what it holds in a.
inline void expectSameBoxes(const maintenance::PrintSettings& a, const maintenance::PrintSettings& b) {
    for (int i = 0; i < maintenance::kBoxCount; ++i) {
        const maintenance::Box box = static_cast<maintenance::Box>(i);
        const char* name = maintenance::boxSpec(box).name;
        EXPECT_EQ(b.text(box), a.text(box)) << name;
        EXPECT_EQ(b.number(box), a.number(box)) << name;
        EXPECT_EQ(b.on(box), a.on(box)) << name;
    }
}

} // namespace every_box
