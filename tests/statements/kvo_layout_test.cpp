// The statement window at each size of the main window's name font, on a
// screen of a given size: every box shows its whole text in its own font,
// every control stands inside the window and on no other, and the period,
// the issue date and the amounts stand centred between their rules.
#include "controls/aligned_edits.h"
#include "kvo_fixture.h"
#include "test_support.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

using kvo_fixture::Window;
using testing_support::ScriptedDialogs;

namespace {

// The main window's name box at a size, as the main window sets it.
QFont nameFont(int points) {
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPointSize(points);
    return f;
}

void openAt(Window& w, int points) {
    w.main.nameFont = nameFont(points);
    w.main.gridFont.setPointSize(points);
    w.open();
}

// A line edit shows text whole when the text does not scroll: with the
// caret at either end the text stands at the same place.
bool showsWhole(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    const auto caretX = [edit](int at) {
        edit->setCursorPosition(at);
        edit->grab();
        return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    const int first = caretX(0);
    const int last = caretX(static_cast<int>(text.size()));
    return last - first == edit->fontMetrics().horizontalAdvance(text) &&
           edit->height() >= edit->sizeHint().height();
}

// An amount box shows value whole when it draws it at its natural width
// (not condensed), its mark included, inside its frame.
bool showsWhole(statements::AmountBox* box, const QString& value) {
    box->SetText(value);
    box->grab();
    const QRect text = box->PaintedTextRect();
    const int natural = box->TextWidth(box->FormatValue(value));
    const int mark =
        box->LeftMark().isEmpty() ? 0 : box->fontMetrics().horizontalAdvance(box->DisplayText().left(1));
    return text.width() == natural && text.left() - mark >= 0 && text.right() < box->contentsRect().width() &&
           box->height() >= box->sizeHint().height();
}

int centredBetween(const QWidget* upper, const QWidget* lower, int height) {
    return upper->y() + (lower->y() - upper->y()) / 2 - height / 2 + 2;
}

// A caption stands in the middle of the gap between two boxes.
void expectCentredInGap(const QWidget* left, const QLabel* caption, const QWidget* right) {
    const int gapLeft = left->x() + left->width();
    const int gapRight = right->x();
    EXPECT_GE(caption->x(), gapLeft);
    EXPECT_LE(caption->x() + caption->width(), gapRight);
    EXPECT_NEAR(caption->x() + caption->width() / 2.0, (gapLeft + gapRight) / 2.0, 1.0);
}

// The window opened at the name size of the test's parameter.
class StatementWindowAtNameSize : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        openAt(w, GetParam());
        ASSERT_FALSE(w->creationFailed());
    }
    ScriptedDialogs dialogs;
    Window w{nullptr, false};
};

TEST_P(StatementWindowAtNameSize, EveryBoxShowsItsWholeText) {
    const int points = GetParam();
    const QList<QLineEdit*> dates = {w->BEGIN_TXT, w->END_TXT,   w->DATE1,     w->DATE2,
                                     w->DATE_TXT,  w->DATE_TXT2, w->DATE_TXT5, w->DATE_TXT6};
    for (QLineEdit* date : dates) {
        EXPECT_EQ(date->font().pointSize(), points);
        for (const char* text : {"2026/12/15", "2020/04/21", "2028/08/31"})
            EXPECT_TRUE(showsWhole(date, QString::fromLatin1(text)))
                << date->objectName().toStdString() << " " << text << " at x " << date->x();
    }
    const struct {
        QLineEdit* box;
        QStringList texts;
    } texts[] = {
        {w->KCODE, {"1001", "999999"}},
        {w->SIME, {"20", "31"}},
        {w->ZEISYORI, {"外税処理", "内税処理", "非課税処理"}},
        {w->CenterEdit2, {"一括課税", "伝票毎課税"}},
        {w->OLD_NUM, {"101", "2147483647"}},
    };
    for (const auto& t : texts)
        for (const QString& text : t.texts)
            EXPECT_TRUE(showsWhole(t.box, text)) << text.toStdString();
    // The largest figures: a shortfall of nine digits, and the same with
    // the yen mark of the billed amount.
    for (statements::AmountBox* box : w->KIN) {
        EXPECT_EQ(box->font().pointSize(), points);
        for (const char* value : {"-123456789", "-999999999", "999999999", "3850"})
            EXPECT_TRUE(showsWhole(box, QString::fromLatin1(value))) << value << " in " << box->x();
    }
    EXPECT_EQ(w->KIN[statements::kBilled]->DisplayText(), QStringLiteral("¥3,850"));

    // Today's date with its weekday in the status bar.
    const QLabel* today = w->statusPanels[1];
    EXPECT_GE(today->contentsRect().width(), today->fontMetrics().horizontalAdvance(today->text()));
    EXPECT_TRUE(today->text().endsWith(QStringLiteral("曜日)"))) << today->text().toStdString();
}

