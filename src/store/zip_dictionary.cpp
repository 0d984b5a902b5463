/*
 * Loads a fixed-column CP932 file into memory once and answers lookups by scanning its raw bytes,
 * making QStrings for the hits alone. read() keeps the file in bytes_ and the lines that pass the
 * shape check as views into it, in file order. forward() walks those views, while reverse()
 * searches the whole buffer and maps a match back to its line; both build results through
 * zipEntryOf(), which depends on that check. For lookups by address, AddressNumberPart() makes the
 * key and reverseLookupKeys() the shorter ones to try after it.
 */
#include "store/zip_dictionary.h"

#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QByteArrayMatcher>
#include <QByteArrayView>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace store {
namespace {

constexpr int kCodeBytes = 7;
constexpr int kAddressBytes = 200;

bool isLead(unsigned char c) {
    // The gap from 0xA1 to 0xDF holds the half-width katakana, single bytes that must not swallow
    // the byte after them.
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool isTrail(unsigned char c) {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

// Characters of CP932 in their byte shape: single bytes and lead-trail
// pairs, no double-byte character split by the code column's end.
bool isCp932Line(QByteArrayView line) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.constData());
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (isLead(c)) {
            // A pair starting at index 6 has its trail at index 7, so cutting off the code column
            // would halve it.
            if (i + 1 >= n || !isTrail(p[i + 1]) || i + 1 == kCodeBytes) return false;
            i += 2;
        } else {
            if (c == 0x80 || c == 0xA0 || c >= 0xFD) return false;
            ++i;
        }
    }
    return true;
}

QByteArrayView codeColumn(QByteArrayView line) {
    return line.first(std::min<qsizetype>(kCodeBytes, line.size())).trimmed();
}

// Key found at the start of a character of the line.
bool holdsAtCharacter(QByteArrayView line, QByteArrayView key) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.constData());
    const qsizetype n = line.size(), k = key.size();
    // A trail byte can look like a character of its own: in 0x83 0x41 the second byte equals "A".
    // Stepping by whole characters keeps a search for "A" from matching there.
    for (qsizetype i = 0; i + k <= n; i += isLead(p[i]) ? 2 : 1)
        if (std::memcmp(p + i, key.constData(), static_cast<size_t>(k)) == 0) return true;
    return false;
}

} // namespace

ZipDictionary ZipDictionary::read(const QString& path) {
    // The state starts as Missing, so the early return below reports a refused file like an absent
    // one.
    ZipDictionary d;
    const platform::Found<QByteArray> bytes = platform::readFileBytes(path);
    // Something at the name that is not the program's own file is not read.
    if (bytes.absent() || bytes.refused()) return d;
    if (bytes.failed()) {
        d.state_ = State::Unreadable;
        return d;
    }
    // Stored in the member before splitting, since the views kept in lines_ point into this
    // buffer.
    d.bytes_ = bytes.value();
    int number = 0;
    for (const QByteArrayView line : platform::splitLineViews(d.bytes_)) {
        // Counted before blank lines are skipped, so the numbers agree with the file's.
        ++number;
        if (line.isEmpty()) continue;
        if (line.size() <= kCodeBytes || !isCp932Line(line))
            d.badLines_.append(number);
        else
            d.lines_.append(line);
    }
    // A file with nothing but bad lines counts as Read, so notice() can name them.
    d.state_ = d.lines_.isEmpty() && d.badLines_.isEmpty() ? State::Empty : State::Read;
    return d;
}

QString ZipDictionary::notice(const QString& fileName) const {
    const QString name = QStringLiteral("郵便番号辞書 ") + fileName;
    switch (state_) {
    case State::Missing:
        return name + QStringLiteral(" がありません。");
    case State::Empty:
        return name + QStringLiteral(" は空です。");
    case State::Unreadable:
        return name + QStringLiteral(" を読めません。");
    case State::Read:
        break;
    }
    if (badLines_.isEmpty()) return QString();
    QString text =
        name + QStringLiteral(" の ") + QString::number(badLines_.first()) + QStringLiteral(" 行目");
    if (badLines_.size() > 1)
        text += QStringLiteral("ほか ") + QString::number(badLines_.size() - 1) + QStringLiteral(" 行");
    return text + QStringLiteral("は読めないため飛ばしました。");
}

