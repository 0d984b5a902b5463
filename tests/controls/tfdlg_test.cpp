/*
 * Builds message boxes from dialog requests and checks their text, size, colours, focus, answers
 * and place on screen. Most checks run in two steps: prepare() puts the request into the box, then
 * applyShowLayout() or showing it works out the geometry, so sizes can be compared without a
 * visible window. Expected sizes are computed from font metrics made here, not read back from the
 * box. Owner windows, the dialog presenter and the dialog script are state shared between tests,
 * so the fixture and the last tests put them back. The closing tests go through the global call,
 * first with scripted answers and then with a real modal box.
 */
#include "controls/tfdlg.h"
#include "platform/canvas.h"
#include "test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>

using controls::TFDLG;

namespace {

// These texts drive behaviour and are not mere samples: the title kWarning turns the bar red, and
// a message starting with kBackup under another title selects the third picture.
const QString kNotice = QStringLiteral("確認");
const QString kYes = QStringLiteral("はい(Y)");
const QString kNo = QStringLiteral("いいえ(N)");
const QString kWarning = QStringLiteral("警告");
const QString kBackup = QStringLiteral("バックアップを開始します。");

// An empty `no` caption asks for a box with one button, and an empty `owner` names no owner
// window.
platform::DialogRequest makeRequest(const QString& caption, const QString& message, const QString& yes,
                                    const QString& no, int defaultNo = 0, const QString& owner = QString()) {
    platform::DialogRequest r;
    r.caption = caption;
    r.message = message;
    r.yesCaption = yes;
    r.noCaption = no;
    r.defaultNo = defaultNo;
    r.ownerTag = owner;
    return r;
}

// The title doubles as the caption of the single button, and the empty last argument leaves the
// second button hidden.
platform::DialogRequest notice(const QString& message) {
    return makeRequest(kNotice, message, kNotice, {});
}
platform::DialogRequest question(const QString& message, int defaultNo = 0) {
    return makeRequest(kNotice, message, kYes, kNo, defaultNo);
}

// The box's text font, built independently of the box.
QFontMetrics textMetrics() {
    // Family and pixel size must stay equal to those of the box's text, because the expected
    // widths and heights are computed from these metrics.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    return QFontMetrics(font);
}

// A line clearly wider than the text's design width of 169 pixels.
QString wideLine() {
    // Tests that expect this line to widen the box depend on it measuring more than 169 pixels in
    // the text font; TextBlockGrowsWithLinesAndWidestLine asserts that before using it.
    return QStringLiteral("この伝票は既に登録されています。上書きしてもよろしいですか？");
}

// The box comes back filled but not laid out: its window geometry is settled only once the caller
// runs applyShowLayout() or shows it.
std::unique_ptr<TFDLG> preparedBox(const platform::DialogRequest& request, int osMajor = 10) {
    auto box = std::make_unique<TFDLG>(osMajor);
    box->prepare(request);
    return box;
}

// Shows the box non-modally and waits until it is the active window.
void showActive(TFDLG& box) {
    box.show();
    box.activateWindow();
    // Focus and key checks need an active window, since Qt gives no widget the keyboard focus
    // without one. A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
}

// Tests that create a box use this fixture; the splitting test needs neither fonts nor windows and
// does without it.
class TfdlgTest : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, so that boxes and textMetrics() resolve the
    // font name in the same way.
    static void SetUpTestSuite() { platform::installFontSubstitutions(); }
    void TearDown() override {
        // Clears the two tags that tests here register, the empty one for the main window and the
        // named one for an owner. Left in place, they could decide where a box of a later test
        // goes.
        platform::registerOwnerWindow(QString(), nullptr);
        platform::registerOwnerWindow(QStringLiteral("URIAGE"), nullptr);
    }
};

// --- splitting -------------------------------------------------------------

