/*
 * Draws edits and labels into images to find where their text lands, and replays input method
 * events to see which kana reading TCompoString reports for each commit. The placement tests
 * measure the dark columns of a grabbed widget, while the fitted figure test compares whole images
 * before and after one digit changes. In the reading tests sendIme feeds a line edit that a
 * TCompoString watches, and Readings gathers what its two callbacks report. A commit adds an entry
 * there and a revision rewrites the last one, so the expected lists show the state after all
 * steps. The closing tests cover attaching, switching and destroying either side.
 */
#include "controls/aligned_edits.h"
#include "controls/compo_string.h"

#include <QApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using controls::TCenterEdit;
using controls::TCompoString;
using controls::TLeftEdit;
using controls::TRightEdit;

namespace {

// ---- aligned edits ---------------------------------------------------------

// Horizontal extent of the dark pixels (the text) inside the frame.
struct Ink {
    // Both ends are column numbers counted from the left edge of the widget, and -1 in both means
    // that no dark pixel was found.
    int left = -1;
    int right = -1;
};

// Scans the columns from left to right and leaves a column at its first dark pixel. The first such
// column sets left and each later one moves right along, so gaps between digits do not matter. A
// box 300 wide is searched from column 4 to 295. With nothing dark, both ends keep -1, which the
// caller has to check before working out gaps.
Ink inkOf(QLineEdit& edit) {
    const QImage image = edit.grab().toImage();
    const int margin = 4; // skip the frame
    Ink ink;
    for (int x = margin; x < image.width() - margin; ++x)
        for (int y = margin; y < image.height() - margin; ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                if (ink.left < 0) ink.left = x;
                ink.right = x;
                break;
            }
    return ink;
}

// Where the ink is expected, kept apart from the alignment flag so that a box with the right flag
// but wrongly drawn text still fails.
enum class Side { Left, Centre, Right };

// One kind of edit with its expected flag and side. It holds a factory instead of a widget,
// because a QWidget cannot be copied and each test needs a fresh one.
struct EditCase {
    const char* name;
    std::function<std::unique_ptr<QLineEdit>()> make;
    Qt::Alignment horizontal;
    Side side;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of EditCase. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.name;
}

class AlignedEditPlacement : public ::testing::TestWithParam<EditCase> {};

// Checks the alignment flag first and then the drawn result, since the flag alone does not prove
// where the text appears.
TEST_P(AlignedEditPlacement, AlignmentAndWhereTheTextIsDrawn) {
    std::unique_ptr<QLineEdit> edit = GetParam().make();
    // alignment() also carries the vertical flag, so the mask is needed before comparing with a
    // purely horizontal one.
    EXPECT_EQ(edit->alignment() & Qt::AlignHorizontal_Mask, GetParam().horizontal);

    edit->resize(300, 30);
    edit->setText(QStringLiteral("12345"));
    const Ink ink = inkOf(*edit);
    // Has to stop the test here: with no ink, leftGap would be -1 and rightGap 300, and both
    // checks of the left case would pass on an empty box.
    ASSERT_GE(ink.left, 0) << "no text drawn";
    const int width = edit->width();
    const int leftGap = ink.left;
    // The last column is width - 1, so ink ending at column 299 of 300 gives a gap of 0. Image
    // columns are set against the widget's width, which needs one image pixel per widget pixel.
    const int rightGap = width - 1 - ink.right;
    // At a width of 300 an aligned side must have a gap under 20 and the other side one over 150.
    // Centred text needs more than 75 on both sides, and the two gaps may differ by 12 at most,
    // which leaves room for rounding and uneven digit shapes.
    switch (GetParam().side) {
    case Side::Left:
        EXPECT_LT(leftGap, 20);
        EXPECT_GT(rightGap, width / 2);
        break;
    case Side::Right:
        EXPECT_LT(rightGap, 20);
        EXPECT_GT(leftGap, width / 2);
        break;
    case Side::Centre:
        EXPECT_GT(leftGap, width / 4);
        EXPECT_GT(rightGap, width / 4);
        EXPECT_NEAR(leftGap, rightGap, 12);
        break;
    }
}

// The last argument turns the case name into the test's suffix, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    AlignedEdit, AlignedEditPlacement,
    ::testing::Values(
        EditCase{"TCenterEdit", [] { return std::make_unique<TCenterEdit>(); }, Qt::AlignHCenter,
                 Side::Centre},
        EditCase{"TRightEdit", [] { return std::make_unique<TRightEdit>(); }, Qt::AlignRight, Side::Right},
        EditCase{"TLeftEdit", [] { return std::make_unique<TLeftEdit>(); }, Qt::AlignLeft, Side::Left}),
    [](const auto& info) { return std::string(info.param.name); });

