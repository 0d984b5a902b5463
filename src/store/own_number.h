#pragma once
// The own slip number of the user's numbering: "BANGO.ixi" in the settings
// folder holds the next number, and its existence switches automatic
// numbering on. The number is shown behind a prefix of the user's choice.
#include "platform/look.h"

#include <QString>
#include <limits>
#include <optional>

namespace store {

// The largest own number: the counter stops there instead of running over.
inline constexpr int kLargestOwnNumber = std::numeric_limits<int>::max();

QString ownNumberFile(const QString& settingsFolder);
// Whether numbering is on; a failure when the file could not be looked at.
platform::Found<bool> ownNumberOn(const QString& settingsFolder);

// What a new slip shows: prefix + the file's first line; not there while
// numbering is off or the line is empty, a failure when the file could not
// be read.
platform::Found<QString> nextOwnNumber(const QString& settingsFolder, const QString& prefix);

// The number in a shown own number: every occurrence of the prefix
// removed, then read as an integer (0 when it is none).
int ownNumberValue(const QString& shown, const QString& prefix);

enum class OwnNumberAdvance {
    Written,   // the file holds the next number, or numbering is off
    AtLargest, // the number saved was the largest: the file holds it again
    Failed,    // the file could not be written, or not be looked at
};

// After a new slip was saved with the own number shown: the file holds
// that number + 1. A shown text that is no number starts the sequence at
// 10001 with the information box "10001より開始します。\r\n" (no box when
// quiet). Nothing while numbering is off. Failed: cause, when given, says
// why in words (errnoWords).
OwnNumberAdvance advanceOwnNumber(const QString& settingsFolder, const QString& shown, const QString& prefix,
                                  bool quiet, QString* cause = nullptr);

// Starts numbering at the number shown (10000, after the information box
// "10000より開始します。\r\n", when it is none); returns prefix + that number
// for the field, nothing when the file cannot be written.
std::optional<QString> startOwnNumber(const QString& settingsFolder, const QString& shown,
                                      const QString& prefix);

// Stops numbering: the file goes.
bool stopOwnNumber(const QString& settingsFolder);

// The same two for a number file of another name, given as its full path.
std::optional<QString> startOwnNumberIn(const QString& file, const QString& shown, const QString& prefix);
bool stopOwnNumberIn(const QString& file);

} // namespace store