TEST_P(StatementWindowAtNameSize, ControlsStandInsideTheWindowAndApart) {
    w->SP1Click(5);
    w->takeCustomer("1001");

    // The window stands whole in the work area.
    const QRect area = w->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(w->frameGeometry())) << w->frameGeometry().width() << " in " << area.width();

    const QRect inside = w->rect();
    QList<const QWidget*> shown;
    for (const QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow()) shown << child;
    ASSERT_GT(shown.size(), 60);
    for (const QWidget* c : shown)
        EXPECT_TRUE(inside.contains(c->geometry()))
            << c->metaObject()->className() << " " << c->objectName().toStdString() << " at " << c->x() << ","
            << c->y() << " " << c->width() << " wide, window " << inside.width();
    // The frame round 前回データ is the one control on another.
    const auto framed = [&](const QWidget* a, const QWidget* b) {
        return (a == w->Shape3 && b == w->SpeedButton1) || (b == w->Shape3 && a == w->SpeedButton1);
    };
    for (qsizetype i = 0; i < shown.size(); ++i)
        for (qsizetype j = i + 1; j < shown.size(); ++j) {
            const QWidget *a = shown[i], *b = shown[j];
            if (framed(a, b)) continue;
            const auto* label = qobject_cast<const QLabel*>(a) ? a : b;
            EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                << a->metaObject()->className() << " at " << a->x() << "," << a->y() << " and "
                << b->metaObject()->className() << " at " << b->x() << "," << b->y() << " "
                << (qobject_cast<const QLabel*>(label)
                        ? qobject_cast<const QLabel*>(label)->text().toStdString()
                        : std::string());
        }
    EXPECT_EQ(w->Shape3->geometry(), w->SpeedButton1->geometry().adjusted(-1, -1, 1, 1));
}

TEST_P(StatementWindowAtNameSize, PeriodIssueDateAndAmountsStandCentredBetweenTheRules) {
    const int points = GetParam();
    const int dateTop = centredBetween(w->Bevel1, w->Bevel60, w->DATE1->height());
    for (const QWidget* centred :
         {static_cast<const QWidget*>(w->DATE1), static_cast<const QWidget*>(w->DATE2),
          static_cast<const QWidget*>(w->DTP6), static_cast<const QWidget*>(w->DATE_TXT6)})
        EXPECT_EQ(centred->y(), dateTop) << centred->metaObject()->className();
    expectCentredInGap(w->DATE1, w->Label14, w->DATE2);
    expectCentredInGap(w->BEGIN_TXT, w->Label191, w->END_TXT);
    EXPECT_EQ(w->Label14->text(), QStringLiteral("から"));
    EXPECT_EQ(w->Label191->text(), QStringLiteral("から"));

    for (const QLabel* caption : w->amountLabels) {
        EXPECT_EQ(caption->y(), centredBetween(w->Bevel2, w->Bevel1, caption->height()))
            << caption->text().toStdString();
        EXPECT_LT(caption->y(), w->Bevel1->y());
        EXPECT_GT(caption->y(), w->Bevel2->y());
    }
    // Each caption stands left of its box, on its line.
    for (size_t i = 0; i < w->KIN.size(); ++i) {
        const QLabel* caption = w->amountLabels[i];
        const statements::AmountBox* box = w->KIN[i];
        EXPECT_LE(caption->x() + caption->width(), box->x());
        EXPECT_NEAR(caption->y() + caption->height() / 2.0, box->y() + box->height() / 2.0, 1.0);
    }
    // The amounts take the period box's width, the net 5 pixels more and
    // the total 10.
    const int amount = w->KIN[statements::kPrevious]->width();
    EXPECT_GE(amount, w->DATE1->width());
    for (const int i : {statements::kPayment, statements::kCarryOver, statements::kTax})
        EXPECT_EQ(w->KIN[i]->width(), amount) << i;
    EXPECT_EQ(w->KIN[statements::kNet]->width(), amount + 5);
    EXPECT_EQ(w->KIN[statements::kBilled]->width(), amount + 10);

    // The designed widths from 10 points on.
    if (points >= 10) {
        EXPECT_GE(w->CenterEdit2->width(), points <= 10 ? 82 : 92);
        for (const QLineEdit* date : {w->DATE1, w->DATE2, w->BEGIN_TXT, w->END_TXT})
            EXPECT_GE(date->width(), points <= 10 ? 78 : 85);
    }
}

INSTANTIATE_TEST_SUITE_P(NamePoints, StatementWindowAtNameSize, ::testing::Values(9, 10, 11),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "pt";
                         });

// The boxes grow with the font: wider dates, wider amounts.
TEST(StatementWindowLayout, BoxesGrowWithTheNameFont) {
    int date = 0, amount = 0;
    for (const int points : {9, 10, 11}) {
        ScriptedDialogs dialogs;
        Window w(nullptr, false);
        openAt(w, points);
        EXPECT_GT(w->DATE1->width(), date) << points;
        EXPECT_GE(w->KIN[0]->width(), amount) << points;
        EXPECT_EQ(w->DATE_TXT6->width(), w->DATE1->width());
        date = w->DATE1->width();
        amount = w->KIN[0]->width();
    }
}

// Narrow grid columns narrow the window, but never past its controls.
TEST(StatementWindowLayout, NarrowColumnsLeaveTheControlsInView) {
    ScriptedDialogs dialogs;
    Window w(nullptr, false);
    openAt(w, 11);
    for (int col = 1; col < statements::TKVO::kGridColumns; ++col)
        if (w->SG0->colWidth(col) > 0) w->SG0->setColWidth(col, 20);
    QApplication::processEvents();
    EXPECT_LT(w->SG0->width(), 400);
    int right = 0;
    for (const QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isVisible() && !child->isWindow() && child != w->StatusBar1)
            right = std::max(right, child->x() + child->width());
    EXPECT_GE(w->width(), right);
    EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
}

} // namespace
