// The postal-code picker offscreen: filling, sizing, picking, Esc and its
// geometry file.
#include "controls/window_state.h"
#include "lookup/fake_slip_window.h"
#include "lookup/tfubin.h"
#include "mainwindow/window_fixture.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

using lookup::TFUBIN;
using lookup_fixture::FakeSlipWindow;
using testing_support::ScriptedDialogs;
using window_fixture::StartedWindow;

namespace {

const QList<store::ZipEntry> kTwo = {{"1234567", "テスト県見本市一番町"},
                                     {"1234567", "テスト県見本市二番町"}};

QString cell(const TFUBIN& p, int col, int row) {
    const QTableWidgetItem* item = p.SGU->item(row, col);
    return item ? item->text() : QString();
}

TEST(Tfubin, FillsFromRowZeroWithThirteenRowsAtLeast) {
    FakeSlipWindow main;
    main.rowHeight = 24;
    TFUBIN p(main);
    EXPECT_EQ(p.windowTitle(), "郵便番号辞書");
    p.fill(kTwo);
    EXPECT_EQ(p.SGU->rowCount(), 13);
    EXPECT_EQ(cell(p, 0, 0), "123-4567");
    EXPECT_EQ(cell(p, 1, 1), "テスト県見本市二番町");
    EXPECT_EQ(cell(p, 0, 2), "");
    EXPECT_EQ(p.SGU->columnWidth(1), 300);
    EXPECT_EQ(p.SGU->height(), 254);
    // Shown: one more empty row, columns fitted to their texts.
    p.show();
    EXPECT_EQ(p.SGU->rowCount(), 14);
    const QFontMetrics fm(p.SGU->font());
    EXPECT_EQ(p.SGU->columnWidth(0), fm.horizontalAdvance("123-4567") + 10);
    EXPECT_EQ(p.SGU->columnWidth(1), std::max(200, fm.horizontalAdvance("テスト県見本市二番町") + 10));
    EXPECT_EQ(p.SGU->height(), (24 + 1) * 13 + 2);
    EXPECT_EQ(p.width(), p.SGU->width() + 1);
    p.close();
}

TEST(Tfubin, PickFillsOnlyEmptyFields) {
    struct Case {
        const char* what;
        const char* yubin;
        const char* add1;
        int row;
        const char* yubinAfter;
        const char* add1After;
    } cases[] = {
        {"from a typed code", "1234567", "", 1, "1234567", "テスト県見本市二番町"},
        {"from an address", "", "見本市", 0, "123-4567", "見本市"},
        {"both filled", "100-0001", "東京", 1, "100-0001", "東京"},
        {"an empty row", "", "", 5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartedWindow w;
        w->YUBIN->setText(c.yubin);
        w->ADD1->setText(QString::fromUtf8(c.add1));
        TFUBIN p(*w.w);
        p.fill(kTwo);
        p.show();
        p.SGU->setCurrentCell(c.row, 0);
        QTest::keyClick(p.SGU, Qt::Key_Return);
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(p.result(), QDialog::Accepted);
        EXPECT_EQ(w->YUBIN->text(), c.yubinAfter);
        EXPECT_EQ(w->ADD1->text(), QString::fromUtf8(c.add1After));
    }
}

TEST(Tfubin, DoubleClickPicksEscAndRightClickDoNot) {
    FakeSlipWindow main;
    {
        TFUBIN p(main);
        p.fill(kTwo);
        p.show();
        const QRect r = p.SGU->visualRect(p.SGU->model()->index(1, 1));
        QTest::mouseClick(p.SGU->viewport(), Qt::RightButton, Qt::NoModifier, r.center());
        EXPECT_TRUE(p.isVisible());
        EXPECT_TRUE(main.postalEntries.isEmpty());
        QTest::mouseDClick(p.SGU->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        EXPECT_FALSE(p.isVisible());
        EXPECT_EQ(main.postalEntries, QStringList{"123-4567|テスト県見本市二番町"});
    }
    TFUBIN p(main);
    p.fill(kTwo);
    p.show();
    QTest::keyClick(p.SGU, Qt::Key_Escape);
    EXPECT_FALSE(p.isVisible());
    EXPECT_EQ(p.result(), QDialog::Rejected);
    EXPECT_EQ(main.postalEntries.size(), 1);
    // The customer name takes the keys again.
    EXPECT_EQ(main.focus, QStringList{"name"});
}

TEST(Tfubin, LeftComesFromTheGeometryFileInsideTheWorkArea) {
    struct Case {
        const char* line;
        int left; // -1: flush with the right edge
    } cases[] = {{"", TFUBIN::kDesignLeft},
                 {"[LEFT]=40", 40},
                 {"[LEFT]=-50", 0},
                 {"[LEFT]=abc", 0},
                 {"[LEFT]=100000", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakeSlipWindow main([&c](const QString& folder) {
            platform::writeLinesCp932(folder + "UBIN.ixi", {"[TOP]=5", c.line});
        });
        TFUBIN p(main);
        p.fill(kTwo);
        p.show();
        // Inside the work area at the width the entries give it.
        const int areaWidth = p.screen()->availableGeometry().width();
        EXPECT_LT(p.width(), TFUBIN::kDesignWidth);
        EXPECT_EQ(p.x(), c.left < 0 ? areaWidth - p.frameGeometry().width() : c.left);
        // The top is never read back.
        EXPECT_EQ(p.y(), TFUBIN::kDesignTop);
        p.reject();
    }
}

// A left that keeps the narrow picker whole, though not the picker's width
// before its entries narrow it, comes back as it was: opened again and
// again, the picker stands where it was left.
TEST(Tfubin, ALeftNearTheRightEdgeComesBack) {
    FakeSlipWindow main;
    int left = -1;
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        TFUBIN p(main);
        p.fill(kTwo);
        p.show();
        const QRect area = p.screen()->availableGeometry();
        if (left < 0) {
            left = area.right() + 1 - p.frameGeometry().width() - 20;
            ASSERT_GT(left + TFUBIN::kDesignWidth, area.right()) << "a left its design width would not fit";
            p.move(left, p.y());
        }
        EXPECT_EQ(p.frameGeometry().left(), left);
        p.reject();
        const QStringList lines =
            testing_support::fileLines(main.folder + "UBIN.ixi").value_or(QStringList());
        EXPECT_TRUE(lines.contains("[LEFT]=" + QString::number(left))) << lines.join(' ').toStdString();
    }
}

// A window manager that answers late may tell the picker's width before
// its entries narrowed it once more, while the program's first looks at
// it still come: moved into the work area for that moment, the picker goes
// back to the left the person gave it once narrow again, and its file
// keeps that left.
TEST(Tfubin, ALeftNearTheRightEdgeOutlastsTheDesignWidthToldLate) {
    FakeSlipWindow main;
    TFUBIN first(main);
    first.fill(kTwo);
    first.show();
    const QRect area = first.screen()->availableGeometry();
    const int left = area.right() + 1 - first.frameGeometry().width() - 20;
    ASSERT_GT(left + TFUBIN::kDesignWidth, area.right()) << "a left its design width would not fit";
    first.move(left, first.y());
    first.reject();
    TFUBIN p(main);
    p.fill(kTwo);
    p.show();
    ASSERT_EQ(p.frameGeometry().left(), left);
    const QSize narrow = p.size();
    p.resize(TFUBIN::kDesignWidth, narrow.height());
    QTest::qWait(250);
    EXPECT_LT(p.frameGeometry().left(), left) << "moved into the work area while that wide";
    p.resize(narrow);
    QTest::qWait(controls::kLastFramedLookMs + 100);
    EXPECT_EQ(p.frameGeometry().left(), left);
    p.reject();
    const QStringList lines = testing_support::fileLines(main.folder + "UBIN.ixi").value_or(QStringList());
    EXPECT_TRUE(lines.contains("[LEFT]=" + QString::number(left))) << lines.join(' ').toStdString();
}

TEST(Tfubin, ListTallerThanTheWorkAreaFillsItsHeight) {
    FakeSlipWindow main;
    QList<store::ZipEntry> many;
    for (int i = 0; i < 200; ++i)
        many.append({QString::number(1000000 + i), "見本町"});
    TFUBIN p(main);
    p.fill(many);
    EXPECT_EQ(p.SGU->height(), 548);
    p.show();
    const QRect area = p.screen()->availableGeometry();
    EXPECT_EQ(p.frameGeometry().top(), area.top());
    EXPECT_EQ(p.frameGeometry().height(), area.height());
    EXPECT_EQ(p.SGU->height(), p.height());
    EXPECT_EQ(p.SGU->rowCount(), 201);
    p.close();
}

TEST(Tfubin, ClosingWritesTheGeometryFileOnce) {
    FakeSlipWindow main;
    const QString file = main.folder + "UBIN.ixi";
    {
        TFUBIN p(main);
        p.fill(kTwo);
        // Closed before it was shown: nothing written.
        p.reject();
    }
    EXPECT_FALSE(QFile::exists(file));
    TFUBIN p(main);
    p.fill(kTwo);
    p.show();
    QTest::keyClick(p.SGU, Qt::Key_Escape);
    const auto lines = testing_support::fileLines(file);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, QStringList({"[TOP]=" + QString::number(p.y()), "[LEFT]=" + QString::number(p.x()),
                                   // The outer size, frame included.
                                   "[WIDTH]=" + QString::number(p.frameGeometry().width()),
                                   "[HEIGHT]=" + QString::number(p.frameGeometry().height()),
                                   "[SG_WIDTH]=" + QString::number(p.SGU->width()),
                                   "[SG_HEIGHT]=" + QString::number(p.SGU->height())}));
    EXPECT_FALSE(QFile::exists(main.folder + "kokyaku_cell.ixi"));
    // A second close of the same picker leaves the file alone.
    QFile::remove(file);
    p.reject();
    EXPECT_FALSE(QFile::exists(file));
}

} // namespace
