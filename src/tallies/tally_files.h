#pragma once
// The period tally's own files in the settings folder: "DATE2.ixi", the
// period as two little-endian doubles (day numbers, start then end), and
// the column-width text files, one width a line in column order.
#include "platform/window_files.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>
#include <utility>

namespace tallies {

// Day numbers the date pickers can show (0001-01-01 .. 9999-12-31).
bool isPickableDay(double day);

// The last whole pair of day numbers in the bytes; nothing when there is
// none, or when that pair holds a value no date picker can show.
std::optional<std::pair<double, double>> periodFromBytes(const QByteArray& bytes);
QByteArray periodBytes(double start, double end);
// The file's period; nothing when it is missing or holds none. origin,
// when given, learns whether the read failed (the dates shown then stand
// in for it and are never written over the file).
std::optional<std::pair<double, double>> readPeriodFile(const QString& path,
                                                        platform::ReadOrigin* origin = nullptr);
bool writePeriodFile(const QString& path, double start, double end);

// What a column-width text file gives a grid of columnCount columns, as
// the binary width files tell it: Missing (no file), Applied (the first
// lines, at most columnCount; fewer for a short file) or Rejected (a line
// that is no width a column can take).
using TextWidths = platform::CellWidthRead;
// A width is a whole decimal number from -1 (hidden) to maxWidth.
TextWidths textWidthsFromBytes(const QByteArray& bytes, int columnCount, int maxWidth);
// The file's widths; its origin tells a read that failed (Missing then, the
// widths the grid has standing in for the file's).
TextWidths readTextWidths(const QString& path, int columnCount, int maxWidth);
QByteArray textWidthBytes(const QVector<int>& widths);
// Not written (false, errno that of the read) over a file whose widths were
// not read: from tells where the widths came from.
bool writeTextWidths(const QString& path, const QVector<int>& widths, const platform::ReadOrigin& from = {});

} // namespace tallies
