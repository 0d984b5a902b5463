// Figures and panels that must show whole: cells and the numeric editor
// with amounts in the millions, the status bar with 11-digit totals, the
// grid against the window's width, the widened e-mail field and the rate
// list's highlighted item.
#include "controls/string_grid.h"
#include "controls/tfdlg.h"
#include "controls/tsanumedit.h"
#include "grid_fixture.h"
#include "ink.h"
#include "mainwindow/status_panels.h"
#include "platform/canvas.h"
#include "test_support.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QtMath>

using grid_fixture::ActiveWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

const QRgb kWhite = qRgb(255, 255, 255);

// The window's faces resolve to the IPA fonts, as in the program.
struct IpaWindow : StartedWindow {
    IpaWindow() : StartedWindow(substitute()) {}
    static std::function<void(const QString&)> substitute() {
        platform::installFontSubstitutions();
        return nullptr;
    }
};

bool isIpa(const QFont& font) {
    return QFontInfo(font).family().startsWith(QStringLiteral("IPA"));
}

// Each figure is drawn into a cell of its column's width on row 1 (white);
// its ink must lie inside the cell, off the grid lines, and a figure too
// wide for the cell must be condensed to the cell, not shrunk to a dot.
TEST(GridFigures, WholeInTheirCells) {
    IpaWindow w;
    ASSERT_TRUE(isIpa(w->SG1->font())) << QFontInfo(w->SG1->font()).family().toStdString();
    const struct {
        int col;
        const char* value;
    } cases[] = {
        {7, "1000000"},      {7, "-1250000"},     {8, "12345678.5"}, {9, "10000000"},
        {9, "-12345678901"}, {10, "99999999999"}, {5, "100000"},     {5, "12345678.125"},
        {5, "-100000"},      {11, "100"},         {11, "-999.9"},    {9, "1200"},
    };
    const QFontMetrics metrics(w->SG1->font());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.value);
        w->SG1->setCells(c.col, 1, c.value);
        ASSERT_EQ(w->SG1->cells(c.col, 1), c.value);
        const QRect cell(10, 5, w->SG1->colWidth(c.col), w->SG1->defaultRowHeight());
        QImage img(cell.right() + 20, 40, QImage::Format_RGB32);
        img.fill(kWhite);
        {
            QPainter p(&img);
            p.setFont(w->SG1->font());
            w->SG1DrawCell(p, c.col, 1, cell, false, false);
        }
        const QRect drawn = ink::bounds(img, kWhite);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GT(drawn.left(), cell.left());
        EXPECT_LT(drawn.right(), cell.right());
        EXPECT_GE(drawn.top(), cell.top());
        EXPECT_LE(drawn.bottom(), cell.bottom());
        const QString shown = c.col == 11 ? QString() : w->STR_COMMA(c.value);
        if (!shown.isEmpty() && metrics.horizontalAdvance(shown) > cell.width() - 6) {
            EXPECT_GE(drawn.width(), (cell.width() - 6) * 80 / 100);
        }
    }
}

// The kind mark and the texts show the "\" of the code page as the yen
// sign, as the paper does, also in a font that draws a backslash.
TEST(GridTexts, TheBackslashShowsAsTheYenSign) {
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const auto drawn = [&](int col, const QString& text) {
        QImage img(240, 30, QImage::Format_RGB32);
        img.fill(kWhite);
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        if (col < 0)
            p.drawText(4, 20, text);
        else
            mainwindow::SlipWindow::drawSlipColumn(p, col, img.rect(), text, true);
        return img;
    };
    ASSERT_NE(drawn(-1, "\\"), drawn(-1, "¥")) << "a font whose backslash is no yen sign";
    const struct {
        int col;
        const char* stored;
        const char* shown;
    } cases[] = {{1, "\\", "¥"}, {2, "小計 \\1,000", "小計 ¥1,000"}, {4, "\\500", "¥500"}, {6, "\\", "¥"}};
    for (const auto& c : cases)
        EXPECT_EQ(drawn(c.col, c.stored), drawn(c.col, QString::fromUtf8(c.shown))) << c.col;
}

