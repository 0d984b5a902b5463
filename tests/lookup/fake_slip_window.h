#pragma once
// A small stand-in for the main window as the lookup windows see it: a
// settings folder holding a current database, the slip grid's look as
// plain values, and a record of what the windows asked of it.
#include "mainwindow/schema_fixture.h"
#include "mainwindow/slip_window.h"
#include "platform/printer_wrapper.h"
#include "test_support.h"

#include <QColor>
#include <QMap>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

namespace controls {
class StringGrid;
}

namespace lookup_fixture {

// The colour a list grid paints in a cell of rows 1.. near its right edge,
// away from its text (inside the bar of the current row).
QColor cellBackground(controls::StringGrid& grid, int col, int row);

class FakeSlipWindow : public mainwindow::SlipWindow {
public:
    // prepare, when given, writes into the settings folder before the
    // database is opened.
    explicit FakeSlipWindow(const std::function<void(const QString& folder)>& prepare = nullptr);

    testing_support::TempFolder home;
    // The settings folder (with its trailing "/"), which holds the database.
    QString folder;
    std::unique_ptr<store::SqliteDatabase> db;
    store::QueryHelper query;
    QString dbPath() const { return folder + "Tamv.tvd"; }

    // What the main window shows.
    bool shown = true;
    QRect frame{10, 20, 800, 600};
    QFont gridFont;
    QFont nameFont; // the customer-name box's
    int rowHeight = 20;
    QStringList captions = {"№",    "類",   "品名",   "",     "形状・寸法", "数量",
                            "単位", "単価", "原単価", "金額", "原価計",     "原価率"};
    QVector<int> widths = {25, -1, 326, -1, 210, 50, 40, 60, 60, 70, 70, 39};
    bool shapeShown = true;
    QString code, name, number, itemText;
    QMap<int, QString> currentLine;
    bool edited = false;
    bool pin = false, insert = true;
    bool dragging = false;
    bool a5 = false;
    // The printer runs print on: made on first use, a fake one with the
    // page of the layouts' logical size unless a test set its own.
    std::unique_ptr<platform::PrinterWrapper> printer;
    // The user's part of the save offer made while the slip is edited:
    // false when a save was chosen and failed.
    std::function<bool()> saveOfferAnswer = [] { return true; };
    // The colour dialog: false is a cancel.
    std::function<bool(qint32& colour)> colourDialog = [](qint32&) { return false; };

    // What was asked of it, in order.
    QStringList handedOver;             // to_MIRUSOKA
    QStringList continuousPrints;       // RENZOKU_PRN
    QStringList postalEntries;          // "code|address"
    QList<qint64> slipsShown;           // leaveForStoredSlip, once past the save offer
    QList<mainwindow::LineCells> lines; // addSlipLine
    QList<bool> partsPlaced;            // partToSlip, whether a line was inserted
    QStringList focus;                  // "grid", "name"
    int changeChecks = 0, saveOffers = 0, activations = 0, editorHides = 0;

    store::SqliteDatabase* DB_CALL() const override { return db.get(); }
    QString CALL_DB_PATH() const override { return dbPath(); }
    QString CALL_MYDOC_PATH() const override { return folder; }
    int SQL_EXE(const QString& sql, const store::SqlParams& params = {}) override;
    int SQL_COUNT_2(const QString& sql, const store::SqlParams& params = {}) override;
    std::unique_ptr<store::SqliteTable>& SQL_TABLE() override { return query.SQL_TABLE; }
    int DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                    const QString& noCaption, int defaultNo) override;

    bool isSlipWindowShown() const override { return shown; }
    QRect slipWindowFrame() const override { return frame; }
    void activateSlipWindow() override { ++activations; }

    QFont slipGridFont() const override { return gridFont; }
    int slipRowHeight() const override { return rowHeight; }
    QFont nameFieldFont() const override { return nameFont; }
    QString slipCaption(int col) const override { return captions.value(col); }
    int slipColumnWidth(int col) const override { return widths.value(col, -1); }
    bool shapeColumnShown() const override { return shapeShown; }
    void setShapeColumnShown(bool on) override { shapeShown = on; }
    QString STR_COMMA(const QString& data) const override { return commaText(data, true); }
    void drawColumnText(QPainter& canvas, int col, const QRect& rect, const QString& text) const override {
        drawSlipColumn(canvas, col, rect, text, true);
    }
    bool chooseColour(qint32& colour) override { return colourDialog(colour); }

    platform::PrinterWrapper& sharedPrinter() override;
    bool a5Ticked() const override { return a5; }
    void tickA5() override { a5 = true; }

    QString customerCode() const override { return code; }
    QString customerName() const override { return name; }
    void clearCustomerCode() override { code.clear(); }
    void to_MIRUSOKA(const QString& customer) override;
    void RENZOKU_PRN(const QString& mode) override { continuousPrints << mode; }
    void takePostalEntry(const QString& zip, const QString& address) override {
        postalEntries << zip + "|" + address;
    }

    QString slipNumberText() const override { return number; }
    void SYOGO() override { ++changeChecks; }
    bool CALL_EDIT() const override { return edited; }
    bool SET_EDIT() override { return edited = true; }
    bool offerSaveBeforeLeaving() override;
    // Deleted slips told of; the one on screen becomes new.
    QStringList deletedSlips;
    void storedSlipDeleted(const QString& num) override {
        deletedSlips << num;
        if (number == num) number.clear();
    }
    // After the save offer, the slip's number shows once its header is
    // read: NotRead for a number the database does not hold.
    SlipLeave leaveForStoredSlip(const QString& mode, const QString& num) override;

    void addSlipLine(const mainwindow::LineCells& cells) override;
    bool partToSlip(bool insertLine) override {
        partsPlaced << insertLine;
        return true;
    }
    QString currentLineCell(int col) const override { return currentLine.value(col); }
    bool anyDragModeOn() const override { return dragging; }
    void dragModesOff() override { dragging = false; }
    void hideCellEditors() override { ++editorHides; }
    bool pinMode() const override { return pin; }
    void setPinMode(bool on) override { pin = on; }
    bool insertMode() const override { return insert; }
    void setInsertMode(bool on) override { insert = on; }
    QString itemEditorText() const override { return itemText; }

    void focusSlipGrid() override { focus << "grid"; }
    void focusCustomerName() override { focus << "name"; }
};

} // namespace lookup_fixture
