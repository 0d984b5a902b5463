#pragma once
// Where the program keeps its data: one settings folder holds the settings
// files, the database and the backups, apart from the program's own files.
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// $MIRUSOKA_HOME when set, else ~/.local/share/mirusoka/; always with a
// trailing "/". Not created here.
QString settingsFolder();

// The user's documents and desktop folders, with a trailing "/".
QString documentsFolder();
QString desktopFolder();

// The folder part of a file path with its trailing "/" ("" for a bare name).
QString folderOf(const QString& filePath);

// Appends "/" unless the text already ends with it (or is empty).
QString withTrailingSlash(const QString& folder);

// Creates the folder and its parents; true when it exists afterwards.
bool forceDirectories(const QString& folder);

bool directoryExists(const QString& path);

// Renames in one step, replacing a file of the new name; false when it
// could not.
bool renameFile(const QString& from, const QString& to);

enum class NoReplace { Placed, Taken, Failed };
// Gives the file the new name in one step, between two open folders
// (descriptors), names taken in them, but only while no file has it: Taken
// leaves both as they were, also when such a file appears meanwhile.
NoReplace renameNoReplaceAt(int fromFolder, const QString& from, int toFolder, const QString& to);

// The names in an open folder (a descriptor), "." and ".." left out;
// nothing when it cannot be read.
std::optional<QStringList> entryNamesAt(int folder);
// The same as the file system holds them: bytes that are no valid text
// still name the entry they came from.
std::optional<QList<QByteArray>> entryNameBytesAt(int folder);

} // namespace platform
