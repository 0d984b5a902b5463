#pragma once
// The statement window's files in the settings folder: the state left at
// the last close ("KVO.SET", "KVO2.SET"), the own statement number
// ("KVOBANGO.ixi") and the lines of the export "meisai.tsv". CP932 text with
// CR LF line ends, each written whole beside the old file and renamed.
#include "platform/look.h"
#include "platform/text_file.h"
#include "statements/statement.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace statements {

// ---------------------------------------------------------------- "KVO.SET"

// What "KVO.SET" keeps of the window at its close.
struct SavedState {
    QString code;
    int month = 0; // 1..12; 0 when no month was chosen
    bool custom = false;
    int customStart = 0, customEnd = 0; // day numbers
    bool noCarry = false;               // "繰越OFF"
    bool noPaymentDate = false;         // "支払日なし"
    int paymentDate = 0;
    bool noIssueDate = false; // "発行日なし"
    int issueDate = 0;
    QString fiscalYear; // first day of the year shown, "yyyy/MM/dd"
};

// The keys in file order.
enum class StateKey {
    Code,
    Month,
    Custom,
    CustomStart,
    CustomEnd,
    Carry,
    NoPaymentDate,
    PaymentDate,
    NoIssueDate,
    IssueDate,
    FiscalYear,
};
QString stateKeyText(StateKey key);

QStringList stateLines(const SavedState& state);

struct StateLine {
    StateKey key;
    QString value; // at most 200 CP932 bytes, not trimmed
};
// The lines of a state file that hold a known key, in file order: each
// belongs to the first key of the file order that it contains, and its
// value is what follows that key. Nothing when the file is missing or
// cannot be read.
std::optional<QList<StateLine>> readStateLines(const QString& path);

// A day number as the files hold it; nothing for a text that is no whole
// number or no day between 1900-01-01 and 9999-12-31.
std::optional<int> stateDay(const QString& value);

// ---------------------------------------------------------------- "KVO2.SET"

QStringList boxStateLines(bool noCarry, bool noPaymentDate);
struct BoxState {
    std::optional<bool> noCarry, noPaymentDate;
    // Read, or nothing standing in for a read that failed.
    platform::ReadOrigin origin;
};
BoxState readBoxState(const QString& path);

// ---------------------------------------------------------------- "KVOBANGO.ixi"

QString statementNumberFile(const QString& settingsFolder);
// The first line of the number file ("" for an empty file); not there
// when no file of the program's own is; a failure, with its cause, when
// the file could not be looked at or read.
platform::Found<QString> storedStatementNumber(const QString& settingsFolder);
// A number file that could not be read: the file and why.
QString unreadNumberNotice(const QString& path, const QString& cause);
// The largest own statement number: the counter stops there.
inline constexpr qint64 kLargestStatementNumber = 2147483647;
// Hands out an own statement number and records it in the file, so that
// no number is handed out twice, also by another copy of the program that
// shares the folder: one above the file's number (the file's line counts
// as 101 when it is no number); without a file the text shown as it is
// ("101" when nothing is shown). Nothing after a notice when the file's
// number is the largest (largestNumberNotice), is negative or beyond it
// (outOfRangeNumberNotice), the file cannot be read (unreadNumberNotice)
// or cannot be written.
std::optional<QString> takeStatementNumber(const QString& settingsFolder, const QString& shown,
                                           const QString& ownerTag = QString());
QString largestNumberNotice();
QString outOfRangeNumberNotice(const QString& path, const QString& number);

// ---------------------------------------------------------------- "meisai.tsv"

inline const QString kExportFile = QStringLiteral("meisai.tsv");
// The export: the customer's code and name, then one line for every grid
// row from the captions (row 0) to the last of gridRows, columns 1 to 12
// each followed by a TAB. Cells are written as they are.
QStringList exportLines(const QString& code, const QString& name, const QStringList& captions,
                        const QVector<StatementRow>& rows, int gridRows);

} // namespace statements
