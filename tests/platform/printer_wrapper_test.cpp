#include "platform/folders.h"
#include "platform/printer_wrapper.h"

#include "fake_printer_wrapper.h"
#include "test_support.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::FakePrinterWrapper;
using platform::PageOrientation;
using platform::PrinterSettings;
using platform::QtPrinterWrapper;
using testing_support::readBytes;
using testing_support::TempFolder;

// Page objects of a PDF file (the page tree's "/Type /Pages" not counted).
int pdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

void drawSomething(QPainter* p, const QString& text) {
    ASSERT_NE(p, nullptr);
    p->setFont(QFont(QStringLiteral("IPAGothic"), 12));
    p->drawText(600, 600, text);
    p->drawLine(0, 0, 1000, 1000);
}

// One document with a page per text; the last is left open when abort is set.
void printPages(platform::PrinterWrapper& printer, const QStringList& texts, bool abort = false) {
    ASSERT_TRUE(printer.beginDoc(QString()));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0) {
            ASSERT_TRUE(printer.newPage());
        }
        drawSomething(printer.canvas(), texts.at(i));
    }
    if (abort) {
        printer.abortDoc();
        EXPECT_EQ(printer.canvas(), nullptr);
    } else {
        ASSERT_TRUE(printer.endDoc());
    }
    EXPECT_FALSE(printer.printing());
}

