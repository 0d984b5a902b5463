#pragma once
// The slip and estimate files of the older generation of the program:
// Shift-JIS text, one value a line, then one slip line a line in comma
// text. Only read here, into a plain slip that the conversion window puts
// into the main window.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace maintenance {

// The slip grid's columns: a row holds at most this many cells.
constexpr int kSlipColumns = 12;
// An old file larger than this is no slip of the older generation.
constexpr qint64 kMaxOldFileBytes = 32LL * 1024 * 1024;
// The most rows a file may bring into the slip; a file with more is
// refused whole, never cut short.
constexpr int kMaxOldSlipRows = 50000;

// A file that could not be read, in words for the user.
class OldFileError : public std::runtime_error {
public:
    explicit OldFileError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// What a file puts into the slip; a field left unset keeps what blanking
// the slip gave it.
struct OldSlip {
    QString name1;
    std::optional<QString> name2, add1, add2, zip, tel, title, honorific, person, ownNumber;
    std::optional<QDate> date;
    // The date line could not be read: the slip keeps its date.
    bool dateFailed = false;
    std::optional<int> taxMode;   // 0 外税, 1 内税, 2 非課税
    std::optional<int> rateIndex; // 0 5 %, 1 8 %, 2 10 %
    // Grid rows 1.., each of kSlipColumns cells (column 0 the row number).
    QList<QStringList> rows;
    // An estimate of the first kind: its own tax mode and rounding (-1:
    // none named), compared with the slip's after reading.
    std::optional<int> estimateTaxMode;
    std::optional<int> estimateRounding;
};

// The date of an old slip: "-" and "/" written any way, or exactly two
// ".", read as year/month/day whatever the locale; nothing when it names
// no date.
std::optional<QDate> oldSlipDate(const QString& text);

// The last extension of a file name, with its dot, as written (".419").
QString fileExtension(const QString& path);

// Rows are the lines from the first row line on that hold a value; blank
// lines are none. More than kMaxOldSlipRows rows, or too little memory to
// read the file, is an OldFileError like a file that cannot be read.

// An old invoice slip: ".419" (the whole customer block) or any other
// extension (".321": name, telephone and date). Throws OldFileError.
OldSlip READ_OLD_KVO_DATA(const QString& path);
// An estimate of the first kind (".mrs", ".115"). Throws OldFileError.
OldSlip READ_MIRUSOKA(const QString& path);
// An estimate of the second kind (".321"). Throws OldFileError.
OldSlip READ_321(const QString& path);

} // namespace maintenance
