/*
 * Stores a window's geometry as "[KEY]=value" lines and its column widths as little-endian int32
 * values, and reads both back. Each geometry read ends in geometryOf, which starts from the design
 * values and replaces only those the file gives in an acceptable form. Column widths are taken all
 * together or not at all. Both reads carry a ReadOrigin, so a caller can tell values of the file
 * from defaults that stand in for a failed read.
 */
#include "platform/window_files.h"

#include "platform/picture_format.h"
#include "platform/text_file.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

// The order must match valuesOf, as geometryLines pairs the two by index; a new key needs a value
// there and a higher count in its loop.
const char* const kKeys[] = {"[TOP]=", "[LEFT]=", "[WIDTH]=", "[HEIGHT]=", "[SG_WIDTH]=", "[SG_HEIGHT]="};

QVector<int> valuesOf(const WindowGeometry& g) {
    return {g.top, g.left, g.width, g.height, g.gridWidth, g.gridHeight};
}

// Sizes of 50 and below are not taken.
constexpr int kLeastSize = 50;

} // namespace

QStringList geometryLines(const WindowGeometry& g, const QStringList& extraLines) {
    QStringList lines;
    const QVector<int> values = valuesOf(g);
    for (int i = 0; i < 6; ++i)
        lines << QString::fromLatin1(kKeys[i]) + QString::number(values[i]);
    return lines + extraLines;
}

bool geometryDiffers(const QString& path, const WindowGeometry& g, const QStringList& extraLines) {
    const Found<QByteArray> bytes = readFileBytes(path);
    // Whatever kept the bytes from being read counts as a difference.
    if (!bytes.found()) return true;
    return geometryDiffersFrom(bytes.value(), g, extraLines);
}

bool geometryDiffersFrom(const QByteArray& held, const WindowGeometry& g, const QStringList& extraLines) {
    for (const QString& line : geometryLines(g, extraLines)) {
        // end lies just past the "=": for "[TOP]=12" it is 6, which splits the line into "[TOP]="
        // and "12". The values are compared as text, so a stored "012" differs from "12".
        const int end = static_cast<int>(line.indexOf(QLatin1Char('='))) + 1;
        if (settingsValueIn(held, line.left(end)) != line.mid(end)) return true;
    }
    return false;
}

bool writeGeometryFile(const QString& path, const WindowGeometry& g, const QStringList& extraLines) {
    return writeLinesCp932(path, geometryLines(g, extraLines));
}

int geometryNumber(const QString& text) {
    return parseWholeNumber(text).value_or(0);
}

WindowGeometry readGeometryFile(const QString& path, const WindowGeometry& design, const QSize& workArea,
                                const GeometryReadRules& rules, GeometryGiven* given) {
    const Found<QByteArray> found = readFileBytes(path);
    // A read without bytes finds no key, so the design values stay, and the origin tells whether a
    // failure was the reason.
    return geometryOf(found.valueOrDefaults(QByteArray()), ReadOrigin::of(path, found), design, workArea, rules,
                      given);
}

WindowGeometry readGeometryFile(const SettingsRead& file, const WindowGeometry& design, const QSize& workArea,
                                const GeometryReadRules& rules, GeometryGiven* given) {
    return geometryOf(file.bytes(), file.origin(), design, workArea, rules, given);
}

// The order of the steps counts: width is settled before left, which is held against it, and
// height comes after top, which it may set back to 0.
WindowGeometry geometryOf(const QByteArray& bytes, const ReadOrigin& origin, const WindowGeometry& design,
                          const QSize& workArea, const GeometryReadRules& rules, GeometryGiven* given) {
    WindowGeometry g = design;
    GeometryGiven read;
    read.origin = origin;
    read.bytes = bytes;
    auto value = [&read](const char* key) { return read.value(QString::fromLatin1(key)); };

    const QString top = value("[TOP]=");
    // A missing or empty value keeps the design top, while text that is no number gives 0.
    if (!top.isEmpty()) g.top = std::max(0, geometryNumber(top));
    const int width = geometryNumber(value("[WIDTH]="));
    // The rule can raise the limit above 50 but not lower it. The limit itself is refused: with
    // 50, a stored 50 keeps the design width and 51 is taken.
    read.width = width > std::max(kLeastSize, rules.leastWidth);
    if (read.width) g.width = std::min(width, workArea.width());
    const QString left = value("[LEFT]=");
    if (!left.isEmpty()) {
        // With a work area 1920 wide and a window of 800, a stored 1500 is brought back to 1120.
        g.left = std::max(0, geometryNumber(left));
        // Compared without the sum: a stored left near the largest number
        // must still bring the window back onto the work area.
        if (g.left > workArea.width() - g.width) g.left = workArea.width() - g.width;
    }
    read.place = !top.isEmpty() || !left.isEmpty();
    const QString heightText = value("[HEIGHT]=");
    const int height = geometryNumber(heightText);
    // This sets the height without marking it as given, since read.height follows the stored
    // number alone.
    if (heightText.isEmpty() && rules.emptyHeightIsWorkArea) g.height = workArea.height();
    read.height = height > kLeastSize;
    if (height > kLeastSize) {
        // A window taller than the work area gets its full height and must start at the top,
        // whatever "[TOP]=" said.
        if (height > workArea.height()) {
            g.height = workArea.height();
            g.top = 0;
        } else {
            g.height = height;
        }
    }
    // With the rule off the 0 fails the next test, so the design grid width stays.
    const int gridWidth = rules.readGridWidth ? geometryNumber(value("[SG_WIDTH]=")) : 0;
    if (gridWidth > kLeastSize) g.gridWidth = std::min(gridWidth, workArea.width());
    if (given) *given = read;
    return g;
}

QByteArray cellWidthBytes(const QVector<int>& widths) {
    QByteArray bytes(static_cast<qsizetype>(widths.size()) * 4, '\0');
    // The byte order is fixed whatever the machine: 100 and -1 become 64 00 00 00 FF FF FF FF.
    for (qsizetype i = 0; i < widths.size(); ++i)
        qToLittleEndian<qint32>(widths[i], bytes.data() + i * 4);
    return bytes;
}

bool writeCellWidthFile(const QString& path, const QVector<int>& widths) {
    return writeFileBytes(path, cellWidthBytes(widths));
}

CellWidthRead readCellWidthFile(const QString& path, int columnCount, int maxWidth) {
    CellWidthRead read;
    // A file that exists but cannot be read gives no values: the defaults
    // stay, and stand in for it (origin).
    const Found<QByteArray> found = readFileBytes(path);
    read.origin = ReadOrigin::of(path, found);
    // The status is still Missing here, for a refused file as well.
    if (found.absent() || found.refused()) return read;
    // A failed read goes on with no bytes and ends as Applied without widths; only origin tells it
    // from an empty file.
    const QByteArray bytes = found.valueOrDefaults(QByteArray());
    read.status = CellWidthRead::Status::Applied;
    // A last value cut short is no value.
    const int available = static_cast<int>(std::min<qsizetype>(bytes.size() / 4, columnCount));
    // With 10 bytes and 3 columns two values are read: 10 / 4 is 2, and the odd bytes are left
    // out.
    for (int i = 0; i < available; ++i) {
        const int w = qFromLittleEndian<qint32>(bytes.constData() + i * 4);
        // One bad value drops those already read too, so a grid never gets part of a rejected
        // file.
        if (w < -1 || w > maxWidth) {
            read.status = CellWidthRead::Status::Rejected;
            read.widths.clear();
            return read;
        }
        read.widths << w;
    }
    return read;
}

} // namespace platform
