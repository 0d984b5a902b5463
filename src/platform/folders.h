#pragma once
// Where the program keeps its data. On the original platform everything
// lived beside the program file; here one settings folder plays that role.
#include <QString>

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

bool fileExists(const QString& path);
bool directoryExists(const QString& path);

// Size in bytes of the file, 0 when there is none.
qint64 fileSize(const QString& path);

} // namespace platform