// A figure too wide for its box or panel is shown whole: a change of its
// first digit or of its last one shows, and it is condensed to the room.
TEST(FittedFigures, TooWideAFigureIsShownWhole) {
    // Index 0 is the sign and the last character is a space, so the first digit sits at index 1
    // and the last at size() - 2. The changed copies below rely on this layout.
    const QString wide = QStringLiteral("\\123,456,789,000,000 ");
    QString firstChanged = wide, lastChanged = wide;
    firstChanged[1] = u'9';
    lastChanged[wide.size() - 2] = u'8';

    TRightEdit total;
    total.setReadOnly(true);
    total.resize(130, 22);
    QLabel plain;
    controls::FittedLabel panel;
    for (QLabel* label : std::initializer_list<QLabel*>{&plain, &panel})
        label->resize(90, 18);
    // Sets the text and renders the widget at once. grab() paints into a pixmap, so the widgets
    // need not be shown on the screen.
    const auto shows = [](QWidget& w, const auto& set) {
        set();
        return w.grab().toImage();
    };
    struct Case {
        const char* what;
        QWidget* widget;
        // A callback, because QWidget has no setText and the edit and the labels share no other
        // base that offers one.
        std::function<void(const QString&)> set;
        // Whether a change at either end of the figure must be visible in the image.
        bool whole;
    };
    const Case cases[] = {
        {"total box", &total, [&](const QString& t) { total.setText(t); }, true},
        {"status panel", &panel, [&](const QString& t) { panel.setText(t); }, true},
        // The fault shown: a plain label cuts the figure.
        {"plain label", &plain, [&](const QString& t) { plain.setText(t); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the premise: if a font made the figure narrow enough to fit, the comparisons
        // below would pass without any condensing.
        ASSERT_GT(c.widget->fontMetrics().horizontalAdvance(wide), c.widget->width());
        // All three images come from the same widget at the same size, so a difference between
        // them can only stem from the changed digit.
        const QImage base = shows(*c.widget, [&] { c.set(wide); });
        const QImage first = shows(*c.widget, [&] { c.set(firstChanged); });
        const QImage last = shows(*c.widget, [&] { c.set(lastChanged); });
        if (c.whole) {
            EXPECT_NE(base, first) << "the leading digits are out of sight";
            EXPECT_NE(base, last) << "the trailing digits are out of sight";
        } else {
            // Either end may be the one cut off, depending on how the label aligns its text, so
            // one unchanged image is enough. This also proves that the comparison can detect a cut
            // figure.
            EXPECT_TRUE(base == first || base == last);
        }
    }

    // A figure that fits is drawn as before, at its own width.
    total.setText(QStringLiteral("\\1,000 "));
    // The box is 130 wide, so the ink must start beyond column 65 and end within 20 of the right
    // edge. A short figure stretched over the box would start too far left.
    const Ink ink = inkOf(total);
    EXPECT_GT(ink.left, total.width() / 2);
    EXPECT_LT(total.width() - 1 - ink.right, 20);
}

// The seven characters lose their last one to Backspace, which leaves "2024/0". This shows that
// both insertion and editing keys still work in the aligned boxes.
TEST(AlignedEditTyping, KeysReachTheTextAsInAPlainEdit) {
    TCenterEdit centre;
    TRightEdit right;
    TLeftEdit left;
    for (QLineEdit* edit : std::initializer_list<QLineEdit*>{&centre, &right, &left}) {
        QTest::keyClicks(edit, QStringLiteral("2024/05"));
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), QStringLiteral("2024/0")) << edit->metaObject()->className();
    }
}