// The numeric editor laid over a cell shows the whole value while it is
// typed or opened on a large figure.
TEST(GridFigures, WholeInTheNumericEditor) {
    IpaWindow w;
    const struct {
        int col;
        const char* value;
    } cases[] = {
        {7, "1250000"}, {7, "999999999"}, {8, "-123456789"}, {5, "12345678.125"}, {5, "100000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.col) + " " + c.value);
        w->SG1->setCells(c.col, 1, c.value);
        w->SG1->setCurrentCell(c.col, 1);
        w->INP_NUMERIC(c.col, 1);
        controls::TSaNumEdit* e = w->NumEdit1;
        ASSERT_TRUE(isIpa(e->font()));
        ASSERT_EQ(e->Text(), c.value);
        const QImage img = e->grab().toImage();
        const QRect client = e->ClientRect();
        const QRect drawn = ink::bounds(img, e->Color().rgb());
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.left(), client.left() + e->LeftMargin());
        EXPECT_LE(drawn.right(), client.right() - e->RightMargin());
        EXPECT_GE(drawn.width(), (client.width() - e->LeftMargin() - e->RightMargin()) * 75 / 100);
    }
}

// Every shown panel holds its text, condensed no further than the floor,
// and no panel lies over another, also when the window is narrower than the
// panels together.
void expectPanelsHoldTheirTexts(const mainwindow::TMIRUSOKA& w) {
    int lastRight = -1;
    for (int i = 0; i < 10; ++i) {
        const QLabel* panel = w.StatusBar1[i];
        if (panel->isHidden()) continue;
        SCOPED_TRACE(std::to_string(i) + " " + panel->text().toStdString());
        EXPECT_GE(panel->width(),
                  qFloor(panel->fontMetrics().horizontalAdvance(panel->text()) * mainwindow::kStatusFloor));
        EXPECT_GT(panel->x(), lastRight);
        lastRight = panel->geometry().right();
    }
}

TEST(StatusPanels, ElevenDigitTotalsInBothLayouts) {
    IpaWindow w;
    ASSERT_TRUE(isIpa(w->StatusBar1[3]->font()));
    w->show();
    w->resize(800, w->height());
    ScriptedDialogs dialogs;
    w->SG1->setCells(2, 1, "品物");
    w->SG1->setCells(5, 1, "100");
    w->SG1->setCells(7, 1, "900000000");
    w->SG1->setCells(8, 1, "999999999");
    w->Keisan();
    ASSERT_EQ(w->StatusBar1[3]->text(), "税込合計 = 99,000,000,000");
    ASSERT_EQ(w->StatusBar1[4]->text(), "原価計 = 99,999,999,900");
    ASSERT_EQ(w->StatusBar1[5]->text(), "粗利計 = ▲9,999,999,900");
    expectPanelsHoldTheirTexts(*w.w);

    w->STATUSBAR_WIDTH(1);
    EXPECT_TRUE(w->StatusBar1[0]->isHidden());
    EXPECT_TRUE(w->StatusBar1[1]->isHidden());
    w->StatusBar1[2]->setText("消費税 = -12,345,678,901");
    w->StatusBar1[3]->setText("税抜合計 = -12,345,678,901");
    w->StatusBar1[7]->setText("税(10%) = -12,345,678,901");
    w->StatusBar1[8]->setText("税(8%) = -12,345,678,901");
    expectPanelsHoldTheirTexts(*w.w);

    // Back to normal: the tax panels are emptied, the date panel returns.
    w->STATUSBAR_WIDTH(0);
    EXPECT_EQ(w->StatusBar1[7]->text(), "");
    EXPECT_FALSE(w->StatusBar1[1]->isHidden());
    expectPanelsHoldTheirTexts(*w.w);
}

