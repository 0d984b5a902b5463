#pragma once
// The files around "PRINT.ixi": its backup "PRINT.BAK", the five profiles
// and the scratch files of the settings window, the comparisons that tell
// whether the screen was changed, the profile chosen when the window opens,
// and "SET.ixi". Every file is written whole beside its target and renamed.
#include "platform/text_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace maintenance {

inline const QString kPrintFile = QStringLiteral("PRINT.ixi");
inline const QString kPrintBackup = QStringLiteral("PRINT.BAK");
inline const QString kSetFile = QStringLiteral("SET.ixi");
// The screen when a profile slot is left, and at closing.
inline const QString kSlotScratch = QStringLiteral("DUMMY_PRINT2.ixi");
inline const QString kClosingScratch = QStringLiteral("TEMP_PRINT.ixi");
inline const QString kClosingSlotScratch = QStringLiteral("TEMP_PRINT2.ixi");

constexpr int kProfileSlots = 5;
// "1_PRINT2.ixi" .. "5_PRINT2.ixi".
QString profileFileName(int slot);
// One of the three scratch names, whatever its case.
bool isScratchFile(const QString& fileName);
// The line of the sample company that a shipped profile holds.
QString sampleLine();

// Copies source whole over dest (written beside it and renamed); false when
// source cannot be read (a link or a file with a second name is not read)
// or dest not written; then why into cause, when given.
bool COPY_FILE(const QString& source, const QString& dest, QString* cause = nullptr);

// Whether the file's lines are these bytes' lines (a missing file has no
// lines); a failure with its cause when the file could not be read.
platform::Found<bool> fileHoldsLines(const QString& path, const QByteArray& bytes);

// A settings file that a look or read could not tell of, and why.
struct Untold {
    QString path, cause;
};

// The comparison used when the window opens: b missing is not equal; b
// holding the sample line is replaced by a copy of a and counts as equal;
// else the lines are compared. A look or read that could not tell answers
// not equal and says which file and why in untold.
bool FILE_CONPARE(const QString& a, const QString& b, std::optional<Untold>& untold);

// The profile slot current when the window opens (0: none): the slot named
// by selectBtn ("[SELECT_BTN]=" of "SET.ixi") when its profile exists, else
// the first profile equal to "PRINT.ixi", else the first free slot, which
// receives a copy of "PRINT.ixi"; slot 1 when there is no "PRINT.ixi".
// A look or read on the way that could not tell chooses none and copies
// nothing: which profile "PRINT.ixi" is, and which slot is free, are then
// unknown. That file and why are kept for the window to tell.
struct FirstSlot {
    int slot = 0;
    std::optional<Untold> untold;
};
FirstSlot chooseFirstSlot(const QString& folder, const QString& selectBtn);

// Writes a settings file whole; tests put a failing writer in its place.
using SettingsWriter = std::function<platform::LinesWrite(const QString& path, const QStringList& lines)>;
platform::LinesWrite writeSettingsFile(const QString& path, const QStringList& lines);

// "SET.ixi": the window's place and size and the current slot.
QStringList setFileLines(int top, int left, int width, int height, int slot);

} // namespace maintenance