QList<ZipEntry> ZipDictionary::forward(const QString& code) const {
    const QByteArray prefix = platform::toCp932(code);
    const bool fullCode = code.size() == kCodeBytes;
    QList<ZipEntry> hits;
    QByteArrayView lastHit;
    for (const QByteArrayView line : lines_) {
        if (line.startsWith(prefix)) {
            hits.append(zipEntryOf(line));
            lastHit = codeColumn(line);
        } else if (fullCode && !hits.isEmpty() && codeColumn(line) != lastHit) {
            break;
        }
    }
    return hits;
}

QList<ZipEntry> ZipDictionary::reverse(const QString& key) const {
    const QByteArray needle = platform::toCp932(key);
    QList<ZipEntry> hits;
    // An empty needle would match everywhere; forward(), by contrast, returns every line for an
    // empty prefix.
    if (needle.isEmpty()) return hits;
    // One pass over the whole file finds the candidates; each is then
    // checked inside its own line.
    const QByteArrayMatcher matcher(needle);
    const char* base = bytes_.constData();
    qsizetype from = 0, at;
    while ((at = matcher.indexIn(bytes_, from)) >= 0) {
        // The views ascend in memory, so upper_bound gives the first line starting after the
        // match, and one step back the last starting at or before it. With lines at offsets 0, 40
        // and 80, a match at 50 gives 80, then 40.
        const char* found = base + at;
        auto line = std::upper_bound(lines_.cbegin(), lines_.cend(), found,
                                     [](const char* p, QByteArrayView l) { return p < l.data(); });
        from = at + 1;
        if (line == lines_.cbegin()) continue;
        --line;
        const char* end = line->data() + line->size();
        // The match lies in a line set aside or runs across a line break.
        if (found + needle.size() > end) continue;
        if (holdsAtCharacter(*line, needle)) hits.append(zipEntryOf(*line));
        // The check covered the whole line, so its verdict is final; going on from the end gives
        // at most one entry per line.
        from = end - base;
    }
    return hits;
}

ZipEntry zipEntryOf(QByteArrayView line) {
    return {platform::trimBlanks(platform::fromCp932(line.first(kCodeBytes).toByteArray())),
            platform::trimBlanks(platform::fromCp932(
                platform::truncateCp932(line.sliced(kCodeBytes).toByteArray(), kAddressBytes)))};
}

QString formatZipCode(const QString& code) {
    return code.left(3) + QStringLiteral("-") + code.mid(3, 4);
}

QString cutUnlistedNote(const QString& address) {
    const qsizetype at = address.indexOf(QStringLiteral("以下に掲載がない場合"));
    return at < 0 ? address : address.left(at);
}

QString trimAddressNumberTail(QString key) {
    static const QString tail = QStringLiteral("０一二三四五六七八九－ー");
    while (!key.isEmpty() && tail.contains(key.back()))
        key.chop(1);
    return key;
}

QStringList reverseLookupKeys(const QString& key) {
    QStringList keys;
    QString next = key;
    // "中央区三丁目" gives itself, "中央区三丁", then "中央区" (the bared "三" is trimmed too); "中央" is too short
    // and ends the list. The first key is listed whatever its length, but an empty one gives no
    // keys.
    for (qsizetype round = 0; round < key.size(); ++round) {
        keys << next;
        next.chop(1);
        next = trimAddressNumberTail(next);
        if (next.size() < 3) break;
    }
    return keys;
}

QString AddressNumberPart(const QString& address) {
    // The order matters: a digit's distance from 1 is the index, so "3" takes index 2, "三".
    static const QString numerals = QStringLiteral("一二三四五六七八九");
    QString key;
    for (const QChar c : address) {
        const char16_t u = c.unicode();
        if (u >= u'1' && u <= u'9')
            key += numerals.at(u - u'1');
        else if (u >= u'１' && u <= u'９')
            key += numerals.at(u - u'１');
        else if (u == u'0')
            key += u'０';
        else if (u == u' ' || u == u'　')
            continue;
        else if (u == u'-')
            key += u'－';
        else
            key += c;
    }
    // Both hyphen forms are "－" by now: "丸の内1-9-1" has become "丸の内一－九－一", is cut to "丸の内一", and
    // the final trim leaves "丸の内".
    const qsizetype dash = key.indexOf(u'－');
    if (dash >= 0) key.truncate(dash);
    const qsizetype banchi = key.indexOf(QStringLiteral("番地"));
    if (banchi >= 0) key.truncate(banchi);
    return trimAddressNumberTail(key);
}

} // namespace store
