// "PRINT.ixi" as a value: the exact bytes written, what a missing file and
// odd values read as, the files of earlier editions, the clear values and
// the text the file cannot hold.
#include "maintenance/print_settings.h"

#include "maintenance/print_settings_table.h"
#include "print/print_ini.h"

#include "every_box.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "test_support.h"

#include <QLocale>
#include <QSet>
#include <map>

using maintenance::Box;
using maintenance::BoxKind;
using maintenance::PrintSettings;
using testing_support::cp932Lines;
using testing_support::TempFolder;
using testing_support::writeBytes;

namespace {

// The boxes after reading a file of these lines into a window as it opens.
PrintSettings readLines(const QStringList& lines, PrintSettings start = PrintSettings()) {
    // This folder holds no file but PRINT.ixi, so none of the older files that readSettingsFile
    // also looks for, such as KEIJO.PRN or MADO.ixi, can change the result. start is a copy, and a
    // box that the lines leave unchanged keeps the value it had there.
    TempFolder folder;
    writeBytes(folder.file("PRINT.ixi"), cp932Lines(lines));
    maintenance::readSettingsFile(start, folder.path(), "PRINT.ixi");
    return start;
}

// Every box set, every check box on.
PrintSettings fullySet() {
    PrintSettings s;
    // One font box serves several lines of the file: TXT1_FONT is written for TEXT1 and TEXT2, and
    // UBIN_FONT for 〒, 住所, 住所2, tel and fax. So there are fewer font boxes here than FONT lines in
    // kFullySetLines.
    const std::map<Box, QString> texts = {
        {Box::SET_NAME, "事務所用"},
        {Box::TEXT1, "創業五十年"},
        {Box::TXT1_FONT, "ＭＳ 明朝"},
        {Box::TEXT2, "信頼の品質"},
        {Box::K_NAME, "ルメリア商会"},
        {Box::K_NAME_FONT, "ＭＳ Ｐ明朝"},
        {Box::siten, "本店"},
        {Box::SITEN_FONT, "ＭＳ ゴシック"},
        {Box::ubin, "〒100-0001"},
        {Box::UBIN_FONT, "ＭＳ Ｐゴシック"},
        {Box::add1, "東京都千代田区"},
        {Box::add2, "一丁目二番"},
        {Box::tel, "TEL 03-0000-0000"},
        {Box::fax, "FAX 03-0000-0001"},
        {Box::LOGO_NAME, "logo.bmp"},
        {Box::HINMEI, "商品名"},
        {Box::SUNPOU, "規格"},
        {Box::KOTEI_FONT, "IPAGothic"},
        {Box::KOTEI_SIZE, "10"},
        {Box::DATA_FONT, "IPAMincho"},
        {Box::DATA_SIZE, "9"},
        {Box::SUUTI_FONT, "IPAPGothic"},
        {Box::SUUTI_SIZE, "11"},
        {Box::KINYUU, "みどり銀行 本店"},
        {Box::KOUZA, "普通 1234567"},
        {Box::MEIGI, "ルメリア商会"},
        {Box::KINYUU2, "あおば信用金庫"},
        {Box::KOUZA2, "当座 7654321"},
        {Box::MEIGI2, "ルメリア商会 代表"},
        {Box::YOSIKI2_KVO1_TXT, "毎度ありがとうございます。"},
        {Box::YOSIKI2_KVO2_TXT, "下記の通りご請求申し上げます。"},
        {Box::YOSIKI2_NOHIN1_TXT, "毎度ありがとうございます。"},
        {Box::YOSIKI2_NOHIN2_TXT, "下記の通り納品いたします。"},
        {Box::MOYOU_FILE, "moyou.bmp"},
        {Box::KAZU_TXT, "個数"},
        {Box::TANI_TXT, "単位名"},
        {Box::TANKA_TXT, "価格"},
        {Box::KIN_TXT, "金額計"},
        {Box::NOHIN_TXT, "納品書（控）"},
        {Box::KVO_TXT, "御請求書"},
        {Box::JURYO_TXT, "受領証"},
        {Box::HIKAE_TXT, "控"},
        {Box::CYUMON_TXT, "注文書"},
        {Box::IRAI_TXT, "見積依頼"},
        {Box::MEISAI_TXT, "合計請求書"},
        {Box::MEISAI_H_TXT, "合計請求書(控)"},
        {Box::FUKA, "A-"},
        {Box::BAK_TXT, "_office"},
        {Box::KEIGEN_MARK, "※"},
    };
    for (const auto& [box, text] : texts)
        s.setText(box, text);
    // UpDown31, UpDown32, UpDown52 and UpDown56 count tenths of a millimetre: 12 is written as
    // 1.2, -5 as -0.5 and 300 as 30. The other numbers are written as they are. The negative TOP
    // values show that the sign is kept.
    const std::map<Box, int> numbers = {
        {Box::TEXT1LEFT, 1},         {Box::TEXT1TOP, -1},
        {Box::TEXT1SIZE, 10},        {Box::TEXT2LEFT, 2},
        {Box::TEXT2TOP, -2},         {Box::TEXT2SIZE, 11},
        {Box::K_NAMELEFT, 3},        {Box::K_NAMETOP, -3},
        {Box::K_NAMESIZE, 16},       {Box::sitenLEFT, 4},
        {Box::sitenTOP, -4},         {Box::sitenSIZE, 12},
        {Box::ubinLEFT, 5},          {Box::ubinTOP, -5},
        {Box::ubinSIZE, 13},         {Box::add1LEFT, 6},
        {Box::add1TOP, -6},          {Box::add1SIZE, 14},
        {Box::add2LEFT, 7},          {Box::add2TOP, -7},
        {Box::add2SIZE, 15},         {Box::telLEFT, 8},
        {Box::telTOP, -8},           {Box::telSIZE, 16},
        {Box::faxLEFT, 9},           {Box::faxTOP, -9},
        {Box::faxSIZE, 17},          {Box::UpDown31, 12},
        {Box::KVO_IRO, 1},           {Box::NOHIN_IRO, 2},
        {Box::JURYO_IRO, 3},         {Box::HIKAE_IRO, 4},
        {Box::CYUMON_IRO, 5},        {Box::IRAI_IRO, 6},
        {Box::RYOSYUU_IRO, 7},       {Box::RYOSYUU_H_IRO, 8},
        {Box::MEISAI_IRO, 9},        {Box::MEISAI_H_IRO, 10},
        {Box::LOGO_LEFT, 11},        {Box::LOGO_TOP, -11},
        {Box::SUNPOU_HABA, 30},      {Box::SUNPOU_HABA2, 31},
        {Box::BASE57_X, 12},         {Box::BASE57_Y1, 13},
        {Box::BASE57_Y2, 14},        {Box::BASE2436_X, 15},
        {Box::BASE2436_Y, 16},       {Box::MEISAI_X, 17},
        {Box::MEISAI_Y, 18},         {Box::RYOSYUU_X, 19},
        {Box::RYOSYUU_Y1, 20},       {Box::RYOSYUU_Y2, 21},
        {Box::WAKU_FUTOSA, 2},       {Box::KADO_MARUMI, 40},
        {Box::JUSYO_WAKU_X, 22},     {Box::MEISAI_JUSYO_WAKU_X, 23},
        {Box::JUSYO_WAKU_Y, -24},    {Box::JUSYO_MOJI_Y, 25},
        {Box::FUUTOU_ATESAKI_X, 26}, {Box::FUUTOU_ATESAKI_Y, 27},
        {Box::FUUTOU_JISYA_X, 28},   {Box::FUUTOU_JISYA_Y, 29},
        {Box::JISYA_COLOR, 11},      {Box::UpDown32, -5},
        {Box::UpDown52, 300},        {Box::UpDown56, 0},
        {Box::DATA_IRO, 12},         {Box::SYOKEI_IRO, 13},
        {Box::KOKYAKU_SIZE, 12},     {Box::SRYOSYUU_Y, 33},
        {Box::RYO_COLOR, 14},
    };
    for (const auto& [box, n] : numbers)
        s.setNumber(box, n);
    // The cast relies on the Box values running from 0 to kBoxCount - 1 without gaps. All three
    // tax modes and all three rounding boxes are on at once here, so the file shows which one is
    // chosen: SOTO_CHK alone, and 1 for HASUU_CHK.
    for (int i = 0; i < maintenance::kBoxCount; ++i)
        if (maintenance::boxSpec(static_cast<Box>(i)).kind == BoxKind::Check)
            s.setOn(static_cast<Box>(i), true);
    return s;
}

// The file of fullySet(), line by line as the window writes it.
const QStringList kFullySetLines = {
    "[設定名]=事務所用",
    "[TEXT1]=創業五十年",
    "[TEXT1LEFT]=1",
    "[TEXT1TOP]=-1",
    "[TEXT1SIZE]=10",
    "[TEXT1FONT]=ＭＳ 明朝",
    "[TEXT2]=信頼の品質",
    "[TEXT2LEFT]=2",
    "[TEXT2TOP]=-2",
    "[TEXT2SIZE]=11",
    "[TEXT2FONT]=ＭＳ 明朝",
    "[社名]=ルメリア商会",
    "[社名LEFT]=3",
    "[社名TOP]=-3",
    "[社名SIZE]=16",
    "[社名FONT]=ＭＳ Ｐ明朝",
    "[支店]=本店",
    "[支店LEFT]=4",
    "[支店TOP]=-4",
    "[支店SIZE]=12",
    "[支店FONT]=ＭＳ ゴシック",
    "[〒]=〒100-0001",
    "[〒LEFT]=5",
    "[〒TOP]=-5",
    "[〒SIZE]=13",
    "[〒FONT]=ＭＳ Ｐゴシック",
    "[住所]=東京都千代田区",
    "[住所LEFT]=6",
    "[住所TOP]=-6",
    "[住所SIZE]=14",
    "[住所FONT]=ＭＳ Ｐゴシック",
    "[住所2]=一丁目二番",
    "[住所2LEFT]=7",
    "[住所2TOP]=-7",
    "[住所2SIZE]=15",
    "[住所2FONT]=ＭＳ Ｐゴシック",
    "[tel]=TEL 03-0000-0000",
    "[telLEFT]=8",
    "[telTOP]=-8",
    "[telSIZE]=16",
    "[telFONT]=ＭＳ Ｐゴシック",
    "[fax]=FAX 03-0000-0001",
    "[faxLEFT]=9",
    "[faxTOP]=-9",
    "[faxSIZE]=17",
    "[faxFONT]=ＭＳ Ｐゴシック",
    "[切取位置]=1.2",
    "[請求書色]=1",
    "[納品書色]=2",
    "[受領書色]=3",
    "[伝票控色]=4",
    "[発注書色]=5",
    "[見積依頼書色]=6",
    "[領収証色]=7",
    "[領収証控色]=8",
    "[請求明細書色]=9",
    "[請求明細控色]=10",
    "[ロゴ]=logo.bmp",
    "[ロゴLEFT]=11",
    "[ロゴTOP]=-11",
    "[品名の変更]=商品名",
    "[形状]=規格",
    "[形状幅]=30",
    "[形状幅2]=31",
    "[5/7xBase]=12",
    "[5/7yBase1]=13",
    "[5/7yBase2]=14",
    "[24/36xBase]=15",
    "[24/36yBase]=16",
    "[明細xBase]=17",
    "[明細yBase]=18",
    "[領収証xBase]=19",
    "[領収証yBase1]=20",
    "[領収証yBase2]=21",
    "[枠太さ]=2",
    "[角丸]=40",
    "[住所枠印刷]=有り",
    "[住所枠窓付き封筒用]=1",
    "[住所枠x位置]=22",
    "[明細請求書住所枠x位置]=23",
    "[住所枠y位置]=-24",
    "[住所文字y位置]=25",
    "[ゼロ印字]=1",
    "[年号印刷]=0",
    "[封筒自社名]=印刷する",
    "[封筒宛先x位置]=26",
    "[封筒宛先y位置]=27",
    "[封筒自社名x位置]=28",
    "[封筒自社名y位置]=29",
    "[封筒自社名色]=11",
    "[パンチ穴線]=1",
    "[パンチ穴位置]=-0.5",
    "[パンチ穴位置2]=30",
    "[パンチ穴位置3]=0",
    "[DATA色]=12",
    "[固定文字ﾌｫﾝﾄFONT]=IPAGothic",
    "[固定fontSize]=10",
    "[ﾃﾞｰﾀ文字ﾌｫﾝﾄFONT]=IPAMincho",
    "[ﾃﾞｰﾀ文字ﾌｫﾝﾄSIZE]=9",
    "[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]=IPAPGothic",
    "[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]=11",
    "[伝票小計色]=13",
    "[顧客名SIZE]=12",
    "[振込先]=みどり銀行 本店",
    "[口座番号]=普通 1234567",
    "[名義]=ルメリア商会",
    "[振込先2]=あおば信用金庫",
    "[口座番号2]=当座 7654321",
    "[名義2]=ルメリア商会 代表",
    "[請求書2文言1]=毎度ありがとうございます。",
    "[請求書2文言2]=下記の通りご請求申し上げます。",
    "[納品書2文言1]=毎度ありがとうございます。",
    "[納品書2文言2]=下記の通り納品いたします。",
    "[s領収証y位置]=33",
    "[領収証小]=1",
    "[クロス模様]=1",
    "[領収証控え模様なし]=1",
    "[模様色]=14",
    "[領収証色]=7",
    "[領収証BMP]=moyou.bmp",
    "[数量]=個数",
    "[単位]=単位名",
    "[単価]=価格",
    "[金額]=金額計",
    "[納品書]=納品書（控）",
    "[請求書]=御請求書",
    "[受領書]=受領証",
    "[伝票控]=控",
    "[注文書]=注文書",
    "[見積依頼書]=見積依頼",
    "[合計明細請求書]=合計請求書",
    "[合計明細請求書控え]=合計請求書(控)",
    "[内税表示]=1",
    "[かっこ]=1",
    "[下記]=1",
    "[下記明細]=1",
    "[A5縦]=1",
    "[A5横]=1",
    "[利益率]=1",
    "[書式２号]=1",
    "[自動フォルダチェンジ]=1",
    "[封筒長形３号]=1",
    "[合計印刷]=1",
    "[番号付加]=A-",
    "[コンバートボタン表示]=1",
    "[お買い上げ]=1",
    "[JUSYOTOKOKYAKU2]=1",
    "[NOT_DENPYOU_KEI]=1",
    "[DENPYOU_KEI_GYO_PLUS]=1",
    "[RYO_UTIWAKE_NON]=1",
    "[RUI_CHK]=1",
    "[SOTO_CHK]=1",
    "[HASUU_CHK]=1",
    "[BAK付加]=_office",
    "[KEIGEN_MARK]=※",
};

TEST(PrintFileBytes, FullySetFileInOrderAsCp932WithCrLf) {
    // The bytes are compared as a whole, so the order, the repeated [領収証色]= line and the line ends
    // are all fixed. A line added to the settings file has to be added to kFullySetLines at the
    // same place.
    const QByteArray bytes = maintenance::settingsBytes(fullySet());
    EXPECT_EQ(bytes, cp932Lines(kFullySetLines));
    // Shift-JIS, not UTF-8: 社 is 0x8E 0xD0.
    EXPECT_TRUE(bytes.contains(QByteArray("[\x8e\xd0\x96\xbc]=")));
    // As many line ends as lines: the last line has its CR LF too.
    EXPECT_EQ(bytes.count("\r\n"), kFullySetLines.size());
}

// Flags that are off write no line; the two-valued boxes write their other text.
TEST(PrintFileBytes, OffFlagsWriteNoLineAndPairsTheirOtherText) {
    PrintSettings s = fullySet();
    // The texts and numbers of fullySet stay, so the difference in the number of lines at the end
    // comes from the check boxes alone.
    for (int i = 0; i < maintenance::kBoxCount; ++i)
        if (maintenance::boxSpec(static_cast<Box>(i)).kind == BoxKind::Check)
            s.setOn(static_cast<Box>(i), false);
    const QStringList lines = maintenance::settingsLines(s);
    // filter looks for the text anywhere in a line. The closing "]=" keeps [下記]= from matching
    // [下記明細]=.
    for (const char* flag : {"[パンチ穴線]=",
                             "[領収証小]=",
                             "[クロス模様]=",
                             "[領収証控え模様なし]=",
                             "[内税表示]=",
                             "[かっこ]=",
                             "[下記]=",
                             "[下記明細]=",
                             "[A5縦]=",
                             "[A5横]=",
                             "[利益率]=",
                             "[書式２号]=",
                             "[自動フォルダチェンジ]=",
                             "[封筒長形３号]=",
                             "[合計印刷]=",
                             "[お買い上げ]=",
                             "[JUSYOTOKOKYAKU2]=",
                             "[NOT_DENPYOU_KEI]=",
                             "[DENPYOU_KEI_GYO_PLUS]=",
                             "[RYO_UTIWAKE_NON]=",
                             "[RUI_CHK]=",
                             "[SOTO_CHK]=",
                             "[UTI_CHK]=",
                             "[HIKAZEI_CHK]="}) {
        SCOPED_TRACE(flag);
        EXPECT_TRUE(lines.filter(QString::fromUtf8(flag)).isEmpty());
    }
    // These lines are written in both states. 年号印刷 is turned round: SEIREKI_CHK off writes 1 and
    // on writes 0. [HASUU_CHK]=0 is what remains when all three rounding boxes are off.
    for (const char* pair : {"[住所枠印刷]=無し", "[住所枠窓付き封筒用]=0", "[ゼロ印字]=0", "[年号印刷]=1",
                             "[封筒自社名]=印刷しない", "[コンバートボタン表示]=0", "[HASUU_CHK]=0"}) {
        SCOPED_TRACE(pair);
        EXPECT_TRUE(lines.contains(QString::fromUtf8(pair)));
    }
    // The 21 flags from パンチ穴線 to RUI_CHK are gone, and one line of the tax mode. UTI_CHK and
    // HIKAZEI_CHK take nothing off, as the full file had SOTO_CHK alone.
    EXPECT_EQ(lines.size(), kFullySetLines.size() - 21 - 1);
}

// Lines 152 to 154: the first tax mode that is on, and nothing for the
// others; the rounding line always.
TEST(PrintFileBytes, TaxModeAndRoundingLines) {
    struct Case {
        const char* what;
        // The first three are the tax modes and the last three the rounding, in the order in which
        // the loop sets their boxes.
        bool soto, uti, hikazei, kiri, age, gonyu;
        QStringList lines;
    };
    // The tax mode goes by the order 外税, 内税, 非課税. For the rounding, 切り上げ comes before 四捨五入, and
    // 切り捨て, written as 0, also stands when nothing is ticked.
    const Case cases[] = {
        {"外税 with 内税: 外税 alone",
         true,
         true,
         false,
         true,
         false,
         false,
         {"[SOTO_CHK]=1", "[HASUU_CHK]=0"}},
        {"内税 with 非課税: 内税 alone",
         false,
         true,
         true,
         false,
         true,
         false,
         {"[UTI_CHK]=1", "[HASUU_CHK]=1"}},
        {"非課税", false, false, true, false, false, true, {"[HIKAZEI_CHK]=1", "[HASUU_CHK]=2"}},
        {"none, 切り上げ over 四捨五入", false, false, false, false, true, true, {"[HASUU_CHK]=1"}},
        {"none, nothing ticked: 切り捨て", false, false, false, false, false, false, {"[HASUU_CHK]=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New boxes for each case, with all six set by hand, so the state a window opens with has
        // no part in the result.
        PrintSettings s;
        s.setOn(Box::SOTO_CHK, c.soto);
        s.setOn(Box::UTI_CHK, c.uti);
        s.setOn(Box::HIKAZEI_CHK, c.hikazei);
        s.setOn(Box::KIRI_CHK, c.kiri);
        s.setOn(Box::AGE_CHK, c.age);
        s.setOn(Box::GONYU_CHK, c.gonyu);
        const QStringList lines = maintenance::settingsLines(s);
        QStringList taxLines;
        // [RUI_CHK]= ends like the tax and rounding keys and would be caught as well, so it is
        // left out by its beginning.
        for (const QString& l : lines)
            if (l.contains("_CHK]=") && !l.startsWith("[RUI")) taxLines << l;
        EXPECT_EQ(taxLines, c.lines);
    }
}

// The folder is empty. Reading must not fail on that but give every box checked here its fallback.
// The values are written out, so a changed default has to be changed here too; the next test ties
// the same defaults to what the layouts print.
TEST(PrintFileRead, MissingFileGivesTheWindowItsOpeningValues) {
    TempFolder folder;
    PrintSettings s;
    maintenance::readSettingsFile(s, folder.path(), "PRINT.ixi");
    // Opening values and clear values are two separate sets: this size is 6 here and 9 after
    // clearSettings, and WAKU_FUTOSA is 8 here and 30 there.
    EXPECT_EQ(s.number(Box::TEXT1SIZE), 6);
    EXPECT_EQ(s.number(Box::TEXT2SIZE), 6);
    EXPECT_EQ(s.number(Box::K_NAMESIZE), 15);
    // What the layouts print without the key.
    for (const Box b :
         {Box::sitenSIZE, Box::ubinSIZE, Box::add1SIZE, Box::add2SIZE, Box::telSIZE, Box::faxSIZE})
        EXPECT_EQ(s.number(b), 11) << maintenance::boxSpec(b).name;
    EXPECT_EQ(s.number(Box::KOKYAKU_SIZE), 10);
    EXPECT_EQ(s.number(Box::WAKU_FUTOSA), 8);
    EXPECT_EQ(s.number(Box::KADO_MARUMI), 30);
    EXPECT_TRUE(s.on(Box::JUSYO_WAKU_CHK));
    for (const Box b : {Box::JUSYO_WAKU_X, Box::MEISAI_JUSYO_WAKU_X, Box::JUSYO_WAKU_Y, Box::JUSYO_MOJI_Y})
        EXPECT_EQ(s.number(b), 0) << maintenance::boxSpec(b).name;
    // On means Western years, while the file holds 0 for that state. An absent line therefore
    // turns the box on.
    EXPECT_TRUE(s.on(Box::SEIREKI_CHK));
    EXPECT_TRUE(s.on(Box::FUUTOU_JISYA_CHK));
    EXPECT_FALSE(s.on(Box::PUNCH_CHK));
    EXPECT_FALSE(s.on(Box::ZERO_CHK));
    const Box colours[] = {Box::KVO_IRO,    Box::NOHIN_IRO,   Box::JURYO_IRO,   Box::HIKAE_IRO,
                           Box::CYUMON_IRO, Box::IRAI_IRO,    Box::RYOSYUU_IRO, Box::RYOSYUU_H_IRO,
                           Box::MEISAI_IRO, Box::MEISAI_H_IRO};
    // Entry i belongs to the box at place i of colours. The two arrays must keep the same length
    // and order, as the loop goes by the length of colours alone.
    const int expected[] = {8388608, 32768, 4227327, 0, 8388608, 32768, 16711680, 32768, 8388608, 0};
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(s.number(colours[i]), expected[i]) << maintenance::boxSpec(colours[i]).name;
    EXPECT_EQ(s.number(Box::RYO_COLOR), 16777196);
    EXPECT_EQ(s.number(Box::SYOKEI_IRO), 16711680);
    EXPECT_EQ(s.number(Box::JISYA_COLOR), 16711680);
    // Without a rounding line 切り捨て is on, so one rounding box is chosen from the start; of the tax
    // modes none is.
    EXPECT_TRUE(s.on(Box::KIRI_CHK));
    for (const Box b :
         {Box::AGE_CHK, Box::GONYU_CHK, Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK, Box::RIEKI_CHK,
          Box::MADO_CHK, Box::CROSS_CHK, Box::HIKAE_MOYOU_CHK, Box::A5_TATE_CHK})
        EXPECT_FALSE(s.on(b)) << maintenance::boxSpec(b).name;
    EXPECT_EQ(s.text(Box::K_NAME), "");
}

// Every box written and read back, each check box once on and once off.
// Every number and colour the window shows for a missing key is what the
// layouts print without it: the value the window would write reads in the
// layouts' reader as the missing key does, and the keys the layouts hold no
// default for are 0 on both sides.
TEST(PrintFileRead, EveryShownDefaultIsWhatTheLayoutsPrint) {
    TempFolder folder;
    PrintSettings s;
    maintenance::readSettingsFile(s, folder.path(), "PRINT.ixi");
    // Collects the keys met, for the check in the other direction at the end. As a set it holds a
    // key with two lines once, while listed counts lines.
    QSet<QString> shown;
    int listed = 0;
    // Goes by the lines of the file and not by the boxes, so each key is compared under the name
    // the layouts look it up by.
    for (const maintenance::LineSpec& line : maintenance::settingsLineSpecs()) {
        const maintenance::BoxSpec& spec = maintenance::boxSpec(line.box);
        if (spec.kind != maintenance::BoxKind::Number && spec.kind != maintenance::BoxKind::Colour) continue;
        const QString key = QString::fromUtf8(line.key);
        // Written back as read; no layout reads it.
        if (key == "[TEXT2SIZE]=") continue;
        SCOPED_TRACE(key.toStdString());
        shown << key;
        const int value = s.number(line.box);
        // A PrintIni without text stands for a file that lacks the key; the other holds the one
        // line the window would write. Both are asked through the layouts' own reader, so the
        // comparison is of what would be printed and not of raw text.
        const print::PrintIni missing;
        const print::PrintIni written = print::PrintIni::fromText(key + QString::number(value));
        const auto it = std::find_if(print::kIniDefaults.begin(), print::kIniDefaults.end(),
                                     [&](const print::IniDefault& d) { return d.key == key.toStdString(); });
        // A key without a listed default is not passed over: the box must show
        // kUnlistedIniDefault, or the window would promise something else than the print gives.
        if (it == print::kIniDefaults.end()) {
            EXPECT_EQ(value, print::kUnlistedIniDefault);
            continue;
        }
        ++listed;
        // Colours have a reading function of their own. The limits given for plain numbers are so
        // wide that they do not make two different sizes look equal.
        if (spec.kind == maintenance::BoxKind::Colour)
            EXPECT_EQ(written.settingColor(key), missing.settingColor(key));
        else
            EXPECT_EQ(written.setting(key, -100000, 100000), missing.setting(key, -100000, 100000));
    }
    // Every key the layouts hold a default for is one the window shows.
    for (const print::IniDefault& d : print::kIniDefaults)
        EXPECT_TRUE(shown.contains(QString::fromUtf8(d.key.data(), qsizetype(d.key.size()))))
            << std::string(d.key);
    // At least as many, not exactly: a key that stands on two lines adds to listed twice, while
    // the table of defaults may hold it once.
    EXPECT_GE(listed, int(print::kIniDefaults.size()));
}

TEST(PrintFileRead, EveryBoxRoundTrips) {
    // The two phases are opposite, so each check box passes through the file once on and once off.
    // A flag whose absence was read wrongly would show in one of them.
    for (const int phase : {0, 1}) {
        SCOPED_TRACE(phase == 0 ? "even boxes on" : "odd boxes on");
        const PrintSettings s = every_box::everyBoxSet(phase);
        // Begins as a new window and not as a copy of s, so whatever equals s afterwards was
        // carried by the lines.
        PrintSettings back;
        const QStringList lines = maintenance::settingsLines(s);
        back = readLines(lines);
        every_box::expectSameBoxes(s, back);
        // And the file written again is the same.
        EXPECT_EQ(maintenance::settingsLines(back), lines);
    }
}

// A flag read as "unchanged" keeps the state of the box when its line is absent.
TEST(PrintFileRead, UnchangedFlagsKeepTheirBoxWhenAbsent) {
    PrintSettings start;
    start.setOn(Box::RIEKI_CHK, true);
    start.setOn(Box::ZERO_CHK, true);
    start.setText(Box::YOSIKI2_KVO1_TXT, "前の文例");
    // Lines that settingsLines writes in any state, such as [HASUU_CHK]=, are missing here. In
    // such a file an absent [利益率]= says nothing about the box; OwnFileReadsBackAsWritten shows the
    // same absence read as off.
    const PrintSettings read = readLines({"[社名]=x", "[請求書2文言1]="}, start);
    EXPECT_TRUE(read.on(Box::RIEKI_CHK)) << "unchanged when absent";
    EXPECT_FALSE(read.on(Box::ZERO_CHK)) << "on only for 1";
    EXPECT_EQ(read.text(Box::YOSIKI2_KVO1_TXT), "前の文例") << "only a non-empty phrase is taken";
    EXPECT_EQ(readLines({"[請求書2文言1]=新しい文例"}, start).text(Box::YOSIKI2_KVO1_TXT), "新しい文例");
}

// A file this window wrote is read back as written: a flag line it lacks
// was off, an empty phrase was empty.
TEST(PrintFileRead, OwnFileReadsBackAsWritten) {
    PrintSettings start;
    for (const Box b : {Box::RIEKI_CHK, Box::UTI_HYOUJI_CHK, Box::KAKKO_CHK, Box::CONVERT_CHK, Box::MADO_CHK})
        start.setOn(b, true);
    start.setText(Box::YOSIKI2_KVO1_TXT, "前の文例");
    // The three lines with a value are ones that settingsLines writes whatever the boxes hold.
    // With them present, an absent [利益率]= means off and an empty phrase replaces the earlier one,
    // while in the test above both left their box alone.
    const PrintSettings read = readLines(
        {"[請求書2文言1]=", "[コンバートボタン表示]=0", "[住所枠窓付き封筒用]=0", "[HASUU_CHK]=0"}, start);
    for (const Box b : {Box::RIEKI_CHK, Box::UTI_HYOUJI_CHK, Box::KAKKO_CHK, Box::CONVERT_CHK, Box::MADO_CHK})
        EXPECT_FALSE(read.on(b)) << maintenance::boxSpec(b).name;
    EXPECT_EQ(read.text(Box::YOSIKI2_KVO1_TXT), "");
    // Written anew after a clear, as a profile is loaded: the same file.
    PrintSettings stored = every_box::everyBoxSet(0);
    // clearSettings turns UTI_HYOUJI_CHK and HIKAE_MOYOU_CHK on. A box that is off writes no line,
    // so the reader has to switch them off by itself, or the profile loaded would differ from the
    // one stored.
    stored.setOn(Box::UTI_HYOUJI_CHK, false);
    stored.setOn(Box::KAKKO_CHK, false);
    stored.setOn(Box::HIKAE_MOYOU_CHK, false);
    stored.setText(Box::YOSIKI2_NOHIN2_TXT, "");
    // The opposite phase leaves other states in the boxes that a clear does not touch, RUI_CHK for
    // one. The file has to replace those as well for the two to come out equal.
    PrintSettings cleared = every_box::everyBoxSet(1);
    maintenance::clearSettings(cleared, false);
    EXPECT_EQ(readLines(maintenance::settingsLines(stored), cleared), stored);
}

TEST(PrintFileRead, ValueRules) {
    struct Case {
        const char* what;
        QStringList lines;
        Box box;
        // Counts for number and colour boxes, and on for check boxes; the one that does not fit
        // the kind of the box is a filler.
        int number;
        bool on;
        const char* written; // the line written back, "" for none
    };
    // Decimal values are cut towards zero: 1.29 gives 12 tenths and -0.35 gives -3. 2.3 has no
    // exact binary form and still must give 23, not 22; 99 is 990 tenths and is held at 300. An
    // integer with full-width digits or a trailing blank falls back to the opening value, while
    // 99999 is a number and is held at the box's 5000. An unreadable 伝票小計色 gives 0, an empty one
    // its default. The other colours fall back outside 24 bits: 16777216 is one too many.
    const Case cases[] = {
        {"切取位置 1.29: cut to 1.2", {"[切取位置]=1.29"}, Box::UpDown31, 12, false, "[切取位置]=1.2"},
        {"切取位置 -0.35", {"[切取位置]=-0.35"}, Box::UpDown31, -3, false, "[切取位置]=-0.3"},
        {"切取位置 2.3 stays 2.3", {"[切取位置]=2.3"}, Box::UpDown31, 23, false, "[切取位置]=2.3"},
        {"切取位置 abc: 0", {"[切取位置]=abc"}, Box::UpDown31, 0, false, "[切取位置]=0"},
        {"切取位置 99: held to 30 mm", {"[切取位置]=99"}, Box::UpDown31, 300, false, "[切取位置]=30"},
        {"伝票小計色 empty: blue",
         {"[伝票小計色]="},
         Box::SYOKEI_IRO,
         16711680,
         false,
         "[伝票小計色]=16711680"},
        {"伝票小計色 x: black", {"[伝票小計色]=x"}, Box::SYOKEI_IRO, 0, false, "[伝票小計色]=0"},
        {"伝票小計色 absent: blue", {}, Box::SYOKEI_IRO, 16711680, false, "[伝票小計色]=16711680"},
        {"住所枠印刷 empty: on", {"[住所枠印刷]="}, Box::JUSYO_WAKU_CHK, 0, true, "[住所枠印刷]=有り"},
        {"住所枠印刷 無し: off", {"[住所枠印刷]=無し"}, Box::JUSYO_WAKU_CHK, 0, false, "[住所枠印刷]=無し"},
        {"住所枠印刷 other text: on",
         {"[住所枠印刷]=なし"},
         Box::JUSYO_WAKU_CHK,
         0,
         true,
         "[住所枠印刷]=有り"},
        {"年号印刷 1: era names", {"[年号印刷]=1"}, Box::SEIREKI_CHK, 0, false, "[年号印刷]=1"},
        {"年号印刷 empty: Western", {"[年号印刷]="}, Box::SEIREKI_CHK, 0, true, "[年号印刷]=0"},
        {"封筒自社名 印刷しない",
         {"[封筒自社名]=印刷しない"},
         Box::FUUTOU_JISYA_CHK,
         0,
         false,
         "[封筒自社名]=印刷しない"},
        {"ゼロ印字 2: off", {"[ゼロ印字]=2"}, Box::ZERO_CHK, 0, false, "[ゼロ印字]=0"},
        {"枠太さ 30 stays 30", {"[枠太さ]=30"}, Box::WAKU_FUTOSA, 30, false, "[枠太さ]=30"},
        {"integer abc: fallback", {"[社名SIZE]=abc"}, Box::K_NAMESIZE, 15, false, "[社名SIZE]=15"},
        {"integer 99999: held to the box",
         {"[社名LEFT]=99999"},
         Box::K_NAMELEFT,
         5000,
         false,
         "[社名LEFT]=5000"},
        {"integer full-width １２: fallback",
         {"[社名SIZE]=１２"},
         Box::K_NAMESIZE,
         15,
         false,
         "[社名SIZE]=15"},
        {"integer with trailing blank: fallback",
         {"[社名SIZE]=12 "},
         Box::K_NAMESIZE,
         15,
         false,
         "[社名SIZE]=15"},
        {"colour negative: fallback",
         {"[請求書色]=-16777201"},
         Box::KVO_IRO,
         8388608,
         false,
         "[請求書色]=8388608"},
        {"colour wider than 32 bits: fallback",
         {"[請求書色]=4294967296"},
         Box::KVO_IRO,
         8388608,
         false,
         "[請求書色]=8388608"},
        {"colour above 24 bits: fallback",
         {"[納品書色]=16777216"},
         Box::NOHIN_IRO,
         32768,
         false,
         "[納品書色]=32768"},
        {"colour hexadecimal", {"[納品書色]=$FF"}, Box::NOHIN_IRO, 255, false, "[納品書色]=255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintSettings s = readLines(c.lines);
        if (maintenance::boxSpec(c.box).kind == BoxKind::Check)
            EXPECT_EQ(s.on(c.box), c.on);
        else
            EXPECT_EQ(s.number(c.box), c.number);
        // The value understood is written back, not the text read: 1.29 returns to the file as 1.2
        // and $FF as 255. contains compares whole lines, so a longer number would not pass for the
        // expected one.
        EXPECT_TRUE(maintenance::settingsLines(s).contains(QString::fromUtf8(c.written)));
    }
}

// Numbers read with "." whatever the user's locale.
TEST(PrintFileRead, DecimalPointWhateverTheLocale) {
    // A QLocale made without arguments is a copy of the current default, kept here so that it can
    // be put back.
    const QLocale before;
    // German writes a comma as the decimal point. A reader that followed the locale would take
    // "1,5" for 15 tenths; this one must take "1.5" and give 0 for the other.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const PrintSettings s = readLines({"[パンチ穴位置]=1.5", "[パンチ穴位置2]=1,5"});
    // Put back as soon as the reading is done, so later tests in this process see the earlier
    // default. The line written at the end is formed under that default too.
    QLocale::setDefault(before);
    EXPECT_EQ(s.number(Box::UpDown32), 15);
    EXPECT_EQ(s.number(Box::UpDown52), 0);
    EXPECT_TRUE(maintenance::settingsLines(s).contains("[パンチ穴位置]=1.5"));
}

TEST(PrintFileRead, TaxModeAndRoundingRules) {
    struct Case {
        const char* what;
        QStringList lines;
        Box tax;      // Box::Count: the boxes stay as they were (外税 on)
        Box rounding; // likewise (四捨五入 on)
    };
    // When two tax modes are set, 内税 comes before 非課税, the same order in which they are written.
    // [SOTO_CHK]=0 neither chooses a mode nor takes the present one away. A rounding value that is
    // empty or not 0, 1 or 2 leaves the three boxes as they are.
    const Case cases[] = {
        {"内税 and 非課税: the first", {"[UTI_CHK]=1", "[HIKAZEI_CHK]=1"}, Box::UTI_CHK, Box::GONYU_CHK},
        {"外税 0: no default", {"[SOTO_CHK]=0"}, Box::Count, Box::GONYU_CHK},
        {"非課税", {"[HIKAZEI_CHK]=1"}, Box::HIKAZEI_CHK, Box::GONYU_CHK},
        {"HASUU 0", {"[HASUU_CHK]=0"}, Box::Count, Box::KIRI_CHK},
        {"HASUU 1", {"[HASUU_CHK]=1"}, Box::Count, Box::AGE_CHK},
        {"HASUU 3: no box changes", {"[HASUU_CHK]=3"}, Box::Count, Box::Count},
        {"HASUU empty: no box changes", {"[HASUU_CHK]="}, Box::Count, Box::Count},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSettings start;
        // Not the state a window opens with, which has no tax mode and 切り捨て. So "the boxes stay as
        // they were" can be told from "the boxes fall back to their opening values".
        start.setOn(Box::SOTO_CHK, true);
        start.setOn(Box::KIRI_CHK, false);
        start.setOn(Box::GONYU_CHK, true);
        const PrintSettings s = readLines(c.lines, start);
        // Box::Count is no box; here it is replaced by the box that was on at the start.
        const Box tax = c.tax == Box::Count ? Box::SOTO_CHK : c.tax;
        const Box rounding = c.rounding == Box::Count ? Box::GONYU_CHK : c.rounding;
        // In each case exactly one box of each group may be on afterwards, so choosing a box must
        // also switch its neighbours off.
        for (const Box b : {Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK})
            EXPECT_EQ(s.on(b), b == tax) << maintenance::boxSpec(b).name;
        for (const Box b : {Box::KIRI_CHK, Box::AGE_CHK, Box::GONYU_CHK})
            EXPECT_EQ(s.on(b), b == rounding) << maintenance::boxSpec(b).name;
    }
    // The next save writes the rounding the boxes show.
    PrintSettings start;
    start.setOn(Box::KIRI_CHK, false);
    start.setOn(Box::GONYU_CHK, true);
    // The unknown 3 is not carried through. 四捨五入 stayed on, so the file gets its number, 2.
    EXPECT_TRUE(maintenance::settingsLines(readLines({"[HASUU_CHK]=3"}, start)).contains("[HASUU_CHK]=2"));
}

TEST(PrintFileRead, ProfitRatioFollowsTheValueRead) {
    TempFolder folder;
    // The value has to be exactly 1: "11" begins with it and is still no. The box is on before
    // each read, so the returned profitRatio must come from the file and not from the box.
    for (const auto& [value, profit] : {std::pair{"1", true}, {"0", false}, {"", false}, {"11", false}}) {
        writeBytes(folder.file("PRINT.ixi"), cp932Lines({QString("[利益率]=") + value}));
        PrintSettings s;
        s.setOn(Box::RIEKI_CHK, true);
        EXPECT_EQ(maintenance::readSettingsFile(s, folder.path(), "PRINT.ixi").profitRatio, profit) << value;
    }
}

// The files and keys of earlier editions, which only the reader knows.
TEST(PrintFileRead, EarlierEditions) {
    struct Case {
        const char* what;
        // An empty list makes an empty file, which is enough for the files whose mere presence
        // counts.
        std::map<QString, QStringList> files; // besides PRINT.ixi
        QStringList print;
        Box box;
        int number; // or the box's state for a check box
    };
    // An empty MADO.ixi sets 5/7xBase to 2 and turns the window envelope on against PRINT.ixi. If
    // KEIJO.PRN exists but lacks the width, the result is 0, not the 7 of PRINT.ixi. A filled
    // 1枚目位置 beats 5/7yBase1 (8 over 3), yet gives way to a filled 24/36yBase (5 over 6) and stands
    // in for an empty one. With RHIKAE.PRN the pattern colour comes from RSMALL.PRN or, without
    // that file, is 16777196.
    const Case cases[] = {
        {"KEIJO.PRN gives the shape widths",
         {{"KEIJO.PRN", {"[形状幅]=25", "[形状幅2]=26"}}},
         {"[形状幅]=1", "[形状幅2]=2"},
         Box::SUNPOU_HABA,
         25},
        {"KEIJO.PRN, second width",
         {{"KEIJO.PRN", {"[形状幅]=25", "[形状幅2]=26"}}},
         {"[形状幅2]=2"},
         Box::SUNPOU_HABA2,
         26},
        {"KEIJO.PRN without the key: 0", {{"KEIJO.PRN", {}}}, {"[形状幅]=7"}, Box::SUNPOU_HABA, 0},
        {"MADO.ixi: 5/7 x base 2", {{"MADO.ixi", {}}}, {"[5/7xBase]=9"}, Box::BASE57_X, 2},
        {"MADO.ixi: window envelope on", {{"MADO.ixi", {}}}, {"[住所枠窓付き封筒用]=0"}, Box::MADO_CHK, 1},
        {"1枚目位置 over 5/7yBase1", {}, {"[5/7yBase1]=3", "[1枚目位置]=8"}, Box::BASE57_Y1, 8},
        {"empty 1枚目位置 leaves 5/7yBase1", {}, {"[5/7yBase1]=3", "[1枚目位置]="}, Box::BASE57_Y1, 3},
        {"2枚目位置 over 5/7yBase2", {}, {"[5/7yBase2]=3", "[2枚目位置]=-4"}, Box::BASE57_Y2, -4},
        {"24GYO_YOHAKU.ixi: 24/36 x base 2",
         {{"24GYO_YOHAKU.ixi", {}}},
         {"[24/36xBase]=9"},
         Box::BASE2436_X,
         2},
        {"24/36yBase empty: 1枚目位置", {}, {"[24/36yBase]=", "[1枚目位置]=6"}, Box::BASE2436_Y, 6},
        {"24/36yBase set: its own", {}, {"[24/36yBase]=5", "[1枚目位置]=6"}, Box::BASE2436_Y, 5},
        {"MEISAI_YOHAKU.ixi",
         {{"MEISAI_YOHAKU.ixi", {"[明細余白調整値]=-7"}}},
         {"[明細xBase]=3"},
         Box::MEISAI_X,
         -7},
        {"明細yBase empty: 1枚目位置", {}, {"[1枚目位置]=4"}, Box::MEISAI_Y, 4},
        {"振込先TOP when 振込先2 is missing", {}, {"[振込先TOP]=旧銀行"}, Box::KINYUU2, 0},
        {"RSMALL.PRN: small receipt top",
         {{"RSMALL.PRN", {"[垂直位置]=44"}}},
         {"[s領収証y位置]=1"},
         Box::SRYOSYUU_Y,
         44},
        {"MOYOU.PRN: cross pattern", {{"MOYOU.PRN", {}}}, {}, Box::CROSS_CHK, 1},
        {"RHIKAE.PRN: no pattern on the stub", {{"RHIKAE.PRN", {}}}, {}, Box::HIKAE_MOYOU_CHK, 1},
        {"RHIKAE.PRN: pattern colour from RSMALL.PRN",
         {{"RHIKAE.PRN", {}}, {"RSMALL.PRN", {"[模様色]=255"}}},
         {"[模様色]=65280"},
         Box::RYO_COLOR,
         255},
        {"RHIKAE.PRN without RSMALL.PRN: pale cyan",
         {{"RHIKAE.PRN", {}}},
         {"[模様色]=65280"},
         Box::RYO_COLOR,
         16777196},
        {"pattern colour of the file otherwise", {}, {"[模様色]=65280"}, Box::RYO_COLOR, 65280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder for each case: an old file left over from one case would change the next by
        // being there.
        TempFolder folder;
        for (const auto& [name, lines] : c.files)
            writeBytes(folder.file(name), cp932Lines(lines));
        writeBytes(folder.file("PRINT.ixi"), cp932Lines(c.print));
        PrintSettings s;
        maintenance::readSettingsFile(s, folder.path(), "PRINT.ixi");
        // The expected number serves several kinds. For a check box 1 means on; for the one text
        // case, 振込先TOP, it is a filler and the text is compared instead.
        if (maintenance::boxSpec(c.box).kind == BoxKind::Check)
            EXPECT_EQ(s.on(c.box), c.number == 1);
        else if (maintenance::boxSpec(c.box).kind == BoxKind::Text)
            EXPECT_EQ(s.text(c.box), "旧銀行");
        else
            EXPECT_EQ(s.number(c.box), c.number);
    }
    // Account 2: a non-empty new key wins over the old one.
    const PrintSettings both =
        readLines({"[振込先TOP]=旧銀行", "[振込先2]=新銀行", "[口座番号TOP]=1", "[名義2]="});
    // 振込先2 has both keys and takes the new one, 口座番号2 has the old key alone and takes that, and
    // 名義2 has an empty new key with no old one to fall back on.
    EXPECT_EQ(both.text(Box::KINYUU2), "新銀行");
    EXPECT_EQ(both.text(Box::KOUZA2), "1");
    EXPECT_EQ(both.text(Box::MEIGI2), "");
}

TEST(PrintFileRead, GarbageAndOverlongValues) {
    TempFolder folder;
    // Bytes that are no CP932 text, a NUL, and lines of every ending.
    QByteArray garbage = "\xff\xfe" + platform::toCp932("[社名SIZE]=") + "\x81\r" +
                         platform::toCp932("[社名]=") + "\x82\xa0\x85\x40ok\n";
    // Appended by itself, since a NUL inside a literal would end the text joined with + at that
    // point.
    garbage.append('\0');
    garbage += "\x9f" + platform::toCp932("[枠太さ]=7") + "\r\n";
    writeBytes(folder.file("PRINT.ixi"), garbage);
    PrintSettings s;
    maintenance::readSettingsFile(s, folder.path(), "PRINT.ixi");
    // What follows the key is the single byte 0x81, which is no number, so the opening size
    // stands.
    EXPECT_EQ(s.number(Box::K_NAMESIZE), 15);
    // The key is found although a NUL and a stray byte come before it on its line. 7 is not the
    // opening value, which is 8, so it was read from the file.
    EXPECT_EQ(s.number(Box::WAKU_FUTOSA), 7);
    // What the unreadable bytes turn into is left open; the readable end of the value must survive
    // them.
    EXPECT_TRUE(s.text(Box::K_NAME).endsWith("ok"));

    // 'a' then 150 double-byte characters: the one at bytes 199-200 is not cut in two.
    const QString overlong = "a" + QString(150, QChar(u'あ'));
    // In CP932 the text is 1 + 150 × 2 = 301 bytes long. The limit counts those bytes and not the
    // 151 characters.
    const PrintSettings cut = readLines({"[TEXT1]=" + overlong});
    EXPECT_EQ(cut.text(Box::TEXT1), "a" + QString(99, QChar(u'あ')));
    // 1 + 99 × 2 = 199. One more あ would make 201, so the text ends a byte early instead of
    // keeping half a character.
    EXPECT_EQ(platform::cp932Length(cut.text(Box::TEXT1)), 199);
}

TEST(PrintFileClear, ClearValuesAndWhatTheyLeave) {
    // Starts with every box filled, so a box that the clear changes can be told from one it leaves
    // alone.
    PrintSettings s = fullySet();
    maintenance::clearSettings(s, false);
    EXPECT_EQ(s.text(Box::K_NAME), "");
    EXPECT_EQ(s.text(Box::KAZU_TXT), "");
    EXPECT_EQ(s.number(Box::TEXT1SIZE), 9);
    EXPECT_EQ(s.number(Box::K_NAMESIZE), 15);
    EXPECT_EQ(s.number(Box::WAKU_FUTOSA), 30);
    EXPECT_EQ(s.number(Box::JUSYO_WAKU_X), 0);
    EXPECT_EQ(s.number(Box::KVO_IRO), 8388608);
    EXPECT_EQ(s.number(Box::RYO_COLOR), 16777196);
    EXPECT_TRUE(s.on(Box::JUSYO_WAKU_CHK));
    // PUNCH_CHK and HIKAE_MOYOU_CHK are on after a clear but off in a window that found no file. A
    // clear is therefore no substitute for reading an empty folder.
    EXPECT_TRUE(s.on(Box::PUNCH_CHK));
    EXPECT_TRUE(s.on(Box::HIKAE_MOYOU_CHK));
    EXPECT_TRUE(s.on(Box::UTI_HYOUJI_CHK));
    EXPECT_TRUE(s.on(Box::KIRI_CHK));
    for (const Box b :
         {Box::AGE_CHK, Box::GONYU_CHK, Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK, Box::MADO_CHK,
          Box::FUUTOU_JISYA_CHK, Box::SEIREKI_CHK, Box::RIEKI_CHK, Box::A5_TATE_CHK})
        EXPECT_FALSE(s.on(b)) << maintenance::boxSpec(b).name;
    // Left alone.
    EXPECT_EQ(s.number(Box::UpDown31), 12);
    // These still hold the numbers of fullySet. Code that clears the window before loading a file
    // depends on that file to replace them.
    EXPECT_EQ(s.number(Box::SYOKEI_IRO), 13);
    EXPECT_EQ(s.number(Box::KOKYAKU_SIZE), 12);
    EXPECT_EQ(s.number(Box::JUSYO_WAKU_Y), -24);
    EXPECT_EQ(s.text(Box::MEISAI_TXT), "合計請求書");
    EXPECT_EQ(s.text(Box::BAK_TXT), "_office");
    EXPECT_TRUE(s.on(Box::RUI_CHK));
    EXPECT_TRUE(s.on(Box::CONVERT_CHK));
    // 住所枠y位置 only while "MADO.ixi" exists.
    maintenance::clearSettings(s, true);
    // The second argument tells whether "MADO.ixi" is there: with false the box kept -24 above,
    // with true it goes to 0.
    EXPECT_EQ(s.number(Box::JUSYO_WAKU_Y), 0);
}

TEST(PrintFileText, RefusedTextNamesTheBox) {
    struct Case {
        const char* what;
        QString text;
        bool refused;
        const char* inMessage;
    };
    // The file holds one value on each line, so a line break cannot be kept. A key inside a value
    // is refused because the reader also finds keys that do not begin their line, as the garbage
    // test shows, and would take the rest for that key's value. Tab, ① and both forms of the tilde
    // are accepted; the emoji and 𠮷 have no code in CP932.
    const Case cases[] = {
        {"CR LF", "ルメリア\r\n商会", true, "改行"},
        {"LF alone", "ルメリア\n商会", true, "改行"},
        {"TAB is text", "ルメリア\t商会", false, ""},
        {"circled digit", "①", false, ""},
        {"full-width tilde", "～", false, ""},
        {"wave dash", "〜", false, ""},
        {"another key inside", "xx[社名]=yy", true, "[社名]="},
        {"a key only others read", "[データ文字色]=", true, "[データ文字色]="},
        {"emoji", "店😀", true, "😀"},
        {"a character outside CP932", "𠮷野", true, "𠮷"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrintSettings s;
        s.setText(Box::K_NAME, c.text);
        const auto refused = maintenance::refusedText(s);
        // ASSERT and not EXPECT, as the optional is dereferenced below when a refusal is expected.
        ASSERT_EQ(refused.has_value(), c.refused);
        if (!c.refused) continue;
        EXPECT_EQ(refused->box, Box::K_NAME);
        // The message opens with a label for the user, inner blanks included, and not with the
        // name of the Box value.
        EXPECT_TRUE(refused->message.startsWith("[ 社  名 ]")) << refused->message.toStdString();
        EXPECT_TRUE(refused->message.contains(QString::fromUtf8(c.inMessage)))
            << refused->message.toStdString();
    }
    // Fonts and sizes are checked too; the first box in file order is named.
    PrintSettings s;
    // Two boxes hold text that must be refused. The line of DATA_SIZE comes before that of
    // KEIGEN_MARK, which ends the file, so DATA_SIZE is the one named.
    s.setText(Box::DATA_SIZE, "1\n2");
    s.setText(Box::KEIGEN_MARK, "😀");
    EXPECT_EQ(maintenance::refusedText(s)->box, Box::DATA_SIZE);
}

TEST(PrintFileText, BackupSuffixCleaning) {
    struct Case {
        const char* typed;
        const char* text;
        bool removed;
    };
    // Blanks at the ends go when a refused character goes too: " a:b " becomes "ab". With nothing
    // to refuse the text is left as typed, so " keep " and the three blanks come back whole and
    // removed is false.
    const Case cases[] = {
        {"a\\/b", "ab", true},
        {" a:b ", "ab", true},
        {"*?<>'\";x", "x", true},
        {"バックアップ", "バックアップ", false},
        // 表 is 0x95 0x5C in CP932: its second byte is a backslash's code.
        {"表示", "表示", false},
        {" keep ", " keep ", false},
        {"   ", "   ", false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const maintenance::SuffixCleaning cleaned =
            maintenance::cleanBackupSuffix(QString::fromUtf8(c.typed));
        EXPECT_EQ(cleaned.text, QString::fromUtf8(c.text));
        EXPECT_EQ(cleaned.removed, c.removed);
    }
    // Covers more characters than the cases above try, ! and | among them.
    for (const QChar c : QString("!\"'*/:;<>?\\|"))
        EXPECT_TRUE(maintenance::refusedSuffixCharacter(c)) << QString(c).toStdString();
    // 表 must pass here as well: the check goes by the character and not by its second byte in
    // CP932.
    for (const QChar c : QString("aZ0_-.表"))
        EXPECT_FALSE(maintenance::refusedSuffixCharacter(c)) << QString(c).toStdString();
}

TEST(PrintFileText, TenthsOfAMillimetre) {
    // Whole millimetres are written without a decimal, 300 as "30". For -3, an integer division by
    // ten gives 0, which has no sign, so the minus needs care of its own. Reading turns these
    // texts back into the same tenths, "1.2" into 12.
    const std::pair<int, const char*> cases[] = {{15, "1.5"},   {-3, "-0.3"}, {0, "0"},    {300, "30"},
                                                 {-300, "-30"}, {1, "0.1"},   {-10, "-1"}, {12, "1.2"}};
    for (const auto& [tenths, text] : cases)
        EXPECT_EQ(maintenance::tenthText(tenths), text) << tenths;
}

} // namespace