TEST(TfdlgMessageLines, SplitsOnCrLfOnly) {
    struct Case {
        QString message;
        QStringList lines;
    };
    // Only the pair CR LF separates lines; a lone CR or LF stays in the text. A pair at the very
    // end closes the last line without opening another, so "A\r\n" gives one line and "A\r\n\r\n"
    // gives two. An empty message still gives one empty line.
    const QList<Case> cases = {
        {"", {""}},
        {"A", {"A"}},
        {"A\r\nB", {"A", "B"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\r\n", {"A"}},
        {"A\r\n\r\n", {"A", ""}},
        {"\r\n", {""}},
        {"\r\nA", {"", "A"}},
        {"A\nB\rC", {"A\nB\rC"}},
        {"A\r\r\nB", {"A\r", "B"}},
        {QStringLiteral("保存しました。\r\n伝票番号 12"),
         {QStringLiteral("保存しました。"), QStringLiteral("伝票番号 12")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controls::splitMessageLines(c.message), c.lines) << QString(c.message).toStdString();
    }
}

TEST_F(TfdlgTest, FontsOfBoxTextAndButtons) {
    TFDLG box;
    // QFont::family() returns the name that was asked for, even where another font is substituted,
    // so this check does not need the font to be installed.
    EXPECT_EQ(box.font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(box.font().pixelSize(), 12);
    EXPECT_EQ(box.msgTxt()->font().pixelSize(), 12);
    EXPECT_EQ(box.msgTxt()->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    for (QPushButton* b : {box.b1(), box.b2()}) {
        EXPECT_EQ(b->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
        EXPECT_EQ(b->font().pixelSize(), 15);
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), QColor(0, 0, 128));
    }
}

// --- creation and building ---------------------------------------------------

TEST_F(TfdlgTest, FreshBoxHasDesignStateAndModernSystemBar) {
    // No request has been prepared, so these are the values a box starts from, among them system
    // version 10 when the constructor gets no argument.
    TFDLG box;
    EXPECT_EQ(box.resultCode(), 0);
    EXPECT_EQ(box.defaultNo(), 0);
    EXPECT_TRUE(box.ownerTag().isEmpty());
    EXPECT_EQ(box.osMajor(), 10);
    EXPECT_EQ(box.barColor(), QColor(0, 0, 255));
    EXPECT_EQ(box.panel1()->palette().color(QPalette::Window), QColor(232, 232, 255));
    EXPECT_EQ(box.panel3()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(box.size(), QSize(238, 108));
    EXPECT_EQ(box.msgTxt()->geometry(), QRect(64, 8, 169, 33));
    EXPECT_TRUE(box.msgTxt()->lines().isEmpty());
    // The box is not shown, so isVisible() would be false for all three pictures; isHidden() tells
    // which ones were hidden explicitly.
    EXPECT_FALSE(box.image1()->isHidden());
    EXPECT_TRUE(box.image2()->isHidden());
    EXPECT_TRUE(box.image3()->isHidden());
    EXPECT_EQ(box.b1()->text(), QStringLiteral("はい"));
    EXPECT_EQ(box.b2()->text(), QStringLiteral("いいえ"));
}

TEST_F(TfdlgTest, BarColourFollowsSystemVersionAtCreation) {
    // The limit lies between 5 and 6: version 5 gives a yellow bar, 6 already the blue one that a
    // default box has.
    EXPECT_EQ(TFDLG(5).barColor(), QColor(255, 255, 0));
    EXPECT_EQ(TFDLG(6).barColor(), QColor(0, 0, 255));
}

TEST_F(TfdlgTest, PrepareFillsTextCaptionsAndFields) {
    const auto box = preparedBox(makeRequest(kWarning, "A\r\n\r\nB", kYes, kNo, 1, "KVO"));
    EXPECT_EQ(box->windowTitle(), kWarning);
    EXPECT_EQ(box->msgTxt()->lines(), QStringList({"A", "", "B"}));
    EXPECT_EQ(box->b1()->text(), kYes);
    EXPECT_EQ(box->b2()->text(), kNo);
    EXPECT_EQ(box->defaultNo(), 1);
    EXPECT_EQ(box->ownerTag(), QStringLiteral("KVO"));
    // Preparing must not leave an answer behind; 0 stands until the person chooses.
    EXPECT_EQ(box->resultCode(), 0);
}

TEST_F(TfdlgTest, TextBlockGrowsWithLinesAndWidestLine) {
    // The expected width is the larger of 169 and the widest line, the height the number of lines
    // times the font height. This is the state after prepare() alone, before the layout adds its
    // margin.
    const QFontMetrics fm = textMetrics();
    const QString wide = wideLine();
    const int wideWidth = fm.horizontalAdvance(wide);
    ASSERT_GT(wideWidth, 169);
    struct Case {
        QString message;
        int lines;
        int width;
    };
    // The last case puts a short line after the wide one, so a box that measured only its last
    // line would fail. "A\r\n" counts as one line because a closing CR LF opens none.
    const QList<Case> cases = {
        {"", 1, 169},
        {"OK", 1, 169},
        {"A\r\n", 1, 169},
        {"A\r\n\r\nB", 3, 169},
        {wide, 1, wideWidth},
        {"A\r\n" + wide + "\r\nB", 3, wideWidth},
        {wide + "\r\n" + wide.left(3), 2, wideWidth},
    };
    for (const Case& c : cases) {
        const auto box = preparedBox(notice(c.message));
        EXPECT_EQ(box->msgTxt()->lines().size(), c.lines) << c.message.toStdString();
        EXPECT_EQ(box->msgTxt()->width(), c.width) << c.message.toStdString();
        EXPECT_EQ(box->msgTxt()->height(), c.lines * fm.height()) << c.message.toStdString();
    }
}

// --- show-time layout ----------------------------------------------------------

TEST_F(TfdlgTest, WindowSizeFollowsText) {
    const QFontMetrics fm = textMetrics();
    const QString wide = wideLine();
    const int wideWidth = fm.horizontalAdvance(wide);
    struct Case {
        QString message;
        int lines;
        int widest;
    };
    const QList<Case> cases = {
        {QStringLiteral("保存しました。"), 1, 169},   {"", 1, 169},
        {"A\r\nB\r\nC\r\nD\r\nE\r\nF", 6, 169},       {wide, 1, wideWidth},
        {"A\r\n" + wide + "\r\n\r\nB", 4, wideWidth},
    };
    for (const Case& c : cases) {
        const auto box = preparedBox(notice(c.message));
        // The layout widens the text by 18 pixels and makes the box 138 wider than the widest
        // line. At the minimum of 169 that gives a text of 187 and a box of 307.
        box->applyShowLayout();
        const std::string m = c.message.toStdString();
        EXPECT_EQ(box->msgTxt()->x(), 65) << m;
        EXPECT_EQ(box->msgTxt()->width(), c.widest + 18) << m;
        EXPECT_EQ(box->width(), c.widest + 138) << m;
        const int textHeight = c.lines * fm.height();
        EXPECT_EQ(box->msgTxt()->height(), textHeight) << m;
        // Above the text height come 28 and 90 pixels. If the font were 14 pixels high, six lines
        // would take 84 and the box 84 + 118 = 202.
        EXPECT_EQ(box->height(), std::max(108, textHeight + 28 + 90)) << m;
        // The bars keep their heights and the white panel takes the rest.
        EXPECT_EQ(box->panel2()->geometry(), QRect(0, 0, box->width(), 12)) << m;
        EXPECT_EQ(box->panel1()->geometry(), QRect(0, box->height() - 45, box->width(), 45)) << m;
        // The 57 pixels taken off are the top bar of 12 and the bottom bar of 45. A box 202 high
        // leaves 145 for the white panel.
        EXPECT_EQ(box->panel3()->geometry(), QRect(0, 12, box->width(), box->height() - 57)) << m;
    }
    // Short lines keep the minimum width.
    const auto shortBox = preparedBox(notice(QStringLiteral("保存しました。\r\n次へ進みます。")));
    shortBox->applyShowLayout();
    // Both lines stay under 169 pixels, so the width is 169 + 138 = 307.
    EXPECT_EQ(shortBox->width(), 307);
}

// A text taller or wider than the work area (a question naming many shared
// lists, a notice naming long paths) scrolls inside a box that fits the
// area with its buttons, over its window or not; every line stays in the
// text.
TEST_F(TfdlgTest, ATextLargerThanTheWorkAreaScrollsInABoxThatFits) {
    QWidget main;
    main.setGeometry(20, 20, 600, 400);
    // The empty tag registers the main window. Showing and hiding it in the loop below covers both
    // ways of placing the box, over a window and on the work area.
    platform::registerOwnerWindow(QString(), &main);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList many;
    for (int i = 1; i <= 120; ++i)
        many << QStringLiteral("/共有/部品/BUHIN%1_1.LST").arg(i);
    // The opening line, a blank one and 120 names make 122 lines, which must come to more than the
    // height of the work area for the text to scroll.
    const QString tall = QStringLiteral("前回のリストアが途中で終わっています。\r\n\r\n") + many.join("\r\n");
    // Full-width characters are about as wide as the font size, so 200 of them at 12 pixels need
    // roughly 2400. This case covers width, as the message has only two lines.
    const QString wide = QString(200, QChar(u'長')) + "\r\nA";
    for (const bool overMain : {true, false}) {
        main.setVisible(overMain);
        for (const QString& message : {tall, wide}) {
            for (const QString& no : {QString(), kNo}) {
                const auto box = preparedBox(makeRequest(kNotice, message, kYes, no));
                box->applyShowLayout();
                const std::string label =
                    message.left(8).toStdString() + (no.isEmpty() ? " notice" : " question");
                // Inside the work area with room for the window's frame.
                EXPECT_LE(box->width(), area.width() - 16) << label;
                EXPECT_LE(box->height(), area.height() - 40) << label;
                EXPECT_TRUE(area.contains(QRect(box->pos(), box->size()))) << label;
                for (const QPushButton* button : {box->b1(), box->b2()}) {
                    // A notice hides its second button, whose position then says nothing about the
                    // layout.
                    if (button->isHidden()) continue;
                    // The buttons sit inside a bar, so their own coordinates count from that bar;
                    // mapTo() turns them into coordinates of the box before the comparison.
                    const QRect inBox(button->mapTo(box.get(), QPoint(0, 0)), button->size());
                    EXPECT_TRUE(box->rect().contains(inBox)) << label;
                }
                // The whole text, in a scrolled view the box holds.
                const auto* view = box->findChild<QScrollArea*>();
                // A missing view stops the test here, because the following checks dereference the
                // pointer.
                ASSERT_NE(view, nullptr) << label;
                // The scrolled widget must be the same text object that msgTxt() returns, not a
                // copy, or the line and height checks below would look at something that is not on
                // screen.
                EXPECT_EQ(view->widget(), box->msgTxt()) << label;
                EXPECT_TRUE(box->panel3()->rect().contains(view->geometry())) << label;
                EXPECT_EQ(box->msgTxt()->lines(), controls::splitMessageLines(message)) << label;
                // The text keeps its full height inside the view; only the view is cut down to fit
                // the box.
                EXPECT_EQ(box->msgTxt()->height(),
                          int(controls::splitMessageLines(message).size()) * textMetrics().height())
                    << label;
            }
        }
    }
    // A text that fits scrolls nowhere.
    const auto fits = preparedBox(notice(many.mid(0, 10).join("\r\n")));
    fits->applyShowLayout();
    EXPECT_EQ(fits->findChild<QScrollArea*>(), nullptr);
}

TEST_F(TfdlgTest, ShowLayoutRunsOnceEvenWhenShownAfterwards) {
    const auto box = preparedBox(notice("OK"));
    box->applyShowLayout();
    const QSize size = box->size();
    const QRect text = box->msgTxt()->geometry();
    // Showing must not lay the box out again. The text is 187 wide after the first pass and has to
    // stay so rather than gain another 18. Tests that lay a box out and then show it count on
    // this.
    box->show();
    EXPECT_EQ(box->size(), size);
    EXPECT_EQ(box->msgTxt()->geometry(), text);
    box->close();
}

TEST_F(TfdlgTest, ButtonsAreCentredInBottomBar) {
    const QString wide = wideLine();
    struct Case {
        QString message;
        QString no;
    };
    const QList<Case> cases = {{"OK", {}},  {"OK", kNo},       {wide, {}},
                               {wide, kNo}, {wide + "X", kNo}, {wide + "X", {}}};
    for (const Case& c : cases) {
        const auto box = preparedBox(makeRequest(kNotice, c.message, kYes, c.no));
        box->applyShowLayout();
        // Positions are checked against the actual width of the box, since the wide messages
        // change it. The division drops half pixels: 307 gives (307 - 80) / 2 = 113 for a single
        // button.
        const int w = box->width();
        const std::string label = (c.message + "|" + c.no).toStdString();
        EXPECT_EQ(box->b1()->size(), QSize(80, 28)) << label;
        EXPECT_EQ(box->b1()->y(), 9) << label;
        if (c.no.isEmpty()) {
            EXPECT_TRUE(box->b2()->isHidden()) << label;
            EXPECT_EQ(box->b1()->x(), (w - 80) / 2) << label;
        } else {
            EXPECT_FALSE(box->b2()->isHidden()) << label;
            // Two buttons of 80 with a gap of 20 make 180. In a box 307 wide the first starts at
            // 63 and the second, 100 further on, at 163.
            EXPECT_EQ(box->b1()->x(), (w - 180) / 2) << label;
            EXPECT_EQ(box->b2()->geometry(), QRect(box->b1()->x() + 100, 9, 80, 28)) << label;
        }
    }
}

TEST_F(TfdlgTest, PictureAndTextAreCentredVertically) {
    const QFontMetrics fm = textMetrics();
    QString message = "1";
    for (int lines = 1; lines <= 7; ++lines) {
        for (const QString& caption : {kNotice, kWarning}) {
            const auto box = preparedBox(makeRequest(caption, message, kNotice, {}));
            box->applyShowLayout();
            // The title decides which picture is visible, so the geometry has to be read from that
            // one.
            QWidget* picture = caption == kWarning ? box->image2() : box->image1();
            // If the font were 14 pixels high, seven lines would make the text 98 and the white
            // panel 159 high. The picture then starts at (159 - 40) / 2 = 59 and the text at 59 +
            // (40 - 98) / 2 = 30.
            const int pictureTop = (box->panel3()->height() - 40) / 2;
            EXPECT_EQ(picture->geometry(), QRect(8, pictureTop, 40, 40)) << lines;
            // Integer division rounds toward zero, also when the text is
            // taller than the picture.
            EXPECT_EQ(box->msgTxt()->y(), pictureTop + (40 - lines * fm.height()) / 2) << lines;
            const int offCentre = box->msgTxt()->geometry().center().y() - picture->geometry().center().y();
            // QRect::center() works in whole pixels, so an even and an odd height can differ by
            // one even when both are centred.
            EXPECT_LE(std::abs(offCentre), 1) << "text not centred on the picture, lines " << lines;
        }
        // Adds one line for the next pass; the message always has as many lines as the loop
        // counter says.
        message += "\r\n" + QString::number(lines + 1);
    }
}

TEST_F(TfdlgTest, PictureAndBarColourByTitleTextAndSystem) {
    const QColor blue(0, 0, 255), red(255, 0, 0), yellow(255, 255, 0);
    struct Case {
        QString caption;
        QString message;
        int osMajor;
        QColor bar;
        int picture;
    };
    // The warning title comes first: it gives the red bar and picture 2 whatever the message or
    // system version. It must match exactly, as one added space loses it. Otherwise a message
    // starting with the full backup sentence, its final mark included, gives picture 3. The bar
    // then depends only on the version, yellow for 5 and blue for 6 and 10.
    const QList<Case> cases = {
        {kNotice, QStringLiteral("保存しました。"), 10, blue, 1},
        {QStringLiteral("情報"), QStringLiteral("起動しました。"), 10, blue, 1},
        {kWarning, QStringLiteral("削除できません。"), 10, red, 2},
        {kWarning, kBackup, 10, red, 2},
        {kNotice, kBackup + QStringLiteral("\r\nよろしいですか？"), 10, blue, 3},
        {kNotice, kBackup, 10, blue, 3},
        {kNotice, QStringLiteral("データの") + kBackup, 10, blue, 1},
        {kNotice, QStringLiteral("バックアップを開始します"), 10, blue, 1},
        {kWarning + " ", QStringLiteral("削除できません。"), 10, blue, 1},
        {kNotice, QStringLiteral("保存しました。"), 5, yellow, 1},
        {kNotice, kBackup, 5, yellow, 3},
        {kWarning, QStringLiteral("削除できません。"), 5, red, 2},
        {kNotice, QStringLiteral("保存しました。"), 6, blue, 1},
    };
    for (const Case& c : cases) {
        const auto box = preparedBox(makeRequest(c.caption, c.message, kYes, kNo), c.osMajor);
        box->applyShowLayout();
        const std::string label =
            (c.caption + "|" + c.message).toStdString() + "|" + std::to_string(c.osMajor);
        EXPECT_EQ(box->barColor(), c.bar) << label;
        // The list follows the numbering of the cases, so picture n stands at index n - 1.
        const QList<QWidget*> pictures = {box->image1(), box->image2(), box->image3()};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(!pictures[i]->isHidden(), i + 1 == c.picture) << label << " image " << i + 1;
        EXPECT_EQ(pictures[c.picture - 1]->x(), 8) << label;
    }
}

TEST_F(TfdlgTest, PicturesAreDrawnInTheirColours) {
    TFDLG box;
    struct Case {
        QWidget* picture;
        QColor disc;
        QColor mark;
    };
    // A point on the disc away from the mark, and the centre of the mark.
    const QList<Case> cases = {
        {box.image1(), Qt::blue, Qt::white},
        {box.image2(), Qt::red, Qt::white},
        {box.image3(), Qt::yellow, Qt::black},
    };
    // The tolerance leaves room for shades of a colour, below 60 for red and blue and below 90 for
    // green. The expected colours cannot be confused, as any two of them differ by 255 in at least
    // one channel.
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 90 &&
               std::abs(a.blue() - b.blue()) < 60;
    };
    int index = 1;
    for (const Case& c : cases) {
        const QImage image = c.picture->grab().toImage();
        // The point is given as a fraction of the image because a grab can hold more pixels than
        // the widget on a scaled screen. At 40 by 40 it is (6, 20), at 80 by 80 it is (12, 40).
        const QColor disc = image.pixelColor(image.width() * 6 / 40, image.height() / 2);
        const QColor mark = image.pixelColor(image.width() / 2, image.height() * 22 / 40);
        EXPECT_TRUE(near(disc, c.disc)) << "image " << index << " disc " << disc.name().toStdString();
        EXPECT_TRUE(near(mark, c.mark)) << "image " << index << " mark " << mark.name().toStdString();
        ++index;
    }
}

// --- focus ---------------------------------------------------------------------

TEST_F(TfdlgTest, NoticeButtonHasFocusBeforeAndAfterShowing) {
    const auto box = preparedBox(notice("OK"));
    box->applyShowLayout();
    // Before the window is active hasFocus() is false for all its children; focusWidget() of the
    // box names the child that will get the focus.
    EXPECT_EQ(box->focusWidget(), box->b1());
    showActive(*box);
    EXPECT_TRUE(box->b1()->hasFocus());
    box->close();
}

TEST_F(TfdlgTest, FocusOnActivationFollowsDefaultNo) {
    struct Case {
        platform::DialogRequest request;
        int focused;
    };
    const QList<Case> cases = {
        {question("Q", 0), 1},
        {question("Q", 1), 2},
        {makeRequest(kNotice, "N", kNotice, {}, 1), 1}, // no second button to focus
    };
    // The second button takes the focus only when defaultNo is 1 and that button exists. Each box
    // is shown and activated first, since the focus is settled on activation.
    for (const Case& c : cases) {
        const auto box = preparedBox(c.request);
        showActive(*box);
        EXPECT_EQ(QApplication::focusWidget(), c.focused == 1 ? box->b1() : box->b2()) << c.request.defaultNo;
        box->close();
    }
}

TEST_F(TfdlgTest, SecondButtonRegainsFocusOnEachActivation) {
    const auto box = preparedBox(question("Q", 1));
    showActive(*box);
    // Moves the focus away from the default, so that finding it on the second button later can
    // only come from the new activation.
    box->b1()->setFocus();
    ASSERT_TRUE(box->b1()->hasFocus());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // Coming back from another window sets the focus again, so a choice moved with Tab does not
    // outlast a change of window when the second button is the default.
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    EXPECT_TRUE(box->b2()->hasFocus());
    box->close();
}

// --- ways out ------------------------------------------------------------------

TEST_F(TfdlgTest, LetterKeysAndEscOnReleaseWhateverTheButtons) {
    struct Case {
        QString no;
        int defaultNo;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int result;
    };
    // Y answers 6, N answers 7 and Esc 0. N works even where no second button is shown, Shift and
    // Control change nothing, and defaultNo has no influence on these keys.
    const QList<Case> cases = {
        {{}, 0, Qt::Key_Y, Qt::NoModifier, 6},       {{}, 0, Qt::Key_N, Qt::NoModifier, 7},
        {{}, 0, Qt::Key_Escape, Qt::NoModifier, 0},  {kNo, 0, Qt::Key_Y, Qt::ShiftModifier, 6},
        {kNo, 0, Qt::Key_N, Qt::ShiftModifier, 7},   {kNo, 1, Qt::Key_Y, Qt::NoModifier, 6},
        {kNo, 0, Qt::Key_N, Qt::ControlModifier, 7}, {kNo, 1, Qt::Key_Escape, Qt::NoModifier, 0},
    };
    // Sent once to the focused button (the box previews it) and once to the box.
    for (const bool toFocus : {true, false}) {
        for (const Case& c : cases) {
            const auto box = preparedBox(makeRequest(kNotice, "M", kYes, c.no, c.defaultNo));
            showActive(*box);
            // With the focus on a button the key reaches that button first, so the box has to see
            // it before the button handles it.
            QWidget* target = toFocus ? QApplication::focusWidget() : box.get();
            ASSERT_NE(target, nullptr);
            // Only the release is sent: the box does not ask for a press before it.
            QTest::keyRelease(target, c.key, c.modifiers);
            const std::string label = std::to_string(c.key) + (toFocus ? " to focus" : " to box");
            EXPECT_FALSE(box->isVisible()) << label;
            EXPECT_EQ(box->resultCode(), c.result) << label;
            // result() and resultCode() must agree, as callers may read either one.
            EXPECT_EQ(box->result(), c.result) << label;
        }
    }
}

TEST_F(TfdlgTest, KeyPressAloneDoesNotClose) {
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Y, Qt::Key_N}) {
        const auto box = preparedBox(question("Q"));
        showActive(*box);
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        // Esc is the telling case: a plain QDialog closes as soon as it is pressed, while this box
        // has to wait for the release.
        QTest::keyPress(target, key);
        EXPECT_TRUE(box->isVisible()) << key;
        QTest::keyRelease(target, key);
        EXPECT_FALSE(box->isVisible()) << key;
    }
}

TEST_F(TfdlgTest, OtherKeysLeaveBoxOpen) {
    const auto box = preparedBox(question("Q"));
    showActive(*box);
    // keyClick() sends press and release, so neither half of these keys may close the box or set
    // an answer.
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Z, Qt::Key_1, Qt::Key_F1})
        QTest::keyClick(box->b1(), key);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->resultCode(), 0);
    box->close();
}