TEST(FakePrinter, PageSizeInPixelsAt600Dpi) {
    struct Case {
        int paper; // 0 A4, 1 A5
        PageOrientation orientation;
        QSize pixels;
    };
    // 210 x 297 mm and 148 x 210 mm at 600 / 25.4 pixels per millimetre.
    const Case cases[] = {
        {0, PageOrientation::Portrait, {4961, 7016}},
        {0, PageOrientation::Landscape, {7016, 4961}},
        {1, PageOrientation::Portrait, {3496, 4961}},
        {1, PageOrientation::Landscape, {4961, 3496}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        FakePrinterWrapper printer({"Front"});
        ASSERT_TRUE(printer.setPaperSizeIndex(c.paper));
        printer.setOrientation(c.orientation);
        printer.applySettings();
        EXPECT_EQ(printer.pageSizePixels(), c.pixels);
        EXPECT_EQ(printer.resolution(), 600);
    }
}

TEST(FakePrinter, SettingsTakeEffectOnlyWhenApplied) {
    FakePrinterWrapper printer({"Front"});
    printer.setOrientation(PageOrientation::Landscape);
    EXPECT_EQ(printer.pageSizePixels(), QSize(4961, 7016));
    printer.applySettings();
    EXPECT_EQ(printer.pageSizePixels(), QSize(7016, 4961));
}

TEST(FakePrinter, ProtocolOfOneDocument) {
    FakePrinterWrapper printer({"Front"});
    EXPECT_EQ(printer.canvas(), nullptr);
    EXPECT_FALSE(printer.newPage());
    EXPECT_FALSE(printer.endDoc());

    ASSERT_TRUE(printer.beginDoc(QString()));
    EXPECT_FALSE(printer.beginDoc(QString())) << "a second document while one is open";
    drawSomething(printer.canvas(), QStringLiteral("納品書"));
    EXPECT_EQ(printer.canvas()->device()->logicalDpiY(), 600);
    ASSERT_TRUE(printer.newPage());
    drawSomething(printer.canvas(), QStringLiteral("請求書"));
    ASSERT_TRUE(printer.newPage());
    EXPECT_EQ(printer.pagesBegun(), 3);
    ASSERT_TRUE(printer.endDoc());
    EXPECT_EQ(printer.canvas(), nullptr);
    EXPECT_FALSE(printer.printing());

    EXPECT_EQ(printer.log(), (QStringList{"newPage refused", "endDoc refused", "beginDoc ",
                                          "beginDoc  refused", "newPage", "newPage", "endDoc"}));
    // The next document may begin.
    EXPECT_TRUE(printer.beginDoc(QStringLiteral("2")));
    printer.abortDoc();
    EXPECT_FALSE(printer.printing());
    EXPECT_EQ(printer.log().mid(7), (QStringList{"beginDoc 2", "abortDoc"}));
}

TEST(FakePrinter, WritesPagesIntoAPdfAndAbortLeavesNoFile) {
    TempFolder dir;
    FakePrinterWrapper printer;
    printer.setPdfFileName(dir.file("out.pdf"));
    printPages(printer, {"1", "2"});
    const QByteArray pdf = readBytes(dir.file("out.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(pdf), 2);

    printPages(printer, {"1", "half"}, true);
    EXPECT_FALSE(QFile::exists(dir.file("out.pdf")));
}

TEST(FakePrinter, PrinterAndPaperPositions) {
    FakePrinterWrapper printer({"Front", "Back"});
    EXPECT_EQ(printer.printerNames(), (QStringList{"Front", "Back", "PDF ファイル"}));
    EXPECT_EQ(printer.index(), 0);
    EXPECT_EQ(printer.paperSizeIndex(), 0);

    struct Case {
        int set;
        bool accepted;
        int after;
    };
    const Case cases[] = {{2, true, 2},   {-1, true, 0}, {1, true, 1},
                          {-2, false, 1}, {3, false, 1}, {9999, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(printer.setIndex(c.set), c.accepted);
        EXPECT_EQ(printer.index(), c.after);
    }
    // The paper follows to the same size on another printer.
    ASSERT_TRUE(printer.setPaperSizeIndex(1));
    ASSERT_TRUE(printer.setIndex(2));
    EXPECT_EQ(printer.paperSizeIndex(), 1);
    EXPECT_FALSE(printer.setPaperSizeIndex(-1));
    EXPECT_FALSE(printer.setPaperSizeIndex(2));
    EXPECT_EQ(printer.paperSizeIndex(), 1);
}

TEST(FakePrinter, DialogCancelledChangesNothingConfirmedIsReported) {
    FakePrinterWrapper printer({"Front", "Back"});
    printer.setDialogAnswer([](PrinterSettings& s) {
        s.printer = 1;
        s.orientation = PageOrientation::Landscape;
        return false;
    });
    EXPECT_FALSE(printer.setupDialog());
    EXPECT_EQ(printer.index(), 0);
    EXPECT_EQ(printer.orientation(), PageOrientation::Portrait);

    printer.setDialogAnswer([](PrinterSettings& s) {
        s.printer = 1;
        s.paper = 1;
        s.orientation = PageOrientation::Landscape;
        return true;
    });
    EXPECT_TRUE(printer.setupDialog());
    EXPECT_EQ(printer.index(), 1);
    EXPECT_EQ(printer.paperSizeIndex(), 1);
    EXPECT_EQ(printer.orientation(), PageOrientation::Landscape);
    // The choice is in force at once, without another applySettings.
    EXPECT_EQ(printer.pageSizePixels(), QSize(4961, 3496));
    EXPECT_EQ(printer.log(), (QStringList{"setupDialog プリンタの設定", "setupDialog cancelled",
                                          "setupDialog プリンタの設定", "setupDialog OK"}));
}

TEST(FakePrinter, NoPrinterInstalledLeavesPdfAndTheDialogSaysSo) {
    FakePrinterWrapper printer;
    EXPECT_FALSE(printer.hasInstalledPrinters());
    EXPECT_EQ(printer.printerNames(), QStringList{"PDF ファイル"});
    EXPECT_EQ(printer.index(), 0);
    EXPECT_TRUE(printer.setIndex(-1));
    EXPECT_EQ(printer.printerName(), "PDF ファイル");
    EXPECT_TRUE(printer.setupDialogTitle().contains(QStringLiteral("プリンタがインストールされていません")));
    EXPECT_TRUE(printer.setupDialog());
    EXPECT_TRUE(printer.log().contains("setupDialog " + printer.setupDialogTitle()));

    FakePrinterWrapper installed({"Front"});
    EXPECT_FALSE(installed.setupDialogTitle().contains(QStringLiteral("インストールされていません")));
}

// A job goes where its own choice sends it: the PDF entry into the PDF
// file, a queue to the queue (here the file standing in for its paper),
// whatever the job before chose; and each page is the device's own.
TEST(FakePrinter, EachJobGoesToTheOutputItChose) {
    TempFolder dir;
    FakePrinterWrapper printer({"Front"});
    printer.setQueueDevice(1200, QMarginsF(5, 5, 5, 5));
    printer.setPdfFileName(dir.file("out.pdf"));
    printer.setQueueFileName(dir.file("paper.pdf"));
    struct Case {
        int printer;
        const char* file;
        int dpi;
        QSize page;
    };
    // A4 at 1200 dpi less 10 mm each way; A4 at 600 dpi whole.
    const Case cases[] = {{0, "paper.pdf", 1200, {9449, 13559}},
                          {1, "out.pdf", 600, {4961, 7016}},
                          {0, "paper.pdf", 1200, {9449, 13559}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile::remove(dir.file("out.pdf"));
        QFile::remove(dir.file("paper.pdf"));
        ASSERT_TRUE(printer.setIndex(c.printer));
        printer.applySettings();
        printPages(printer, {"1"});
        const FakePrinterWrapper::Job job = printer.jobs().last();
        EXPECT_EQ(job.printer, printer.printerNames().at(c.printer));
        EXPECT_EQ(job.file, dir.file(c.file));
        EXPECT_EQ(job.resolution, c.dpi);
        EXPECT_EQ(job.page, c.page);
        EXPECT_EQ(pdfPageCount(readBytes(dir.file(c.file))), 1);
        EXPECT_EQ(QFile::exists(dir.file("out.pdf")), c.printer == 1);
        EXPECT_EQ(QFile::exists(dir.file("paper.pdf")), c.printer == 0);
    }
}

// Colour is what the printer can do: switched on, a job on a colour queue
// or into a PDF prints in colour, one on a black-only queue never; the
// setup dialog's choice replaces the switch.
TEST(FakePrinter, ColourWhereThePrinterHasIt) {
    FakePrinterWrapper printer({"Mono", "Colour"});
    printer.setColorQueues({"Colour"});
    const struct {
        int printer;
        bool supported;
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        ASSERT_TRUE(printer.setIndex(c.printer));
        printer.setColor(false);
        printer.applySettings();
        EXPECT_EQ(printer.supportsColor(), c.supported);
        if (printer.supportsColor()) printer.setColor(true);
        printPages(printer, {"1"});
        EXPECT_FALSE(printer.jobs().last().color) << "not before it is applied";
        printer.applySettings();
        printPages(printer, {"1"});
        EXPECT_EQ(printer.jobs().last().color, c.supported);
        EXPECT_EQ(printer.color(), c.supported);
    }
    // A black-only queue chosen after a colour job prints black.
    ASSERT_TRUE(printer.color());
    ASSERT_TRUE(printer.setIndex(0));
    printer.applySettings();
    printPages(printer, {"1"});
    EXPECT_FALSE(printer.jobs().last().color);
    ASSERT_TRUE(printer.setIndex(1));
    printer.setDialogAnswer([](PrinterSettings& s) {
        s.color = false;
        return true;
    });
    ASSERT_TRUE(printer.setupDialog());
    printPages(printer, {"1"});
    EXPECT_FALSE(printer.jobs().last().color);
}

// A real printer with queues (a machine with a printer; none in CI): after
// a job into a PDF file the queue's device is again what it was before,
// output, resolution, margins and page alike. Nothing is printed.
class RealPrinterWithQueues : public ::testing::Test {
protected:
    void SetUp() override {
        if (QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has no print queue";
    }
};

// Opens the device a job would draw on, without drawing.
class DeviceOfAJob : public QtPrinterWrapper {
public:
    QPrinter& device() { return *static_cast<QPrinter*>(openDevice(QStringLiteral("t"))); }
};

QString deviceState(QPrinter& p) {
    const QPageLayout l = p.pageLayout();
    return QStringLiteral(
               "format %1 file '%2' printer %3 dpi %4 full %5 rect %6,%7 %8x%9 margins %10 %11 %12 %13")
        .arg(int(p.outputFormat()))
        .arg(p.outputFileName(), p.printerName())
        .arg(p.resolution())
        .arg(p.fullPage())
        .arg(p.pageRect(QPrinter::DevicePixel).x())
        .arg(p.pageRect(QPrinter::DevicePixel).y())
        .arg(p.pageRect(QPrinter::DevicePixel).width())
        .arg(p.pageRect(QPrinter::DevicePixel).height())
        .arg(l.margins().left())
        .arg(l.margins().top())
        .arg(l.margins().right())
        .arg(l.margins().bottom());
}

TEST_F(RealPrinterWithQueues, AQueueAfterAPdfJobIsAsBefore) {
    TempFolder dir;
    DeviceOfAJob printer;
    printer.setPdfFileName(dir.file("between.pdf"));
    const int pdf = int(printer.printerNames().size()) - 1;
    ASSERT_TRUE(printer.setIndex(0));
    printer.applySettings();
    const QString first = deviceState(printer.device());
    const QSize firstPage = printer.pageSizePixels();
    const int firstDpi = printer.resolution();

    ASSERT_TRUE(printer.setIndex(pdf));
    printer.applySettings();
    printPages(printer, {"PDF"});
    ASSERT_GT(pdfPageCount(readBytes(dir.file("between.pdf"))), 0);
    ASSERT_TRUE(QFile::remove(dir.file("between.pdf")));

    ASSERT_TRUE(printer.setIndex(0));
    printer.applySettings();
    EXPECT_EQ(deviceState(printer.device()), first);
    EXPECT_EQ(printer.device().outputFileName(), QString()) << "the queue's job would go into a file";
    EXPECT_EQ(printer.pageSizePixels(), firstPage);
    EXPECT_EQ(printer.resolution(), firstDpi);
}

// The machines the tests run on have no print queue; what a user without a
// printer gets is PDF output through the real printer.
class RealPrinterWithoutQueues : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has print queues";
    }
};

TEST_F(RealPrinterWithoutQueues, OffersPdfOnly) {
    QtPrinterWrapper printer;
    EXPECT_FALSE(printer.hasInstalledPrinters());
    EXPECT_EQ(printer.printerNames(), QStringList{"PDF ファイル"});
    EXPECT_EQ(printer.index(), 0);
    EXPECT_EQ(printer.paperSizes().value(printer.paperSizeIndex()).id(), QPageSize::A4);
    EXPECT_TRUE(printer.supportsColor()) << "a PDF holds colour";
    EXPECT_FALSE(printer.setIndex(1));
    EXPECT_TRUE(printer.setupDialogTitle().contains(QStringLiteral("プリンタがインストールされていません")));
}

// The print dialog will not take a PDF file in a folder that is not there:
// the file offered always lies in a folder that exists and can be written.
TEST_F(RealPrinterWithoutQueues, PdfFileLiesInAFolderThatExists) {
    TempFolder home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.file("config").toLocal8Bit());
    const auto usable = [](const QString& file) {
        const QFileInfo folder(QFileInfo(file).absolutePath());
        return folder.isDir() && folder.isWritable();
    };
    {
        // A new machine: no documents folder yet.
        ASSERT_FALSE(QFileInfo::exists(home.file("Documents")));
        QtPrinterWrapper printer;
        EXPECT_TRUE(usable(printer.pdfFileName())) << printer.pdfFileName().toStdString();
        EXPECT_TRUE(printer.pdfFileName().startsWith(home.path())) << printer.pdfFileName().toStdString();

        // A chosen file whose folder has gone is made again.
        printer.setPdfFileName(home.file("gone/slips/slip.pdf"));
        printer.applySettings();
        EXPECT_EQ(printer.pdfFileName(), home.file("gone/slips/slip.pdf"));
        EXPECT_TRUE(usable(printer.pdfFileName()));
        printPages(printer, {"x"});
        EXPECT_GT(pdfPageCount(readBytes(printer.pdfFileName())), 0);

        // One that cannot be made gives way to the default file.
        printer.setPdfFileName("/proc/no-such-folder/slip.pdf");
        printer.applySettings();
        EXPECT_TRUE(usable(printer.pdfFileName())) << printer.pdfFileName().toStdString();
    }
    qputenv("HOME", savedHome);
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

// The default PDF file lies in the user's documents folder, wherever the
// desktop puts that, and the print dialog offers it there also when the
// program runs in its settings folder: for a printer queue the dialog's own
// offer is a file in the working folder.
TEST_F(RealPrinterWithoutQueues, PdfFileOfferedInTheDocumentsFolder) {
    TempFolder home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    const QString savedFolder = QDir::currentPath();
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.file("config").toLocal8Bit());
    testing_support::writeBytes(home.file("config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n");
    const QString settings = home.file("settings/");
    ASSERT_TRUE(QDir().mkpath(settings));
    ASSERT_TRUE(QDir::setCurrent(settings));
    const QString documents = home.file("書類/");
    ASSERT_EQ(platform::documentsFolder(), documents);
    {
        QtPrinterWrapper printer;
        EXPECT_EQ(printer.pdfFileName(), documents + "print.pdf");
        // The dialog of the wrapper, as the user opens it.
        QString offered;
        QTimer::singleShot(0, [&offered] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            if (auto* box = dialog->findChild<QLineEdit*>("filename")) offered = box->text();
            dialog->reject();
        });
        EXPECT_FALSE(printer.setupDialog());
        EXPECT_EQ(offered, documents + "print.pdf");
    }
    {
        // A printer left without a file, as a queue is: the dialog's own
        // offer lies in the working folder, the program's in the documents.
        QPrinter queue;
        queue.setOutputFormat(QPrinter::PdfFormat);
        QPrintDialog dialog(&queue);
        auto* box = dialog.findChild<QLineEdit*>("filename");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().startsWith(settings)) << box->text().toStdString();
        platform::offerPdfFile(dialog, documents + "print.pdf");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(box->text(), documents + "print.pdf");
    }
    QDir::setCurrent(savedFolder);
    qputenv("HOME", savedHome);
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

// When a folder's entries last changed, in nanoseconds: a file made and
// removed again leaves its mark here.
qint64 folderChanged(const QString& folder) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The setup dialog with PDF output chosen, confirmed as a person would:
// OK, then "no" to any box it shows, then Cancel if it is still open.
// The texts of the boxes it showed come back in boxes.
bool confirmDialog(QtPrinterWrapper& printer, platform::DialogFor use, QStringList& boxes) {
    bool pressedOk = false;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxes << box->text();
                if (QAbstractButton* no = box->button(QMessageBox::No))
                    no->click();
                else
                    box->reject();
                return;
            }
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        if (pressedOk) {
            dialog->reject();
            return;
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        pressedOk = true;
        // Clicked once this tick has returned: a box the click opens runs
        // its own loop, in which this timer must tick again to answer it.
        QMetaObject::invokeMethod(buttons->button(QDialogButtonBox::Ok), &QAbstractButton::click,
                                  Qt::QueuedConnection);
    });
    person.start(20);
    return printer.setupDialog(nullptr, use);
}

// A preview only lays pages out for the paper chosen: with PDF output
// chosen its dialog neither asks about the PDF file nor makes and removes
// it to try it. The dialog of a job does, as the print dialog always does.
TEST(RealPrinterDialog, APreviewWithPdfChosenTouchesNoFile) {
    struct Case {
        const char* what;
        platform::DialogFor use;
        bool fileThere;
        bool confirmed;
        bool asked;
        bool folderTouched;
    };
    const Case cases[] = {
        {"preview, file there", platform::DialogFor::Preview, true, true, false, false},
        {"preview, no file", platform::DialogFor::Preview, false, true, false, false},
        {"job, file there", platform::DialogFor::Output, true, false, true, false},
        {"job, no file", platform::DialogFor::Output, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder dir;
        const QString pdf = dir.file("print.pdf");
        if (c.fileThere) testing_support::writeBytes(pdf, "someone's pdf");
        QtPrinterWrapper printer;
        printer.setPdfFileName(pdf);
        ASSERT_TRUE(printer.setIndex(int(printer.printerNames().size()) - 1));
        printer.applySettings();
        const qint64 before = folderChanged(dir.path());
        // Folder times are kept in steps of the clock's tick.
        QThread::msleep(20);
        QStringList boxes;
        EXPECT_EQ(confirmDialog(printer, c.use, boxes), c.confirmed);
        EXPECT_EQ(!boxes.isEmpty(), c.asked) << boxes.join("|").toStdString();
        EXPECT_EQ(folderChanged(dir.path()) != before, c.folderTouched);
        EXPECT_EQ(QFileInfo::exists(pdf), c.fileThere);
        if (c.fileThere) {
            EXPECT_EQ(readBytes(pdf), "someone's pdf");
        }
        EXPECT_EQ(printer.index(), printer.printerNames().size() - 1);
    }
}

// A test that forks once the print system was touched fails at once,
// rather than leave its child waiting for ever on the connection to the
// print service that it shares with its parent.
TEST(ForkBeforePrinting, RefusedOnceAPrinterWasMade) {
    { QtPrinterWrapper printer; }
    pid_t child = 0;
    EXPECT_NONFATAL_FAILURE(child = testing_support::forkBeforePrinting(), "print system was touched");
    if (child == 0) ::_exit(0);
    EXPECT_EQ(child, -1);
}

TEST_F(RealPrinterWithoutQueues, PageSizeFollowsPaperAndOrientation) {
    struct Case {
        QPageSize::PageSizeId id;
        PageOrientation orientation;
        QSize pixels;
    };
    const Case cases[] = {
        {QPageSize::A4, PageOrientation::Portrait, {4961, 7016}},
        {QPageSize::A4, PageOrientation::Landscape, {7016, 4961}},
        {QPageSize::A5, PageOrientation::Portrait, {3496, 4961}},
        {QPageSize::A5, PageOrientation::Landscape, {4961, 3496}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QPageSize(c.id).name().toStdString());
        QtPrinterWrapper printer;
        int paper = -1;
        for (int i = 0; i < printer.paperSizes().size(); ++i)
            if (printer.paperSizes().at(i).id() == c.id) paper = i;
        ASSERT_TRUE(printer.setPaperSizeIndex(paper));
        printer.setOrientation(c.orientation);
        printer.applySettings();
        EXPECT_EQ(printer.resolution(), 600);
        // Qt keeps page sizes in whole points: up to half a point (4 pixels
        // at 600 dpi) off the millimetre size.
        EXPECT_NEAR(printer.pageSizePixels().width(), c.pixels.width(), 5);
        EXPECT_NEAR(printer.pageSizePixels().height(), c.pixels.height(), 5);
    }
}

TEST_F(RealPrinterWithoutQueues, WritesATwoPagePdf) {
    TempFolder dir;
    QtPrinterWrapper printer;
    printer.setPdfFileName(dir.file("slip.pdf"));
    printer.applySettings();
    printPages(printer, {"納品書", "請求書"});
    const QByteArray pdf = readBytes(dir.file("slip.pdf"));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdfPageCount(pdf), 2);
}

TEST_F(RealPrinterWithoutQueues, AbortLeavesNoPdfAndTheNextJobWorks) {
    TempFolder dir;
    QtPrinterWrapper printer;
    printer.setPdfFileName(dir.file("slip.pdf"));
    printer.applySettings();
    printPages(printer, {"1", "2"}, true);
    EXPECT_FALSE(QFile::exists(dir.file("slip.pdf")));

    printPages(printer, {"3"});
    EXPECT_EQ(pdfPageCount(readBytes(dir.file("slip.pdf"))), 1);
}

} // namespace
