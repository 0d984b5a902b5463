// The boxes of the settings window (kind, range, fallback, clear value) and
// the lines of the file in the order they are written.
#include "maintenance/print_settings_table.h"

#include "print/print_ini.h"

namespace maintenance {
namespace {

// limit goes into high, which for a Text box bounds typing and not what a read stores: readPlain
// takes the text at full length. A limit of 0, as for KEIGEN_MARK, means none. Clearing a Text box
// empties it, so the last field is not consulted.
constexpr BoxSpec text(Box b, const char* name, const char* label, int limit, bool cleared = true) {
    // The fields are matched by position: box, name, label, kind, low, high, missing, cleared,
    // clearValue. Several neighbours are plain ints, so a field inserted into BoxSpec or two
    // swapped values would compile and give every row built here a wrong meaning. Change BoxSpec
    // and the helpers together.
    return {b, name, label, BoxKind::Text, 0, limit, 0, cleared, 0};
}
// Base of offset, size and place. The fallback of a missing key and the clear value are separate
// on purpose of the table: TEXT2SIZE reads as 6 when its key is missing, but the clear sets it to
// 9.
constexpr BoxSpec number(Box b, const char* name, const char* label, int low, int high, int missing,
                         bool cleared, int clearValue) {
    // clearSettings stores clearValue without looking at low and high. A row that is cleared
    // therefore needs a clear value inside its own range; for a row marked kLeft, such as
    // KOKYAKU_SIZE with range 1 to 100 and clear value 0, it is not used.
    return {b, name, label, BoxKind::Number, low, high, missing, cleared, clearValue};
}
// An offset in millimetres: ±5000, 0 when missing.
constexpr BoxSpec offset(Box b, const char* name, const char* label, bool cleared = true) {
    // The same limits hold for older keys: readOlderEditions reads "[1枚目位置]=" with the rows of
    // BASE57_Y1, BASE2436_Y and MEISAI_Y, each built here. Narrowing the range would change how
    // those older files are read as well.
    return number(b, name, label, -5000, 5000, 0, cleared, 0);
}
// A font size of the company block: 1 .. 100.
constexpr BoxSpec size(Box b, const char* name, const char* label, int missing, int clearValue) {
    // A size box takes part in every clear, and 0 lies outside its range, so the clear value has
    // to be given: 15 for K_NAMESIZE, 9 for the other rows built here.
    return number(b, name, label, 1, 100, missing, true, clearValue);
}
// A position of the frames and envelopes: ±300.
constexpr BoxSpec place(Box b, const char* name, const char* label, int missing, bool cleared) {
    // The clear value is fixed at 0, whatever the fallback is: JUSYO_WAKU_X takes the layouts'
    // default when its key is missing, but 0 from the clear. For JUSYO_WAKU_Y the 0 comes from
    // clearSettings itself, so a change here would not reach it.
    return number(b, name, label, -300, 300, missing, cleared, 0);
}
// The box holds tenths, so -300 to 300 stands for -30.0 to 30.0 mm; 15 is written as "1.5".
// Reading does not consult these limits or the fallback: tenthsOf passes its own -30, 30 and 0 in
// millimetres. A wider range has to be entered in both places.
constexpr BoxSpec tenth(Box b, const char* name, const char* label, bool cleared) {
    return {b, name, label, BoxKind::Tenth, -300, 300, 0, cleared, 0};
}
// The fallback doubles as the clear value, so one number per row decides both. low and high stay 0
// because a colour has no range here: colourOf passes on nothing but the fallback, and the clear
// stores the number directly.
constexpr BoxSpec colour(Box b, const char* name, const char* label, int missing, bool cleared = true) {
    return {b, name, label, BoxKind::Colour, 0, 0, missing, cleared, missing};
}
// A font box is cleared to empty text, and an empty or missing line also reads as empty, with no
// face name filled in here. One box may serve several lines: UBIN_FONT is written under the five
// FONT keys of 〒, 住所, 住所2, tel and fax.
constexpr BoxSpec font(Box b, const char* name, const char* label) {
    return {b, name, label, BoxKind::Font, 0, 0, 0, true, 0};
}
// Unlike the rows of size, the value stays text from file to box and back. No range or fallback
// applies, so an empty size remains empty, and what the file holds is written again unchanged.
// refusedText checks it like other text for that reason.
constexpr BoxSpec fontSize(Box b, const char* name, const char* label) {
    return {b, name, label, BoxKind::Size, 0, 0, 0, true, 0};
}
// clearOn ends up as clearValue 1 or 0, which clearSettings tests against 0. missing stays 0 and
// is not consulted for a Check box: what a missing line means is decided by the ReadRule of its
// line, or by readSettingsFile for tax mode and rounding.
constexpr BoxSpec check(Box b, const char* name, const char* label, bool cleared, bool clearOn = false) {
    return {b, name, label, BoxKind::Check, 0, 0, 0, cleared, clearOn ? 1 : 0};
}

// What a missing key of the layouts shows: what the layouts print without it.
constexpr int printed(std::string_view key) {
    // Evaluated while compiling, since kBoxes is constexpr, so iniDefault has to stay constexpr
    // too. The key is spelled as in the file, with brackets and "=". Taking the default from there
    // keeps the box in step with the layouts: a changed default reaches the window without an edit
    // to this table.
    return print::iniDefault(key);
}

constexpr bool kLeft = false; // the clear leaves the box alone

// boxSpec uses the Box value as the index, so row n has to describe the box numbered n. A new box
// needs its entry in the enum before Count and its row at the same place here, and a line in
// kLines if the file is to hold it. The labels are more than captions: refusedText puts them into
// its messages through boxName. AGE_CHK and GONYU_CHK have rows but no lines of their own, as the
// rounding line written for KIRI_CHK speaks for all three.
constexpr std::array<BoxSpec, kBoxCount> kBoxes = {{
    text(Box::SET_NAME, "SET_NAME", "設定名", 100),
    text(Box::TEXT1, "TEXT1", "テキスト①", 100),
    offset(Box::TEXT1LEFT, "TEXT1LEFT", "テキスト① mm右へ"),
    offset(Box::TEXT1TOP, "TEXT1TOP", "テキスト① mm下へ"),
    size(Box::TEXT1SIZE, "TEXT1SIZE", "テキスト① サイズ", printed("[TEXT1SIZE]="), 9),
    font(Box::TXT1_FONT, "TXT1_FONT", "テキスト①② フォント"),
    text(Box::TEXT2, "TEXT2", "テキスト②", 100),
    offset(Box::TEXT2LEFT, "TEXT2LEFT", "テキスト② mm右へ"),
    offset(Box::TEXT2TOP, "TEXT2TOP", "テキスト② mm下へ"),
    size(Box::TEXT2SIZE, "TEXT2SIZE", "テキスト② サイズ", 6, 9),
    text(Box::K_NAME, "K_NAME", "社  名", 100),
    offset(Box::K_NAMELEFT, "K_NAMELEFT", "社名 mm右へ"),
    offset(Box::K_NAMETOP, "K_NAMETOP", "社名 mm下へ"),
    size(Box::K_NAMESIZE, "K_NAMESIZE", "社名 サイズ", printed("[社名SIZE]="), 15),
    font(Box::K_NAME_FONT, "K_NAME_FONT", "社名 フォント"),
    text(Box::siten, "siten", "支店等", 100),
    offset(Box::sitenLEFT, "sitenLEFT", "支店等 mm右へ"),
    offset(Box::sitenTOP, "sitenTOP", "支店等 mm下へ"),
    size(Box::sitenSIZE, "sitenSIZE", "支店等 サイズ", printed("[支店SIZE]="), 9),
    font(Box::SITEN_FONT, "SITEN_FONT", "支店等 フォント"),
    text(Box::ubin, "ubin", "〒", 100),
    offset(Box::ubinLEFT, "ubinLEFT", "〒 mm右へ"),
    offset(Box::ubinTOP, "ubinTOP", "〒 mm下へ"),
    size(Box::ubinSIZE, "ubinSIZE", "〒 サイズ", printed("[〒SIZE]="), 9),
    font(Box::UBIN_FONT, "UBIN_FONT", "〒・住所 フォント"),
    text(Box::add1, "add1", "住所", 100),
    offset(Box::add1LEFT, "add1LEFT", "住所 mm右へ"),
    offset(Box::add1TOP, "add1TOP", "住所 mm下へ"),
    size(Box::add1SIZE, "add1SIZE", "住所 サイズ", printed("[住所SIZE]="), 9),
    text(Box::add2, "add2", "住所２", 100),
    offset(Box::add2LEFT, "add2LEFT", "住所２ mm右へ"),
    offset(Box::add2TOP, "add2TOP", "住所２ mm下へ"),
    size(Box::add2SIZE, "add2SIZE", "住所２ サイズ", printed("[住所2SIZE]="), 9),
    text(Box::tel, "tel", "ＴＥＬ/FAX", 100),
    offset(Box::telLEFT, "telLEFT", "ＴＥＬ/FAX mm右へ"),
    offset(Box::telTOP, "telTOP", "ＴＥＬ/FAX mm下へ"),
    size(Box::telSIZE, "telSIZE", "ＴＥＬ/FAX サイズ", printed("[telSIZE]="), 9),
    text(Box::fax, "fax", "メール", 100),
    offset(Box::faxLEFT, "faxLEFT", "メール mm右へ"),
    offset(Box::faxTOP, "faxTOP", "メール mm下へ"),
    size(Box::faxSIZE, "faxSIZE", "メール サイズ", printed("[faxSIZE]="), 9),
    tenth(Box::UpDown31, "UpDown31", "切り取り線位置", kLeft),
    colour(Box::KVO_IRO, "KVO_IRO", "請求書色", printed("[請求書色]=")),
    colour(Box::NOHIN_IRO, "NOHIN_IRO", "納品書色", printed("[納品書色]=")),
    colour(Box::JURYO_IRO, "JURYO_IRO", "受領書色", printed("[受領書色]=")),
    colour(Box::HIKAE_IRO, "HIKAE_IRO", "伝票控色", printed("[伝票控色]=")),
    colour(Box::CYUMON_IRO, "CYUMON_IRO", "発注書色", printed("[発注書色]=")),
    colour(Box::IRAI_IRO, "IRAI_IRO", "見積依頼書色", printed("[見積依頼書色]=")),
    colour(Box::RYOSYUU_IRO, "RYOSYUU_IRO", "領収証色", printed("[領収証色]=")),
    colour(Box::RYOSYUU_H_IRO, "RYOSYUU_H_IRO", "領収証控え色", printed("[領収証控色]=")),
    colour(Box::MEISAI_IRO, "MEISAI_IRO", "明細請求書色", printed("[請求明細書色]=")),
    colour(Box::MEISAI_H_IRO, "MEISAI_H_IRO", "明細請求控え", printed("[請求明細控色]=")),
    text(Box::LOGO_NAME, "LOGO_NAME", "ロゴマークファイル", 12),
    offset(Box::LOGO_LEFT, "LOGO_LEFT", "ロゴマーク印字位置 mm右へ"),
    offset(Box::LOGO_TOP, "LOGO_TOP", "ロゴマーク印字位置 mm下へ"),
    text(Box::HINMEI, "HINMEI", "品　　　名＝", 100),
    text(Box::SUNPOU, "SUNPOU", "形状・寸法＝", 50),
    offset(Box::SUNPOU_HABA, "SUNPOU_HABA", "印刷幅"),
    offset(Box::SUNPOU_HABA2, "SUNPOU_HABA2", "請求明細書印刷幅"),
    offset(Box::BASE57_X, "BASE57_X", "５・７行 全体の印字位置"),
    offset(Box::BASE57_Y1, "BASE57_Y1", "５・７行 上半分上端位置"),
    offset(Box::BASE57_Y2, "BASE57_Y2", "５・７行 下半分上端位置", kLeft),
    offset(Box::BASE2436_X, "BASE2436_X", "２４・３６行 全体の印字位置"),
    offset(Box::BASE2436_Y, "BASE2436_Y", "２４・３６行 上端位置"),
    offset(Box::MEISAI_X, "MEISAI_X", "明細請求書 全体の印字位置"),
    offset(Box::MEISAI_Y, "MEISAI_Y", "明細請求書 上端位置"),
    offset(Box::RYOSYUU_X, "RYOSYUU_X", "領収証 全体の印字位置", kLeft),
    offset(Box::RYOSYUU_Y1, "RYOSYUU_Y1", "領収証 上半分上端位置", kLeft),
    offset(Box::RYOSYUU_Y2, "RYOSYUU_Y2", "領収証 下半分上端位置", kLeft),
    // 0 to 30, so that the clear value 30 is held as it is.
    number(Box::WAKU_FUTOSA, "WAKU_FUTOSA", "枠太さ", 0, 30, printed("[枠太さ]="), true, 30),
    number(Box::KADO_MARUMI, "KADO_MARUMI", "角の丸み", 0, 300, printed("[角丸]="), true, 30),
    check(Box::JUSYO_WAKU_CHK, "JUSYO_WAKU_CHK", "住所枠印刷する", true, true),
    check(Box::MADO_CHK, "MADO_CHK", "住所枠を窓付き封筒用にする", true),
    place(Box::JUSYO_WAKU_X, "JUSYO_WAKU_X", "住所枠印刷位置", printed("[住所枠x位置]="), true),
    place(Box::MEISAI_JUSYO_WAKU_X, "MEISAI_JUSYO_WAKU_X", "明細請求書住所枠印刷位置",
          printed("[明細請求書住所枠x位置]="), kLeft),
    // Cleared only while "MADO.ixi" exists (clearSettings).
    place(Box::JUSYO_WAKU_Y, "JUSYO_WAKU_Y", "住所枠印刷高さ", printed("[住所枠y位置]="), kLeft),
    place(Box::JUSYO_MOJI_Y, "JUSYO_MOJI_Y", "住所文字印刷位置", printed("[住所文字y位置]="), true),
    check(Box::ZERO_CHK, "ZERO_CHK", "ゼロ（0）の印字する", true),
    check(Box::SEIREKI_CHK, "SEIREKI_CHK", "西暦印字する", true),
    check(Box::FUUTOU_JISYA_CHK, "FUUTOU_JISYA_CHK", "封筒自社名印刷する。", true),
    place(Box::FUUTOU_ATESAKI_X, "FUUTOU_ATESAKI_X", "宛先位置 mm右へ", 0, true),
    place(Box::FUUTOU_ATESAKI_Y, "FUUTOU_ATESAKI_Y", "宛先位置 mm下へ", 0, kLeft),
    place(Box::FUUTOU_JISYA_X, "FUUTOU_JISYA_X", "自社名位置 mm右へ", 0, kLeft),
    place(Box::FUUTOU_JISYA_Y, "FUUTOU_JISYA_Y", "自社名位置 mm下へ", 0, kLeft),
    colour(Box::JISYA_COLOR, "JISYA_COLOR", "自社名フォント色", printed("[封筒自社名色]=")),
    check(Box::PUNCH_CHK, "PUNCH_CHK", "パンチ穴用中心補助線印刷する", true, true),
    tenth(Box::UpDown32, "UpDown32", "パンチ穴用中央線位置", true),
    tenth(Box::UpDown52, "UpDown52", "パンチ穴用中央線位置２", kLeft),
    tenth(Box::UpDown56, "UpDown56", "パンチ穴用中央線位置３", kLeft),
    colour(Box::DATA_IRO, "DATA_IRO", "データ文字色", printed("[DATA色]=")),
    font(Box::KOTEI_FONT, "KOTEI_FONT", "固定文字フォント"),
    fontSize(Box::KOTEI_SIZE, "KOTEI_SIZE", "固定文字フォントサイズ"),
    font(Box::DATA_FONT, "DATA_FONT", "データ文字フォント"),
    fontSize(Box::DATA_SIZE, "DATA_SIZE", "データ文字フォントサイズ"),
    font(Box::SUUTI_FONT, "SUUTI_FONT", "数値フォント"),
    fontSize(Box::SUUTI_SIZE, "SUUTI_SIZE", "数値フォントサイズ"),
    // The fallback 16711680 is for an empty value; a value that is no
    // number reads as 0 (readSettingsFile).
    colour(Box::SYOKEI_IRO, "SYOKEI_IRO", "明細請求書の「伝票小計」色", printed("[伝票小計色]="), kLeft),
    number(Box::KOKYAKU_SIZE, "KOKYAKU_SIZE", "顧客名・宛先などのフォントサイズ→", 1, 100,
           printed("[顧客名SIZE]="), kLeft, 0),
    text(Box::KINYUU, "KINYUU", "金融機関名 ＝", 100),
    text(Box::KOUZA, "KOUZA", "口座番号　＝", 100),
    text(Box::MEIGI, "MEIGI", "口座名義　＝", 100),
    text(Box::KINYUU2, "KINYUU2", "金融機関名2 ＝", 100),
    text(Box::KOUZA2, "KOUZA2", "口座番号2　＝", 100),
    text(Box::MEIGI2, "MEIGI2", "口座名義2　＝", 100),
    text(Box::YOSIKI2_KVO1_TXT, "YOSIKI2_KVO1_TXT", "様式２請求文例1　＝", 100, kLeft),
    text(Box::YOSIKI2_KVO2_TXT, "YOSIKI2_KVO2_TXT", "様式２請求文例2　＝", 100, kLeft),
    text(Box::YOSIKI2_NOHIN1_TXT, "YOSIKI2_NOHIN1_TXT", "様式２納品文例1　＝", 100, kLeft),
    text(Box::YOSIKI2_NOHIN2_TXT, "YOSIKI2_NOHIN2_TXT", "様式２納品文例2　＝", 100, kLeft),
    number(Box::SRYOSYUU_Y, "SRYOSYUU_Y", "小さい領収証印刷位置上端位置", 0, 300, 0, true, 0),
    check(Box::RYOSYUU_SMALL_CHK, "RYOSYUU_SMALL_CHK", "領収証小さいサイズにする", true),
    check(Box::CROSS_CHK, "CROSS_CHK", "小さい領収証模様をクロスにする", true),
    check(Box::HIKAE_MOYOU_CHK, "HIKAE_MOYOU_CHK", "領収証模様控えは印刷しない", true, true),
    colour(Box::RYO_COLOR, "RYO_COLOR", "小さい領収証の模様の色", printed("[模様色]=")),
    text(Box::MOYOU_FILE, "MOYOU_FILE", "領収証内模様ファイル↓", 12, kLeft),
    text(Box::KAZU_TXT, "KAZU_TXT", "数　量 ＝", 20),
    text(Box::TANI_TXT, "TANI_TXT", "単　位 ＝", 20),
    text(Box::TANKA_TXT, "TANKA_TXT", "単　価 ＝", 20),
    text(Box::KIN_TXT, "KIN_TXT", "金　額 ＝", 20),
    text(Box::NOHIN_TXT, "NOHIN_TXT", "納品書 ＝", 20),
    text(Box::KVO_TXT, "KVO_TXT", "請求書 ＝", 20),
    text(Box::JURYO_TXT, "JURYO_TXT", "受領書 ＝", 20),
    text(Box::HIKAE_TXT, "HIKAE_TXT", "伝票控 ＝", 20),
    text(Box::CYUMON_TXT, "CYUMON_TXT", "発注書 ＝", 20),
    text(Box::IRAI_TXT, "IRAI_TXT", "見積依頼書 ＝", 36),
    text(Box::MEISAI_TXT, "MEISAI_TXT", "合計明細請求書 ＝", 36, kLeft),
    text(Box::MEISAI_H_TXT, "MEISAI_H_TXT", "合計明細請求書(控) ＝", 36, kLeft),
    check(Box::UTI_HYOUJI_CHK, "UTI_HYOUJI_CHK", "内税時に「税額」表示を「内税」表示にする", true, true),
    check(Box::KAKKO_CHK, "KAKKO_CHK", "内税時に消費税額を（）で囲む", true, true),
    check(Box::KAKI_CHK, "KAKI_CHK", "「下記の通り・・・・」を印字しない", true),
    check(Box::KAKI_MEISAI_CHK, "KAKI_MEISAI_CHK", "明細請求書の「・・・下記の通り・・・・」を印字しない",
          kLeft),
    check(Box::A5_TATE_CHK, "A5_TATE_CHK",
          "５・７行伝票印刷・領収証印刷でプリンタの用紙設定を「Ａ５」・ "
          "「印刷の向き横」・「用紙タテ挿入」で使用する",
          true),
    check(Box::A5_YOKO_CHK, "A5_YOKO_CHK",
          "プリンタの用紙設定を「Ａ５」 「印刷の向き縦」「用紙ヨコ挿入」で使用する", true),
    check(Box::RIEKI_CHK, "RIEKI_CHK", "原価率を利益率表示にする。", true),
    check(Box::SYOSIKI2_CHK, "SYOSIKI2_CHK", "書式２号", kLeft),
    check(Box::AUTO_FOLDER_CHK, "AUTO_FOLDER_CHK", "伝票登録時に「自動フォルダ切替機能」を使う。", kLeft),
    check(Box::NAGA3_CHK, "NAGA3_CHK", "プリンタの用紙設定を封筒長形３号で印刷する。", kLeft),
    check(Box::GOUKEI_CHK, "GOUKEI_CHK", "「税込」の印刷を「合計」にする。", kLeft),
    text(Box::FUKA, "FUKA", "伝票№の前に左記の文字列を付加します。", 20, kLeft),
    check(Box::CONVERT_CHK, "CONVERT_CHK", "「コンバート」ボタンを表示しない。", kLeft),
    check(Box::OKAIAGE_CHK, "OKAIAGE_CHK", "様式２号の「この度はお買い上げ・・・・」を印字しない。", kLeft),
    check(Box::JUSYO_KOKYAKU2_CHK, "JUSYO_KOKYAKU2_CHK", "「一覧」表示の住所を顧客名２に変更する。", kLeft),
    check(Box::NOT_DENPYOU_KEI_CHK, "NOT_DENPYOU_KEI_CHK", "明細請求書に「伝票計」を印刷しない。", kLeft),
    check(Box::DENPYOU_KEI_GYO_CHK, "DENPYOU_KEI_GYO_CHK", "明細請求書の「伝票計」の後に１行空ける。", kLeft),
    check(Box::RYO_UTIWAKE_CHK, "RYO_UTIWAKE_CHK", "領収証の内訳を印刷しない。", kLeft),
    check(Box::RUI_CHK, "RUI_CHK", "『 類 』 項目を使用する。", kLeft),
    check(Box::SOTO_CHK, "SOTO_CHK", "外税伝票を規定値にする", true),
    check(Box::UTI_CHK, "UTI_CHK", "内税伝票を規定値にする", true),
    check(Box::HIKAZEI_CHK, "HIKAZEI_CHK", "非課税伝票を規定値にする", true),
    check(Box::KIRI_CHK, "KIRI_CHK", "切り捨てを規定値にする", true, true),
    check(Box::AGE_CHK, "AGE_CHK", "切り上げを規定値にする", true),
    check(Box::GONYU_CHK, "GONYU_CHK", "四捨五入を規定値にする", true),
    text(Box::BAK_TXT, "BAK_TXT", "バックアップファイル名に付加する文字列", 20, kLeft),
    text(Box::KEIGEN_MARK, "KEIGEN_MARK", "軽減税率マークを変更する", 0, kLeft),
}};

// Finds swapped, repeated and missing rows alike. Too few rows still make a valid array, because
// the rest is filled with zeros; such a row claims Box 0, SET_NAME, at a later place and fails the
// comparison. Without this check boxSpec could hand out the range and kind of a neighbouring box.
constexpr bool inBoxOrder() {
    for (int i = 0; i < kBoxCount; ++i)
        if (kBoxes[static_cast<size_t>(i)].box != static_cast<Box>(i)) return false;
    return true;
}
static_assert(inBoxOrder(), "one row per box, in the order of Box");

// For boxes that hold text or a number. The kind of the box picks how the line is read and
// written, so the row needs no more than key and box. It does not suit a Check box: readPlain
// passes over that kind, and valueText would write its unused text.
constexpr LineSpec value(const char* key, Box b) {
    return {key, b, LineForm::Value, ReadRule::Plain};
}
// Written from a box that another line reads.
constexpr LineSpec alias(const char* key, Box b) {
    // Without ReadRule::None the later line would overwrite the box. If a file gives "A" for
    // "[TEXT1FONT]=" and "B" for "[TEXT2FONT]=", TXT1_FONT becomes "A", and the next write puts
    // "A" under both keys.
    return {key, b, LineForm::Value, ReadRule::None};
}
// readLine treats these like Plain lines; the rule marks that readOlderEditions or
// readSettingsFile may replace the result afterwards. The form is given for the tax-mode and
// rounding lines, whose Check boxes readPlain leaves for that later step.
constexpr LineSpec special(const char* key, Box b, LineForm form = LineForm::Value) {
    return {key, b, form, ReadRule::Special};
}
// Off gives no line at all, so a reader has to take absence as an answer, and the read rule says
// which: kOnlyFor makes it off, while kUnchanged makes it off in a file of this window and leaves
// the box alone in an older one.
constexpr LineSpec flag(const char* key, Box b, ReadRule read) {
    return {key, b, LineForm::Flag, read};
}
// Both states are written, so a missing line shows that the file is older or incomplete. The read
// rule compares with one of the two texts: Unless with off, so that unknown text means on, and
// OnlyFor with on, so that it means off. "[年号印刷]=" has its texts reversed, "0" for on.
constexpr LineSpec pair(const char* key, Box b, const char* on, const char* off, ReadRule read) {
    return {key, b, LineForm::Pair, read, on, off};
}
// An empty line is a real value in a file of this window and empties the box. In an older file it
// counts like a missing one, and the box keeps its text.
constexpr LineSpec unchangedText(const char* key, Box b) {
    return {key, b, LineForm::Value, ReadRule::Unchanged};
}

constexpr ReadRule kOnlyFor = ReadRule::OnlyFor;
// The outcome can depend on what the PrintSettings held before the read. Reading an older file
// over a fresh value and over a filled one may give different boxes, so the caller's choice of
// starting value matters for these lines.
constexpr ReadRule kUnchanged = ReadRule::Unchanged;

// The order is that of the file and also the order of reading. A key carries its brackets and "=",
// because settingsLines appends the value directly. Some keys are spelled out again in
// readSettingsFile, among them "[HASUU_CHK]=", "[利益率]=" and the tax-mode keys, so a renamed key
// has to be changed there too. "[領収証色]=" stands here twice: the first row reads and writes it, the
// second writes it once more from the same box, so both lines carry the same colour.
constexpr std::array<LineSpec, 157> kLines = {{
    value("[設定名]=", Box::SET_NAME),
    value("[TEXT1]=", Box::TEXT1),
    value("[TEXT1LEFT]=", Box::TEXT1LEFT),
    value("[TEXT1TOP]=", Box::TEXT1TOP),
    value("[TEXT1SIZE]=", Box::TEXT1SIZE),
    value("[TEXT1FONT]=", Box::TXT1_FONT),
    value("[TEXT2]=", Box::TEXT2),
    value("[TEXT2LEFT]=", Box::TEXT2LEFT),
    value("[TEXT2TOP]=", Box::TEXT2TOP),
    value("[TEXT2SIZE]=", Box::TEXT2SIZE),
    alias("[TEXT2FONT]=", Box::TXT1_FONT),
    value("[社名]=", Box::K_NAME),
    value("[社名LEFT]=", Box::K_NAMELEFT),
    value("[社名TOP]=", Box::K_NAMETOP),
    value("[社名SIZE]=", Box::K_NAMESIZE),
    value("[社名FONT]=", Box::K_NAME_FONT),
    value("[支店]=", Box::siten),
    value("[支店LEFT]=", Box::sitenLEFT),
    value("[支店TOP]=", Box::sitenTOP),
    value("[支店SIZE]=", Box::sitenSIZE),
    value("[支店FONT]=", Box::SITEN_FONT),
    value("[〒]=", Box::ubin),
    value("[〒LEFT]=", Box::ubinLEFT),
    value("[〒TOP]=", Box::ubinTOP),
    value("[〒SIZE]=", Box::ubinSIZE),
    value("[〒FONT]=", Box::UBIN_FONT),
    value("[住所]=", Box::add1),
    value("[住所LEFT]=", Box::add1LEFT),
    value("[住所TOP]=", Box::add1TOP),
    value("[住所SIZE]=", Box::add1SIZE),
    alias("[住所FONT]=", Box::UBIN_FONT),
    value("[住所2]=", Box::add2),
    value("[住所2LEFT]=", Box::add2LEFT),
    value("[住所2TOP]=", Box::add2TOP),
    value("[住所2SIZE]=", Box::add2SIZE),
    alias("[住所2FONT]=", Box::UBIN_FONT),
    value("[tel]=", Box::tel),
    value("[telLEFT]=", Box::telLEFT),
    value("[telTOP]=", Box::telTOP),
    value("[telSIZE]=", Box::telSIZE),
    alias("[telFONT]=", Box::UBIN_FONT),
    value("[fax]=", Box::fax),
    value("[faxLEFT]=", Box::faxLEFT),
    value("[faxTOP]=", Box::faxTOP),
    value("[faxSIZE]=", Box::faxSIZE),
    alias("[faxFONT]=", Box::UBIN_FONT),
    value("[切取位置]=", Box::UpDown31),
    value("[請求書色]=", Box::KVO_IRO),
    value("[納品書色]=", Box::NOHIN_IRO),
    value("[受領書色]=", Box::JURYO_IRO),
    value("[伝票控色]=", Box::HIKAE_IRO),
    value("[発注書色]=", Box::CYUMON_IRO),
    value("[見積依頼書色]=", Box::IRAI_IRO),
    value("[領収証色]=", Box::RYOSYUU_IRO),
    value("[領収証控色]=", Box::RYOSYUU_H_IRO),
    value("[請求明細書色]=", Box::MEISAI_IRO),
    value("[請求明細控色]=", Box::MEISAI_H_IRO),
    value("[ロゴ]=", Box::LOGO_NAME),
    value("[ロゴLEFT]=", Box::LOGO_LEFT),
    value("[ロゴTOP]=", Box::LOGO_TOP),
    value("[品名の変更]=", Box::HINMEI),
    value("[形状]=", Box::SUNPOU),
    special("[形状幅]=", Box::SUNPOU_HABA),
    special("[形状幅2]=", Box::SUNPOU_HABA2),
    special("[5/7xBase]=", Box::BASE57_X),
    special("[5/7yBase1]=", Box::BASE57_Y1),
    special("[5/7yBase2]=", Box::BASE57_Y2),
    special("[24/36xBase]=", Box::BASE2436_X),
    special("[24/36yBase]=", Box::BASE2436_Y),
    special("[明細xBase]=", Box::MEISAI_X),
    special("[明細yBase]=", Box::MEISAI_Y),
    value("[領収証xBase]=", Box::RYOSYUU_X),
    value("[領収証yBase1]=", Box::RYOSYUU_Y1),
    value("[領収証yBase2]=", Box::RYOSYUU_Y2),
    value("[枠太さ]=", Box::WAKU_FUTOSA),
    value("[角丸]=", Box::KADO_MARUMI),
    pair("[住所枠印刷]=", Box::JUSYO_WAKU_CHK, "有り", "無し", ReadRule::Unless),
    pair("[住所枠窓付き封筒用]=", Box::MADO_CHK, "1", "0", kUnchanged),
    value("[住所枠x位置]=", Box::JUSYO_WAKU_X),
    value("[明細請求書住所枠x位置]=", Box::MEISAI_JUSYO_WAKU_X),
    value("[住所枠y位置]=", Box::JUSYO_WAKU_Y),
    value("[住所文字y位置]=", Box::JUSYO_MOJI_Y),
    pair("[ゼロ印字]=", Box::ZERO_CHK, "1", "0", kOnlyFor),
    // 0 is Western years, the box that is on.
    pair("[年号印刷]=", Box::SEIREKI_CHK, "0", "1", ReadRule::Unless),
    pair("[封筒自社名]=", Box::FUUTOU_JISYA_CHK, "印刷する", "印刷しない", ReadRule::Unless),
    value("[封筒宛先x位置]=", Box::FUUTOU_ATESAKI_X),
    value("[封筒宛先y位置]=", Box::FUUTOU_ATESAKI_Y),
    value("[封筒自社名x位置]=", Box::FUUTOU_JISYA_X),
    value("[封筒自社名y位置]=", Box::FUUTOU_JISYA_Y),
    value("[封筒自社名色]=", Box::JISYA_COLOR),
    flag("[パンチ穴線]=", Box::PUNCH_CHK, kOnlyFor),
    value("[パンチ穴位置]=", Box::UpDown32),
    value("[パンチ穴位置2]=", Box::UpDown52),
    value("[パンチ穴位置3]=", Box::UpDown56),
    value("[DATA色]=", Box::DATA_IRO),
    value("[固定文字ﾌｫﾝﾄFONT]=", Box::KOTEI_FONT),
    value("[固定fontSize]=", Box::KOTEI_SIZE),
    value("[ﾃﾞｰﾀ文字ﾌｫﾝﾄFONT]=", Box::DATA_FONT),
    value("[ﾃﾞｰﾀ文字ﾌｫﾝﾄSIZE]=", Box::DATA_SIZE),
    value("[ﾃﾞｰﾀ数値ﾌｫﾝﾄFONT]=", Box::SUUTI_FONT),
    value("[ﾃﾞｰﾀ数値ﾌｫﾝﾄSIZE]=", Box::SUUTI_SIZE),
    special("[伝票小計色]=", Box::SYOKEI_IRO),
    value("[顧客名SIZE]=", Box::KOKYAKU_SIZE),
    value("[振込先]=", Box::KINYUU),
    value("[口座番号]=", Box::KOUZA),
    value("[名義]=", Box::MEIGI),
    special("[振込先2]=", Box::KINYUU2),
    special("[口座番号2]=", Box::KOUZA2),
    special("[名義2]=", Box::MEIGI2),
    unchangedText("[請求書2文言1]=", Box::YOSIKI2_KVO1_TXT),
    unchangedText("[請求書2文言2]=", Box::YOSIKI2_KVO2_TXT),
    unchangedText("[納品書2文言1]=", Box::YOSIKI2_NOHIN1_TXT),
    unchangedText("[納品書2文言2]=", Box::YOSIKI2_NOHIN2_TXT),
    special("[s領収証y位置]=", Box::SRYOSYUU_Y),
    flag("[領収証小]=", Box::RYOSYUU_SMALL_CHK, kOnlyFor),
    // Both also turned on by files of earlier editions (readSettingsFile).
    flag("[クロス模様]=", Box::CROSS_CHK, kUnchanged),
    flag("[領収証控え模様なし]=", Box::HIKAE_MOYOU_CHK, kUnchanged),
    special("[模様色]=", Box::RYO_COLOR),
    alias("[領収証色]=", Box::RYOSYUU_IRO),
    value("[領収証BMP]=", Box::MOYOU_FILE),
    value("[数量]=", Box::KAZU_TXT),
    value("[単位]=", Box::TANI_TXT),
    value("[単価]=", Box::TANKA_TXT),
    value("[金額]=", Box::KIN_TXT),
    value("[納品書]=", Box::NOHIN_TXT),
    value("[請求書]=", Box::KVO_TXT),
    value("[受領書]=", Box::JURYO_TXT),
    value("[伝票控]=", Box::HIKAE_TXT),
    value("[注文書]=", Box::CYUMON_TXT),
    value("[見積依頼書]=", Box::IRAI_TXT),
    value("[合計明細請求書]=", Box::MEISAI_TXT),
    value("[合計明細請求書控え]=", Box::MEISAI_H_TXT),
    flag("[内税表示]=", Box::UTI_HYOUJI_CHK, kUnchanged),
    flag("[かっこ]=", Box::KAKKO_CHK, kUnchanged),
    flag("[下記]=", Box::KAKI_CHK, kUnchanged),
    flag("[下記明細]=", Box::KAKI_MEISAI_CHK, kUnchanged),
    flag("[A5縦]=", Box::A5_TATE_CHK, kUnchanged),
    flag("[A5横]=", Box::A5_YOKO_CHK, kUnchanged),
    flag("[利益率]=", Box::RIEKI_CHK, kUnchanged),
    flag("[書式２号]=", Box::SYOSIKI2_CHK, kUnchanged),
    flag("[自動フォルダチェンジ]=", Box::AUTO_FOLDER_CHK, kUnchanged),
    flag("[封筒長形３号]=", Box::NAGA3_CHK, kUnchanged),
    flag("[合計印刷]=", Box::GOUKEI_CHK, kOnlyFor),
    value("[番号付加]=", Box::FUKA),
    pair("[コンバートボタン表示]=", Box::CONVERT_CHK, "1", "0", kUnchanged),
    flag("[お買い上げ]=", Box::OKAIAGE_CHK, kOnlyFor),
    flag("[JUSYOTOKOKYAKU2]=", Box::JUSYO_KOKYAKU2_CHK, kOnlyFor),
    flag("[NOT_DENPYOU_KEI]=", Box::NOT_DENPYOU_KEI_CHK, kOnlyFor),
    flag("[DENPYOU_KEI_GYO_PLUS]=", Box::DENPYOU_KEI_GYO_CHK, kOnlyFor),
    flag("[RYO_UTIWAKE_NON]=", Box::RYO_UTIWAKE_CHK, kOnlyFor),
    flag("[RUI_CHK]=", Box::RUI_CHK, kOnlyFor),
    special("[SOTO_CHK]=", Box::SOTO_CHK, LineForm::Flag),
    special("[UTI_CHK]=", Box::UTI_CHK, LineForm::Uti),
    special("[HIKAZEI_CHK]=", Box::HIKAZEI_CHK, LineForm::Hikazei),
    special("[HASUU_CHK]=", Box::KIRI_CHK, LineForm::Hasuu),
    value("[BAK付加]=", Box::BAK_TXT),
    value("[KEIGEN_MARK]=", Box::KEIGEN_MARK),
}};

// The array has a fixed size, so a row too many does not compile, but a row too few does and
// leaves an entry without a key at the end. settingsLines would then write a value with no
// heading, which no reader could find. This check turns that into a compile error.
constexpr bool everyLineKeyed() {
    for (const LineSpec& l : kLines)
        if (l.key == nullptr) return false;
    return true;
}
static_assert(everyLineKeyed(), "157 lines, each with its key");

} // namespace

// Writing, reading, the check for refused text and the list of forbidden keys walk these same
// rows, so a new row takes effect in each of them at once. The span points at a constant array
// that lasts as long as the program, and callers may keep it.
std::span<const LineSpec> settingsLineSpecs() {
    return kLines;
}

// The index is not checked: Box::Count, or an int cast to Box from outside 0 to kBoxCount - 1,
// would reach past the table. Loops over the boxes therefore stop before kBoxCount, as
// clearSettings does. The reference stays valid for the whole run.
const BoxSpec& boxSpec(Box box) {
    return kBoxes[static_cast<size_t>(box)];
}

} // namespace maintenance