TEST_F(TfdlgTest, FocusedButtonAnswersEnterAndSpace) {
    struct Case {
        int button;
        Qt::Key key;
        int result;
    };
    const QList<Case> cases = {
        {1, Qt::Key_Return, 6}, {1, Qt::Key_Enter, 6}, {1, Qt::Key_Space, 6},
        {2, Qt::Key_Return, 7}, {2, Qt::Key_Enter, 7}, {2, Qt::Key_Space, 7},
    };
    for (const Case& c : cases) {
        // defaultNo puts the focus on the button under test, so the box itself chooses the
        // receiver of the key.
        const auto box = preparedBox(question("Q", c.button == 2 ? 1 : 0));
        showActive(*box);
        QPushButton* focused = c.button == 1 ? box->b1() : box->b2();
        ASSERT_TRUE(focused->hasFocus());
        // Return and the keypad's Enter are different keys in Qt, and both must press the focused
        // button, as Space does.
        QTest::keyClick(focused, c.key);
        const std::string label = std::to_string(c.button) + " " + std::to_string(c.key);
        EXPECT_FALSE(box->isVisible()) << label;
        EXPECT_EQ(box->resultCode(), c.result) << label;
    }
}

TEST_F(TfdlgTest, EnterFollowsFocusMovedByTab) {
    const auto box = preparedBox(question("Q"));
    showActive(*box);
    ASSERT_TRUE(box->b1()->hasFocus());
    QTest::keyClick(box->b1(), Qt::Key_Tab);
    ASSERT_TRUE(box->b2()->hasFocus());
    // The answer is 7, so Enter presses the button that holds the focus and not the first one.
    QTest::keyClick(box->b2(), Qt::Key_Return);
    EXPECT_EQ(box->resultCode(), 7);
}

