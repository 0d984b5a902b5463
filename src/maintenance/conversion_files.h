#pragma once
// Which files of the older generation the conversion window takes, and
// under which names they come in.
#include <QString>

namespace maintenance {

// An old invoice slip: the last extension is exactly ".419" or ".321".
bool isOldSlipFile(const QString& name);
// An estimate: ".mrs", ".115" or ".321", exactly.
bool isEstimateFile(const QString& name);
// A settings file (tested upper-cased): ".PRN"; ".INI" unless the name
// begins with "DIR"; "KEISYOU.LST" or "TANTO.LST".
bool isSettingsFile(const QString& name);
// What "全て選択する" takes as a parts list: upper-cased, the extension is
// ".LST" exactly and the name begins with "BUMON" or "BUHIN".
bool selectsAsPartsList(const QString& name);

// How a conversion takes a selected file.
enum class FileTaken {
    Accepted,
    Passed,  // left out without a word
    Foreign, // left out, and the user is told that some were
};
// The parts-list conversion: an extension that begins with ".LST" and a
// name with "BUMON" or "BUHIN" in front is taken; another ".LST" file is
// passed over; another extension is foreign.
FileTaken partsSourceOf(const QString& name);

// The name a converted file takes: a settings file's ".INI" becomes
// ".ixi" (the rest of the name as written); a name the program reads
// takes the program's spelling ("print.ini" -> "PRINT.ixi", "tanto.lst"
// -> "Tanto.LST", "bumon3.lst" -> "BUMON3.LST").
QString convertedName(const QString& name);

} // namespace maintenance
