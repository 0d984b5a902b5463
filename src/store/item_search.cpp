// The item search's scan: every stored slip line whose item text, in the
// search's normalised form, holds a key; run by the database as it reads
// the lines, so that a million lines take no more than one pass.
#include "store/item_search.h"

#include "platform/day_number.h"
#include "platform/kana.h"
#include "platform/picture_format.h"
#include "store/engine_files.h"
#include "store/query_helpers.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringMatcher>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace store {
namespace {

// Only these characters change under the width and kana mapping; a text
// without them skips it (most item texts are kanji, digits and letters).
bool needsWidthMapping(const QString& text) {
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= 0x2000 && c < 0x3100) || c >= 0xFF00) return true;
    }
    return false;
}

QString columnText(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    const int n = sqlite3_column_bytes(st, col);
    if (p == nullptr) return QString();
    return QString::fromUtf8(p, n);
}

// A stored item text as written (backslash pairs halved).
QString storedText(const char* p, int n) {
    const QString text = QString::fromUtf8(p, n);
    return std::memchr(p, '\\', n) ? UnescapeBackslash(text) : text;
}

bool isMapped(char32_t c) {
    return (c >= 0x2000 && c < 0x3100) || (c >= 0xFF00 && c < 0x10000);
}

// The search key of stored UTF-8 text straight from its bytes, appended to
// key, for the usual text that holds no kana, no width forms and no
// backslash; false (key unchanged) for any other text.
bool appendPlainKey(const char* p, int n, QString& key) {
    const qsizetype start = key.size();
    const auto giveUp = [&key, start] {
        key.truncate(start);
        return false;
    };
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (int i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            if (c == '\\') return giveUp();
            if (c != ' ') key += QChar(char16_t(c >= 'a' && c <= 'z' ? c - 0x20 : c));
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > n) return giveUp();
        char32_t cp = c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (b[i + k] & 0x3F);
        if (isMapped(cp)) return giveUp();
        const char32_t upper = QChar::toUpper(cp);
        if (QChar::requiresSurrogates(upper)) {
            key += QChar(QChar::highSurrogate(upper));
            key += QChar(QChar::lowSurrogate(upper));
        } else {
            key += QChar(char16_t(upper));
        }
        i += length;
    }
    return true;
}

// Appends the search key of a stored item text.
void appendKey(const unsigned char* text, int n, QString& key) {
    if (text == nullptr) return;
    const auto* p = reinterpret_cast<const char*>(text);
    if (!appendPlainKey(p, n, key)) key += itemSearchKey(storedText(p, n));
}

// What the database's filter compares each line against.
struct LineFilter {
    QStringMatcher matcher;
    QString lineKey;
};

constexpr const char* kFilterType = "item_search_filter";

// item_search_hit(filter, hinmei [, sunpou]): whether the joined keys of
// the item texts hold the searched key. Run inside the scan, it spares the
// lines that miss the reading of their other columns.
void itemSearchHit(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* filter = static_cast<LineFilter*>(sqlite3_value_pointer(argv[0], kFilterType));
    if (filter == nullptr) {
        sqlite3_result_error(context, "item_search_hit without its filter", -1);
        return;
    }
    // Keys of the parts joined are the key of the joined text.
    filter->lineKey.truncate(0);
    for (int i = 1; i < argc; ++i)
        appendKey(sqlite3_value_text(argv[i]), sqlite3_value_bytes(argv[i]), filter->lineKey);
    sqlite3_result_int(context, filter->matcher.indexIn(filter->lineKey) >= 0);
}

} // namespace

QString itemSearchKey(const QString& text) {
    const QString mapped = needsWidthMapping(text) ? platform::ZEN_to_HANKAKU(text) : text;
    QString key;
    key.reserve(mapped.size());
    for (QChar ch : mapped) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == u'\u3000') continue;
        if (c < 0x80)
            key += QChar(c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c);
        else
            key += ch.toUpper();
    }
    return key;
}

const char* ItemHits::data(const Hit& h, Field f) const {
    qint64 at = h.at;
    for (int k = 0; k < f; ++k)
        at += std::max(h.sizes[k], 0);
    return bytes_.data() + at;
}

QString ItemHits::text(const Hit& h, Field f) const {
    return h.sizes[f] < 0 ? QString() : QString::fromUtf8(data(h, f), h.sizes[f]);
}

// Byte order of the item texts, as SQLite compares texts; NULL before any text.
bool ItemHits::itemLess(const Hit& a, const Hit& b) const {
    const int na = a.sizes[Hinmei], nb = b.sizes[Hinmei];
    if (na < 0 || nb < 0) return na < 0 && nb >= 0;
    const int common = std::memcmp(data(a, Hinmei), data(b, Hinmei), static_cast<size_t>(std::min(na, nb)));
    return common != 0 ? common < 0 : na < nb;
}

