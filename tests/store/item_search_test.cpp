// The item search's scan and the LIKE pattern of a typed text, over a plain
// database without any window.
#include "store/item_search.h"

#include "item_slips.h"
#include "sql_fixture.h"
#include "store/schema.h"

using sql_fixture::TestDb;
using testing_support::ScriptedDialogs;

namespace {

// A database with the program's tables and the five slips of addItemSlips, made anew for each test
// that declares one.
struct ItemDb : TestDb {
    ItemDb() {
        ScriptedDialogs none;
        EXPECT_TRUE(store::SYOKIKA(q));
        item_slips::addItemSlips(*db);
    }
    // Folds the typed text as the search does and gives only the item names, in the order of the
    // scan's result.
    QStringList items(const QString& typed, bool withShape) {
        const auto found = store::findItemLines(*db, store::itemSearchKey(typed), withShape);
        EXPECT_TRUE(found.has_value());
        QStringList out;
        // EXPECT_TRUE does not leave the function, so the loop itself must check for a missing
        // result before it uses it.
        for (int i = 0; found && i < found->size(); ++i)
            out << found->at(i).hinmei;
        return out;
    }
};

// Hiragana and full-width katakana become half-width katakana, full-width letters and digits
// become narrow ones, blanks of either width go, and letters become capitals, also beyond ASCII. A
// voiced kana turns into two characters, as ボ into ﾎ and ﾞ. Quotes, wildcards and backslashes pass
// unchanged, since the key itself is no LIKE pattern.
TEST(ItemSearchKey, FoldsKanaWidthBlanksAndCase) {
    const struct {
        const char* text;
        const char* key;
    } cases[] = {
        {"ぼると", "ﾎﾞﾙﾄ"},
        {"ボルト", "ﾎﾞﾙﾄ"},
        {"ﾎﾞﾙﾄ", "ﾎﾞﾙﾄ"},
        {"m 8", "M8"},
        {"Ｍ８", "M8"},
        {"ｍ　８", "M8"},
        {"  六角 ボルト　Ｍ８ ", "六角ﾎﾞﾙﾄM8"},
        {"abcＸｙｚ", "ABCXYZ"},
        {"ぱぴぷ", "ﾊﾟﾋﾟﾌﾟ"},
        {"100%_a'\\", "100%_A'\\"},
        {"ä", "Ä"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store::itemSearchKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
}

// With the shape, the key may run across the end of the item into it: 六角ボルト with M8 folds to
// 六角ﾎﾞﾙﾄM8, which holds ﾎﾞﾙﾄM8, while the item alone does not. Wildcards count as plain
// characters, so "a_b" must not find "aXb 100X".
TEST(ItemSearchScan, FindsTheLinesHoldingTheKey) {
    const struct {
        const char* typed;
        bool withShape;
        QStringList items; // newest first, then by item as stored
    } cases[] = {
        {"ぼると", true, {"ﾛｯｶｸﾎﾞﾙﾄ", "ろっかくぼると", "六角ボルト"}},
        {"m 8", true, {"アンカー", "Ｍ８ナット", "六角ボルト"}},
        {"m 8", false, {"Ｍ８ナット"}},
        {"ボルトm8", true, {"六角ボルト"}},
        {"ボルトm8", false, {}},
        {"o'rei", true, {"O'Reilly 100% a_b"}},
        {"c:\\dir\\", true, {"C:\\dir\\file"}},
        {"100%", true, {"O'Reilly 100% a_b"}},
        {"a_b", true, {"O'Reilly 100% a_b"}},
        {"ＢＯＬＴ Ä𠀋", true, {"bolt ä 𠀋"}},
        {"存在しない品", true, {}},
    };
    ItemDb t;
    for (const auto& c : cases)
        EXPECT_EQ(t.items(QString::fromUtf8(c.typed), c.withShape), c.items)
            << c.typed << " with shape " << c.withShape;
}

TEST(ItemSearchScan, LinesCarryTheirTextsDateAndSlip) {
    ItemDb t;
    const auto found = store::findItemLines(*t.db, store::itemSearchKey("ボルト"), true);
    ASSERT_TRUE(found.has_value());
    // Stops the test here when the count is wrong, because at(2) below needs three lines.
    ASSERT_EQ(found->size(), 3);
    // The newest comes first, so the last of the three is the bolt of slip 1; the washer on the
    // same slip does not match.
    const store::ItemLine& own = found->at(2);
    EXPECT_EQ(own.hinmei, "六角ボルト");
    EXPECT_EQ(own.date, "2020/06/18");
    EXPECT_EQ(own.sunpou, "M8");
    EXPECT_EQ(own.tani, "本");
    EXPECT_EQ(own.tanka, "120");
    EXPECT_EQ(own.gentan, "80");
    EXPECT_EQ(own.oldNum, "A-1");
    EXPECT_EQ(own.num, "1");
    // Slip 3 was saved without an old number, which reads as empty text.
    EXPECT_EQ(found->at(0).oldNum, "");
    EXPECT_EQ(found->at(0).num, "3");
}

TEST(ItemSearchScan, OrderIsTheDatabasesDateThenItemOrder) {
    ItemDb t;
    // An empty key is held by every line, so the whole table is compared.
    const auto all = store::findItemLines(*t.db, QString(), true);
    ASSERT_TRUE(all.has_value());
    QStringList ours;
    for (int i = 0; i < all->size(); ++i)
        ours << all->at(i).hinmei;
    QStringList sqlite;
    // The query gives items in their stored form, with backslashes escaped, so they are unescaped
    // before the comparison. Lines equal in date and item have equal texts, so their order among
    // themselves cannot show here.
    for (const QString& stored : t.column("SELECT hinmei FROM kvo2 ORDER BY sdate DESC, hinmei"))
        sqlite << store::UnescapeBackslash(stored);
    EXPECT_EQ(ours, sqlite);
}

// Lines of one date and one item stay in the order they were stored, in a
// result long enough that the sort cannot keep it by chance.
TEST(ItemSearchScan, LinesAlikeInDateAndItemKeepTheirStoredOrder) {
    ItemDb t;
    QList<QByteArray> prices;
    // 37 and 60 share no factor, so the 60 prices all differ and come in mixed order (0, 37, 14,
    // 51, 28 and so on). Each price thus marks its line's place, and sorting by price would be
    // noticed.
    for (int i = 0; i < 60; ++i)
        prices << QByteArray::number((i * 37) % 60);
    QList<item_slips::Line> lines;
    // A line keeps only a pointer to the price's bytes, so the list of prices must stay alive and
    // unchanged until both slips are saved.
    for (const QByteArray& price : prices)
        lines.append({"同じ品", "", "個", price.constData(), "1"});
    // Two slips of one date share the lines, 40 and 20, so the stored order has to hold across
    // slips as well as within one.
    item_slips::addSlip(*t.db, 20, 45000, lines.mid(0, 40));
    item_slips::addSlip(*t.db, 21, 45000, lines.mid(40));
    const auto found = store::findItemLines(*t.db, store::itemSearchKey("同じ"), true);
    ASSERT_TRUE(found.has_value());
    QStringList shown;
    for (int i = 0; i < found->size(); ++i)
        shown << found->at(i).tanka;
    QStringList stored;
    for (const QByteArray& price : prices)
        stored << QString::fromLatin1(price);
    EXPECT_EQ(shown, stored);
}

// With its table renamed the query fails, and that must give no result at all rather than an empty
// list, which means that nothing matched.
TEST(ItemSearchScan, ABrokenDatabaseGivesNothing) {
    ItemDb t;
    t.exec("ALTER TABLE kvo2 RENAME TO kvo2_gone");
    EXPECT_FALSE(store::findItemLines(*t.db, store::itemSearchKey("ボルト"), true).has_value());
}

// An exclamation mark goes before each %, _ and ! that was typed. A backslash is doubled because
// stored text holds it doubled, and line breaks are left out. A quote stays single, since the
// pattern is bound as a parameter and not written into the SQL.
TEST(LikeContainsPattern, TypedWildcardsAreLiteral) {
    const struct {
        const char* typed;
        const char* pattern;
        QStringList found; // of the stored names below
    } cases[] = {
        {"山田", "%山田%", {"山田商店", "山田_商店", "100%山田"}},
        {"%", "%!%%", {"100%山田"}},
        {"_", "%!_%", {"山田_商店"}},
        {"!", "%!!%", {"注意!"}},
        {"C:\\", "%C:\\\\%", {"C:\\dir"}},
        {"O'K", "%O'K%", {"O'K"}},
        {"山田\r\n商店", "%山田商店%", {"山田商店"}},
    };
    TestDb t;
    t.exec("CREATE TABLE names (name TEXT)");
    // Stored through SqlStoredText, so that the patterns meet texts in the escaped form they are
    // made for.
    for (const char* name : {"山田商店", "山田_商店", "100%山田", "注意!", "C:\\dir", "O'K"})
        t.exec("INSERT INTO names VALUES (?)", {store::SqlStoredText(QString::fromUtf8(name))});
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        const QString pattern = store::likeContainsPattern(typed);
        EXPECT_EQ(pattern, QString::fromUtf8(c.pattern)) << c.typed;
        QStringList found;
        // SQLite's LIKE has no escape character unless the query names one: without the ESCAPE
        // clause the pattern "%!%%" would find "注意!" instead of "100%山田". Ordering by rowid gives
        // the names in the order they were inserted, as the cases list them.
        for (const QString& stored :
             t.column("SELECT name FROM names WHERE name LIKE ? ESCAPE '!' ORDER BY rowid", {pattern}))
            found << store::UnescapeBackslash(stored);
        EXPECT_EQ(found, c.found) << c.typed;
    }
}

} // namespace
