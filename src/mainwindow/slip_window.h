#pragma once
// What another window may ask of the main window: the database it lends
// and its folders, the query helpers over that connection, the settings
// files, the message box, how the slip grid looks, and the few things done
// to the slip on another window's behalf. Other windows hold this, never
// the main window itself or its controls.
#include "store/query_helpers.h"

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QPainter;
class QWidget;

namespace platform {
class PrinterWrapper;
}

namespace mainwindow {

// Cells of one slip line: slip column and text.
using LineCells = QList<std::pair<int, QString>>;

class SlipWindow {
public:
    virtual ~SlipWindow() = default;

    // ---- the borrowed database and the folders
    // The connection (null once it was closed).
    virtual store::SqliteDatabase* DB_CALL() const = 0;
    virtual QString CALL_DB_PATH() const = 0;
    // The settings folder, with its trailing "/".
    virtual QString CALL_MYDOC_PATH() const = 0;

    // ---- query helpers over that connection
    virtual int SQL_EXE(const QString& sql, const store::SqlParams& params = {}) = 0;
    virtual int SQL_COUNT_2(const QString& sql, const store::SqlParams& params = {}) = 0;
    virtual std::unique_ptr<store::SqliteTable>& SQL_TABLE() = 0;

    // ---- the message box
    virtual int DIALOG_CALL(const QString& caption, const QString& message, const QString& yesCaption,
                            const QString& noCaption, int defaultNo) = 0;

    // ---- the main window itself
    virtual bool isSlipWindowShown() const = 0;
    // Its frame on screen, title bar included.
    virtual QRect slipWindowFrame() const = 0;
    // Activates it when it is shown.
    virtual void activateSlipWindow() = 0;

    // ---- how the slip grid looks
    virtual QFont slipGridFont() const = 0;
    virtual int slipRowHeight() const = 0;
    // The font of the customer-name box, which follows the grid's size up
    // to 11 points; the other windows' boxes take its size.
    virtual QFont nameFieldFont() const = 0;
    // The caption of a column (row 0) and its width (-1: hidden).
    virtual QString slipCaption(int col) const = 0;
    virtual int slipColumnWidth(int col) const = 0;
    // The 寸法 check box: the shape column is shown.
    virtual bool shapeColumnShown() const = 0;
    virtual void setShapeColumnShown(bool shown) = 0;
    // A figure grouped by thousands with the slip's decimals; throws
    // std::invalid_argument for a text that is no number.
    virtual QString STR_COMMA(const QString& data) const = 0;
    // A cell's text as the slip grid shows its column (see drawSlipColumn).
    virtual void drawColumnText(QPainter& canvas, int col, const QRect& rect, const QString& text) const = 0;
    // The colour dialog the grid colour commands use; false: cancelled.
    virtual bool chooseColour(qint32& colour) = 0;

    // ---- printing shared with the main window
    // The program's one printer: what a run applied stays for the next
    // run of any window.
    virtual platform::PrinterWrapper& sharedPrinter() = 0;
    // The "Ａ5用紙" box: receipts printed on A5 pages tick it.
    virtual bool a5Ticked() const = 0;
    virtual void tickA5() = 0;

    // ---- the customer and the postal fields
    virtual QString customerCode() const = 0;
    virtual QString customerName() const = 0;
    virtual void clearCustomerCode() = 0;
    // Puts customer code into the customer block.
    virtual void to_MIRUSOKA(const QString& code) = 0;
    // Continuous printing over the customer list's marks: "BOTH", "DENP", "RYO".
    virtual void RENZOKU_PRN(const QString& mode) = 0;
    // A picked dictionary entry into the postal code and first address
    // where they are empty; the second address takes the keys.
    virtual void takePostalEntry(const QString& code, const QString& address) = 0;

    // ---- stored slips
    // The number of the slip on screen ("" for a new slip).
    virtual QString slipNumberText() const = 0;
    // The change check against the stored slip (sets the edited mark).
    virtual void SYOGO() = 0;
    virtual bool CALL_EDIT() const = 0;
    virtual bool SET_EDIT() = 0;
    // Offers to save an edited slip; false when the user chose to save and
    // the slip was not saved.
    virtual bool offerSaveBeforeLeaving() = 0;
    // What leaving the slip on screen for a stored one came to.
    enum class SlipLeave {
        Loaded,  // the stored slip is on screen, stored and unedited
        Stopped, // yes to the save offer, and the slip was not saved
        NotRead, // no such slip, or its header or lines could not be read
    };
    // The stored slip num was deleted by another window. When it is the
    // slip on screen, an unedited one is cleared and an edited one keeps
    // its lines and is marked new (a new own number too), so that no save
    // writes under the number of a slip that is gone.
    virtual void storedSlipDeleted(const QString& num) = 0;
    // Opening a stored slip: the save offer, then the header found by mode
    // and num (as GET_KVO1_READ_Rec finds it) and its lines. Unless Loaded,
    // the slip on screen stays, edited mark included.
    virtual SlipLeave leaveForStoredSlip(const QString& mode, const QString& num) = 0;

    // ---- lines
    // A new line at the current row holding cells; the slip is recomputed
    // and marked edited, and the quantity cell takes the keys.
    virtual void addSlipLine(const LineCells& cells) = 0;
    // The parts window's current part into the slip: with insertLine at a
    // new line at the current row, else on the current line when it is
    // empty and below it when it is not; the quantity cell becomes current.
    // An empty part leaves the slip as it was: false.
    virtual bool partToSlip(bool insertLine) = 0;
    // A cell of the slip's current line.
    virtual QString currentLineCell(int col) const = 0;
    // A line of the slip is being dragged out; drag modes off once dropped.
    virtual bool anyDragModeOn() const = 0;
    virtual void dragModesOff() = 0;
    // Hides the slip's cell editors (the grid keeps the focus they had).
    virtual void hideCellEditors() = 0;
    // Automatic mode of the parts window (PIN) and its insert mode.
    virtual bool pinMode() const = 0;
    virtual void setPinMode(bool on) = 0;
    virtual bool insertMode() const = 0;
    virtual void setInsertMode(bool on) = 0;
    // What the item editor holds: its selected text, else all of it.
    virtual QString itemEditorText() const = 0;

    // ---- focus back to the slip
    virtual void focusSlipGrid() = 0;
    virtual void focusCustomerName() = 0;

    // ---- cell drawing shared with the other windows' grids: they draw
    // with the painter's font, brush (background) and pen (text colour).
    static void MIGIYOSE(QPainter& canvas, const QRect& rect, const QString& text);
    static void CENTERYOSE(QPainter& canvas, const QRect& rect, const QString& text);
    // The rate as a percentage; throws std::invalid_argument for a text
    // that is no number.
    static void CENTERPAR(QPainter& canvas, const QRect& rect, const QString& text);
    // data grouped by thousands with two decimals (else three); throws
    // std::invalid_argument for a text that is no number.
    static QString commaText(const QString& data, bool twoDecimals);
    // A column's text: figures grouped and right-aligned, kind and unit
    // centred, texts left-aligned and clipped, the rate as a percentage.
    // Throws std::invalid_argument for a figure that is no number.
    static void drawSlipColumn(QPainter& canvas, int col, const QRect& rect, const QString& text,
                               bool twoDecimals);
    // Runs a drag of a line out of source until it is dropped or given up;
    // tests replace it, as no pointer moves offscreen.
    static std::function<void(QWidget* source)> runDrag;
};

} // namespace mainwindow
