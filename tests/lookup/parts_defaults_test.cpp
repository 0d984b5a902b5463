// 部品既定値 on the main window gives the parts grid its default column
// widths back, with the parts window linked as the program links it.
#include "controls/string_grid.h"
#include "lookup/parts_grid.h"
#include "lookup/tfbuhin.h"
#include "mainwindow/grid_fixture.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <QToolButton>

using testing_support::ScriptedDialogs;

namespace {

const QString kQuestion = QStringLiteral("部品セルサイズを既定値に戻します。");

// The main window's button with that caption, as a user finds it.
QToolButton* button(QWidget* window, const QString& caption) {
    for (QToolButton* b : window->findChildren<QToolButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

struct Linked {
    grid_fixture::ActiveWindow w;
    lookup::PartsWindowHolder holder;

    Linked() { lookup::linkPartsWindow(w->partsWindow, *w.w, holder); }
    ~Linked() { w->partsWindow = {}; }
    controls::StringGrid* parts() const { return holder.current ? holder.current->SG2 : nullptr; }
    QList<int> widths() const {
        QList<int> out;
        for (int c = 0; c < parts()->ColCount(); ++c)
            out << parts()->colWidth(c);
        return out;
    }
};

struct DefaultsCase {
    const char* what;
    bool shapeShown;
    QList<int> widths;
};
void PrintTo(const DefaultsCase& c, std::ostream* os) {
    *os << c.what;
}

class PartsDefaults : public ::testing::TestWithParam<DefaultsCase> {};

TEST_P(PartsDefaults, TheButtonRestoresTheWidthsAfterAChange) {
    const DefaultsCase& c = GetParam();
    Linked f;
    f.w->Sunpou->setChecked(c.shapeShown);
    QToolButton* defaults = button(f.w.w.get(), QStringLiteral("部品既定値"));
    ASSERT_NE(defaults, nullptr);
    ASSERT_TRUE(defaults->isEnabled());

    // No parts window yet: it is made and shown, then given the widths.
    {
        ScriptedDialogs dialogs({6});
        defaults->click();
        EXPECT_EQ(dialogs.messages(), QStringList{kQuestion});
    }
    ASSERT_NE(f.parts(), nullptr);
    EXPECT_TRUE(f.holder.current->isVisible());
    // Its first activation, which reads its lists, leaves them so.
    QTest::qWait(20);
    EXPECT_EQ(f.widths(), c.widths);

    // Widths the user dragged, and columns opened or hidden.
    f.parts()->setColWidth(2, 140);
    f.parts()->setColWidth(6, 90);
    f.parts()->setColWidth(9, 50);
    f.parts()->setColWidth(11, -1);
    const QList<int> changed = f.widths();
    {
        ScriptedDialogs dialogs({7});
        defaults->click();
    }
    EXPECT_EQ(f.widths(), changed) << "いいえ keeps them";
    {
        ScriptedDialogs dialogs({6});
        defaults->click();
        EXPECT_EQ(dialogs.messages(), QStringList{kQuestion});
    }
    EXPECT_EQ(f.widths(), c.widths);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, PartsDefaults,
    ::testing::Values(DefaultsCase{"shape shown", true, {25, -1, 225, -1, 180, -1, 35, 60, 60, -1, -1, 39}},
                      DefaultsCase{"shape hidden", false, {25, -1, 466, -1, -1, -1, 35, 60, 60, -1, -1, 39}}),
    [](const ::testing::TestParamInfo<DefaultsCase>& info) {
        return testing_support::testNameOf(info.param.what);
    });

TEST(PartsDefaultsHints, TheShapeBoxAndTheButtonsSayWhatTheyDo) {
    grid_fixture::ActiveWindow w;
    EXPECT_EQ(w->Sunpou->text(), QStringLiteral("形状・寸法"));
    EXPECT_EQ(w->Sunpou->toolTip(), QStringLiteral("枠表示のON/OFF"));
    const QToolButton* defaults = button(w.w.get(), QStringLiteral("部品既定値"));
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->toolTip(), QStringLiteral("部品グリッドセルサイズを既定値に戻します。"));
}

} // namespace