TEST_F(TfdlgTest, ClicksAndCloseBox) {
    {
        const auto box = preparedBox(question("Q"));
        showActive(*box);
        QTest::mouseClick(box->b1(), Qt::LeftButton);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->resultCode(), 6);
    }
    {
        const auto box = preparedBox(question("Q"));
        showActive(*box);
        QTest::mouseClick(box->b2(), Qt::LeftButton);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->resultCode(), 7);
    }
    for (const auto& request : {question("Q"), notice("N")}) {
        const auto box = preparedBox(request);
        showActive(*box);
        // Closing the window gives no answer: the code stays 0 for a question as for a notice,
        // distinct from 6 and 7.
        EXPECT_TRUE(box->close());
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(box->resultCode(), 0);
        EXPECT_EQ(box->result(), 0);
    }
}

// --- placement -----------------------------------------------------------------

QPoint centredOver(const QWidget& window, const TFDLG& box) {
    // frameGeometry() includes the title bar and borders of the window. For a frameless window at
    // x 40 and 701 wide, a box of 307 goes to 40 + (701 - 307) / 2 = 237.
    const QRect r = window.frameGeometry();
    return {r.left() + (r.width() - box.width()) / 2, r.top() + (r.height() - box.height()) / 2};
}

QPoint centredOnWorkArea(const TFDLG& box) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {(area.width() - box.width()) / 2, (area.height() - box.height()) / 2};
}

