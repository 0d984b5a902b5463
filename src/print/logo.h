#pragma once
// The company logo that the slips print: the picture file named in the print
// settings, read with limits so that a huge or broken file cannot exhaust
// memory.
#include <QImage>
#include <QString>

namespace print {

// pathText: as the settings hold it; a relative path is taken from the
// settings folder. A missing, unreadable, oversized or non-picture file
// gives a null image (the slip then prints without a logo).
QImage loadLogo(const QString& settingsFolder, const QString& pathText);

} // namespace print