ItemLine ItemHits::at(int i) const {
    const Hit& h = hits_[static_cast<size_t>(i)];
    ItemLine line;
    if (h.dated)
        line.date = platform::formatDateTime(QStringLiteral("yyyy/MM/dd"), platform::fromDayNumber(h.day));
    // Stored item texts as written (backslash pairs halved).
    for (const auto& [field, target] :
         {std::pair{Hinmei, &line.hinmei}, std::pair{Sunpou, &line.sunpou}, std::pair{Tani, &line.tani}}) {
        if (h.sizes[field] >= 0) *target = storedText(data(h, field), h.sizes[field]);
    }
    line.tanka = text(h, Tanka);
    line.gentan = text(h, Gentan);
    line.num = text(h, Num);
    line.oldNum = ownNumbers_.value(h.slip);
    return line;
}

std::optional<ItemHits> findItemLines(SqliteDatabase& db, const QString& key, bool withShape,
                                      QString* cause) {
    if (cause) cause->clear();
    forgetRefusedFile();
    sqlite3* h = db.handle();
    sqlite3_stmt* lines = nullptr;
    sqlite3_stmt* slip = nullptr;
    const auto finalize = qScopeGuard([&] {
        sqlite3_finalize(lines);
        sqlite3_finalize(slip);
    });
    // What the file layer refused is taken as the engine fails, before
    // anything else runs the engine.
    const auto failed = [cause](int rc) -> std::optional<ItemHits> {
        if (cause) *cause = refusedFileCause(rc);
        return std::nullopt;
    };
    // The normalised comparison is ours, done by the database as it reads
    // each line; rows come in storage order and only the hits are sorted.
    const char* sql = key.isEmpty() ? "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2"
                      : withShape   ? "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2 "
                                      "WHERE item_search_hit(?1, hinmei, sunpou)"
                                    : "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2 "
                                      "WHERE item_search_hit(?1, hinmei)";
    // The function is made for the connection the first time it is missing.
    int rc = sqlite3_prepare_v2(h, sql, -1, &lines, nullptr);
    if (rc != SQLITE_OK) {
        rc = sqlite3_create_function_v2(h, "item_search_hit", -1, SQLITE_UTF8, nullptr, itemSearchHit,
                                        nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(h, sql, -1, &lines, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }
    rc = sqlite3_prepare_v2(h, "SELECT num, old_num FROM kvo1 WHERE old_num<>''", -1, &slip, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    LineFilter filter{QStringMatcher(key), QString()};
    if (!key.isEmpty() && (rc = sqlite3_bind_pointer(lines, 1, &filter, kFilterType, nullptr)) != SQLITE_OK)
        return failed(rc);

    ItemHits found;
    while ((rc = sqlite3_step(lines)) == SQLITE_ROW) {
        ItemHits::Hit hit;
        hit.dated = sqlite3_column_type(lines, 0) != SQLITE_NULL;
        if (hit.dated) hit.day = sqlite3_column_double(lines, 0);
        hit.at = static_cast<qint64>(found.bytes_.size());
        for (int f = 0; f < ItemHits::FieldCount; ++f) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(lines, f + 1));
            hit.sizes[f] = p == nullptr ? -1 : sqlite3_column_bytes(lines, f + 1);
            if (p != nullptr) found.bytes_.append(p, static_cast<size_t>(hit.sizes[f]));
        }
        hit.slip = sqlite3_column_int64(lines, 6);
        hit.seq = static_cast<quint32>(found.hits_.size());
        found.hits_.push_back(hit);
    }
    if (rc != SQLITE_DONE) return failed(rc);

    // Few slips carry an own number: one pass over them beats a look-up per hit.
    if (!found.hits_.empty()) {
        while ((rc = sqlite3_step(slip)) == SQLITE_ROW)
            found.ownNumbers_.insert(sqlite3_column_int64(slip, 0), columnText(slip, 1));
        if (rc != SQLITE_DONE) return failed(rc);
    }

    // As SQLite orders them: a missing date after every date, newest first,
    // then by the item's stored bytes; the reading order breaks ties.
    std::sort(found.hits_.begin(), found.hits_.end(),
              [&found](const ItemHits::Hit& a, const ItemHits::Hit& b) {
                  if (a.dated != b.dated) return a.dated;
                  if (a.day != b.day) return a.day > b.day;
                  if (found.itemLess(a, b)) return true;
                  if (found.itemLess(b, a)) return false;
                  return a.seq < b.seq;
              });
    return found;
}

} // namespace store