TEST_F(TfdlgTest, PlacedOverVisibleOwnerElseMainWindowElseWorkArea) {
    QWidget owner;
    owner.setGeometry(40, 30, 701, 455);
    QWidget main;
    main.setGeometry(210, 150, 520, 333);
    platform::registerOwnerWindow(QStringLiteral("URIAGE"), &owner);
    platform::registerOwnerWindow(QString(), &main);

    enum class Expect { Owner, Main, WorkArea };
    struct Case {
        QString tag;
        bool ownerShown;
        bool mainShown;
        Expect where;
    };
    // A visible owner wins, then a visible main window, then the work area. A hidden owner counts
    // as none, and so does a tag that was not registered. An empty tag goes straight to the main
    // window even while the owner is shown.
    const QList<Case> cases = {
        {"URIAGE", true, true, Expect::Owner}, {"URIAGE", true, false, Expect::Owner},
        {"URIAGE", false, true, Expect::Main}, {"URIAGE", false, false, Expect::WorkArea},
        {"", true, true, Expect::Main},        {"", true, false, Expect::WorkArea},
        {"KENSAKU", true, true, Expect::Main}, {"KENSAKU", false, false, Expect::WorkArea},
    };
    for (const Case& c : cases) {
        owner.setVisible(c.ownerShown);
        main.setVisible(c.mainShown);
        // The second message makes the box wider and taller, so its place must be worked out from
        // the final size and not from the design size.
        for (const QString& message : {QStringLiteral("OK"), wideLine() + "\r\nA\r\nB\r\nC"}) {
            const auto box = preparedBox(makeRequest(kNotice, message, kNotice, {}, 0, c.tag));
            box->applyShowLayout();
            const QPoint expected = c.where == Expect::Owner  ? centredOver(owner, *box)
                                    : c.where == Expect::Main ? centredOver(main, *box)
                                                              : centredOnWorkArea(*box);
            const std::string label = c.tag.toStdString() + " owner " + std::to_string(c.ownerShown) +
                                      " main " + std::to_string(c.mainShown);
            // The place is already set by the layout, before the box is shown; the check after
            // show() makes sure that showing does not move it.
            EXPECT_EQ(box->pos(), expected) << label;
            // Still there once shown.
            box->show();
            EXPECT_EQ(box->pos(), expected) << label;
            box->close();
        }
    }
}

