#pragma once
// "PRINT.ixi", the layout settings of the whole program, as a plain value:
// one entry per box of the settings window, the 157 lines the window writes
// from them in their fixed order, the reading back (with the fallbacks of
// missing keys and the files of earlier editions) and the clear values.
// The profiles and scratch files of the window have the same form.
#include "platform/text_file.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace maintenance {

// The boxes whose values the file holds, named after the window's controls.
// clang-format off
enum class Box : int {
    SET_NAME,
    TEXT1, TEXT1LEFT, TEXT1TOP, TEXT1SIZE, TXT1_FONT,
    TEXT2, TEXT2LEFT, TEXT2TOP, TEXT2SIZE,
    K_NAME, K_NAMELEFT, K_NAMETOP, K_NAMESIZE, K_NAME_FONT,
    siten, sitenLEFT, sitenTOP, sitenSIZE, SITEN_FONT,
    ubin, ubinLEFT, ubinTOP, ubinSIZE, UBIN_FONT,
    add1, add1LEFT, add1TOP, add1SIZE,
    add2, add2LEFT, add2TOP, add2SIZE,
    tel, telLEFT, telTOP, telSIZE,
    fax, faxLEFT, faxTOP, faxSIZE,
    UpDown31,
    KVO_IRO, NOHIN_IRO, JURYO_IRO, HIKAE_IRO, CYUMON_IRO, IRAI_IRO, RYOSYUU_IRO, RYOSYUU_H_IRO, MEISAI_IRO,
    MEISAI_H_IRO,
    LOGO_NAME, LOGO_LEFT, LOGO_TOP,
    HINMEI, SUNPOU, SUNPOU_HABA, SUNPOU_HABA2,
    BASE57_X, BASE57_Y1, BASE57_Y2, BASE2436_X, BASE2436_Y, MEISAI_X, MEISAI_Y,
    RYOSYUU_X, RYOSYUU_Y1, RYOSYUU_Y2,
    WAKU_FUTOSA, KADO_MARUMI, JUSYO_WAKU_CHK, MADO_CHK, JUSYO_WAKU_X, MEISAI_JUSYO_WAKU_X, JUSYO_WAKU_Y,
    JUSYO_MOJI_Y, ZERO_CHK, SEIREKI_CHK, FUUTOU_JISYA_CHK, FUUTOU_ATESAKI_X, FUUTOU_ATESAKI_Y,
    FUUTOU_JISYA_X, FUUTOU_JISYA_Y, JISYA_COLOR, PUNCH_CHK, UpDown32, UpDown52, UpDown56,
    DATA_IRO, KOTEI_FONT, KOTEI_SIZE, DATA_FONT, DATA_SIZE, SUUTI_FONT, SUUTI_SIZE, SYOKEI_IRO,
    KOKYAKU_SIZE,
    KINYUU, KOUZA, MEIGI, KINYUU2, KOUZA2, MEIGI2,
    YOSIKI2_KVO1_TXT, YOSIKI2_KVO2_TXT, YOSIKI2_NOHIN1_TXT, YOSIKI2_NOHIN2_TXT,
    SRYOSYUU_Y, RYOSYUU_SMALL_CHK, CROSS_CHK, HIKAE_MOYOU_CHK, RYO_COLOR, MOYOU_FILE,
    KAZU_TXT, TANI_TXT, TANKA_TXT, KIN_TXT,
    NOHIN_TXT, KVO_TXT, JURYO_TXT, HIKAE_TXT, CYUMON_TXT, IRAI_TXT, MEISAI_TXT, MEISAI_H_TXT,
    UTI_HYOUJI_CHK, KAKKO_CHK, KAKI_CHK, KAKI_MEISAI_CHK, A5_TATE_CHK, A5_YOKO_CHK, RIEKI_CHK,
    SYOSIKI2_CHK, AUTO_FOLDER_CHK, NAGA3_CHK, GOUKEI_CHK, FUKA, CONVERT_CHK, OKAIAGE_CHK,
    JUSYO_KOKYAKU2_CHK, NOT_DENPYOU_KEI_CHK, DENPYOU_KEI_GYO_CHK, RYO_UTIWAKE_CHK, RUI_CHK,
    SOTO_CHK, UTI_CHK, HIKAZEI_CHK, KIRI_CHK, AGE_CHK, GONYU_CHK,
    BAK_TXT, KEIGEN_MARK,
    Count
};
// clang-format on
constexpr int kBoxCount = static_cast<int>(Box::Count);

