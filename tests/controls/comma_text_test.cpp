/*
 * Checks how a list of cells is written as one line of comma text and read back. Round trips over
 * sample grid lines come first, then fixed tables for each direction, because a round trip alone
 * would also pass if both functions shared the same mistake. The later tests feed long and
 * scrambled input and compare a grid row's own text with joinCommaText.
 */
#include "controls/comma_text.h"
#include "controls/string_grid.h"
#include "test_support.h"

#include <gtest/gtest.h>

using controls::joinCommaText;
using controls::splitCommaText;

namespace {

// Added as a QChar because a NUL within a char literal would end the QString made from it.
const QChar kNul(u'\0');

// Lines as the slip grid holds them, each written and read back.
const QList<QStringList> kLines = {
    {"1", "", "ボルト", "", "M8", "2", "本", "150", "", "300", "", ""},
    {"2", "", "ボルト M8", "1", "長さ 20", "", "", "", "", "", "", ""},
    {"3", "@", "a,b", "\"quoted\"", "tab\there", "", "line\r\nbreak", "", "", "", "", ""},
    {"4", "", " leading", "trailing ", "  ", "", "", "", "", "", "", ","},
    {"", "", "", "", "", "", "", "", "", "", "", ""},
    {"6", "", "全角　空白", "\"", "\"\"", "x\"y", "", "", "", "", "", ""},
    {"7", "", QString("nul") + kNul + "inside", QString(kNul), "\x01\x1f", "", "", "", "", "", "", ""},
    {"", "first empty", "", "", "", "", "", "", "", "", "", "last"},
    {""},
};

TEST(CommaText, EveryLineReadsBackUnchanged) {
    for (const QStringList& line : kLines) {
        const QString text = joinCommaText(line);
        EXPECT_EQ(splitCommaText(text), line) << text.toStdString();
    }
}

struct JoinCase {
    QStringList cells;
    QString text;
};

// A blank, a comma, a quote, a tab or a newline in a cell puts it in quotes, and a quote inside is
// doubled, so say "hi" becomes "say ""hi""".
TEST(CommaText, QuotesOnlyWhatNeedsIt) {
    const JoinCase cases[] = {
        {{"1", "plain", "全角"}, "1,plain,全角"},
        {{"a b", "c"}, "\"a b\",c"},
        {{"a,b"}, "\"a,b\""},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"tab\t", "nl\n"}, "\"tab\t\",\"nl\n\""},
        {{"", "", ""}, ",,"},
        // A lone empty cell is quoted: an empty line would read as no cell.
        {{""}, "\"\""},
        // A full-width space is no blank.
        {{"全角　空白"}, "全角　空白"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(joinCommaText(c.cells), c.text);
}

struct SplitCase {
    const char* what;
    QString text;
    QStringList values;
};

// The end of the text matters: "a," gives a second, empty value, while "a, " with a blank after
// the comma gives just one. A lone quote gives one empty value, but empty text gives none.
TEST(CommaText, ClipboardTextOfAnyShape) {
    const SplitCase cases[] = {
        {"one word", "word", {"word"}},
        {"blanks separate", "a b  c", {"a", "b", "c"}},
        {"tabs and newlines separate", "a\tb\r\nc\nd", {"a", "b", "c", "d"}},
        {"blanks round a comma belong to it", "a , b", {"a", "b"}},
        {"leading and trailing blanks", "  a,b  ", {"a", "b"}},
        {"empty values between commas", "a,,b", {"a", "", "b"}},
        {"a comma at the end", "a,", {"a", ""}},
        {"a comma and a blank at the end", "a, ", {"a"}},
        {"only commas", ",,", {"", "", ""}},
        {"doubled quotes", "\"a\"\"b\",c", {"a\"b", "c"}},
        {"quoted comma and blank", "\"x, y\",z", {"x, y", "z"}},
        {"text after a closing quote", "\"ab\"cd,e", {"ab", "cd", "e"}},
        {"unclosed quote takes the rest", "a,\"open, still", {"a", "open, still"}},
        {"a lone quote", "\"", {""}},
        {"empty text", "", {}},
        {"blanks only", " \t\r\n ", {}},
        {"spreadsheet row (tabs)", "品名\t形状\t10\t本", {"品名", "形状", "10", "本"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(splitCommaText(c.text), c.values) << c.what;
}

TEST(CommaText, ThirteenFieldsAndMoreAreAllRead) {
    QStringList fields;
    for (int i = 0; i < 40; ++i)
        fields << QString::number(i);
    EXPECT_EQ(splitCommaText(fields.join(',')), fields);
}

TEST(CommaText, BinaryGarbageReadsAndWritesBackStably) {
    // Every code unit value, lone surrogates included, in a scrambled order.
    QString garbage;
    // An odd factor maps the 65536 inputs to 65536 different values modulo 0x10000: 1 gives 40503,
    // 2 gives 15470. The unsigned factor matters too, since the largest product, about 2.65
    // billion, would overflow a 32-bit int.
    for (int i = 0; i < 0x10000; ++i)
        garbage += QChar(static_cast<char16_t>((i * 40503u) & 0xFFFF));
    const QStringList values = splitCommaText(garbage);
    ASSERT_GT(values.size(), 1);
    // Only quotes, commas and blanks outside quotes are dropped.
    qsizetype kept = 0;
    for (const QString& v : values)
        kept += v.size();
    EXPECT_LT(kept, garbage.size());
    EXPECT_GT(kept, garbage.size() / 2);
    // The garbage itself can't be compared with the joined text, as dropped separators don't come
    // back as they were; the values must.
    EXPECT_EQ(splitCommaText(joinCommaText(values)), values);
}

TEST(CommaText, GridRowUsesTheSameQuoting) {
    controls::StringGrid grid(4);
    grid.setRowCount(2);
    const QStringList cells = {"1", "a b", "c,d", "e\"f"};
    for (int c = 0; c < 4; ++c)
        grid.setCells(c, 1, cells[c]);
    EXPECT_EQ(grid.commaText(1), joinCommaText(cells));
    EXPECT_EQ(splitCommaText(grid.commaText(1)), cells);
}

} // namespace
