#include "maintenance/old_files.h"

#include "controls/comma_text.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QFileInfo>
#include <cerrno>
#include <new>
#include <optional>

namespace maintenance {
namespace {

QString refusal(const QString& path, const QString& why) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ] ") + why;
}

// A line that holds nothing but blanks and control characters gives no
// value in comma text: no row. Seen on the bytes, as every byte below 0x21
// decodes to such a character and no other byte does.
bool isBlankLine(QByteArrayView line) {
    for (const char c : line)
        if (static_cast<unsigned char>(c) > 0x20) return false;
    return true;
}

// A grid row of exactly kSlipColumns cells, numbered.
QStringList numberedRow(QStringList cells, int number) {
    if (cells.size() > kSlipColumns) cells.resize(kSlipColumns);
    while (cells.size() < kSlipColumns)
        cells << QString();
    cells[0] = QString::number(number);
    return cells;
}

// The file's lines, decoded only when asked for: the lines before the rows
// by number, the rows one after the other. Only the bytes and the rows are
// held, so what a file costs is bounded by its size and the row limit.
class OldLines {
public:
    explicit OldLines(const QString& path) : path_(path) {
        const platform::Found<QByteArray> read = platform::readChosenFile(path, kMaxOldFileBytes);
        if (read.error() == EFBIG)
            throw OldFileError(refusal(path, QStringLiteral("は大きすぎるため読み込めません。")));
        if (!read.found())
            throw OldFileError(refusal(
                path,
                QStringLiteral("を読み込めませんでした。\r\n") +
                    (read.absent() ? QStringLiteral("ファイルまたはフォルダがありません。") : read.cause())));
        bytes_ = read.value();
        views_.emplace(bytes_);
    }
    // Line n, from 1; lines past the end read empty.
    QString line(int n) {
        QByteArrayView view;
        while (head_.size() < n && views_->next(view))
            head_ << decode(view);
        return head_.value(n - 1);
    }
    // Lines from..end as rows, each of the first maxFields values of its
    // comma text taken by pick; blank lines are no rows.
    template <typename Pick> QList<QStringList> rows(int from, qsizetype maxFields, Pick pick) {
        QList<QStringList> rows;
        auto add = [&](const QString& text) {
            if (rows.size() == kMaxOldSlipRows)
                throw OldFileError(
                    refusal(path_, QStringLiteral("は ") +
                                       platform::formatFloat(QStringLiteral("#,##0"), kMaxOldSlipRows) +
                                       QStringLiteral(" 行を超えるため読み込めません。")));
            rows << numberedRow(pick(controls::splitCommaText(text, maxFields)),
                                static_cast<int>(rows.size()) + 1);
        };
        line(from - 1);
        for (int n = from; n <= head_.size(); ++n)
            if (!isBlankText(head_.at(n - 1))) add(head_.at(n - 1));
        QByteArrayView view;
        while (views_->next(view))
            if (!isBlankLine(view)) add(decode(view));
        return rows;
    }

private:
    // The line's text, its bytes not copied.
    QString decode(QByteArrayView line) {
        return codec_.decode(QByteArray::fromRawData(line.data(), line.size()));
    }
    // The same test as isBlankLine on a line already decoded.
    static bool isBlankText(const QString& text) {
        for (const QChar c : text)
            if (c.unicode() > u' ') return false;
        return true;
    }

    QString path_;
    QByteArray bytes_;
    std::optional<platform::LineViews> views_;
    platform::Cp932Codec codec_;
    QStringList head_;
};

QList<QStringList> plainRows(OldLines& lines, int from) {
    return lines.rows(from, kSlipColumns, [](const QStringList& fields) { return fields; });
}

// Runs a reader: a file that needs more memory than is left is refused
// like any file that cannot be read.
template <typename Read> OldSlip readGuarded(const QString& path, Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        throw OldFileError(refusal(path, QStringLiteral("を読み込むためのメモリが足りません。")));
    }
}

void readDate(OldSlip& slip, const QString& text) {
    slip.date = oldSlipDate(text);
    slip.dateFailed = !slip.date;
}

// "0", "1" or "2" as written (an empty line as "0" when emptyIsFirst);
// nothing for anything else.
std::optional<int> choiceOf(const QString& text, bool emptyIsFirst) {
    if (text.isEmpty()) return emptyIsFirst ? std::optional<int>(0) : std::nullopt;
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'2') return text.at(0).unicode() - u'0';
    return std::nullopt;
}

