#pragma once
// The main window's own files: "SET2.ixi" (layout, colours, window
// rectangle, function keys, column widths), "SEIKYUU.ixi" (slip-kind and
// tax-mode boxes), "CNT.ixi" (run counter) and the combo-box list files.
// Plain values in and out; the window reads and sets its controls.
#include "platform/picture_format.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace mainwindow {

// Colours use the old encoding: low byte red, then green, then blue; a value
// with the high bit set names a system colour by its index in the low byte.
constexpr qint32 kClBtnFace = qint32(0xFF00000F);
constexpr qint32 kClYellow = 65535;
constexpr qint32 kClLime = 65280;
// A parts-window colour stored as plain silver reads as the button face.
constexpr qint32 kClSilver = 12632256;

// Grid colours shared by every window that paints a grid.
struct GridColours {
    qint32 focus = kClYellow;            // in-place editors and their panels
    qint32 fixed = 16744576;             // caption cells of the slip grid
    qint32 stripe = 16700369;            // every second row of the slip grid
    qint32 fixedFont = 16777215;         // caption text, also of other windows' grids
    std::array<qint32, 11> columnFont{}; // text of slip-grid columns 1..11
    qint32 partsFixed = kClBtnFace;
    qint32 partsStripe = 15658734;
    qint32 partsFixedFont = 0;
    // The parts window's selection colour lives in two variables that it
    // copies between.
    qint32 colorBar = kClLime;
    qint32 colorBar2 = kClLime;

    bool operator==(const GridColours&) const = default;
};

// The program-wide colours.
GridColours& gridColours();

// Screen colour of an encoded colour; system colours come from the palette.
QColor toQColor(qint32 colour);

using platform::parseWholeNumber;
using platform::settingNumber;

// Widest column a settings file may give the slip grid; -1 hides it.
constexpr int kMaxColumnWidth = 2000;
// Highest menu item or list index a settings file may name.
constexpr int kMaxSettingIndex = 9999;

struct FunctionKeyAssignment {
    int key = 0;       // the function key's number n of Fn
    int itemIndex = 0; // index of the menu item that carries it

    bool operator==(const FunctionKeyAssignment&) const = default;
};

// Everything "SET2.ixi" holds, as written at closing.
struct Set2File {
    int prnS = 0;       // layout: 0..3 (5, 7, 24, 36 lines)
    bool sunpou = true; // shape column shown
    GridColours colours;
    QString kakeritu;                     // mark-up rate field
    QString marume = QStringLiteral("0"); // rounding digits field
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    bool pin = false;
    bool insMode = true;
    QList<FunctionKeyAssignment> functionKeys; // in menu order
    std::array<QString, 12> hints;             // StaticText7..StaticText18
    std::array<int, 12> columnWidths{};        // slip-grid columns 0..11
    int fontSize = 0;                          // slip-grid font size
    // Where the window's values came from: standing in for a read of the
    // file that failed, they are not written over it.
    platform::ReadOrigin from;
};

// What reading "SET2.ixi" found. Values the file does not set keep the
// defaults below or stay empty so that the window keeps its design value.
struct Set2Read {
    bool fileFound = false;
    // Read, or the defaults standing in for a read that failed.
    platform::ReadOrigin origin;
    std::optional<int> prnS;    // only 1, 2 or 3
    std::optional<bool> sunpou; // only false ("0")
    GridColours colours;        // defaults, then what the file sets
    std::optional<QString> kakeritu;
    QString marume = QStringLiteral("0");
    // Raw texts; the window applies set2Top() .. set2Width() against its
    // own size and the work area.
    std::optional<QString> top;
    std::optional<QString> left;
    std::optional<QString> height;
    std::optional<QString> width;
    bool pin = false;
    bool insMode = true;
    QList<FunctionKeyAssignment> functionKeys; // in file order
    std::array<std::optional<QString>, 12> hints;
};

// What one read of the file holds; a missing file gives the defaults.
Set2Read readSet2(const platform::SettingsRead& file);
// The same from a read of the file at path.
Set2Read readSet2(const QString& path);
// Rewrites the file with every line; says why when it could not be written.
platform::LinesWrite writeSet2(const QString& path, const Set2File& data);

// The window rectangle rules. Non-numbers count as 0.
// Top/left: 0 when empty or when its size exceeds the window's own height/width.
int set2Top(const QString& raw, int currentHeight);
int set2Left(const QString& raw, int currentWidth);
// Height/width: the work area's when empty or larger than the work area.
int set2Height(const QString& raw, int workAreaHeight);
int set2Width(const QString& raw, int workAreaWidth);

// The boxes "SEIKYUU.ixi" remembers.
struct SeikyuuBoxes {
    bool nouhin = false;
    bool seikyuu = false;
    bool juryou = false;
    bool hikae = false;
    bool utizei = false;
    bool hikazei = false;
    bool sotozei = false;
    bool nigou = false;
    bool a5 = false;

    bool operator==(const SeikyuuBoxes&) const = default;
};

struct SeikyuuFile {
    SeikyuuBoxes boxes;
    int keisyou = -1;          // honorific item index, -1 for a typed text
    platform::ReadOrigin from; // as Set2File::from
};

struct SeikyuuRead {
    bool fileFound = false;
    platform::ReadOrigin origin; // as Set2Read::origin
    SeikyuuBoxes ticked;         // boxes the file ticks or selects; others stay as they are
    std::optional<int> keisyou;
};

SeikyuuRead readSeikyuu(const QString& path);
platform::LinesWrite writeSeikyuu(const QString& path, const SeikyuuFile& data);

// "CNT.ixi": written as runCounter + 1, but only when the update check read
// the file in this run (runCounter >= -1), and not where that read failed
// (from).
platform::LinesWrite writeCounter(const QString& path, int runCounter, const platform::ReadOrigin& from);
// "[CNT]=" of a read of "CNT.ixi", trimmed; -1 when not a number.
int readCounter(const platform::SettingsRead& file);

// Combo-box list files: every line is an item, empty lines included.
// Nothing when the file does not exist (or cannot be read); into from,
// when given, whether the items the box keeps stand in for a read that
// failed, which the write then leaves unwritten.
std::optional<QStringList> readComboList(const QString& path, platform::ReadOrigin* from = nullptr);
platform::LinesWrite writeComboList(const QString& path, const QStringList& items,
                                    const platform::ReadOrigin& from);

} // namespace mainwindow
