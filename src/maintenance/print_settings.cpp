/*
 * Moves the layout settings between a PrintSettings value and the CP932 text of its file, driven
 * both ways by the rows of settingsLineSpecs and boxSpec. A read loads the file once, applies the
 * rows in order, lets files of earlier editions override single boxes, and last settles the
 * subtotal colour, tax mode and rounding, whose rules the rows do not carry. A write walks the
 * same rows and turns each into one line or none. refusedText belongs before settingsBytes, which
 * itself refuses nothing. The clear, the suffix cleaning and the captions work without reading or
 * writing a file.
 */
#include "maintenance/print_settings.h"

#include "maintenance/print_settings_table.h"
#include "platform/canvas.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "print/print_ini.h"

#include <algorithm>
#include <cmath>

namespace maintenance {
namespace {

QString keyOf(const LineSpec& line) {
    return QString::fromUtf8(line.key);
}

// Holds millimetres as whole tenths, so that boxes compare exactly: "1.57" becomes 15 and "-0.3"
// becomes -3. The nudge follows the sign because trunc cuts toward zero. The bounds -30 and 30 are
// millimetres and have to agree with the -300 to 300 of the Tenth rows.
int tenthsOf(const print::PrintIni& ini, const QString& key) {
    const double mm = ini.decimal(key, 0, -30, 30);
    // The value is cut after its first decimal; the nudge keeps 2.3 from
    // becoming 22 through its binary form.
    return static_cast<int>(std::trunc(mm * 10 + (mm < 0 ? -1e-9 : 1e-9)));
}

// Fallback and range come from the box, not from the key, so a number found under an older key is
// read with the same limits as one under the present key.
int numberOf(const print::PrintIni& ini, const QString& key, const BoxSpec& spec) {
    return ini.number(key, spec.missing, spec.low, spec.high);
}

// The fallback is handed to the ini reader and the result goes through colorRef, so a stored
// colour and a fallback take the same path into the box.
int colourOf(const print::PrintIni& ini, const QString& key, int fallback) {
    return static_cast<int>(platform::colorRef(ini.color(key, static_cast<quint32>(fallback))));
}

void readPlain(PrintSettings& s, const BoxSpec& spec, const print::PrintIni& ini, const QString& key) {
    switch (spec.kind) {
    case BoxKind::Text:
    case BoxKind::Font:
    case BoxKind::Size:
        s.setText(spec.box, ini.text(key));
        break;
    case BoxKind::Number:
        s.setNumber(spec.box, numberOf(ini, key, spec));
        break;
    case BoxKind::Tenth:
        s.setNumber(spec.box, tenthsOf(ini, key));
        break;
    case BoxKind::Colour:
        s.setNumber(spec.box, colourOf(ini, key, spec.missing));
        break;
    // The Check boxes that get here belong to the tax-mode and rounding lines. readSettingsFile
    // sets them after the rows, because one choice there decides three boxes together.
    case BoxKind::Check:
        break;
    }
}

// ownFile: the file was written by this window, so a line it lacks was off
// or empty when it was written, not unknown to an earlier edition.
void readLine(PrintSettings& s, const LineSpec& line, const print::PrintIni& ini, bool ownFile) {
    const QString key = keyOf(line);
    const BoxSpec& spec = boxSpec(line.box);
    switch (line.read) {
    case ReadRule::Plain:
    case ReadRule::Special:
        readPlain(s, spec, ini, key);
        break;
    case ReadRule::OnlyFor:
        // Anything but the on text turns the box off, a missing line included, so the former state
        // of the box plays no part.
        s.setOn(line.box, ini.text(key) == QString::fromUtf8(line.onText));
        break;
    case ReadRule::Unless:
        // The opposite default: just the off text turns the box off. "[年号印刷]=" has the off text
        // "1", so SEIREKI_CHK ends on for "0" and for a missing line alike.
        s.setOn(line.box, ini.text(key) != QString::fromUtf8(line.offText));
        break;
    case ReadRule::Unchanged: {
        const QString v = ini.text(key);
        if (spec.kind == BoxKind::Check) {
            // A file of an earlier edition can turn the box on here but not off: its "0" leaves
            // the box as it stands. In a file of this window the line decides both ways, and a
            // missing flag line means off.
            if (ownFile || v == QString::fromUtf8(line.onText))
                s.setOn(line.box, v == QString::fromUtf8(line.onText));
        } else if (ownFile || !v.isEmpty()) {
            s.setText(line.box, v);
        }
        break;
    }
    case ReadRule::None:
        break;
    }
}

// One of three boxes on, the other two off.
void choose(PrintSettings& s, const std::array<Box, 3>& group, Box chosen) {
    for (const Box b : group)
        s.setOn(b, b == chosen);
}

// The order carries meaning in both arrays. kTaxModes runs parallel to taxKeys in
// readSettingsFile, and the index into kRoundings is the number after "[HASUU_CHK]=".
const std::array<Box, 3> kTaxModes = {Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK};
const std::array<Box, 3> kRoundings = {Box::KIRI_CHK, Box::AGE_CHK, Box::GONYU_CHK};

// The files and keys of earlier editions, which only a reader knows.
void readOlderEditions(PrintSettings& s, const QString& folder, const print::PrintIni& ini,
                       platform::ReadOrigin& origin) {
    // A look that could not tell leaves the boxes it decides standing in
    // for what the folder holds.
    auto exists = [&](const char* name) {
        const QString path = folder + QString::fromUtf8(name);
        const platform::Found<bool> own = platform::isOwnFile(path);
        origin += platform::ReadOrigin::of(path, own);
        return own.valueOrDefaults(false);
    };
    auto numberFrom = [](const print::PrintIni& from, const char* key, Box box) {
        return numberOf(from, QString::fromUtf8(key), boxSpec(box));
    };
    // KEIJO.PRN beats the main file for both widths, even where it lacks a key: the box then gets
    // its fallback 0, not the number readLine stored before.
    if (exists("KEIJO.PRN")) {
        const print::PrintIni keijo = print::PrintIni::load(folder + QStringLiteral("KEIJO.PRN"), &origin);
        s.setNumber(Box::SUNPOU_HABA, numberFrom(keijo, "[形状幅]=", Box::SUNPOU_HABA));
        s.setNumber(Box::SUNPOU_HABA2, numberFrom(keijo, "[形状幅2]=", Box::SUNPOU_HABA2));
    }
    if (exists("MADO.ixi")) {
        s.setNumber(Box::BASE57_X, 2);
        s.setOn(Box::MADO_CHK, true);
    }
    // An older value that is present wins over "[5/7yBase1]=", which readLine has already stored;
    // an empty one must not replace it with the fallback.
    const QString first = ini.text(QStringLiteral("[1枚目位置]="));
    if (!first.isEmpty()) s.setNumber(Box::BASE57_Y1, numberFrom(ini, "[1枚目位置]=", Box::BASE57_Y1));
    if (!ini.text(QStringLiteral("[2枚目位置]=")).isEmpty())
        s.setNumber(Box::BASE57_Y2, numberFrom(ini, "[2枚目位置]=", Box::BASE57_Y2));
    if (exists("24GYO_YOHAKU.ixi")) s.setNumber(Box::BASE2436_X, 2);
    // Here the present key wins and the older one just fills a gap. With "[1枚目位置]=12" and no
    // "[24/36yBase]=" the box becomes 12; with neither it becomes 0.
    if (ini.text(QStringLiteral("[24/36yBase]=")).isEmpty())
        s.setNumber(Box::BASE2436_Y, numberFrom(ini, "[1枚目位置]=", Box::BASE2436_Y));
    if (exists("MEISAI_YOHAKU.ixi")) {
        const print::PrintIni meisai =
            print::PrintIni::load(folder + QStringLiteral("MEISAI_YOHAKU.ixi"), &origin);
        s.setNumber(Box::MEISAI_X, numberFrom(meisai, "[明細余白調整値]=", Box::MEISAI_X));
    }
    if (ini.text(QStringLiteral("[明細yBase]=")).isEmpty())
        s.setNumber(Box::MEISAI_Y, numberFrom(ini, "[1枚目位置]=", Box::MEISAI_Y));

    const std::pair<Box, const char*> secondAccount[] = {
        {Box::KINYUU2, "振込先"}, {Box::KOUZA2, "口座番号"}, {Box::MEIGI2, "名義"}};
    // The "2" keys are looked up again because the box alone does not show which key should count:
    // the TOP key is used just when the present one is empty.
    for (const auto& [box, name] : secondAccount) {
        const QString now = ini.text(QLatin1Char('[') + QString::fromUtf8(name) + QStringLiteral("2]="));
        s.setText(box, now.isEmpty()
                           ? ini.text(QLatin1Char('[') + QString::fromUtf8(name) + QStringLiteral("TOP]="))
                           : now);
    }

    // Loaded before the test for the file, because the RHIKAE.PRN branch below also takes its
    // colour from here, whether or not RSMALL.PRN was found.
    const print::PrintIni small = print::PrintIni::load(folder + QStringLiteral("RSMALL.PRN"), &origin);
    if (exists("RSMALL.PRN")) s.setNumber(Box::SRYOSYUU_Y, numberFrom(small, "[垂直位置]=", Box::SRYOSYUU_Y));
    if (exists("MOYOU.PRN")) s.setOn(Box::CROSS_CHK, true);
    if (exists("RHIKAE.PRN")) {
        s.setOn(Box::HIKAE_MOYOU_CHK, true);
        s.setNumber(Box::RYO_COLOR,
                    colourOf(small, QStringLiteral("[模様色]="), boxSpec(Box::RYO_COLOR).missing));
    }
}

// Serves the lines of form Value. The default branch is for Text, Font and Size; Check boxes are
// written through the other forms.
QString valueText(const PrintSettings& s, Box box) {
    switch (boxSpec(box).kind) {
    case BoxKind::Number:
    case BoxKind::Colour:
        return QString::number(s.number(box));
    case BoxKind::Tenth:
        return tenthText(s.number(box));
    default:
        return s.text(box);
    }
}

// Every key a reader may look for in the file.
const QStringList& fileKeys() {
    // Built once, on first use. The older keys are added by hand because no row carries them, and
    // duplicates go because "[領収証色]=" stands in the table twice.
    static const QStringList keys = [] {
        QStringList k;
        for (const LineSpec& line : settingsLineSpecs())
            k << keyOf(line);
        for (const char* older :
             {"[1枚目位置]=", "[2枚目位置]=", "[振込先TOP]=", "[口座番号TOP]=", "[名義TOP]=",
              "[データ文字色]=", "[振込先FONT]=", "[端数処理]=", "[納品書2文言印刷]=", "[請求書2文言印刷]="})
            k << QString::fromUtf8(older);
        k.removeDuplicates();
        return k;
    }();
    return keys;
}

QString boxName(Box box) {
    return QStringLiteral("[ ") + QString::fromUtf8(boxSpec(box).label) + QStringLiteral(" ]");
}

} // namespace

PrintSettings::PrintSettings() {
    setOn(Box::KIRI_CHK, true);
}

QStringList settingsLines(const PrintSettings& s) {
    QStringList lines;
    const bool soto = s.on(Box::SOTO_CHK), uti = s.on(Box::UTI_CHK);
    for (const LineSpec& line : settingsLineSpecs()) {
        const QString key = keyOf(line);
        switch (line.form) {
        case LineForm::Value:
            lines << key + valueText(s, line.box);
            break;
        case LineForm::Flag:
            if (s.on(line.box)) lines << key + QStringLiteral("1");
            break;
        case LineForm::Pair:
            lines << key + QString::fromUtf8(s.on(line.box) ? line.onText : line.offText);
            break;
        // At most one tax-mode line goes out, whatever the boxes hold: with SOTO_CHK and UTI_CHK
        // both on, just "[SOTO_CHK]=1" is written.
        case LineForm::Uti:
            if (!soto && uti) lines << key + QStringLiteral("1");
            break;
        case LineForm::Hikazei:
            if (!soto && !uti && s.on(Box::HIKAZEI_CHK)) lines << key + QStringLiteral("1");
            break;
        // Written even for 0, because readSettingsFile takes the presence of this key as the sign
        // that this window wrote the file.
        case LineForm::Hasuu:
            lines << key + (s.on(Box::AGE_CHK)     ? QStringLiteral("1")
                            : s.on(Box::GONYU_CHK) ? QStringLiteral("2")
                                                   : QStringLiteral("0"));
            break;
        }
    }
    return lines;
}

// Call refusedText first: nothing is reported from here, and a line break inside a text would
// split its line in two.
QByteArray settingsBytes(const PrintSettings& s) {
    QByteArray bytes;
    for (const QString& line : settingsLines(s))
        bytes += platform::toCp932(line) + "\r\n";
    return bytes;
}

SettingsRead readSettingsFile(PrintSettings& s, const QString& folder, const QString& fileName) {
    // Read once: every box comes from the same copy, and what stands in
    // for a read that failed says so.
    platform::ReadOrigin origin;
    const print::PrintIni ini = print::PrintIni::load(folder + fileName, &origin);
    // Every file this window writes holds the rounding line; the files of
    // earlier editions may lack it.
    const bool ownFile = ini.bytes().contains(platform::toCp932(QStringLiteral("[HASUU_CHK]=")));
    // Rows first, older files second, choices last: each step may overwrite what the one before it
    // stored, so the order decides which source wins.
    for (const LineSpec& line : settingsLineSpecs())
        readLine(s, line, ini, ownFile);
    readOlderEditions(s, folder, ini, origin);

    // 伝票小計色: only an empty value takes the usual fallback.
    if (!ini.text(QStringLiteral("[伝票小計色]=")).isEmpty())
        s.setNumber(Box::SYOKEI_IRO, colourOf(ini, QStringLiteral("[伝票小計色]="), 0));

    // The first of the three tax-mode keys that reads "1" is the default.
    const char* const taxKeys[] = {"[SOTO_CHK]=", "[UTI_CHK]=", "[HIKAZEI_CHK]="};
    // If no key reads "1", the three boxes keep what they held before the read. With UTI_CHK and
    // HIKAZEI_CHK both "1", UTI_CHK is chosen and the loop ends.
    for (size_t i = 0; i < kTaxModes.size(); ++i) {
        if (!ini.isOne(QString::fromUtf8(taxKeys[i]))) continue;
        choose(s, kTaxModes, kTaxModes[i]);
        break;
    }
    // "2" picks GONYU_CHK, index 2 of kRoundings. A missing line or another value matches nothing
    // and leaves the rounding boxes alone.
    const QString hasuu = ini.text(QStringLiteral("[HASUU_CHK]="));
    for (int i = 0; i < 3; ++i)
        if (hasuu == QString::number(i)) choose(s, kRoundings, kRoundings[static_cast<size_t>(i)]);

    // Taken from the file and not from RIEKI_CHK, since a file of an earlier edition without the
    // line leaves that box as it was.
    return {ini.isOne(QStringLiteral("[利益率]=")), origin};
}

void clearSettings(PrintSettings& s, bool madoFileExists) {
    for (int i = 0; i < kBoxCount; ++i) {
        const BoxSpec& spec = boxSpec(static_cast<Box>(i));
        if (!spec.cleared) continue;
        switch (spec.kind) {
        case BoxKind::Text:
        case BoxKind::Font:
        case BoxKind::Size:
            s.setText(spec.box, QString());
            break;
        case BoxKind::Check:
            s.setOn(spec.box, spec.clearValue != 0);
            break;
        // Number, Tenth and Colour. The clear value is stored as the row gives it, with no range
        // applied, so the row itself has to keep it within bounds.
        default:
            s.setNumber(spec.box, spec.clearValue);
            break;
        }
    }
    if (madoFileExists) s.setNumber(Box::JUSYO_WAKU_Y, 0);
}

const QStringList& olderEditionFiles() {
    static const QStringList files = {
        QStringLiteral("MADO.ixi"),   QStringLiteral("24GYO_YOHAKU.ixi"), QStringLiteral("MEISAI_YOHAKU.ixi"),
        QStringLiteral("KEIJO.PRN"),  QStringLiteral("SEIKYUU.ixi"),      QStringLiteral("ZERO.PRN"),
        QStringLiteral("RSMALL.PRN"), QStringLiteral("MOYOU.PRN"),        QStringLiteral("RHIKAE.PRN")};
    return files;
}

std::optional<TextRefusal> refusedText(const PrintSettings& s) {
    for (const LineSpec& line : settingsLineSpecs()) {
        // A box written by several lines, such as UBIN_FONT, is simply tested again for each; the
        // first refusal in file order is the one returned.
        const BoxKind kind = boxSpec(line.box).kind;
        if (line.form != LineForm::Value ||
            (kind != BoxKind::Text && kind != BoxKind::Font && kind != BoxKind::Size))
            continue;
        const QString& text = s.text(line.box);
        QString character;
        if (!platform::toCp932Checked(text, &character))
            return TextRefusal{line.box, boxName(line.box) +
                                             QStringLiteral(" の文字を保存できません。\r\n\r\n") +
                                             platform::unencodableTextNotice(text, character)};
        if (text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')))
            return TextRefusal{line.box, boxName(line.box) +
                                             QStringLiteral(" に改行は入力できません。\r\n\r\n") +
                                             QStringLiteral("改行を取り除いてから登録してください。")};
        // A key counts at any position, so "A[社名]=B" is refused in whichever box it stands. Older
        // keys such as "[端数処理]=" are refused too, although settingsLines does not write them.
        for (const QString& key : fileKeys())
            if (text.contains(key))
                return TextRefusal{line.box,
                                   boxName(line.box) + QStringLiteral(" に「") + key +
                                       QStringLiteral("」は入力できません。\r\n\r\n") +
                                       QStringLiteral("設定の見出しと同じ文字列は登録できません。")};
    }
    return std::nullopt;
}

// Text with nothing to remove comes back exactly as typed, outer blanks included. " a:b " becomes
// "ab" with removed set, while " ab " stays " ab " without a notice.
SuffixCleaning cleanBackupSuffix(const QString& typed) {
    const QString trimmed = platform::trimBlanks(typed);
    if (trimmed.isEmpty()) return {typed, false};
    static const QString forbidden = QStringLiteral("\\/:;*?<>'\"");
    QString cleaned;
    for (const QChar c : trimmed)
        if (!forbidden.contains(c)) cleaned += c;
    if (cleaned.size() == trimmed.size()) return {typed, false};
    // Trimmed a second time because a removal can expose a blank: "a :" leaves "a ", which ends as
    // "a".
    return {platform::trimBlanks(cleaned), true};
}

QString cleanedSuffixNotice(const QString& cleaned) {
    return QStringLiteral("バックアップファイル付加文字列に使用できない文字が見つかりました。\r\n\r\n[ ") +
           cleaned + QStringLiteral(" ] に修正しました。");
}

bool refusedSuffixCharacter(QChar c) {
    return QStringLiteral("!\"'*/:;<>?\\|").contains(c);
}

// The sign is put in front separately because the whole part may be 0 and would lose it: -3 has
// whole 0 and part 3. tenthsOf reads the result back to the same number.
QString tenthText(int tenths) {
    const int whole = std::abs(tenths) / 10, part = std::abs(tenths) % 10;
    QString text = tenths < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole);
    if (part != 0) text += QLatin1Char('.') + QString::number(part);
    return text;
}

// The targets jump from 7 to 9, so the place in the array does not give the column; use target.
const std::array<CaptionOfBox, 4>& columnCaptionBoxes() {
    static const std::array<CaptionOfBox, 4> boxes = {{{Box::KAZU_TXT, 5, "数量"},
                                                       {Box::TANI_TXT, 6, "単位"},
                                                       {Box::TANKA_TXT, 7, "単価"},
                                                       {Box::KIN_TXT, 9, "金額"}}};
    return boxes;
}

const std::array<CaptionOfBox, 6>& kindCaptionBoxes() {
    static const std::array<CaptionOfBox, 6> boxes = {{{Box::NOHIN_TXT, 1, "納品書"},
                                                       {Box::KVO_TXT, 2, "請求書"},
                                                       {Box::JURYO_TXT, 3, "受領書"},
                                                       {Box::HIKAE_TXT, 4, "伝票控"},
                                                       {Box::CYUMON_TXT, 5, "発注書"},
                                                       {Box::IRAI_TXT, 6, "見積依頼書"}}};
    return boxes;
}

} // namespace maintenance