int integerOf(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

std::optional<QDate> oldSlipDate(const QString& text) {
    QString t = text.trimmed();
    if ((t.contains(u'-') || t.contains(u'/')) && (t.size() < 5 || t.at(4) != u'/')) {
        t.replace(u'-', u'/');
    } else if (t.count(u'.') == 2) {
        t.replace(u'.', u'/');
    }
    const QStringList parts = t.split(u'/');
    if (parts.size() < 2 || parts.size() > 3) return std::nullopt;
    QList<int> numbers;
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 4 || !p.at(0).isDigit()) return std::nullopt;
        numbers << v;
    }
    const int thisYear = QDate::currentDate().year();
    int year = thisYear, month = numbers.at(0), day = numbers.at(1);
    if (numbers.size() == 3) {
        year = numbers.at(0);
        month = numbers.at(1);
        day = numbers.at(2);
        // Two digits: the year within fifty years of now.
        if (parts.at(0).size() <= 2) {
            year += thisYear / 100 * 100;
            if (year > thisYear + 50) year -= 100;
        }
    }
    const QDate d(year, month, day);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString fileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

namespace {

OldSlip readOldSlip(const QString& path) {
    OldLines lines(path);
    const bool full = fileExtension(path) == QStringLiteral(".419");
    OldSlip s;
    s.name1 = lines.line(1);
    if (full) {
        s.add1 = lines.line(2);
        s.add2 = lines.line(3);
        s.zip = lines.line(4);
        s.name2 = lines.line(6);
        s.honorific = lines.line(8);
        s.taxMode = choiceOf(lines.line(10), true);
    }
    readDate(s, lines.line(5));
    // The title follows the first "＞"; a line without one is the title.
    const QString title = lines.line(7);
    const qsizetype mark = title.indexOf(QStringLiteral("＞"));
    s.title = mark < 0 ? title : title.mid(mark + 1);
    s.tel = lines.line(9);
    s.person = lines.line(12);
    s.ownNumber = lines.line(13);
    s.rows = plainRows(lines, 14);
    return s;
}

OldSlip readEstimate(const QString& path) {
    OldLines lines(path);
    const bool withRate = fileExtension(path) == QStringLiteral(".115");
    OldSlip s;
    s.name1 = lines.line(1);
    int mode = integerOf(lines.line(15)) == 1 ? 1 : 0;
    if (integerOf(lines.line(16)) == 1) mode = 2;
    s.estimateTaxMode = mode;
    s.estimateRounding = choiceOf(lines.line(18).trimmed(), false).value_or(-1);
    if (withRate) {
        s.honorific = lines.line(21);
        s.person = lines.line(22);
        s.rateIndex = choiceOf(lines.line(23), true);
    } else {
        s.rateIndex = 0;
    }
    // Fields 2 to 6 of a row are not the slip's.
    s.rows = lines.rows(withRate ? 28 : 21, 14, [](const QStringList& f) {
        QStringList cells{f.value(0), f.value(1)};
        for (int i = 7; i <= 13; ++i)
            cells << f.value(i);
        return cells;
    });
    return s;
}

OldSlip read321(const QString& path) {
    OldLines lines(path);
    OldSlip s;
    s.name1 = lines.line(1);
    s.add1 = lines.line(2);
    s.add2 = lines.line(3);
    s.tel = lines.line(4);
    readDate(s, lines.line(5));
    s.title = lines.line(7);
    int first = 14;
    if (lines.line(14) == QStringLiteral("[[<<tax>>]]")) {
        bool ok = false;
        const int index = lines.line(15).trimmed().toInt(&ok);
        if (ok && index >= 0 && index <= 2) s.rateIndex = index;
        first = 16;
    }
    s.rows = plainRows(lines, first);
    return s;
}

} // namespace

OldSlip READ_OLD_KVO_DATA(const QString& path) {
    return readGuarded(path, [&] { return readOldSlip(path); });
}

OldSlip READ_MIRUSOKA(const QString& path) {
    return readGuarded(path, [&] { return readEstimate(path); });
}

OldSlip READ_321(const QString& path) {
    return readGuarded(path, [&] { return read321(path); });
}

} // namespace maintenance