// Made as small as it goes, the window still shows every header field and
// every status panel whole, and a few lines of the grid; a total beyond the
// panels' designed figures is condensed into its panel and box.
TEST(StatusPanels, SmallestWindowKeepsFieldsAndPanelsReadable) {
    IpaWindow w;
    w->show();
    for (const int layout : {0, 1}) {
        SCOPED_TRACE(layout);
        w->STATUSBAR_WIDTH(layout);
        for (int i = 0; i < 10; ++i)
            w->StatusBar1[i]->setText(mainwindow::statusWidestText(
                layout ? mainwindow::StatusLayout::Reduced : mainwindow::StatusLayout::Normal, i));
        w->resize(200, 150);
        QCoreApplication::processEvents();
        const QWidget* central = w->centralWidget();
        EXPECT_GT(w->width(), 200);
        for (const QWidget* field : central->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (field->isHidden() || field->geometry().bottom() >= w->SG1->y()) continue;
            SCOPED_TRACE(field->metaObject()->className());
            EXPECT_TRUE(central->rect().contains(field->geometry()));
        }
        EXPECT_GE(w->SG1->height(), 3 * w->SG1->defaultRowHeight());
        const QStatusBar* bar = w->statusBar();
        for (const QLabel* panel : w->StatusBar1) {
            // Empty panels at the end may be cut off.
            if (panel->isHidden() || panel->text().isEmpty()) continue;
            const QRect inBar(panel->mapTo(bar, QPoint(0, 0)), panel->size());
            EXPECT_TRUE(bar->rect().contains(inBar)) << panel->text().toStdString();
        }
        expectPanelsHoldTheirTexts(*w.w);
    }
    w->STATUSBAR_WIDTH(0);

    // ¥123,456,789,000,000: the box and the panels show it from its first
    // digit to its last.
    ScriptedDialogs dialogs;
    w->SG1->setCells(2, 1, "品物");
    w->SG1->setCells(5, 1, "1000");
    w->SG1->setCells(7, 1, "123456789000");
    w->Keisan();
    ASSERT_EQ(w->TOTALKIN->text(), "¥123,456,789,000,000 ");
    const auto shownWith = [](QWidget* widget, const std::function<void()>& change) {
        const QImage before = widget->grab().toImage();
        change();
        const QImage after = widget->grab().toImage();
        return before != after;
    };
    QLineEdit* box = w->TOTALKIN;
    EXPECT_TRUE(shownWith(box, [&] { box->setText("\\923,456,789,000,000 "); })) << "first digit hidden";
    EXPECT_TRUE(shownWith(box, [&] { box->setText("\\923,456,789,000,009 "); })) << "last digit hidden";
    QLabel* gross = w->StatusBar1[3];
    const QString text = gross->text();
    ASSERT_GT(gross->fontMetrics().horizontalAdvance(text), gross->width()) << text.toStdString();
    EXPECT_TRUE(shownWith(gross, [&] { gross->setText(QString(text).replace("= 1", "= 9")); }));
    EXPECT_TRUE(
        shownWith(gross, [&] { gross->setText(QString(gross->text()).replace(text.size() - 1, 1, "9")); }));
}

// The widths keep the designed proportions: one factor for the panels of a
// layout, and no widening where the designed widths hold the texts.
TEST(StatusPanels, WidenedByOneFactorOnlyAsNeeded) {
    using mainwindow::StatusLayout;
    platform::installFontSubstitutions();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    ASSERT_TRUE(isIpa(font));
    const QFontMetrics metrics(font);
    for (StatusLayout layout : {StatusLayout::Start, StatusLayout::Normal, StatusLayout::Reduced}) {
        const auto design = mainwindow::statusDesignWidths(layout);
        const auto widths = mainwindow::statusPanelWidths(layout, metrics);
        bool designHolds = true;
        for (int i = 0; i < 10; ++i) {
            const QString text = mainwindow::statusWidestText(layout, i);
            if (design[i] > 0 && metrics.horizontalAdvance(text) > design[i]) designHolds = false;
            if (widths[i] > 0) {
                EXPECT_GE(widths[i], metrics.horizontalAdvance(text)) << i;
            }
            EXPECT_EQ(widths[i] > 0, design[i] > 0) << i;
        }
        EXPECT_EQ(widths[9], design[9]);
        const double factor = double(widths[2]) / design[2];
        for (int i = 0; i < 9; ++i)
            if (design[i] > 0) {
                EXPECT_NEAR(widths[i], design[i] * factor, 1.0) << i;
            }
        if (designHolds) {
            EXPECT_DOUBLE_EQ(factor, 1.0);
        }
    }
    // With this font, the designed normal layout holds 11-digit totals; the
    // reduced-rate layout's tax panels do not.
    EXPECT_EQ(mainwindow::statusPanelWidths(StatusLayout::Normal, metrics),
              mainwindow::statusDesignWidths(StatusLayout::Normal));
    EXPECT_GT(mainwindow::statusPanelWidths(StatusLayout::Reduced, metrics)[7], 150);
}

// A bar narrower than the panels narrows them by one factor, down to the
// floor; past the floor the empty panels at the end are cut off instead.
TEST(StatusPanels, NarrowerBarCondensesThePanelsDownToTheFloor) {
    using mainwindow::StatusLayout;
    platform::installFontSubstitutions();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    for (StatusLayout layout : {StatusLayout::Start, StatusLayout::Normal, StatusLayout::Reduced}) {
        const auto full = mainwindow::statusPanelWidths(layout, metrics);
        const int smallest = mainwindow::statusSmallestRoom(layout, metrics);
        EXPECT_EQ(mainwindow::statusWidthsInRoom(layout, metrics, 5000), full);
        for (const int room : {smallest + (smallest / 10), smallest, smallest / 2}) {
            SCOPED_TRACE(std::to_string(int(layout)) + " in " + std::to_string(room));
            const auto widths = mainwindow::statusWidthsInRoom(layout, metrics, room);
            int textEnd = 0;
            for (int i = 0, x = 0; i < 10; x += widths[i], ++i) {
                if (full[i] > 0) {
                    EXPECT_GE(widths[i], qFloor(full[i] * mainwindow::kStatusFloor)) << i;
                    EXPECT_LE(widths[i], full[i]) << i;
                }
                if (widths[i] > 0 && !mainwindow::statusWidestText(layout, i).isEmpty())
                    textEnd = x + widths[i];
            }
            if (room >= smallest) {
                EXPECT_LE(textEnd, room);
            }
            EXPECT_EQ(widths[9], full[9]);
        }
    }
}

