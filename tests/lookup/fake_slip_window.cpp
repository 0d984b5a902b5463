/*
 * Plays the main window for the lookup windows, backed by a real database in a temporary folder.
 * Requests are recorded in public lists and counters, and some also change the plain fields that
 * later calls read: an added line marks the slip edited, which makes the next attempt to leave it
 * ask for the save answer.
 */
#include "lookup/fake_slip_window.h"

#include "controls/string_grid.h"
#include "controls/tfdlg.h"
#include "fake_printer_wrapper.h"
#include "platform/printer_wrapper.h"
#include "print/print_frame.h"

#include <QDir>
#include <QImage>

namespace lookup_fixture {

// Grid rows count from 1 and model rows from 0, hence the subtraction.
QColor cellBackground(controls::StringGrid& grid, int col, int row) {
    const QRect cell = grid.visualRect(grid.model()->index(row - 1, col));
    return grid.viewport()->grab().toImage().pixelColor(cell.right() - 8, cell.center().y());
}

// The query helper fetches db at each call, so it can be built before the database is open. The
// schema is already in place when prepare runs.
FakeSlipWindow::FakeSlipWindow(const std::function<void(const QString&)>& prepare)
    : folder(home.path() + "s/"), query([this] { return db.get(); }) {
    QDir().mkpath(folder);
    window_fixture::createCurrentSchema(dbPath());
    if (prepare) prepare(folder);
    db = std::make_unique<store::SqliteDatabase>(dbPath());
}

namespace {

// A printer whose printable page is the layouts' logical A4 page, so that
// device pixels are logical units.
class LogicalPagePrinter : public platform::FakePrinterWrapper {
public:
    LogicalPagePrinter() : FakePrinterWrapper({QStringLiteral("Office")}) {}
    QSize pageSizePixels() const override { return QSize(print::kLogicalWidth, print::kLogicalHeightA4); }
    // The base class asks for size and resolution virtually when opening a document, so its device
    // and job take these values too.
    int resolution() const override { return 348; }
};

} // namespace

platform::PrinterWrapper& FakeSlipWindow::sharedPrinter() {
    if (!printer) printer = std::make_unique<LogicalPagePrinter>();
    return *printer;
}

int FakeSlipWindow::SQL_EXE(const QString& sql, const store::SqlParams& params) {
    return query.SQL_EXE(sql, params);
}

int FakeSlipWindow::SQL_COUNT_2(const QString& sql, const store::SqlParams& params) {
    return query.SQL_COUNT_2(sql, params);
}

int FakeSlipWindow::DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                                const QString& noCaption, int defaultNo) {
    return controls::DIALOG_CALL(caption, message, yesCaption, noCaption, defaultNo);
}

void FakeSlipWindow::to_MIRUSOKA(const QString& customer) {
    handedOver << customer;
    code = customer;
}

bool FakeSlipWindow::offerSaveBeforeLeaving() {
    ++saveOffers;
    // An unedited slip passes without asking for the answer, though the offer is still counted.
    return !edited || saveOfferAnswer();
}

// A refused save returns before anything is recorded. A number missing from kvo1 is recorded, but
// number and edited stay as they were.
FakeSlipWindow::SlipLeave FakeSlipWindow::leaveForStoredSlip(const QString& /*mode*/, const QString& num) {
    if (!offerSaveBeforeLeaving()) return SlipLeave::Stopped;
    slipsShown << num.toLongLong();
    if (db->getTable("SELECT num FROM kvo1 WHERE num=?", {num.toLongLong()}).eof()) return SlipLeave::NotRead;
    number = num;
    edited = false;
    return SlipLeave::Loaded;
}

void FakeSlipWindow::addSlipLine(const mainwindow::LineCells& cells) {
    lines << cells;
    edited = true;
}

} // namespace lookup_fixture
