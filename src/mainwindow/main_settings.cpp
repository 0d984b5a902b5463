/*
 * Turns the main window's settings files into plain structs and back, and encoded colours into
 * screen colours. Reading scans each line for bracketed keys and fills a result that starts from
 * defaults, so an absent key changes nothing. Writing rebuilds the whole file from the values
 * handed in. The read results carry a ReadOrigin, which the caller must pass on to the matching
 * write; that is how defaults standing in for a failed read are kept from replacing the file.
 * Tables of keys paired with accessors serve both directions, so a key added to a table is read
 * and written alike.
 */
#include "mainwindow/main_settings.h"

#include "platform/folders.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

namespace mainwindow {
namespace {

QString number(qint64 v) {
    return QString::number(v);
}
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The value is counted from the line's first "=", not from the key: a key
// found inside a value still reads what follows the line's own key.
QString valueAfterFirstEquals(const QString& line, int count) {
    // The count cuts the text without regard to its meaning: with 4, "[Top]=12345" gives "1234".
    // Every key searched for here ends in "=", so a line that holds one has a value part, if
    // perhaps an empty one.
    const qsizetype eq = line.indexOf('=');
    return eq < 0 ? QString() : line.mid(eq + 1, count);
}

// The closing bracket belongs to the key, here and in the two helpers below. Without it a search
// for column 1 would also hit columns 10 and 11.
QString columnFontKey(int column) {
    return QStringLiteral("[文字%1]=").arg(column);
}
QString functionKeyKey(int key) {
    return QStringLiteral("[F%1]=").arg(key);
}
QString hintKey(int label) {
    return QStringLiteral("[ST%1_HINT]=").arg(label);
}

constexpr int kColourChars = 20;
constexpr int kFirstHintLabel = 7;

// The accessor returns a reference into the GridColours it is given, so the same entry can store a
// value on reading and fetch it on writing.
struct ColourKey {
    QString key;
    std::function<qint32&(GridColours&)> variable;
};

// These two keys have names because readSet2() compares against them to treat their values
// specially.
const QString kPartsFixedKey = QStringLiteral("[固定2]=");
const QString kColorBarKey = QStringLiteral("[color_bar]=");

QList<ColourKey> mainColourKeys() {
    QList<ColourKey> keys{
        {QStringLiteral("[色]="), [](GridColours& c) -> qint32& { return c.focus; }},
        {QStringLiteral("[固定]="), [](GridColours& c) -> qint32& { return c.fixed; }},
        {QStringLiteral("[縞]="), [](GridColours& c) -> qint32& { return c.stripe; }},
        {QStringLiteral("[固定Font]="), [](GridColours& c) -> qint32& { return c.fixedFont; }},
    };
    // Columns count from 1 in the keys and from 0 in the array: column 11 uses columnFont[10]. col
    // is captured by value because the accessor outlives the loop.
    for (int col = 1; col <= 11; ++col)
        keys.append({columnFontKey(col), [col](GridColours& c) -> qint32& { return c.columnFont[col - 1]; }});
    return keys;
}

// Kept apart from the main colours because writeSet2() puts the window rectangle between the two
// groups.
QList<ColourKey> partsColourKeys() {
    return {
        {kPartsFixedKey, [](GridColours& c) -> qint32& { return c.partsFixed; }},
        {QStringLiteral("[縞2]="), [](GridColours& c) -> qint32& { return c.partsStripe; }},
        {QStringLiteral("[固定Font2]="), [](GridColours& c) -> qint32& { return c.partsFixedFont; }},
        {kColorBarKey, [](GridColours& c) -> qint32& { return c.colorBar; }},
    };
}

// The lines of a settings or list file; nothing when it does not exist,
// is no file of the program's own, or cannot be read: the defaults then
// stay, and what stands in for a read that failed says so (into from).
std::optional<QStringList> readExistingLines(const QString& path, platform::ReadOrigin* from) {
    const platform::Found<QStringList> lines = platform::readLinesCp932(path);
    // Filled in before the early return, so the caller learns the origin even when there are no
    // lines.
    if (from) *from = platform::ReadOrigin::of(path, lines);
    if (!lines.found()) return std::nullopt;
    return lines.value();
}

// Gives the palette role closest to a system colour index and sets group as well. Only index 17
// leaves the Active group, since grey text is the Disabled form of Text; an index not listed falls
// back to Window.
QPalette::ColorRole systemColourRole(int index, QPalette::ColorGroup& group) {
    group = QPalette::Active;
    switch (index) {
    case 4:  // menu
    case 15: // button face
        return QPalette::Button;
    case 5: // window background
        return QPalette::Base;
    case 6:  // window frame
    case 16: // button shadow
        return QPalette::Mid;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 9:  // caption text
    case 14: // highlighted text
        return QPalette::HighlightedText;
    case 13: // highlight
    case 2:  // active caption
        return QPalette::Highlight;
    case 17: // grey text
        group = QPalette::Disabled;
        return QPalette::Text;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // dark 3D shadow
        return QPalette::Shadow;
    case 22: // 3D light
        return QPalette::Midlight;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

} // namespace

// Hands out a reference to one object created at the first call, so a change made through it is
// seen by every other caller.
GridColours& gridColours() {
    static GridColours colours;
    return colours;
}

QColor toQColor(qint32 colour) {
    // Unsigned, so that the high bit can be tested and the shifts bring in zeros. 16744576 is
    // 0xFF8080 and gives red 128, green 128, blue 255; kClBtnFace has the high bit set and index
    // 15, so it gives the palette's Button colour.
    const quint32 v = static_cast<quint32>(colour);
    if (v & 0x80000000u) {
        QPalette::ColorGroup group;
        const QPalette::ColorRole role = systemColourRole(static_cast<int>(v & 0xFFu), group);
        return QGuiApplication::palette().color(group, role);
    }
    return QColor(static_cast<int>(v & 0xFFu), static_cast<int>((v >> 8) & 0xFFu),
                  static_cast<int>((v >> 16) & 0xFFu));
}

Set2Read readSet2(const QString& path) {
    return readSet2(platform::SettingsRead::of(path));
}

// Lines are taken in file order, and for most keys a later line replaces an earlier one. The
// exceptions are [寸法] and [INS_MODE], which can only switch their value off, and the function
// keys, which add an entry for each line found.
Set2Read readSet2(const platform::SettingsRead& file) {
    Set2Read r;
    // Set before the check for a missing file, because the caller needs the origin even when it
    // gets nothing but defaults.
    r.origin = file.origin();
    if (!file.found()) return r;
    r.fileFound = true;
    QStringList lines;
    for (const QByteArray& line : platform::splitLines(file.bytes()))
        lines.append(platform::fromCp932(line));

    QList<ColourKey> colourKeys = mainColourKeys();
    colourKeys += partsColourKeys();

    for (const QString& line : lines) {
        // Every key is tested on every line: a line may serve several keys.
        if (line.contains(QStringLiteral("[種別]="))) {
            // One character decides. A stored 0, which writeSet2() can produce, leaves prnS unset
            // like any other character.
            const QString v = valueAfterFirstEquals(line, 1);
            if (v == QStringLiteral("1") || v == QStringLiteral("2") || v == QStringLiteral("3"))
                r.prnS = v.toInt();
        }
        if (line.contains(QStringLiteral("[寸法]=")) && valueAfterFirstEquals(line, 1) == QStringLiteral("0"))
            r.sunpou = false;
        for (const ColourKey& ck : colourKeys) {
            if (!line.contains(ck.key)) continue;
            // A colour that is not a whole number keeps the one in use.
            const auto v = parseWholeNumber(valueAfterFirstEquals(line, kColourChars));
            if (!v) continue;
            // Silver is replaced for this one key only: 12632256 becomes kClBtnFace, so the colour
            // follows the palette. The other keys take silver literally.
            ck.variable(r.colours) = (ck.key == kPartsFixedKey && *v == kClSilver) ? kClBtnFace : *v;
            // colorBar2 has no key of its own; copying the value here makes both variables start
            // out equal.
            if (ck.key == kColorBarKey) r.colours.colorBar2 = *v;
        }
        if (line.contains(QStringLiteral("[掛率]="))) r.kakeritu = valueAfterFirstEquals(line, 5);
        if (line.contains(QStringLiteral("[丸め]="))) r.marume = valueAfterFirstEquals(line, 5);
        // The rectangle stays text because its limits, the window's size and the work area, are
        // not known here. An empty value still counts as set, and set2Top() to set2Width() give it
        // a meaning of its own.
        if (line.contains(QStringLiteral("[Top]="))) r.top = valueAfterFirstEquals(line, 4);
        if (line.contains(QStringLiteral("[Left]="))) r.left = valueAfterFirstEquals(line, 4);
        if (line.contains(QStringLiteral("[Height]="))) r.height = valueAfterFirstEquals(line, 4);
        if (line.contains(QStringLiteral("[Width]="))) r.width = valueAfterFirstEquals(line, 4);
        // Up to ten characters are compared, so the value must be exactly "1": "10" leaves pin
        // false. The same width makes [INS_MODE] react to a plain "0" only.
        if (line.contains(QStringLiteral("[Pin]=")))
            r.pin = valueAfterFirstEquals(line, 10) == QStringLiteral("1");
        if (line.contains(QStringLiteral("[INS_MODE]=")) &&
            valueAfterFirstEquals(line, 10) == QStringLiteral("0"))
            r.insMode = false;
        // Assignments are collected in the order of the lines, not of the key numbers, and a key
        // named on two lines appears twice.
        for (int k = 1; k <= 12; ++k) {
            if (line.contains(functionKeyKey(k)))
                r.functionKeys.append(
                    {k, settingNumber(valueAfterFirstEquals(line, 5), 0, kMaxSettingIndex, 0)});
        }
        for (int i = 0; i < 12; ++i) {
            // Labels start at 7, the array at 0: "[ST7_HINT]=" fills hints[0] and "[ST18_HINT]="
            // fills hints[11].
            if (line.contains(hintKey(kFirstHintLabel + i))) r.hints[i] = valueAfterFirstEquals(line, 5);
        }
    }
    return r;
}

platform::LinesWrite writeSet2(const QString& path, const Set2File& d) {
    QStringList lines;
    // A layout outside 0..3 is stored as 3.
    lines << QStringLiteral("[種別]=") + number(d.prnS >= 0 && d.prnS <= 3 ? d.prnS : 3);
    lines << QStringLiteral("[寸法]=") + flag(d.sunpou);
    // A copy, because the accessors need a colour set they may change and d is const.
    GridColours c = d.colours;
    for (const ColourKey& ck : mainColourKeys())
        lines << ck.key + number(ck.variable(c));
    lines << QStringLiteral("[掛率]=") + d.kakeritu;
    lines << QStringLiteral("[丸め]=") + d.marume;
    lines << QStringLiteral("[Top]=") + number(d.top);
    lines << QStringLiteral("[Left]=") + number(d.left);
    lines << QStringLiteral("[Height]=") + number(d.height);
    lines << QStringLiteral("[Width]=") + number(d.width);
    for (const ColourKey& ck : partsColourKeys())
        lines << ck.key + number(ck.variable(c));
    lines << QStringLiteral("[Pin]=") + flag(d.pin);
    lines << QStringLiteral("[INS_MODE]=") + flag(d.insMode);
    for (const FunctionKeyAssignment& fk : d.functionKeys)
        lines << functionKeyKey(fk.key) + number(fk.itemIndex);
    for (int i = 0; i < 12; ++i)
        lines << hintKey(kFirstHintLabel + i) + d.hints[i];
    // Set2Read has no place for the widths and the font size, so readSet2() passes over these
    // lines.
    for (int col = 0; col < 12; ++col)
        lines << QStringLiteral("[SG1_%1_WIDTH]=").arg(col) + number(d.columnWidths[col]);
    lines << QStringLiteral("[SG_FONT_SIZE]=") + number(d.fontSize);
    // d.from goes along so that values standing in for a failed read are not written over the
    // file.
    return platform::writeHeldLines(path, lines, d.from);
}

// With a current height of 600, "50" gives 50, "-50" stays -50, and "700" gives 0. The comparison
// is made in 64 bits, before the value is narrowed to int.
int set2Top(const QString& raw, int currentHeight) {
    if (raw.isEmpty()) return 0;
    const qint64 v = parseWholeNumber(raw).value_or(0);
    return std::llabs(v) > currentHeight ? 0 : static_cast<int>(v);
}

int set2Left(const QString& raw, int currentWidth) {
    return set2Top(raw, currentWidth);
}

// With a work area 1040 high, "800" gives 800, while "1200" and an empty text give 1040. A text
// that is no number gives 0, not the work area.
int set2Height(const QString& raw, int workAreaHeight) {
    if (raw.isEmpty()) return workAreaHeight;
    const qint64 v = parseWholeNumber(raw).value_or(0);
    return std::llabs(v) <= workAreaHeight ? static_cast<int>(v) : workAreaHeight;
}

int set2Width(const QString& raw, int workAreaWidth) {
    return set2Height(raw, workAreaWidth);
}

namespace {

// Pairs a key with a pointer to the member it stands for, so reading and writing share one table
// and cannot drift apart.
struct SeikyuuKey {
    QString key;
    bool SeikyuuBoxes::*box;
};

// In the order written; on reading, only the first key a line holds acts.
const QList<SeikyuuKey>& seikyuuBoxKeys() {
    static const QList<SeikyuuKey> keys{
        {QStringLiteral("[納品書]="), &SeikyuuBoxes::nouhin},
        {QStringLiteral("[請求書]="), &SeikyuuBoxes::seikyuu},
        {QStringLiteral("[受領書]="), &SeikyuuBoxes::juryou},
        {QStringLiteral("[伝票控]="), &SeikyuuBoxes::hikae},
        {QStringLiteral("[内税]="), &SeikyuuBoxes::utizei},
        {QStringLiteral("[非課税]="), &SeikyuuBoxes::hikazei},
        {QStringLiteral("[外税]="), &SeikyuuBoxes::sotozei},
        {QStringLiteral("[2号]="), &SeikyuuBoxes::nigou},
    };
    return keys;
}

const QString kKeisyouKey = QStringLiteral("[敬称]=");
const QString kA5Key = QStringLiteral("[A5]=");

} // namespace

SeikyuuRead readSeikyuu(const QString& path) {
    SeikyuuRead r;
    const auto lines = readExistingLines(path, &r.origin);
    if (!lines) return r;
    r.fileFound = true;
    for (const QString& line : *lines) {
        bool matched = false;
        for (const SeikyuuKey& k : seikyuuBoxKeys()) {
            // Only a "1" right after the key ticks a box. A "0" does nothing, as the boxes start
            // out false.
            if (line.contains(k.key + '1')) {
                r.ticked.*k.box = true;
                matched = true;
                break;
            }
        }
        // Keeps a line that has ticked a box from being tested for the two keys below.
        if (matched) continue;
        if (line.contains(kKeisyouKey)) {
            // -1 is within the limits because writeSeikyuu() stores it for a typed honorific.
            r.keisyou = settingNumber(valueAfterFirstEquals(line, 3), -1, kMaxSettingIndex, 0);
            continue;
        }
        // Not part of the table because its line is written last, after the honorific.
        if (line.contains(kA5Key + '1')) r.ticked.a5 = true;
    }
    return r;
}

platform::LinesWrite writeSeikyuu(const QString& path, const SeikyuuFile& d) {
    QStringList lines;
    for (const SeikyuuKey& k : seikyuuBoxKeys())
        lines << k.key + flag(d.boxes.*k.box);
    lines << kKeisyouKey + number(d.keisyou);
    lines << kA5Key + flag(d.boxes.a5);
    return platform::writeHeldLines(path, lines, d.from);
}

platform::LinesWrite writeCounter(const QString& path, int runCounter, const platform::ReadOrigin& from) {
    // Below -1 the update check never read the file in this run.
    if (runCounter < -1) return {};
    // Widened before the addition, since the largest int plus 1 would overflow. A counter of -1 is
    // stored as 0.
    return platform::writeHeldLines(path, {QStringLiteral("[CNT]=") + number(qint64(runCounter) + 1)}, from);
}

// When there is no number the result is -1, which writeCounter() accepts and stores as 0, so a new
// count begins there.
int readCounter(const platform::SettingsRead& file) {
    // Written back one higher: the top of the range leaves room for that.
    return settingNumber(file.value(QStringLiteral("[CNT]=")).trimmed(), -1,
                         std::numeric_limits<int>::max() - 1, -1);
}

std::optional<QStringList> readComboList(const QString& path, platform::ReadOrigin* from) {
    return readExistingLines(path, from);
}

platform::LinesWrite writeComboList(const QString& path, const QStringList& items,
                                    const platform::ReadOrigin& from) {
    return platform::writeHeldLines(path, items, from);
}

} // namespace mainwindow