int columnsWidth(const controls::StringGrid* g) {
    int width = 0;
    for (int c = 0; c < g->ColCount(); ++c)
        if (g->colWidth(c) > 0) width += g->colWidth(c) + 1;
    return width + g->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, g) + 2;
}

void settle(controls::StringGrid* g) {
    g->horizontalHeader()->viewport()->repaint();
    QCoreApplication::processEvents();
}

// One window, changed step by step: the grid follows the sum of its
// columns; wider than the window, it ends at the window's edge and scrolls
// sideways to the last column, its rows still above the status bar.
TEST(GridWidth, FollowsTheColumnsAndScrollsWhenWiderThanTheWindow) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    controls::StringGrid* g = w.grid();
    w.letTheFirstLooksPass();
    const struct {
        int windowWidth, itemWidth;
        bool scrolls;
    } steps[] = {
        {1400, 326, false}, {1400, 1000, true}, {2200, 1000, false}, {2200, 100, false}, {700, 600, true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::to_string(s.windowWidth) + " " + std::to_string(s.itemWidth));
        w->resize(s.windowWidth, 800);
        g->setColWidth(2, s.itemWidth);
        settle(g);
        if (!s.scrolls) {
            EXPECT_EQ(g->width(), columnsWidth(g));
            EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            continue;
        }
        EXPECT_LT(g->width(), columnsWidth(g));
        EXPECT_EQ(g->mapTo(w.w.get(), QPoint(g->width(), 0)).x(), w->width());
        EXPECT_EQ(g->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_GT(g->horizontalScrollBar()->maximum(), 0);
        EXPECT_LE(g->mapTo(w.w.get(), QPoint(0, g->height())).y(), w->height() - w->statusBar()->height());
    }
}

// Widened on entering, the e-mail field lies over the check boxes beside
// it: at the place of a box's indicator the field is seen, not the box.
TEST(MailField, WidenedAboveItsNeighbours) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    QLineEdit* mail = w->MAIL;
    mail->setText("a.very.long.address.for.the.field@example-company.co.jp");
    mail->setFocus();
    QCoreApplication::processEvents();
    ASSERT_GT(mail->width(), 161);
    QWidget* central = w->centralWidget();
    const QImage shot = central->grab().toImage();
    const QImage field = mail->grab().toImage();
    int covered = 0;
    for (QCheckBox* box : central->findChildren<QCheckBox*>()) {
        if (!box->isVisible() || !box->geometry().intersects(mail->geometry())) continue;
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QPoint at = box->mapTo(central, indicator.center());
        if (!mail->geometry().contains(at)) continue;
        ++covered;
        const QPoint inField = at - mail->pos();
        EXPECT_EQ(shot.pixel(at), field.pixel(inField)) << box->text().toStdString();
    }
    EXPECT_GT(covered, 0);
}

// The highlighted item of the open rate list reads clearly: not the rate
// colour of the box, and its text stands out from its background.
double luminance(QRgb c) {
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

TEST(RateList, HighlightedItemIsReadable) {
    ActiveWindow w;
    ASSERT_TRUE(w.active);
    for (int index : {0, 1, 2}) {
        SCOPED_TRACE(index);
        w->setRateIndex(index);
        const QRgb boxColour = w->ZEI_RITU->palette().color(QPalette::Button).rgb();
        w->ZEI_RITU->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView* view = w->ZEI_RITU->view();
        ASSERT_TRUE(view->isVisible());
        const QImage img = view->viewport()->grab().toImage();
        const QRect item = view->visualRect(view->currentIndex()) & img.rect();
        ASSERT_GT(item.height(), 10);
        QMap<QRgb, int> counts;
        for (int y = item.top() + 1; y < item.bottom(); ++y)
            for (int x = item.left() + 1; x < item.right(); ++x)
                ++counts[img.pixel(x, y) & 0xFFFFFF];
        QRgb background = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(background, 0)) background = it.key();
        // The text: the pixels most unlike the background.
        double contrast = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const double a = luminance(it.key()), b = luminance(background);
            contrast = std::max(contrast, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
        }
        EXPECT_NE(background, boxColour & 0xFFFFFF);
        EXPECT_GE(contrast, 3.0);
        w->ZEI_RITU->hidePopup();
    }
}

} // namespace
