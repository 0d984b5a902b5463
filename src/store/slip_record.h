#pragma once
// A stored slip without widgets: its kvo1 header and its kvo2 lines, read,
// written, deleted and compared. The main window maps its controls to and
// from these records; tests call the functions directly.
#include "slip/money.h"
#include "slip/slip_compute.h"
#include "store/lock_directory.h"
#include "store/query_helpers.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace store {

class Transaction;

// One kvo1 row. Texts are as the user sees them (backslash pairs halved).
struct SlipHeader {
    int num = 0;
    bool del = false;
    int date = 0; // day number
    QString title;
    int hasuu = 0;
    int zeisyori = 0; // 0 外税, 1 内税, 2 非課税
    slip::Money zeinuki = 0, kazei = 0, zei = 0, zeikomi = 0, genka = 0;
    int kcode = 0;
    QString name1, name2, zip, add1, add2, keisyou, ktanto, tel, fax, furi, tanto;
    bool ikatu = false;
    QString old_num, mail, zeiritu;
    slip::Money kazei5 = 0, tax5 = 0, kazei8 = 0, tax8 = 0, kazei10 = 0, tax10 = 0;
};

// The totals of a computed slip as its header keeps them.
void setHeaderTotals(SlipHeader& h, const slip::SlipTotals& totals);

// The texts of grid columns 1 to 11 of one line (index 0 is column 1).
using SlipLineCells = std::array<QString, 11>;

// kvo1 statement of a header read: Mode "FIRST", "LAST", "PRIOR", "NEXT" or
// "" with a number, or "" with neither and a Where text appended as it is.
struct SlipQuery {
    QString sql;
    SqlParams params;
    bool reportsEnd = false; // no row means "これ以上有りません。"
    bool valid = false;
};
SlipQuery slipHeaderQuery(const QString& mode, const QString& num, const QString& where);

enum class ReadStatus { Row, NoRow, Failed, BadRow };

// Runs the query and fills header from its first row (cleared first);
// without a row header stays as it was.
// Failed: the helper has shown its SQL notice. BadRow: a number, date or
// amount that is not one, or a column the table lacks; header is then
// partly filled.
ReadStatus readSlipHeader(QueryHelper& q, const SlipQuery& query, SlipHeader& header);

// The live lines of a slip in gyo order as the grid shows them: quantity,
// prices and amounts "0" shown empty (prices and amounts kept with
// zeroPrint). Failed: after the helper's notice. BadRow: a column the
// table lacks. lines is empty unless Row.
ReadStatus readSlipLines(QueryHelper& q, int num, bool zeroPrint, QVector<SlipLineCells>& lines);

// A slip to store: header (num ignored) and lines for grid rows 1, 2, ...
struct SlipToSave {
    SlipHeader header;
    QVector<SlipLineCells> lines;
};

// Where a save ended. messages are to be shown in order once the
// transaction is closed and any lock released.
struct SaveResult {
    bool saved = false;
    int number = 0;
    QStringList messages;
};

// Stores the slip in one BEGIN IMMEDIATE transaction, inside "__BUSY__" of
// lockFolder when one is given (a time-out has shown its own notice and
// leaves no messages). A new slip draws its number from kvo_bangou
// (repairing a counter behind the stored slips) and reserves the next; a
// stored slip (isNew false) is rewritten under storedNumber. Any failure
// rolls everything back.
SaveResult saveSlip(SqliteDatabase& db, const SlipToSave& slip, bool isNew, int storedNumber,
                    const QString& lockFolder = QString(), const LockClock& clock = {});

// The statements of saveSlip inside a transaction the caller runs; the
// slip's number.
int writeSlip(Transaction& tx, const SlipToSave& slip, bool isNew, int storedNumber);

// Deletes the header and the lines of a slip in one transaction.
SaveResult deleteSlip(SqliteDatabase& db, int num);

// The header fields compared before leaving a stored slip: names of the
// fields that differ (num, date, hasuu, zeisyori, kcode, the texts, ikatu,
// mail). Title, totals and rate are not compared.
QStringList headerDifferences(const SlipHeader& stored, const SlipHeader& screen);

// One kvo2 row as re-read for the line comparison.
struct StoredLine {
    QString hinmei, hikazei, sunpou, tani;
    slip::Money skazu = 0, tanka = 0, gentan = 0;
};

// Every kvo2 row of the slip in id order (deleted ones too). Failed: the
// helper has shown its SQL notice. BadRow: a column the table lacks. A
// quantity or price that is not a number reads as 0.
ReadStatus readStoredLines(QueryHelper& q, int num, QVector<StoredLine>& lines);

// The stored lines differ from grid rows 1..screen.size(): another count,
// or a first line whose item, mark, shape, unit, quantity or prices differ.
bool linesDiffer(const QVector<StoredLine>& stored, const QVector<SlipLineCells>& screen);

} // namespace store
