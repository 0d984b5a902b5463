#pragma once
// Comma text: the cells of one line joined by commas, as lines travel
// through the clipboard. A cell holding a blank, a control character, a
// comma or a double quote is quoted, its quotes doubled, so that every line
// written here reads back unchanged.
#include <QString>
#include <QStringList>

namespace controls {

QString joinCommaText(const QStringList& cells);

// Outside double quotes, a comma and any run of blanks or control
// characters separate the values; blanks round a comma belong to it. A
// comma at the very end leaves one more, empty value. A quote left open
// takes the rest of the text. With maxValues >= 0 no more values than that
// are taken; the rest of the text is not read.
QStringList splitCommaText(const QString& text, qsizetype maxValues = -1);

} // namespace controls
