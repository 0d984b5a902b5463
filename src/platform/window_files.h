#pragma once
// The two files every secondary window keeps in the settings folder: its
// geometry (position, outer size and main grid size as "[KEY]=value" lines)
// and the widths of its main grid's columns (one little-endian int32 per
// column, no header).
#include "platform/settings_read.h"
#include "platform/text_file.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace platform {

// What the geometry file holds, in screen pixels.
struct WindowGeometry {
    int top = 0, left = 0, width = 0, height = 0, gridWidth = 0, gridHeight = 0;
};

// The six geometry lines in file order, then the window's extra lines.
QStringList geometryLines(const WindowGeometry& g, const QStringList& extraLines = {});

// Some stored value (as text, exactly) differs from the current one; a
// missing file or key differs.
bool geometryDiffers(const QString& path, const WindowGeometry& g, const QStringList& extraLines = {});
// The same against bytes of the file already held (empty: differs).
bool geometryDiffersFrom(const QByteArray& held, const WindowGeometry& g, const QStringList& extraLines = {});

// Rewrites the file whole; false when it cannot be written.
bool writeGeometryFile(const QString& path, const WindowGeometry& g, const QStringList& extraLines = {});

// Where a window reads its geometry file otherwise than the others.
struct GeometryReadRules {
    // "[WIDTH]=" is taken only above this.
    int leastWidth = 50;
    // "[SG_WIDTH]=" is read.
    bool readGridWidth = true;
    // An empty "[HEIGHT]=" gives the work-area height.
    bool emptyHeightIsWorkArea = false;
};

// Which of the window's own values the file gave, as the rules take them.
struct GeometryGiven {
    bool place = false; // "[TOP]=" or "[LEFT]="
    bool width = false;
    bool height = false;
    // Read, or the design values standing in for a read that failed.
    ReadOrigin origin;
    // What the read found (empty where it failed or nothing was there): a
    // window takes its other values of the file from these same bytes, so
    // that none of them comes from a later read that went otherwise.
    QByteArray bytes;
    QString value(const QString& key) const { return settingsValueIn(bytes, key); }
};

// The window's place and sizes after reading the file over the design
// ones, each size held to the work area. The grid height is left as it
// was: the windows differ in how they read it.
WindowGeometry readGeometryFile(const QString& path, const WindowGeometry& design, const QSize& workArea,
                                const GeometryReadRules& rules = {}, GeometryGiven* given = nullptr);
// The same from the one read of the file a window holds for its use.
WindowGeometry readGeometryFile(const SettingsRead& file, const WindowGeometry& design, const QSize& workArea,
                                const GeometryReadRules& rules = {}, GeometryGiven* given = nullptr);
// The same from bytes of the file and where they came from.
WindowGeometry geometryOf(const QByteArray& bytes, const ReadOrigin& origin, const WindowGeometry& design,
                          const QSize& workArea, const GeometryReadRules& rules = {}, GeometryGiven* given = nullptr);

// A stored value as the reader takes it: not a number counts as 0.
int geometryNumber(const QString& text);

// The widths as the file holds them.
QByteArray cellWidthBytes(const QVector<int>& widths);
bool writeCellWidthFile(const QString& path, const QVector<int>& widths);

// Reading back for a grid of columnCount columns.
struct CellWidthRead {
    enum class Status {
        Missing,  // no file: the defaults stay
        Applied,  // widths holds the values the file has, at most columnCount
        Rejected, // a value no column can take: the defaults are set again
    };
    Status status = Status::Missing;
    // Fewer than columnCount when the file is short; the columns beyond
    // keep the widths they have.
    QVector<int> widths;
    // Read, or the widths the grid has standing in for a read that failed.
    ReadOrigin origin;
};
// A value below -1 (hidden) or above maxWidth cannot be applied.
CellWidthRead readCellWidthFile(const QString& path, int columnCount, int maxWidth);

} // namespace platform
