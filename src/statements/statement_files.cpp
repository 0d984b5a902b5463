/*
 * Turns the window's state, the number counter and the detail rows into text lines, and reads the
 * first two back. State lines are a key followed by its value; writing and reading both take the
 * key texts from stateKeyText, so the two directions agree. Taking a number reads the counter,
 * works out the next and writes it under one lock on the settings folder. State and export lines
 * are only built here and handed to the caller as lists.
 */
#include "statements/statement_files.h"

#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/file_lock.h"
#include "platform/folders.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QRegularExpression>

namespace statements {
namespace {

// stateLines pairs this order with its values by index, and readStateLines tries the keys in it; a
// key added or moved here must be added or moved in the values array too.
const StateKey kStateOrder[] = {StateKey::Code,          StateKey::Month,       StateKey::Custom,
                                StateKey::CustomStart,   StateKey::CustomEnd,   StateKey::Carry,
                                StateKey::NoPaymentDate, StateKey::PaymentDate, StateKey::NoIssueDate,
                                StateKey::IssueDate,     StateKey::FiscalYear};

const QDate kFirstDay(1900, 1, 1);
const QDate kLastDay(9999, 12, 31);

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The value behind key in line, when the line holds it.
std::optional<QString> valueIn(const QByteArray& line, const QString& key) {
    // The line is still undecoded, so the key is searched for as CP932 bytes, anywhere in the
    // line. The test keeps a line without the key apart from one whose value is empty.
    if (!line.contains(platform::toCp932(key))) return std::nullopt;
    return platform::settingsValueIn(line, key);
}

} // namespace

// The closing bracket and "=" belong to the key: without them "[任意日付" would also be found in the
// lines of "[任意日付_1]=" and "[任意日付_2]=", and readStateLines would give those to the wrong key.
QString stateKeyText(StateKey key) {
    switch (key) {
    case StateKey::Code:
        return QStringLiteral("[code]=");
    case StateKey::Month:
        return QStringLiteral("[選択月]=");
    case StateKey::Custom:
        return QStringLiteral("[任意日付]=");
    case StateKey::CustomStart:
        return QStringLiteral("[任意日付_1]=");
    case StateKey::CustomEnd:
        return QStringLiteral("[任意日付_2]=");
    case StateKey::Carry:
        return QStringLiteral("[繰越]=");
    case StateKey::NoPaymentDate:
        return QStringLiteral("[支払日]=");
    case StateKey::PaymentDate:
        return QStringLiteral("[支払日_1]=");
    case StateKey::NoIssueDate:
        return QStringLiteral("[発行日]=");
    case StateKey::IssueDate:
        return QStringLiteral("[発行日_1]=");
    case StateKey::FiscalYear:
        return QStringLiteral("[年度]=");
    }
    return QString();
}

QStringList stateLines(const SavedState& s) {
    // In the order of kStateOrder. A month outside 1 to 12 leaves its key with nothing behind it,
    // and the carry key holds "1" when the carry-over is off.
    const QString values[] = {s.code,
                              s.month >= 1 && s.month <= 12 ? QString::number(s.month) : QString(),
                              flag(s.custom),
                              QString::number(s.customStart),
                              QString::number(s.customEnd),
                              flag(s.noCarry),
                              flag(s.noPaymentDate),
                              QString::number(s.paymentDate),
                              flag(s.noIssueDate),
                              QString::number(s.issueDate),
                              s.fiscalYear};
    QStringList lines;
    // 11 is the length of both arrays and has to grow with them.
    for (int i = 0; i < 11; ++i)
        lines << stateKeyText(kStateOrder[i]) + values[i];
    return lines;
}

std::optional<QList<StateLine>> readStateLines(const QString& path) {
    const platform::Found<QByteArray> bytes = platform::readSettingsBytes(path);
    if (!bytes.found()) return std::nullopt;
    QList<StateLine> out;
    for (const QByteArray& line : platform::splitLines(bytes.value())) {
        for (const StateKey key : kStateOrder) {
            if (const std::optional<QString> value = valueIn(line, stateKeyText(key))) {
                out.append({key, *value});
                // One entry per line at most. A key that stands on two lines gives two entries,
                // and the caller decides which counts.
                break;
            }
        }
    }
    return out;
}

std::optional<int> stateDay(const QString& value) {
    bool ok = false;
    const qint64 day = value.toLongLong(&ok);
    // Compared while still 64 bits wide, so a huge number is turned away here instead of being cut
    // down to some valid day by the cast.
    if (!ok || day < platform::dayNumber(kFirstDay) || day > platform::dayNumber(kLastDay))
        return std::nullopt;
    return static_cast<int>(day);
}

QStringList boxStateLines(bool noCarry, bool noPaymentDate) {
    return {stateKeyText(StateKey::Carry) + flag(noCarry),
            stateKeyText(StateKey::NoPaymentDate) + flag(noPaymentDate)};
}

BoxState readBoxState(const QString& path) {
    BoxState b;
    const platform::Found<QByteArray> bytes = platform::readSettingsBytes(path);
    // Set before the early return, so that a state without values also tells how its read went.
    b.origin = platform::ReadOrigin::of(path, bytes);
    if (!bytes.found()) return b;
    for (const QByteArray& line : platform::splitLines(bytes.value())) {
        // A box without a line stays unset, which differs from false; with a line, anything but
        // "1" is false. When a key is repeated the last line wins.
        if (const auto v = valueIn(line, stateKeyText(StateKey::Carry))) b.noCarry = *v == QLatin1String("1");
        if (const auto v = valueIn(line, stateKeyText(StateKey::NoPaymentDate)))
            b.noPaymentDate = *v == QLatin1String("1");
    }
    return b;
}

// ---------------------------------------------------------------- "KVOBANGO.ixi"

QString statementNumberFile(const QString& settingsFolder) {
    return platform::withTrailingSlash(settingsFolder) + QStringLiteral("KVOBANGO.ixi");
}

platform::Found<QString> storedStatementNumber(const QString& settingsFolder) {
    const QString path = statementNumberFile(settingsFolder);
    // Numbering is on while the file is there. One that could not be read
    // gives no number, and is not written over (platform::readFailedAt).
    const platform::Found<bool> own = platform::isOwnFile(path);
    if (own.failed()) return platform::Found<QString>::failureOf(own);
    if (!own.value()) return platform::Found<QString>::notThere();
    const platform::Found<QStringList> lines = platform::readLinesCp932(path);
    if (lines.failed()) return platform::Found<QString>::failureOf(lines);
    if (lines.absent()) return platform::Found<QString>::notThere();
    // value(0) is an empty text when the file has no lines, so an empty file still counts as found
    // and keeps numbering on.
    return platform::Found<QString>::of(lines.value().value(0));
}

QString unreadNumberNotice(const QString& path, const QString& cause) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ] を読み込めませんでした。\r\n") + cause;
}

