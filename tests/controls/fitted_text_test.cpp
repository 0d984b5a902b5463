#include "controls/fitted_text.h"
#include "controls/tfdlg.h"
#include "controls/tsanumedit.h"
#include "ink.h"
#include "platform/canvas.h"
#include "test_support.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

using controls::TSaNumEdit;

namespace {

// The program's window face, which must come out as an IPA font.
QFont windowFont(bool antialiased = false) {
    platform::installFontSubstitutions();
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    if (!antialiased) font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

const QRgb kWhite = qRgb(255, 255, 255);

TEST(FittedText, Scale) {
    EXPECT_DOUBLE_EQ(controls::fitScale(100, 50), 0.5);
    EXPECT_DOUBLE_EQ(controls::fitScale(50, 50), 1);
    EXPECT_DOUBLE_EQ(controls::fitScale(40, 50), 1);
    EXPECT_DOUBLE_EQ(controls::fitScale(0, 0), 1);
    EXPECT_DOUBLE_EQ(controls::fitScale(10, 0), 0);
}

// Every case is drawn into a room 4 pixels below the top of a white
// picture; the ink must stay within the room's columns, and a text that
// fits must sit at its own width where its alignment puts it.
TEST(FittedText, WholeTextInsideTheRoom) {
    const QFont font = windowFont();
    ASSERT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("IPA")))
        << QFontInfo(font).family().toStdString();
    const QFontMetrics metrics(font);
    const struct {
        QString text;
        int room;
        Qt::Alignment alignment;
    } cases[] = {
        {"12,345,678,901", 54, Qt::AlignRight},  {"12,345,678,901", 30, Qt::AlignRight},
        {"-12,345,678,901", 64, Qt::AlignRight}, {"1,250,000", 54, Qt::AlignRight},
        {"100,000", 44, Qt::AlignRight},         {"100.0%", 37, Qt::AlignHCenter},
        {"12,345,678,901", 40, Qt::AlignLeft},   {"1,250", 54, Qt::AlignRight},
        {"1,250", 54, Qt::AlignHCenter},         {"1,250", 54, Qt::AlignLeft},
        {"12,345,678,901", 200, Qt::AlignRight},
    };
    for (const auto& c : cases) {
        QImage img(360, 30, QImage::Format_RGB32);
        img.fill(kWhite);
        const QRect room(100, 4, c.room, 22);
        {
            QPainter p(&img);
            p.setFont(font);
            p.setPen(Qt::black);
            controls::drawFittedText(p, room, c.alignment, c.text);
        }
        const QRect drawn = ink::bounds(img, kWhite);
        const int natural = metrics.horizontalAdvance(c.text);
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.room));
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.left(), room.left());
        EXPECT_LE(drawn.right(), room.right());
        EXPECT_GE(drawn.top(), room.top());
        if (natural > c.room) {
            // Condensed to the room, not shrunk further.
            EXPECT_GE(drawn.width(), c.room * 85 / 100);
        } else {
            // Natural width where it fits: the glyphs span the advance less
            // their side bearings, at the place the alignment gives.
            EXPECT_GE(drawn.width(), natural - 5);
            if (c.alignment & Qt::AlignRight) {
                EXPECT_GE(drawn.right(), room.right() - 4);
            } else if (c.alignment & Qt::AlignLeft) {
                EXPECT_LE(drawn.left(), room.left() + 4);
            } else {
                EXPECT_NEAR(drawn.center().x(), room.center().x(), 2);
            }
        }
    }
}

// The numeric editor as it lies over a price cell (two pixels narrower
// than the cell), without a border: large values are condensed to the room between the
// margins, the caret stays at the end of the value.
TEST(NumEditFit, LargeValuesShowWholeInANarrowEditor) {
    const QFont font = windowFont();
    ASSERT_TRUE(QFontInfo(font).family().startsWith(QStringLiteral("IPA")));
    const struct {
        QString value;
        int width;
        QString leftMark;
    } cases[] = {
        {"1250000", 58, ""},  {"12345678901", 58, ""}, {"-12345678901", 68, ""}, {"100000.125", 48, ""},
        {"10000000", 68, ""}, {"1250000", 58, "¥"},    {"123456789012", 30, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString() + " in " + std::to_string(c.width));
        TSaNumEdit e;
        e.setFont(font);
        e.SetAutoSize(false);
        e.SetBorderStyle(controls::bsNone);
        e.SetIntegerLength(12);
        e.SetLeftMark(c.leftMark);
        e.SetColor(Qt::white);
        e.resize(c.width, 16);
        e.SetText(c.value);
        ASSERT_EQ(e.Text(), c.value);
        const QImage img = e.grab().toImage();
        const QRect client = e.ClientRect();
        const QRect room(client.left() + e.LeftMargin(), client.top(),
                         client.width() - e.LeftMargin() - e.RightMargin(), client.height());
        const QRect drawn = ink::bounds(img, kWhite);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_GE(drawn.left(), room.left());
        EXPECT_LE(drawn.right(), room.right());
        EXPECT_GE(drawn.width(), room.width() * 80 / 100);
        // The rectangles report what was drawn, inside the client area.
        EXPECT_EQ(e.PaintedTextRect(), e.TextRect());
        EXPECT_GE(e.TextRect().left(), e.LeftMargin());
        EXPECT_LE(e.TextRect().right(), client.width() - e.RightMargin());
        EXPECT_LE(e.LeftMarkRect().right(), e.TextRect().left());
        EXPECT_GE(e.CaretPos().x(), e.TextRect().left());
        EXPECT_LE(e.CaretPos().x(), e.TextRect().right() + 1);
    }
}

TEST(NumEditFit, ValuesThatFitKeepTheirPlace) {
    TSaNumEdit e;
    e.setFont(windowFont());
    e.SetAutoSize(false);
    e.SetBorderStyle(controls::bsNone);
    e.resize(58, 16);
    for (const QString value : {"1", "1250", "-12345"}) {
        e.SetText(value);
        const int width = e.TextWidth(e.FormatValue(value));
        const int cw = e.ClientRect().width();
        EXPECT_EQ(e.TextRect(),
                  QRect(cw - e.RightMargin() - 1 - width, e.TextRect().top(), width, e.LineHeight()))
            << value.toStdString();
        EXPECT_EQ(e.CaretPos().x(), e.TextRect().left() + e.ValueWidth() - 1);
    }
}

// Typing past the width condenses the shown value step by step; the caret
// follows the last digit.
TEST(NumEditFit, TypingBeyondTheWidth) {
    TSaNumEdit e;
    e.setFont(windowFont());
    e.SetAutoSize(false);
    e.SetBorderStyle(controls::bsNone);
    e.SetIntegerLength(12);
    e.resize(58, 16);
    int lastCaret = -1;
    QString value;
    for (int i = 0; i < 12; ++i) {
        value += QChar(u'1' + i % 9);
        e.SetText(value);
        EXPECT_GE(e.TextRect().left(), e.LeftMargin()) << value.toStdString();
        EXPECT_LE(e.CaretPos().x(), e.ClientRect().width() - e.RightMargin()) << value.toStdString();
        EXPECT_GE(e.CaretPos().x(), lastCaret - 1) << value.toStdString();
        lastCaret = e.CaretPos().x();
    }
}

} // namespace
