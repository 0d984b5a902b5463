#pragma once
// The company logo that the slips print: the picture file named in the print
// settings, read with limits so that a huge or broken file cannot exhaust
// memory.
#include <QImage>
#include <QString>

namespace print {

// pathText: as the settings hold it; a relative path is taken from the
// settings folder. A missing, unreadable, oversized or non-picture file
// gives a null image (the slip then prints without a logo). A picture in
// the settings folder is read only where it is the program's own file (no
// link, no second name); one elsewhere where the person's path leads, but
// only a regular file: a pipe or a device is never opened to wait.
QImage loadLogo(const QString& settingsFolder, const QString& pathText);

// Whether a file stands where loadLogo would read the picture, by its rule.
bool pictureFileThere(const QString& settingsFolder, const QString& pathText);

} // namespace print