// ---- reading capture -------------------------------------------------------

void sendIme(QWidget* target, const QString& preedit, const QString& commit = QString()) {
    // One event can carry both parts: the commit goes into the text and the pre-edit starts or
    // continues a composition. Both parts empty stands for a cancelled composition. Sending is
    // synchronous, so any callback has run by the time this returns.
    QInputMethodEvent event(preedit, {});
    if (!commit.isEmpty()) event.setCommitString(commit);
    QApplication::sendEvent(target, &event);
}

// Collects what OnCompositionStr reports, a revision replacing the reading
// it revises (always the last one reported).
struct Readings {
    // An empty string in the list is a commit reported without a known reading, which differs from
    // no entry at all.
    QStringList list;
    QObject* lastSender = nullptr;
    // The callbacks capture this object's address, so it must neither move nor go away while
    // events are still being sent to the watched edit.
    void attach(TCompoString& compo) {
        compo.OnCompositionStr = [this](QObject* sender, const QString& reading) {
            lastSender = sender;
            list << reading;
        };
        compo.OnReadingRevised = [this](QObject* sender, const QString& was, const QString& is) {
            lastSender = sender;
            // Protects the access to last() below. In a lambda the assertion leaves only the
            // callback, not the test.
            ASSERT_FALSE(list.isEmpty());
            EXPECT_EQ(list.last(), was);
            // A revision that changes nothing counts as a failure, so the callback may be used
            // only for a real correction.
            EXPECT_NE(was, is);
            list.last() = is;
        };
    }
};

// One input method event in UTF-8, with the pre-edit shown after it and the text it commits. An
// empty commit means that the composition goes on or, with an empty pre-edit too, is dropped.
struct ImeStep {
    const char* preedit;
    const char* commit;
};

struct ReadingCase {
    const char* name;
    std::vector<ImeStep> steps;
    // One entry for each commit, in half-width kana, where a voiced mark is a character of its
    // own. QString() expects a report with an empty reading.
    QStringList readings;
    const char* text; // what the edit holds afterwards
};

void PrintTo(const ReadingCase& c, std::ostream* os) {
    *os << c.name;
}

class CompoStringReading : public ::testing::TestWithParam<ReadingCase> {};

// Replays the steps on a single edit and compares only at the end, so a reading that is first
// estimated and later revised is judged by its final value.
TEST_P(CompoStringReading, ReportsTheReadingOfEachCommit) {
    QLineEdit edit;
    TCompoString compo;
    compo.setControl(&edit);
    Readings readings;
    readings.attach(compo);

    for (const ImeStep& step : GetParam().steps)
        sendIme(&edit, QString::fromUtf8(step.preedit), QString::fromUtf8(step.commit));

    EXPECT_EQ(readings.list, GetParam().readings);
    // The edit must receive the commits unchanged, which shows that watching the events does not
    // swallow them.
    EXPECT_EQ(edit.text(), QString::fromUtf8(GetParam().text));
    // A case without any commit leaves lastSender null, so the sender is compared only after a
    // report. It must be the component, not the edit.
    if (!readings.list.isEmpty()) {
        EXPECT_EQ(readings.lastSender, &compo);
    }
}

