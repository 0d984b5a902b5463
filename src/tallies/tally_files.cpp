#include "tallies/tally_files.h"

#include "platform/day_number.h"
#include "platform/text_file.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

#include <cerrno>

namespace tallies {
namespace {

constexpr int kPairBytes = 16;

double doubleAt(const char* p) {
    // Goes through an integer of fixed byte order, so the file reads the same on any machine;
    // memcpy then copies the bits without converting the value.
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void appendDouble(QByteArray& out, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char le[8];
    qToLittleEndian(bits, le);
    out.append(le, sizeof le);
}

} // namespace

bool isPickableDay(double day) {
    static const double first = platform::dayNumber(QDate(1, 1, 1));
    // The upper bound is the day after the last one and is excluded, so a time within 9999-12-31,
    // such as 2958465.75, still passes.
    static const double last = platform::dayNumber(QDate(9999, 12, 31)) + 1;
    return std::isfinite(day) && day >= first && day < last;
}

std::optional<std::pair<double, double>> periodFromBytes(const QByteArray& bytes) {
    // A longer file is read pair by pair; the last pair stands.
    const qsizetype pairs = bytes.size() / kPairBytes;
    if (pairs == 0) return std::nullopt;
    // A file of 40 bytes holds two whole pairs: the one at byte 16 is used and the last 8 bytes
    // are ignored.
    const char* last = bytes.constData() + (pairs - 1) * kPairBytes;
    const double start = doubleAt(last);
    const double end = doubleAt(last + 8);
    if (!isPickableDay(start) || !isPickableDay(end)) return std::nullopt;
    return std::make_pair(start, end);
}

QByteArray periodBytes(double start, double end) {
    QByteArray out;
    appendDouble(out, start);
    appendDouble(out, end);
    return out;
}

std::optional<std::pair<double, double>> readPeriodFile(const QString& path, platform::ReadOrigin* origin) {
    const platform::Found<QByteArray> bytes = platform::readFileBytes(path);
    // Set before the early return, so the caller learns the origin of a failed read too.
    if (origin) *origin = platform::ReadOrigin::of(path, bytes);
    if (!bytes.found()) return std::nullopt;
    return periodFromBytes(bytes.value());
}

bool writePeriodFile(const QString& path, double start, double end) {
    return platform::writeFileBytes(path, periodBytes(start, end));
}

TextWidths textWidthsFromBytes(const QByteArray& bytes, int columnCount, int maxWidth) {
    TextWidths read;
    read.status = TextWidths::Status::Applied;
    for (const QByteArrayView line : platform::splitLineViews(bytes)) {
        bool ok = false;
        const int width = line.trimmed().toInt(&ok, 10);
        // Checked before the column limit, so a bad line rejects the whole file even beyond the
        // last column: "70", "-1", "abc" is rejected for two columns. The widths read so far are
        // dropped as well.
        if (!ok || width < -1 || width > maxWidth) return {TextWidths::Status::Rejected, {}, {}};
        // Lines beyond the grid's columns are let go.
        if (read.widths.size() < columnCount) read.widths << width;
    }
    return read;
}

TextWidths readTextWidths(const QString& path, int columnCount, int maxWidth) {
    const platform::Found<QByteArray> bytes = platform::readFileBytes(path);
    TextWidths read;
    if (bytes.found()) read = textWidthsFromBytes(bytes.value(), columnCount, maxWidth);
    // Set last, because the assignment above replaces the whole struct, origin included.
    read.origin = platform::ReadOrigin::of(path, bytes);
    return read;
}

QByteArray textWidthBytes(const QVector<int>& widths) {
    QByteArray out;
    for (int w : widths)
        out += QByteArray::number(w) + "\r\n";
    return out;
}

bool writeTextWidths(const QString& path, const QVector<int>& widths, const platform::ReadOrigin& from) {
    if (from.unread()) {
        // Passes on the error of the earlier read, so a caller that reports errno names the real
        // cause although no write was tried.
        errno = from.error();
        return false;
    }
    return platform::writeFileBytes(path, textWidthBytes(widths));
}

} // namespace tallies
