#pragma once
// The class-name lists of the parts catalogue as the settings window edits
// them: "BUMON0.LST" the 20 departments, "BUMON<n>.LST" the 20 categories of
// department n, one name a line, in the parts folder. They are read by the
// catalogue's own reader and written under the class-list lock, so that
// installations sharing the parts folder never write one list at once.
#include "lookup/parts_files.h"
#include "platform/look.h"
#include "platform/text_file.h"
#include "store/lock_directory.h"

#include <QString>
#include <QStringList>

namespace maintenance {

// Names a list holds; lines after the 20th are not read or written.
constexpr int kClassNames = 20;

// The memo's lines: split at its line ends; a text that ends with a line
// end has no empty line after it.
QStringList memoLines(const QString& memoText);

// The memo as a list of names: the first 20 lines of the file (none when
// it is missing or could not be read), joined as the memo shows them;
// into from, when given, whether they were read or stand in for a read
// that failed.
QString classListMemoText(const QString& path, platform::ReadOrigin* from = nullptr);

// The list counts as changed when its file is missing or holds fewer than
// 20 lines, or when one of its first 20 lines, trimmed, differs from the
// memo's line of the same number (a missing memo line is empty). A
// failure with its cause when the file could not be looked at or read:
// what it holds is unknown, and it is not written over.
platform::Found<bool> classListChanged(const QString& path, const QStringList& memo);

// The lines written for the memo: its lines 1 .. 20 as they stand.
QStringList classListLines(const QStringList& memo);

// Writes list n of the parts folder from the memo under its lock
// ("__BMON_BUSY__" + n). Written, TimedOut or Failed (the user was told).
lookup::PartsWrite writeClassList(const QString& partsFolder, int listNumber, const QStringList& memo,
                                  const store::LockClock& clock = {}, const QString& ownerTag = QString());

} // namespace maintenance
