// The statement window's looks: its boxes take the size of the main
// window's customer-name font, each box is as wide as what it shows needs
// in that font, and the controls stand row by row between the rules: the
// customer and the fiscal year, the six amounts, then the month, the
// period and the dates of the statement.
#include "controls/aligned_edits.h"
#include "controls/text_room.h"
#include "controls/window_state.h"
#include "mainwindow/slip_window.h"
#include "statements/statement_controls.h"
#include "statements/tkvo.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <initializer_list>

namespace statements {
namespace {

constexpr int kLeft = 10;   // the margin left of the controls, and right of them
constexpr int kTight = 2;   // a caption and its box, a picker and its date
constexpr int kGap = 8;     // the groups of a row
constexpr int kRuleAir = 4; // a rule and the row next to it
constexpr int kTextAir = 4; // either side of a text in its box
constexpr int kHeaderTop = 46;
constexpr int kAmountRule = 76; // below the header
constexpr int kDateRule = 134;  // below the amounts

// The dates are all as wide as the widest.
const QString kWidestDate = QStringLiteral("2026/12/28");
// The largest figure an amount box shows at its natural width: a shortfall
// of nine digits. A larger one is drawn condensed to the box.
const QString kLargestAmount = QStringLiteral("-999999999");

// The designed widths of the period and fiscal-year boxes and of the
// taxation box for a name font of `points`; they grow from 10 points on.
int designedDateWidth(int points) {
    return points <= 9 ? 73 : points <= 10 ? 78 : 85;
}
int designedTaxationWidth(int points) {
    return points <= 10 ? 82 : 92;
}

// The width at which an edit shows each of texts whole, with air either
// side, and never below designed.
int widthShowing(const QLineEdit* edit, std::initializer_list<QString> texts, int designed) {
    int width = designed;
    for (const QString& text : texts)
        width = std::max(width, controls::lineEditWidthFor(*edit, text) + 2 * kTextAir);
    return width;
}

// The top at which a control `height` high stands between two rules.
int centredBetween(const QWidget* upper, const QWidget* lower, int height) {
    return upper->y() + (lower->y() - upper->y()) / 2 - height / 2 + 2;
}

// Places controls left to right, each centred on one line, and notes how
// far right the controls reach.
class Row {
public:
    Row(int x, int centre, int& extent) : x_(x), centre_(centre), extent_(extent) {}
    Row& skip(int pixels) {
        x_ += pixels;
        return *this;
    }
    Row& put(QWidget* w, int width) {
        w->setGeometry(x_, centre_ - w->height() / 2, width, w->height());
        x_ += width;
        extent_ = std::max(extent_, x_);
        return *this;
    }
    // A caption or a check box: as wide as its text.
    Row& put(QWidget* w) { return put(w, w->sizeHint().width()); }
    // A caption centred in a gap of its width and kTight either side.
    Row& between(QLabel* caption) { return skip(kTight).put(caption).skip(kTight); }
    int x() const { return x_; }

private:
    int x_, centre_;
    int& extent_;
};

} // namespace

void TKVO::followNameFont() {
    const QFont name = main_.nameFieldFont();
    QList<QWidget*> boxes = {BEGIN_TXT, END_TXT,  SIME,      ZEISYORI,  CenterEdit2, DATE1,
                             DATE2,     DATE_TXT, DATE_TXT2, DATE_TXT5, DATE_TXT6};
    for (AmountBox* box : KIN)
        boxes << box;
    for (QWidget* box : boxes) {
        QFont f = box->font();
        if (name.pointSizeF() > 0)
            f.setPointSizeF(name.pointSizeF());
        else if (name.pixelSize() > 0)
            f.setPixelSize(name.pixelSize());
        box->setFont(f);
    }
    // A larger font needs a taller box; the amount boxes size their own.
    for (QLineEdit* edit : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        edit->resize(edit->width(), std::max(24, edit->sizeHint().height()));
    for (const auto& [button, text] : {std::pair{DTP1, DATE_TXT}, std::pair{DTP2, DATE_TXT2},
                                       std::pair{DTP5, DATE_TXT5}, std::pair{DTP6, DATE_TXT6}})
        button->resize(button->width(), text->height());
}

void TKVO::placeControls() {
    const int points = QFontInfo(main_.nameFieldFont()).pointSize();
    int extent = 0;

    // Every date box is as wide as the widest date needs.
    const QList<QLineEdit*> dates = {BEGIN_TXT, END_TXT,   DATE1,     DATE2,
                                     DATE_TXT,  DATE_TXT2, DATE_TXT5, DATE_TXT6};
    int dateWidth = designedDateWidth(points);
    for (const QLineEdit* date : dates)
        dateWidth = std::max(dateWidth, widthShowing(date, {kWidestDate}, 0));
    const auto picker = [&](Row& row, DateDropButton* button, QLineEdit* text) {
        row.put(button, button->width()).skip(kTight).put(text, dateWidth);
    };

    // The customer and the fiscal year.
    Row header(kLeft, kHeaderTop + 12, extent);
    header.put(KCODE, widthShowing(KCODE, {QStringLiteral("999999")}, 64)).skip(4).put(KNAME, KNAME->width());
    header.skip(10)
        .put(captions_.closingDay)
        .skip(kTight)
        .put(SIME, widthShowing(SIME, {QStringLiteral("31")}, 36));
    header.skip(kGap).put(captions_.taxMode).skip(kTight);
    header.put(ZEISYORI, widthShowing(ZEISYORI,
                                      {QStringLiteral("外税処理"), QStringLiteral("内税処理"),
                                       QStringLiteral("非課税処理")},
                                      84));
    header.skip(4).put(CenterEdit2,
                       widthShowing(CenterEdit2, {QStringLiteral("伝票毎課税"), QStringLiteral("一括課税")},
                                    designedTaxationWidth(points)));
    header.skip(kGap).put(captions_.fiscalYear).skip(kTight).put(BEGIN_TXT, dateWidth);
    header.between(Label191).put(END_TXT, dateWidth).skip(12).put(SpeedButton1, SpeedButton1->width());
    Shape3->setGeometry(SpeedButton1->geometry().adjusted(-1, -1, 1, 1));
    Bevel2->move(0, kAmountRule);
    Bevel1->move(0, kDateRule);

    // The six amounts, each caption left of its box: they take the period
    // box's width (the net 5 pixels more, the total 10), or what their
    // largest figure needs. On a screen too narrow for that row the boxes
    // give up width alike, down to the period box's: a figure wider than
    // its box is drawn condensed into it, never cut.
    int amount = dateWidth;
    for (const int i : {kPrevious, kPayment, kCarryOver, kTax})
        amount = std::max(amount, KIN[i]->widthToShow(kLargestAmount));
    const auto more = [](int i) { return i == kNet ? 5 : i == kBilled ? 10 : 0; };
    int widths[6];
    int rowWidth = 2 * kLeft + 5 * 10;
    for (int i = 0; i < 6; ++i) {
        widths[i] = std::max(amount + more(i), KIN[i]->widthToShow(kLargestAmount));
        rowWidth += amountLabels[i]->sizeHint().width() + kTight + 2 + widths[i];
    }
    const int room = controls::workAreaSize().width() - controls::frameExtent(this).width();
    const int cut = std::max(0, (rowWidth - room + 5) / 6);
    const int captionHeight = amountLabels[0]->height();
    Row amounts(kLeft, centredBetween(Bevel2, Bevel1, captionHeight) + captionHeight / 2, extent);
    for (int i = 0; i < 6; ++i) {
        if (i > 0) amounts.skip(10);
        amounts.put(amountLabels[i]).skip(kTight + 2);
        amounts.put(KIN[i], std::max(dateWidth + more(i), widths[i] - cut));
    }

    // Below the amounts three rows: the months and the custom period, then
    // the period and the issue date, centred between the rules, then the
    // own number and the payment date. The lower rule goes where the period
    // stands centred with room for the rows above and below it.
    const auto tallest = [](std::initializer_list<const QWidget*> ws) {
        int h = 0;
        for (const QWidget* w : ws)
            h = std::max(h, w->height());
        return h;
    };
    const int top = tallest({SP[0], CUSTOM_DATE, DATE_TXT, DTP1});
    const int middle = tallest({DATE1, DATE2, DTP6, DATE_TXT6, DATE_CHECK, captions_.issue, Label14});
    const int bottom = tallest({OLD_NUM, Button1, DATE_TXT5, DTP5, CheckBox1});
    int band = 0;
    int periodTop = 0;
    for (;; ++band) {
        Bevel60->move(0, kDateRule + band);
        periodTop = centredBetween(Bevel1, Bevel60, DATE1->height());
        const int centre = periodTop + DATE1->height() / 2;
        const int middleTop = centre - middle / 2;
        const bool roomAbove = middleTop - kRuleAir >= kDateRule + kRuleAir + top;
        const bool roomBelow = middleTop + middle + kRuleAir + bottom + kRuleAir <= kDateRule + band;
        if (roomAbove && roomBelow) break;
    }
    const int centre = periodTop + DATE1->height() / 2;

    Row months(kLeft, kDateRule + kRuleAir + top / 2, extent);
    months.put(captions_.month).skip(kTight + 2);
    const int firstMonth = months.x();
    for (QToolButton* month : SP)
        months.put(month, month->width()).skip(kTight);
    months.skip(kGap).put(CUSTOM_DATE).skip(kTight);
    picker(months, DTP1, DATE_TXT);
    months.skip(kTight).put(captions_.tilde).skip(kTight);
    picker(months, DTP2, DATE_TXT2);

    // The period under the month buttons.
    Row period(firstMonth, centre, extent);
    period.put(DATE1, dateWidth).between(Label14).put(DATE2, dateWidth);
    period.skip(3 * kGap).put(captions_.issue).skip(kTight);
    picker(period, DTP6, DATE_TXT6);
    period.skip(kTight + 2).put(DATE_CHECK);

    const int middleBottom = centre - middle / 2 + middle;
    Row number(kLeft, middleBottom + kRuleAir + bottom / 2, extent);
    number.put(captions_.number).skip(kTight);
    number.put(OLD_NUM, widthShowing(OLD_NUM, {QStringLiteral("2147483647")}, 80)).skip(kTight);
    number.put(Button1, Button1->width());
    number.skip(3 * kGap).put(captions_.payment).skip(kTight);
    picker(number, DTP5, DATE_TXT5);
    number.skip(kTight + 2).put(CheckBox1);

    controlsWidth_ = extent + kLeft;
    const int frame = controls::frameExtent(this).width();
    setMinimumWidth(std::min(controlsWidth_, controls::workAreaSize().width() - frame));
    placeRules();
}

void TKVO::placeRules() {
    for (QFrame* rule : {Bevel2, Bevel1, Bevel60})
        rule->resize(width(), rule->height());
}

} // namespace statements
