// The receipt value of a slip: its amount and tax as the slip's own
// computation gives them, for every tax mode and sign, as both receipts
// print them; the addressee, number and date it carries; the questions.
#include "print/receipts/receipt_value.h"

#include "print/receipts/receipt_layouts.h"
#include "receipt_fixture.h"
#include "slip/slip_compute.h"
#include "test_support.h"

using print_fixture::amountLine;
using print_fixture::baseSlip;
using print_fixture::Line;

namespace {

// Runs slips through the slip's own computation and checks that the receipts show the same money.
// A row of the table gives lines and a tax mode; slip::Keisan fills the snapshot's totals from
// them, receiptValueOf turns the snapshot into a receipt value, and the large and the small
// receipt are drawn from that value and read back by position. Keisan has to come before
// receiptValueOf, which gets nothing but the snapshot and the proviso. The other tests skip the
// computation and check the carried fields and the print questions.
struct TotalsCase {
    const char* what;
    int taxMode;
    std::vector<Line> lines;
    const char* amount; // the amount line
    const char* net;    // the receipt's net figure ("" none)
    const char* tax;    // the tax figure, or "非課税"
};

TEST(ReceiptValue, AmountAndTaxAreTheSlipsOwnTotalsInEveryTaxModeAndSign) {
    const TotalsCase cases[] = {
        {"external tax", slip::kSotozei, {amountLine("", "10000")}, "￥11,000-", "10,000円", "1,000円"},
        {"internal tax", slip::kUtizei, {amountLine("", "11000")}, "￥11,000-", "10,000円", "1,000円"},
        {"non-taxable", slip::kHikazeiMode, {amountLine("", "5000")}, "￥5,000-", "5,000円", "非課税"},
        {"external tax, return",
         slip::kSotozei,
         {amountLine("", "-10000")},
         "￥▲11,000-",
         "▲10,000円",
         "▲1,000円"},
        {"internal tax, return",
         slip::kUtizei,
         {amountLine("", "-11000")},
         "￥▲11,000-",
         "▲10,000円",
         "▲1,000円"},
        {"non-taxable, return",
         slip::kHikazeiMode,
         {amountLine("", "-5000")},
         "￥▲5,000-",
         "▲5,000円",
         "非課税"},
        {"two rates",
         slip::kSotozei,
         {amountLine("", "10000"), amountLine("8", "1000")},
         "￥12,080-",
         "11,000円",
         "1,080円"},
        {"two rates, internal",
         slip::kUtizei,
         {amountLine("", "11000"), amountLine("8", "1080")},
         "￥12,080-",
         "11,000円",
         "1,080円"},
        {"a non-taxable line",
         slip::kSotozei,
         {amountLine("", "10000"), amountLine("1", "500")},
         "￥11,500-",
         "10,500円",
         "1,000円"},
    };
    for (const TotalsCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto snapshot = baseSlip(c.lines);
        // The mode is set twice because Keisan sees only the settings and receiptValueOf only the
        // snapshot; the two must agree.
        snapshot.taxMode = c.taxMode;
        slip::KeisanSettings settings;
        settings.date = 44000;
        settings.taxMode = c.taxMode;
        testing_support::ScriptedDialogs none;
        slip::Keisan(snapshot.rows, settings, snapshot.totals);
        const print::ReceiptValue v = print::receiptValueOf(snapshot, "");

        // The slip's own figures: its tax and its tax-included total.
        EXPECT_EQ(print::receiptAmountText(v), "￥" + slip::KOMI(snapshot.totals) + "-");
        EXPECT_EQ(print::receiptAmountText(v), QString(c.amount));
        // Compared with ZEIKIN and not with c.tax, since a non-taxable receipt prints 非課税 where
        // the value still holds a figure.
        EXPECT_EQ(print::yenText(v.tax), slip::ZEIKIN(snapshot.totals) + "円");

        const receipt_fixture::ReceiptPages receipt(v, "");
        const auto sheet = receipt.sheet();
        EXPECT_EQ(sheet->opsIn(QRect(800, 800, 1, 1)).at(0).text, QString(c.amount));
        EXPECT_EQ(sheet->opsIn(QRect(621, 1460, 600, 1)).at(0).text, QString(c.net));
        EXPECT_EQ(sheet->opsIn(QRect(621, 1520, 600, 1)).at(0).text, QString(c.tax));

        const auto small = receipt_fixture::smallReceipt(v, "");
        EXPECT_EQ(small->opsIn(QRect(1200, 470, 1, 1)).at(0).text, QString(c.amount));
        EXPECT_EQ(small->opsIn(QRect(1250, 1060, 600, 1)).at(0).text, QString(c.net));
        EXPECT_EQ(small->opsIn(QRect(1250, 1120, 600, 1)).at(0).text, QString(c.tax));
        // The small receipt gives the tax in two places at the same height, and both must agree.
        EXPECT_EQ(small->opsIn(QRect(341, 1120, 428, 1)).at(0).text, QString(c.tax));
    }
}

TEST(ReceiptValue, CarriesTheSlipsAddresseeNumberDateAndProviso) {
    auto slip = baseSlip();
    slip.gengou = "令和";
    slip.gengouNen = "2";
    slip.noDate = true;
    // The pixels are left unset, so only the size can be compared.
    slip.logo = QImage(4, 4, QImage::Format_RGB32);
    auto v = print::receiptValueOf(slip, "工事代として");
    EXPECT_EQ(v.addressee(), "株式会社山田商店   御中");
    EXPECT_EQ(v.number, "1024");
    EXPECT_EQ(v.proviso, "工事代として");
    // The date is carried even though noDate is set; the flag travels beside it and does not clear
    // it.
    EXPECT_EQ(v.date, QDate(2020, 3, 5));
    EXPECT_TRUE(v.noDate);
    EXPECT_EQ(v.eraName, "令和");
    EXPECT_EQ(v.eraYear, "2");
    EXPECT_EQ(v.logo.size(), QSize(4, 4));
    // The own number goes before the slip number.
    slip.oldNum = "A-77";
    EXPECT_EQ(print::receiptValueOf(slip, "").number, "A-77");
    // A slip never stored has no number.
    slip.oldNum.clear();
    // Both numbers have to be empty here, because either one alone would still give the receipt a
    // number.
    slip.bangou.clear();
    EXPECT_EQ(print::receiptValueOf(slip, "").number, "");
}

// The first flag picks the wording for the small receipt, the third argument replaces the date
// with 日付なし, and the last adds the remark on the pattern after a blank line.
TEST(ReceiptValue, Questions) {
    const QDate date(2020, 3, 5);
    EXPECT_EQ(print::receiptQuestion(false, date, false, false), "領収証を印刷します。\r\n2020/03/05日付け");
    EXPECT_EQ(print::receiptQuestion(false, date, true, false), "領収証を印刷します。\r\n日付なし");
    EXPECT_EQ(print::receiptQuestion(false, date, false, true),
              "領収証を印刷します。\r\n2020/03/05日付け\r\n\r\n模様は実際の印刷と違う場合があります。");
    EXPECT_EQ(print::receiptQuestion(false, date, true, true),
              "領収証を印刷します。\r\n日付なし\r\n\r\n模様は実際の印刷と違う場合があります。");
    EXPECT_EQ(print::receiptQuestion(true, date, false, false),
              "領収証(スモール)を印刷します。\r\n2020/03/05日付け");
    EXPECT_EQ(print::receiptQuestion(true, date, true, false), "領収証(スモール)を印刷します。\r\n日付なし");
}

} // namespace