// The cases with a segment committed alone are the subtle ones. In FirstSegmentAloneThenRestInKana
// seven kana, こばやしゆうこ, are converted and 小林 is committed first. When the rest appears as ゆうこ, its
// three kana are taken off the end, and the four left, こばやし, become the final reading of 小林. In
// FirstSegmentAloneRestEditedAfterwards the later ゆ and ゆみ must not move that boundary again.
INSTANTIATE_TEST_SUITE_P(
    CompoString, CompoStringReading,
    ::testing::Values(
        // Romaji typed, shown as kana, converted to kanji, committed.
        ReadingCase{"ConvertedName",
                    {{"y", ""},
                     {"や", ""},
                     {"やm", ""},
                     {"やま", ""},
                     {"やまd", ""},
                     {"やまだ", ""},
                     {"山田", ""},
                     {"", "山田"}},
                    {QStringLiteral("ﾔﾏﾀﾞ")},
                    "山田"},
        ReadingCase{"HalfWidthKanaCommittedDirectly", {{"", "ﾃｽﾄ"}}, {QStringLiteral("ﾃｽﾄ")}, "ﾃｽﾄ"},
        ReadingCase{"KatakanaCommit",
                    {{"てすと", ""}, {"テスト", ""}, {"", "テスト"}},
                    {QStringLiteral("ﾃｽﾄ")},
                    "テスト"},
        ReadingCase{
            "HiraganaCommit", {{"がっこう", ""}, {"", "がっこう"}}, {QStringLiteral("ｶﾞｯｺｳ")}, "がっこう"},
        // A commit that is kana is its own reading, whatever the pre-edit was.
        ReadingCase{"KanaCommitWinsOverPreedit",
                    {{"やまだ", ""}, {"", "ヤマダ"}},
                    {QStringLiteral("ﾔﾏﾀﾞ")},
                    "ヤマダ"},
        // Letters and signs typed stay in the reading, in half-width.
        ReadingCase{"LettersInPreedit", {{"ABCあ", ""}, {"", "ABCあ"}}, {QStringLiteral("ABCｱ")}, "ABCあ"},
        ReadingCase{"PunctuationInPreedit",
                    {{"（かぶ）やまだ", ""}, {"（株）山田", ""}, {"", "（株）山田"}},
                    {QStringLiteral("(ｶﾌﾞ)ﾔﾏﾀﾞ")},
                    "（株）山田"},
        ReadingCase{"MiddleDotIsKana",
                    {{"じょん・すみす", ""}, {"ジョン・スミス", ""}, {"", "ジョン・スミス"}},
                    {QStringLiteral("ｼﾞｮﾝ･ｽﾐｽ")},
                    "ジョン・スミス"},
        // A name ending in ん shows it as a romaji n up to the conversion.
        ReadingCase{"TrailingRomajiN",
                    {{"けｎ", ""}, {"県", ""}, {"", "県"}, {"ほｎ", ""}, {"", "ほｎ"}},
                    {QStringLiteral("ｹﾝ"), QStringLiteral("ﾎﾝ")},
                    "県ほｎ"},
        // The first segment committed alone takes its part of the reading;
        // the rest stays with the rest of the pre-edit.
        ReadingCase{"FirstSegmentCommittedAlone",
                    {{"やまだたろう", ""}, {"山田太郎", ""}, {"", "山田"}, {"太郎", ""}, {"", "太郎"}},
                    {QStringLiteral("ﾔﾏﾀﾞ"), QStringLiteral("ﾀﾛｳ")},
                    "山田太郎"},
        ReadingCase{"FirstSegmentCommittedAloneRestStillKana",
                    {{"さとうけｎ", ""}, {"佐藤けん", ""}, {"けん", "佐藤"}, {"健", ""}, {"", "健"}},
                    {QStringLiteral("ｻﾄｳ"), QStringLiteral("ｹﾝ")},
                    "佐藤健"},
        // The rest shown in kana again tells the committed part's reading
        // exactly, whatever share the conversion's length suggested.
        ReadingCase{"FirstSegmentAloneThenRestInKana",
                    {{"こばやしゆうこ", ""},
                     {"小林優子", ""},
                     {"", "小林"},
                     {"優子", ""},
                     {"ゆうこ", ""},
                     {"", "ゆうこ"}},
                    {QStringLiteral("ｺﾊﾞﾔｼ"), QStringLiteral("ﾕｳｺ")},
                    "小林ゆうこ"},
        ReadingCase{"FirstSegmentAloneRestInKanaAtOnce",
                    {{"こばやしゆうこ", ""}, {"小林優子", ""}, {"ゆうこ", "小林"}, {"", "ゆうこ"}},
                    {QStringLiteral("ｺﾊﾞﾔｼ"), QStringLiteral("ﾕｳｺ")},
                    "小林ゆうこ"},
        ReadingCase{"FirstSegmentAloneRestInKanaThenConvertedAgain",
                    {{"こばやしゆうこ", ""},
                     {"小林優子", ""},
                     {"", "小林"},
                     {"ゆうこ", ""},
                     {"優子", ""},
                     {"", "優子"}},
                    {QStringLiteral("ｺﾊﾞﾔｼ"), QStringLiteral("ﾕｳｺ")},
                    "小林優子"},
        // Only the first kana pre-edit of the rest counts: what is typed
        // after it is a new reading of the rest.
        ReadingCase{"FirstSegmentAloneRestEditedAfterwards",
                    {{"こばやしゆうこ", ""},
                     {"小林優子", ""},
                     {"", "小林"},
                     {"ゆうこ", ""},
                     {"ゆう", ""},
                     {"ゆ", ""},
                     {"ゆみ", ""},
                     {"", "ゆみ"}},
                    {QStringLiteral("ｺﾊﾞﾔｼ"), QStringLiteral("ﾕﾐ")},
                    "小林ゆみ"},
        ReadingCase{"KanjiCommitWithoutPreedit", {{"", "山田"}}, {QString()}, "山田"},
        // One reading per commit; the second composition does not reuse the first one's kana.
        ReadingCase{"TwoCommits",
                    {{"やまだ", ""}, {"山田", ""}, {"", "山田"}, {"太郎", ""}, {"", "太郎"}},
                    {QStringLiteral("ﾔﾏﾀﾞ"), QString()},
                    "山田太郎"},
        ReadingCase{"TwoNamesEachWithItsReading",
                    {{"やまだ", ""}, {"", "山田"}, {"たろう", ""}, {"太郎", ""}, {"", "太郎"}},
                    {QStringLiteral("ﾔﾏﾀﾞ"), QStringLiteral("ﾀﾛｳ")},
                    "山田太郎"},
        // A commit that starts the next composition at once.
        ReadingCase{"CommitWithNewPreedit",
                    {{"やまだ", ""}, {"山田", ""}, {"たろう", "山田"}, {"太郎", ""}, {"", "太郎"}},
                    {QStringLiteral("ﾔﾏﾀﾞ"), QStringLiteral("ﾀﾛｳ")},
                    "山田太郎"},
        // A cancelled composition leaves no reading behind.
        ReadingCase{
            "CancelledComposition", {{"やま", ""}, {"", ""}, {"山", ""}, {"", "山"}}, {QString()}, "山"},
        // Pre-edit alone commits nothing and reports nothing.
        ReadingCase{"PreeditWithoutCommit", {{"やまだ", ""}, {"山田", ""}}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Key events and input method events reach the edit by different routes, and only a commit from
// the latter may produce a reading.
TEST(CompoStringKeys, PlainTypingGivesNoReadingAndIsNotDisturbed) {
    QLineEdit edit;
    TCompoString compo;
    compo.setControl(&edit);
    Readings readings;
    readings.attach(compo);

    QTest::keyClicks(&edit, QStringLiteral("yamada"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // A kana character arriving as a key, not through an input method.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("ｱ"));
    // The event has no key code, only text, and the edit inserts that text. After Backspace has
    // cut "yamada" to "yamad", this gives "yamadｱ".
    QApplication::sendEvent(&edit, &press);

    EXPECT_TRUE(readings.list.isEmpty()) << readings.list.join(u',').toStdString();
    EXPECT_EQ(edit.text(), QStringLiteral("yamadｱ"));

    // A kana pre-edit seen before plain typing still belongs to the next commit only.
    sendIme(&edit, QStringLiteral("やまだ"));
    sendIme(&edit, QString(), QStringLiteral("山田"));
    // A single entry confirms that neither the typed letters nor the kana key left anything behind
    // that joins this reading.
    EXPECT_EQ(readings.list, QStringList{QStringLiteral("ﾔﾏﾀﾞ")});
}

// No callback is assigned, so the reading has no receiver, and the commit must still reach the
// edit.
TEST(CompoStringControl, WithoutHandlerTheEditStillTakesTheCommit) {
    QLineEdit edit;
    TCompoString compo;
    compo.setControl(&edit);
    sendIme(&edit, QStringLiteral("やまだ"));
    sendIme(&edit, QString(), QStringLiteral("山田"));
    EXPECT_EQ(edit.text(), QStringLiteral("山田"));
}

// After detaching, the first edit has to behave like a plain one while the second reports, so the
// list stays empty until the second one commits.
TEST(CompoStringControl, DetachingGivesTheFirstControlBackAndTheSecondIsWatched) {
    QLineEdit first;
    QLineEdit second;
    TCompoString compo;
    Readings readings;
    readings.attach(compo);

    compo.setControl(&first);
    EXPECT_EQ(compo.Control(), &first);
    compo.setControl(nullptr);
    EXPECT_EQ(compo.Control(), nullptr);
    compo.setControl(&second);
    EXPECT_EQ(compo.Control(), &second);

    sendIme(&first, QStringLiteral("やまだ"));
    sendIme(&first, QString(), QStringLiteral("山田"));
    EXPECT_TRUE(readings.list.isEmpty());
    EXPECT_EQ(first.text(), QStringLiteral("山田"));

    sendIme(&second, QStringLiteral("すずき"));
    sendIme(&second, QString(), QStringLiteral("鈴木"));
    EXPECT_EQ(readings.list, QStringList{QStringLiteral("ｽｽﾞｷ")});
}

// The kana やまだ belong to the first edit. The commit in the second had no pre-edit of its own, so
// it must report one empty reading and not ﾔﾏﾀﾞ.
TEST(CompoStringControl, SwitchingControlsDropsAHalfTypedReading) {
    QLineEdit first;
    QLineEdit second;
    TCompoString compo;
    Readings readings;
    readings.attach(compo);

    compo.setControl(&first);
    sendIme(&first, QStringLiteral("やまだ"));
    compo.setControl(&second);
    sendIme(&second, QString(), QStringLiteral("鈴木"));
    EXPECT_EQ(readings.list, QStringList{QString()});
}

// A control watched twice would report the one commit twice, and the list would then hold two
// entries.
TEST(CompoStringControl, SettingTheSameControlAgainKeepsOneWatch) {
    QLineEdit edit;
    TCompoString compo;
    Readings readings;
    readings.attach(compo);
    compo.setControl(&edit);
    compo.setControl(&edit);
    sendIme(&edit, QString(), QStringLiteral("ヤマダ"));
    EXPECT_EQ(readings.list, QStringList{QStringLiteral("ﾔﾏﾀﾞ")});
}

TEST(CompoStringControl, DestroyedControlDetachesItself) {
    TCompoString compo;
    auto edit = std::make_unique<QLineEdit>();
    compo.setControl(edit.get());
    edit.reset();
    // The component has to notice the destruction by itself, as nobody called setControl(nullptr).
    // Otherwise Control() would return a dangling pointer.
    EXPECT_EQ(compo.Control(), nullptr);

    // Attaching afterwards works as usual.
    QLineEdit other;
    Readings readings;
    readings.attach(compo);
    compo.setControl(&other);
    sendIme(&other, QString(), QStringLiteral("ﾃｽﾄ"));
    EXPECT_EQ(readings.list, QStringList{QStringLiteral("ﾃｽﾄ")});
}

TEST(CompoStringControl, DestroyedComponentLeavesTheEditWorking) {
    QLineEdit edit;
    // Declared outside the inner block because the callback holds a reference to it, and it is
    // read after the component is gone.
    int calls = 0;
    {
        TCompoString compo;
        compo.OnCompositionStr = [&calls](QObject*, const QString&) { ++calls; };
        // The component dies at the end of this block while still attached, so its destructor has
        // to leave the edit usable.
        compo.setControl(&edit);
    }
    sendIme(&edit, QStringLiteral("やまだ"));
    sendIme(&edit, QString(), QStringLiteral("山田"));
    // Zero calls together with the committed text show that events no longer pass through the
    // destroyed component.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(edit.text(), QStringLiteral("山田"));
}

} // namespace