// A window that stays on top (the slip search, the parts window) would
// hide a box that holds the input; the box stays on top while one shows.
TEST_F(TfdlgTest, StaysOnTopWhileAWindowThatStaysOnTopIsShown) {
    QWidget topmost(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    topmost.setGeometry(100, 100, 300, 200);
    struct Case {
        bool topmostShown;
        bool boxOnTop;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        // The visibility has to be set before the box is laid out, and each case takes a new box,
        // so no flag carries over from the case before.
        topmost.setVisible(c.topmostShown);
        const auto box = preparedBox(notice("OK"));
        box->applyShowLayout();
        EXPECT_EQ(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.boxOnTop) << c.topmostShown;
    }
}

TEST_F(TfdlgTest, DestroyedOwnerFallsBackToMainWindow) {
    QWidget main;
    main.setGeometry(210, 150, 520, 333);
    main.show();
    platform::registerOwnerWindow(QString(), &main);
    {
        auto owner = std::make_unique<QWidget>();
        owner->show();
        // The owner is destroyed at the end of this block while its tag is still registered. The
        // lookup must notice that and not use the old pointer.
        platform::registerOwnerWindow(QStringLiteral("URIAGE"), owner.get());
    }
    const auto box = preparedBox(makeRequest(kNotice, "OK", kNotice, {}, 0, "URIAGE"));
    box->applyShowLayout();
    EXPECT_EQ(box->pos(), centredOver(main, *box));
}

// --- the call ------------------------------------------------------------------

TEST_F(TfdlgTest, DialogCallGoesThroughTheScript) {
    int presented = 0;
    // This presenter would answer 6, which is not among the scripted answers, and it counts its
    // calls. A call that went past the script would show in both the result and the counter.
    platform::setDialogPresenter([&presented](const platform::DialogRequest&) {
        ++presented;
        return 6;
    });
    // The answers are handed out in order: 7 for the first call, 0 for the second.
    testing_support::ScriptedDialogs dialogs({7, 0});
    EXPECT_EQ(controls::DIALOG_CALL(kWarning, "A\r\nB", kYes, kNo, 1, "URIAGE"), 7);
    // Leaves out the owner argument, which must arrive in the record as an empty tag.
    EXPECT_EQ(controls::DIALOG_CALL(kNotice, QStringLiteral("保存しました。"), kNotice, QString(), 0), 0);
    platform::setDialogPresenter(nullptr);
    EXPECT_EQ(presented, 0);
    // Stops the test unless both calls were recorded, since the checks below index the two
    // records.
    ASSERT_EQ(platform::DialogScript::records().size(), 2);
    const platform::DialogRequest& first = platform::DialogScript::records().at(0).request;
    EXPECT_EQ(first.caption, kWarning);
    EXPECT_EQ(first.message, "A\r\nB");
    EXPECT_EQ(first.yesCaption, kYes);
    EXPECT_EQ(first.noCaption, kNo);
    EXPECT_EQ(first.defaultNo, 1);
    EXPECT_EQ(first.ownerTag, QStringLiteral("URIAGE"));
    const platform::DialogRequest& second = platform::DialogScript::records().at(1).request;
    EXPECT_TRUE(second.noCaption.isEmpty());
    EXPECT_TRUE(second.ownerTag.isEmpty());
    EXPECT_EQ(dialogs.messages(), QStringList({"A\r\nB", QStringLiteral("保存しました。")}));
}

// Without a script the installed presenter shows a real box modally and
// returns what the person chose there.
TEST_F(TfdlgTest, InstalledPresenterShowsBoxAndReturnsItsResult) {
    // The destructor runs however the test ends, so later tests find no presenter and a started
    // script again.
    struct Restore {
        ~Restore() {
            platform::setDialogPresenter(nullptr);
            platform::DialogScript::start({});
        }
    } restore;
    controls::installMessageBox();
    // While a script runs it answers in place of the presenter, so it has to stop before a real
    // box can appear.
    platform::DialogScript::stop();

    // `act` plays the person: it receives the open box and must close it, because showDialog()
    // returns only after that.
    struct Case {
        platform::DialogRequest request;
        std::function<void(TFDLG*)> act;
        int result;
    };
    const QList<Case> cases = {
        {question("A\r\nB"), [](TFDLG* b) { QTest::keyRelease(b, Qt::Key_Y); }, 6},
        {question("Q", 1), [](TFDLG* b) { QTest::mouseClick(b->b2(), Qt::LeftButton); }, 7},
        {notice("N"), [](TFDLG* b) { QTest::keyRelease(b, Qt::Key_N); }, 7},
        {notice("N"), [](TFDLG* b) { b->close(); }, 0},
    };
    for (const Case& c : cases) {
        TFDLG* seen = nullptr;
        QStringList lines;
        QString title;
        bool modal = false;
        // Queued before the call, because showDialog() blocks. The timer fires inside the box's
        // own event loop, when the box is already up. Capturing the locals by reference works as
        // they outlive that call.
        QTimer::singleShot(0, [&] {
            seen = controls::FDLG;
            TFDLG* box = seen;
            if (box == nullptr) {
                // Close whatever box is up so a fault cannot hang the run.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<TFDLG*>(w); d && d->isVisible()) box = d;
            }
            if (box == nullptr) return;
            lines = box->msgTxt()->lines();
            title = box->windowTitle();
            // Both parts are needed: the box must be flagged modal and also be the one that holds
            // the input at this moment.
            modal = box->isModal() && QApplication::activeModalWidget() == box;
            // Comes last because it closes the box; title, lines and modality have to be read
            // before that.
            c.act(box);
        });
        const int result = platform::showDialog(c.request);
        // Only the pointer value is compared here. The box may be gone by now, so whatever is
        // needed from it was copied in the timer.
        EXPECT_NE(seen, nullptr) << "FDLG did not point to the box being shown";
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(modal);
        EXPECT_EQ(title, c.request.caption);
        EXPECT_EQ(lines, controls::splitMessageLines(c.request.message));
        // FDLG points to a box only while it is shown and must be null again once the call
        // returns, or it would be left pointing at a finished box.
        EXPECT_EQ(controls::FDLG, nullptr);
    }
}

} // namespace