enum class BoxKind {
    Text,   // one-line edit; typing (only typing) limited to `high` characters, 0: no limit
    Number, // whole number held to [low, high]
    Tenth,  // tenths of a millimetre, -300 .. 300, written as the number times 0.1
    Colour, // a colour value, red in the low byte
    Font,   // a font face name, as read or as the font dialog gave it
    Size,   // a font size as text
    Check,  // on or off
};

struct BoxSpec {
    Box box;
    const char* name;  // the control's name
    const char* label; // what the window shows beside it, and messages name
    BoxKind kind;
    int low = 0, high = 0; // Number: range; Text: typing limit
    int missing = 0;       // Number and Colour: the value of a missing or unreadable key
    bool cleared = false;  // the clear sets it (to clearValue), else leaves it alone
    int clearValue = 0;    // Number, Colour; Check: 1 on
};

const BoxSpec& boxSpec(Box box);

// One box's value; which member counts depends on the box's kind.
struct BoxValue {
    QString text;   // Text, Font, Size
    int number = 0; // Number, Tenth, Colour
    bool on = false;

    bool operator==(const BoxValue&) const = default;
};

// What the boxes hold. A new value is the window as it opens, before any
// file is read: everything empty, 0 or off, but 切り捨て on.
class PrintSettings {
public:
    PrintSettings();

    const QString& text(Box b) const { return at(b).text; }
    int number(Box b) const { return at(b).number; }
    bool on(Box b) const { return at(b).on; }
    void setText(Box b, const QString& v) { at(b).text = v; }
    void setNumber(Box b, int v) { at(b).number = v; }
    void setOn(Box b, bool v) { at(b).on = v; }

    bool operator==(const PrintSettings&) const = default;

private:
    const BoxValue& at(Box b) const { return values_[static_cast<size_t>(b)]; }
    BoxValue& at(Box b) { return values_[static_cast<size_t>(b)]; }
    std::array<BoxValue, kBoxCount> values_;
};

// The file's lines, 157 at most, in the fixed order: flags that are off and
// tax-mode keys that do not apply give no line. Text is taken as it stands
// (clean the backup suffix first).
QStringList settingsLines(const PrintSettings& s);

// The file's bytes as written: CP932, each line ended by CR LF.
QByteArray settingsBytes(const PrintSettings& s);

// What a read found besides the boxes.
struct SettingsRead {
    // "[利益率]=" read "1": the main window shows the profit ratio.
    bool profitRatio = false;
    // Where the boxes came from: read, or standing in for a read that
    // failed (of the file, or of a file of an earlier edition).
    platform::ReadOrigin origin;
};

// Reads fileName of folder (folder with its trailing "/") over s: every
// box from its key, a missing or unreadable key giving its fallback; the
// files of earlier editions that lie in folder take part as they always
// did. A missing file reads as every key missing. A file of an earlier
// edition leaves the boxes read as "unchanged" alone when their line is
// missing or empty; a file this window wrote (it holds "[HASUU_CHK]=")
// reads back as it was written.
SettingsRead readSettingsFile(PrintSettings& s, const QString& folder, const QString& fileName);

// The clear values; 住所枠y位置 is cleared only while "MADO.ixi" exists.
void clearSettings(PrintSettings& s, bool madoFileExists);

// The settings files of earlier editions, which the first successful save
// deletes (with the main window's "SEIKYUU.ixi"), in the order they go.
const QStringList& olderEditionFiles();

// A box whose text cannot be written: the box and the message that says why.
struct TextRefusal {
    Box box;
    QString message;
};
// The first box whose text the file cannot hold as it is: a character
// CP932 lacks (it would be written as "?"), a line break, or the text of a
// key of the file (every reader would take that key from inside it).
std::optional<TextRefusal> refusedText(const PrintSettings& s);

// The backup suffix without the characters a file name cannot hold.
struct SuffixCleaning {
    QString text;         // the box's text afterwards
    bool removed = false; // something was removed (the user is told)
};
SuffixCleaning cleanBackupSuffix(const QString& typed);
// The notice of a cleaned suffix.
QString cleanedSuffixNotice(const QString& cleaned);
// Characters the suffix box refuses as they are typed.
bool refusedSuffixCharacter(QChar c);

// Tenths of a millimetre as the file and the box show them: 15 "1.5",
// -3 "-0.3", 0 "0", 300 "30".
QString tenthText(int tenths);

// The captions of the main window that the file sets: slip-grid columns
// 5, 6, 7 and 9 from the caption boxes, the six kind boxes from the title
// boxes, each with its default text when the box is empty.
struct CaptionOfBox {
    Box box;
    int target; // slip-grid column, or kind 1 .. 6
    const char* defaultText;
};
const std::array<CaptionOfBox, 4>& columnCaptionBoxes();
const std::array<CaptionOfBox, 6>& kindCaptionBoxes();

} // namespace maintenance
