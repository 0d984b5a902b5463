#pragma once
// The company logo that the slips print: the picture file named in the print
// settings, read with limits so that a huge or broken file cannot exhaust
// memory.
#include "platform/look.h"

#include <QImage>
#include <QString>

namespace print {

// pathText: as the settings hold it; a relative path is taken from the
// settings folder. A picture in the settings folder is read only where it
// is the program's own file (no link, no second name); one elsewhere where
// the person's path leads, but only a regular file: a pipe or a device is
// never opened to wait. Found: a file was read (its image null when it is
// no picture, or an oversized one); not there when none is named, nothing
// stands there or what stands there is not read by that rule; a failure,
// with the file and why, when it could not be looked at or read.
platform::Found<QImage> lookLogo(const QString& settingsFolder, const QString& pathText);

// The picture as lookLogo finds it, a null image when there is none (the
// slip then prints without a logo); one that could not be looked at or
// read is said (logoNotice) before it prints without it.
QImage loadLogo(const QString& settingsFolder, const QString& pathText);

// The notice of a logo that could not be looked at or read: why, and that
// the slips print without it.
QString logoNotice(const QString& cause);

} // namespace print