// The file holds the number handed out last, not the next one: with "150" in it the call returns
// "151" and leaves "151" there.
std::optional<QString> takeStatementNumber(const QString& settingsFolder, const QString& shown,
                                           const QString& ownerTag) {
    // Copies sharing the folder take their numbers one after the other:
    // without the gate no number is taken. It is waited for a bounded
    // time: a copy stopped while it holds it keeps no other waiting
    // without a word.
    platform::FileLock gate(settingsFolder, false);
    const QString path = statementNumberFile(settingsFolder);
    // The gate is released before the notice appears, so other copies need not wait for it however
    // long the notice stands.
    const auto refuse = [&](const QString& notice) -> std::optional<QString> {
        gate.unlock();
        platform::showNotice(notice, QStringLiteral("確認"), ownerTag);
        return std::nullopt;
    };
    if (!gate.lockWithin(platform::gateWaitMs()))
        return refuse(platform::gateFailureLine(settingsFolder, gate.error()) +
                      QStringLiteral("\r\n\r\n『 請求番号 』を更新できませんでした。"));
    QString next;
    // Read only once the gate is held; a number read earlier could have been taken by another copy
    // in the meantime.
    const platform::Found<QString> stored = storedStatementNumber(settingsFolder);
    if (stored.failed()) return refuse(unreadNumberNotice(path, stored.cause()));
    if (stored.found()) {
        const QString line = stored.value().trimmed();
        static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
        // Decides by form alone: "007" and "+7" both lead to "8", and "-5" passes here to be
        // refused as out of range. Digits too long for 64 bits also pass, and then clear ok.
        if (wholeNumber.match(line).hasMatch()) {
            bool ok = false;
            const qlonglong n = line.toLongLong(&ok);
            // A number no counter here reaches would start again low and
            // repeat numbers already printed.
            if (!ok || n < 0 || n > kLargestStatementNumber)
                return refuse(outOfRangeNumberNotice(path, line));
            // 2147483646 still gives 2147483647; from then on each call is refused until the
            // file's number is changed.
            if (n == kLargestStatementNumber) return refuse(largestNumberNotice());
            next = QString::number(n + 1);
        } else {
            // An empty line or a text such as "A12" counts as 101, so 102 is handed out.
            next = QString::number(101 + 1);
        }
    } else {
        // A number typed into the field starts the file as it was typed.
        next = shown.isEmpty() ? QStringLiteral("101") : shown;
    }
    // The number is returned only once it stands in the file. Handing it out after a failed write
    // would let the next call read the old number and give the same one again.
    if (!platform::writeLinesCp932(path, {next})) return refuse(platform::unwrittenFileNotice(path));
    return next;
}

QString largestNumberNotice() {
    return QStringLiteral("独自請求番号が上限の [ ") + QString::number(kLargestStatementNumber) +
           QStringLiteral(" ] に達しました。\r\n\r\n") +
           QStringLiteral("『 独自請求番号保存 』で番号を設定し直してください。");
}

QString outOfRangeNumberNotice(const QString& path, const QString& number) {
    return QStringLiteral("[ ") + path + QStringLiteral(" ] の番号 [ ") + number +
           QStringLiteral(" ] は範囲外です。\r\n\r\n") +
           QStringLiteral("『 独自請求番号保存 』で番号を設定し直してください。");
}

// ---------------------------------------------------------------- "meisai.tsv"

QStringList exportLines(const QString& code, const QString& name, const QStringList& captions,
                        const QVector<StatementRow>& rows, int gridRows) {
    const QChar tab = QLatin1Char('\t');
    QStringList lines{code + tab + name + tab};
    const auto line = [&](const auto& cellOf) {
        QString l;
        // Starts at 1 because column 0 is the row's own number, and ends with kRatio, 12, as
        // column 13 is never filled. The last cell gets its TAB too.
        for (int c = 1; c <= kRatio; ++c)
            l += cellOf(c) + tab;
        lines << l;
    };
    line([&](int c) { return captions.value(c); });
    // Grid row 0 is the captions, so grid row r shows rows[r - 1]. With 2 rows and gridRows 5 the
    // captions are followed by two filled lines and two of bare TABs; rows beyond the grid are
    // left out.
    for (int r = 1; r < gridRows; ++r)
        line([&](int c) { return r <= rows.size() ? rows[r - 1].cells[c] : QString(); });
    return lines;
}

} // namespace statements
