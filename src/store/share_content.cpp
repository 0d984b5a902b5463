#include "store/share_content.h"

#include "store/sqlite_db.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <iterator>
#include <sqlite3.h>

namespace store {
namespace {

// A hash of bytes that every build and version of this program computes
// alike: the rows of a database are recorded by one start and compared by
// another.
class RowHash {
public:
    void add(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            h_ ^= p[i];
            h_ *= 0x100000001b3ULL;
        }
    }
    void addNumber(quint64 n) {
        unsigned char bytes[8];
        qToLittleEndian(n, bytes);
        add(bytes, sizeof bytes);
    }
    // Mixed once more, so that rows differing in one byte land far apart.
    quint64 value() const {
        quint64 z = h_ + 0x9e3779b97f4a7c15ULL;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

private:
    quint64 h_ = 0xcbf29ce484222325ULL;
};

// Every row of one query, each hashed with the table it belongs to and the
// type and value of each column.
void hashRows(sqlite3* db, const QByteArray& sql, const QByteArray& table, std::vector<quint64>& rows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        const SqliteError e(sqlite3_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_finalize(stmt);
        throw e;
    }
    const int columns = sqlite3_column_count(stmt);
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        RowHash h;
        h.add(table.constData(), size_t(table.size()) + 1);
        h.addNumber(quint64(columns));
        for (int c = 0; c < columns; ++c) {
            const int type = sqlite3_column_type(stmt, c);
            const unsigned char tag = static_cast<unsigned char>(type);
            h.add(&tag, 1);
            switch (type) {
            case SQLITE_INTEGER:
                h.addNumber(quint64(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_column_double(stmt, c);
                quint64 bits = 0;
                std::memcpy(&bits, &d, sizeof bits);
                h.addNumber(bits);
                break;
            }
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* data = type == SQLITE_TEXT
                                       ? static_cast<const void*>(sqlite3_column_text(stmt, c))
                                       : sqlite3_column_blob(stmt, c);
                const int size = sqlite3_column_bytes(stmt, c);
                h.addNumber(quint64(size));
                if (size > 0) h.add(data, size_t(size));
                break;
            }
            default:
                break;
            }
        }
        rows.push_back(h.value());
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

qsizetype sizeOfIntersection(const std::vector<quint64>& a, const std::vector<quint64>& b) {
    qsizetype n = 0;
    auto i = a.cbegin();
    auto j = b.cbegin();
    while (i != a.cend() && j != b.cend()) {
        if (*i < *j) {
            ++i;
        } else if (*j < *i) {
            ++j;
        } else {
            ++n;
            ++i;
            ++j;
        }
    }
    return n;
}

std::vector<quint64> difference(const std::vector<quint64>& a, const std::vector<quint64>& b) {
    std::vector<quint64> out;
    std::set_difference(a.cbegin(), a.cend(), b.cbegin(), b.cend(), std::back_inserter(out));
    return out;
}

const QByteArray kRowsMagic = QByteArrayLiteral("MIRUSOKA-ROWS-1\n");

} // namespace

std::vector<quint64> contentRows(SqliteDatabase& db) {
    std::vector<quint64> rows;
    // The schema is content too: a table made or dropped since shows.
    hashRows(db.handle(), "SELECT type, name, tbl_name, sql FROM sqlite_master", "sqlite_master", rows);
    std::vector<QByteArray> tables;
    {
        sqlite3_stmt* stmt = nullptr;
        const char* sql = "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name";
        if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
            const SqliteError e(sqlite3_errcode(db.handle()), QString::fromUtf8(sqlite3_errmsg(db.handle())));
            sqlite3_finalize(stmt);
            throw e;
        }
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    }
    for (const QByteArray& table : tables) {
        QByteArray quoted = table;
        quoted.replace('"', "\"\"");
        hashRows(db.handle(), "SELECT * FROM \"" + quoted + '"', table, rows);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<quint64> contentRowsOf(const QString& path, int waitMs) {
    SqliteDatabase db(path, OpenMode::ExistingOnly);
    db.setBusyTimeout(waitMs);
    db.execSQL(QStringLiteral("BEGIN"));
    try {
        std::vector<quint64> rows = contentRows(db);
        db.execSQL(QStringLiteral("COMMIT"));
        return rows;
    } catch (const SqliteError&) {
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QByteArray rowsFile(const std::vector<quint64>& rows) {
    QByteArray bytes = kRowsMagic;
    bytes.reserve(kRowsMagic.size() + 8 + qsizetype(rows.size()) * 8);
    unsigned char number[8];
    qToLittleEndian(quint64(rows.size()), number);
    bytes.append(reinterpret_cast<const char*>(number), 8);
    for (const quint64 row : rows) {
        qToLittleEndian(row, number);
        bytes.append(reinterpret_cast<const char*>(number), 8);
    }
    return bytes;
}

std::optional<std::vector<quint64>> rowsFromFile(const QByteArray& bytes) {
    if (!bytes.startsWith(kRowsMagic) || bytes.size() < kRowsMagic.size() + 8) return std::nullopt;
    const char* at = bytes.constData() + kRowsMagic.size();
    const quint64 count = qFromLittleEndian<quint64>(at);
    if (count != quint64(bytes.size() - kRowsMagic.size() - 8) / 8 ||
        (bytes.size() - kRowsMagic.size() - 8) % 8 != 0)
        return std::nullopt;
    std::vector<quint64> rows(count);
    for (quint64 i = 0; i < count; ++i)
        rows[i] = qFromLittleEndian<quint64>(at + 8 + i * 8);
    if (!std::is_sorted(rows.cbegin(), rows.cend())) return std::nullopt;
    return rows;
}

ShareHolds shareHolds(const std::vector<quint64>& now, const std::vector<quint64>& copy,
                      const std::optional<std::vector<quint64>>& old) {
    if (now == copy) return ShareHolds::Copy;
    if (!old) return ShareHolds::CannotTell;
    if (now == *old) return ShareHolds::Old;
    const std::vector<quint64> onlyCopy = difference(copy, *old), onlyOld = difference(*old, copy);
    // The copy and the old content alike: the share holds either, with the
    // later saves.
    if (onlyCopy.empty() && onlyOld.empty()) return ShareHolds::Copy;
    const qsizetype copyThere = sizeOfIntersection(onlyCopy, now);
    const qsizetype oldThere = sizeOfIntersection(onlyOld, now);
    // The rows later saves must have written or removed for each answer.
    const qsizetype savesIfCopy = oldThere + (qsizetype(onlyCopy.size()) - copyThere);
    const qsizetype savesIfOld = copyThere + (qsizetype(onlyOld.size()) - oldThere);
    if (3 * savesIfCopy < savesIfOld) return ShareHolds::Copy;
    if (3 * savesIfOld < savesIfCopy) return ShareHolds::Old;
    return ShareHolds::CannotTell;
}

} // namespace store
