// Which member of a backup archive is which, by one rule for the check of
// what comes in, the move into the settings folder and the copy into the
// share: the "net_" prefix in any case, the shared database by its exact
// name, and names that differ only in case refused.
#include "store/archive_members.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using store::MemberRole;

// One row of the role table: a member's name and the shared database's name go into
// classifyMember, and the other three fields are what must come out. The tests further down build
// on the same roles: one ties the wording for members left out to the Dropped role, the others
// check which names and sizes are refused before anything comes in.
struct RoleCase {
    const char* name;
    const char* shared; // the shared database's name ("" when not shared)
    MemberRole role;
    const char* target;
    bool isDatabase;
};

TEST(ArchiveMembers, EachNameHasOneRole) {
    // The rows also fix which rule wins. Dropped comes before the prefix: "net_Tamv.tvd-WAL" is
    // left out and keeps its prefix in the target. Reserved comes before Dropped:
    // ".restore-journal" is reserved despite its ending. The prefix needs its underscore, so
    // "network.ixi" is a plain file. The shared name decides between two roles: "NET_Tamv.tvd" is
    // the shared database when the share is "Tamv.tvd", but SharedOther when it is "other.tvd",
    // with the target "Tamv.tvd" both times.
    const RoleCase cases[] = {
        {"Tamv.tvd", "", MemberRole::Database, "Tamv.tvd", true},
        {"Tamv.tvd", "Tamv.tvd", MemberRole::Database, "Tamv.tvd", true},
        {"Tamv.tvd-journal", "", MemberRole::Dropped, "Tamv.tvd-journal", false},
        {"net_Tamv.tvd-WAL", "Tamv.tvd", MemberRole::Dropped, "net_Tamv.tvd-WAL", false},
        {"USED_TIME.ixi", "", MemberRole::Dropped, "USED_TIME.ixi", false},
        {"__BUSY__", "", MemberRole::Dropped, "__BUSY__", false},
        {"__busy__", "", MemberRole::Dropped, "__busy__", false},
        {"__USED__", "", MemberRole::Dropped, "__USED__", false},
        {"__BHN_BUSY__1_1", "", MemberRole::Dropped, "__BHN_BUSY__1_1", false},
        {"TAMV.TVD-JOURNAL", "", MemberRole::Dropped, "TAMV.TVD-JOURNAL", false},
        {"notes-journal", "", MemberRole::Dropped, "notes-journal", false},
        // The folder door's temporaries, which the next start sweeps away.
        {".~mirusoka-write-Ab12Cd", "", MemberRole::Dropped, ".~mirusoka-write-Ab12Cd", false},
        {".~MIRUSOKA-WRITE-x.ixi", "", MemberRole::Dropped, ".~MIRUSOKA-WRITE-x.ixi", false},
        {".restore-AbCdEf", "", MemberRole::Reserved, ".restore-AbCdEf", false},
        {".mirusoka-restore-settled", "", MemberRole::Reserved, ".mirusoka-restore-settled", false},
        // The restore's own names as a folder that ignores case or width
        // takes them; the journal's, though it ends as the engine's do.
        {".restore-journal", "", MemberRole::Reserved, ".restore-journal", false},
        {".RESTORE-JOURNAL", "", MemberRole::Reserved, ".RESTORE-JOURNAL", false},
        {".Restore-AbCdEf", "", MemberRole::Reserved, ".Restore-AbCdEf", false},
        {".Mirusoka-Restore-Settled", "", MemberRole::Reserved, ".Mirusoka-Restore-Settled", false},
        {"．ｍｉｒｕｓｏｋａ－ｒｅｓｔｏｒｅ－ｓｅｔｔｌｅｄ", "", MemberRole::Reserved,
         "．ｍｉｒｕｓｏｋａ－ｒｅｓｔｏｒｅ－ｓｅｔｔｌｅｄ", false},
        {"net_Tamv.tvd", "Tamv.tvd", MemberRole::SharedDatabase, "Tamv.tvd", true},
        {"NET_Tamv.tvd", "Tamv.tvd", MemberRole::SharedDatabase, "Tamv.tvd", true},
        {"Net_Tamv.tvd", "Tamv.tvd", MemberRole::SharedDatabase, "Tamv.tvd", true},
        {"net_共有.tvd", "共有.tvd", MemberRole::SharedDatabase, "共有.tvd", true},
        // Not the share in use: a copy of another database, never copied there.
        {"net_Tamv.tvd", "", MemberRole::SharedOther, "Tamv.tvd", true},
        {"NET_Tamv.tvd", "other.tvd", MemberRole::SharedOther, "Tamv.tvd", true},
        {"net_BUHIN1_1.LST", "Tamv.tvd", MemberRole::SharedPartsList, "BUHIN1_1.LST", false},
        {"NET_bumon0.lst", "Tamv.tvd", MemberRole::SharedPartsList, "bumon0.lst", false},
        {"net_NETWORK.ixi", "Tamv.tvd", MemberRole::SharedOther, "NETWORK.ixi", false},
        {"SET2.ixi", "Tamv.tvd", MemberRole::File, "SET2.ixi", false},
        {"old.tvd", "", MemberRole::File, "old.tvd", true},
        {"network.ixi", "", MemberRole::File, "network.ixi", false},
    };
    for (const RoleCase& c : cases) {
        // The shared name belongs in the trace because some member names appear more than once and
        // differ only in it.
        SCOPED_TRACE(std::string(c.name) + " / " + c.shared);
        const store::ArchiveMember m =
            store::classifyMember(QString::fromUtf8(c.name), QString::fromUtf8(c.shared));
        EXPECT_EQ(m.role, c.role);
        // The name must come back exactly as the archive spells it, whatever its case or width;
        // only the target may lose the prefix.
        EXPECT_EQ(m.name, QString::fromUtf8(c.name));
        EXPECT_EQ(m.target, QString::fromUtf8(c.target));
        // This does not follow from the role: "old.tvd" is a plain File and still a database,
        // while "Tamv.tvd-journal" is not one.
        EXPECT_EQ(m.isDatabase, c.isDatabase);
    }
}

// Each member a restore leaves out is named with why; any other with
// nothing.
TEST(ArchiveMembers, EachMemberLeftOutIsNamedWithWhy) {
    // The text in brackets gives one of three reasons: a working file of the database, a file of
    // registrations in use or of locks, or a file only partly written.
    const std::pair<const char*, const char*> cases[] = {
        {"Tamv.tvd-journal", "Tamv.tvd-journal（データベースの作業中のファイル）"},
        {"net_Tamv.tvd-wal", "net_Tamv.tvd-wal（データベースの作業中のファイル）"},
        {"USED_TIME.ixi", "USED_TIME.ixi（使用中の登録やロックのファイル）"},
        {"__used__.run", "__used__.run（使用中の登録やロックのファイル）"},
        {"__BMON_BUSY__0", "__BMON_BUSY__0（使用中の登録やロックのファイル）"},
        {".~mirusoka-write-Ab12Cd", ".~mirusoka-write-Ab12Cd（書き込み途中のファイル）"},
        {"SET2.ixi", ""},
        {".restore-journal", ""},
    };
    for (const auto& [name, line] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(store::droppedMemberLine(QString::fromUtf8(name)), QString::fromUtf8(line));
        // Ties the two functions together: a line is given exactly when the role is Dropped.
        // ".restore-journal" therefore has none, since its role is Reserved. The shared name is
        // left empty, so "net_Tamv.tvd-wal" must count as dropped even without a share.
        EXPECT_EQ(store::classifyMember(QString::fromUtf8(name), QString()).role == MemberRole::Dropped,
                  *line != '\0');
    }
}

// One list of names judged as a whole; problem holds the complete message expected, not just part
// of it.
struct NamesCase {
    const char* what;
    QStringList names;
    const char* shared;
    QString problem; // "" when the names may all come in
};

// The order of the names matters, as the messages are compared whole: first the member refused,
// then the name it collides with, which need not be in the archive.
QString twins(const QString& a, const QString& b) {
    return "ファイル名 [ " + a + " ] と [ " + b + " ] は大文字と小文字だけが違います。";
}

TEST(ArchiveMembers, NamesThatDifferOnlyInCaseAreRefused) {
    // A single name can be enough for a refusal, because members are also compared with the
    // program's own names: "tamv.tvd" alone collides with "Tamv.tvd". The prefix is free in case
    // as long as one copy comes in, so "NET_Tamv.tvd" passes by itself but not beside
    // "net_Tamv.tvd". For a shared parts list the message gives the program's name without the
    // prefix, "BUHIN1_1.LST"; for the shared database it keeps it, "net_Tamv.tvd".
    const NamesCase cases[] = {
        {"a backup of a shared installation",
         {"KIDOU_CHK", "NETWORK.ixi", "SET2.ixi", "Tamv.tvd", "Tanto.LST", "net_BUHIN1_1.LST",
          "net_Tamv.tvd"},
         "Tamv.tvd",
         ""},
        {"the shared copy under another case of its prefix", {"Tamv.tvd", "NET_Tamv.tvd"}, "Tamv.tvd", ""},
        {"names the program does not use", {"Tamv.tvd", "memo.ixi", "MEMO2.IXI", "old.tvd"}, "", ""},
        {"the engine's files are dropped, not compared",
         {"Tamv.tvd", "Tamv.tvd-journal", "TAMV.TVD-JOURNAL"},
         "",
         ""},
        {"two copies of the shared database",
         {"Tamv.tvd", "net_Tamv.tvd", "NET_Tamv.tvd"},
         "Tamv.tvd",
         twins("net_Tamv.tvd", "NET_Tamv.tvd")},
        {"the database in another case", {"tamv.tvd"}, "", twins("tamv.tvd", "Tamv.tvd")},
        {"a settings file in another case", {"Tamv.tvd", "SET2.IXI"}, "", twins("SET2.IXI", "SET2.ixi")},
        {"a list in another case", {"Tamv.tvd", "TANTO.LST"}, "", twins("TANTO.LST", "Tanto.LST")},
        {"a parts list in another case", {"Tamv.tvd", "bumon0.lst"}, "", twins("bumon0.lst", "BUMON0.LST")},
        {"a file the program does not use, twice",
         {"Tamv.tvd", "memo.ixi", "MEMO.ixi"},
         "",
         twins("memo.ixi", "MEMO.ixi")},
        {"the shared database's name in another case",
         {"Tamv.tvd", "net_tamv.tvd"},
         "Tamv.tvd",
         twins("net_tamv.tvd", "net_Tamv.tvd")},
        {"a shared parts list in another case",
         {"Tamv.tvd", "net_buhin1_1.lst"},
         "Tamv.tvd",
         twins("net_buhin1_1.lst", "BUHIN1_1.LST")},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store::memberNamesProblem(c.names, QString::fromUtf8(c.shared)), c.problem);
    }
}

// Used where more than case sets the names apart, such as width or a trailing dot or space; a
// difference in case alone gets the wording of twins.
QString lookAlike(const QString& a, const QString& b) {
    return "ファイル名 [ " + a + " ] と [ " + b + " ] は見分けのつかない名前です。";
}

// The reason a name the restore keeps for itself is refused.
QString reserved(const QString& name) {
    return "ファイル名 [ " + name + " ] はこのプログラムがリストアのために使う名前のため、使えません。";
}

// A name that reads as one the program uses once compatibility forms are
// made plain, case is folded and trailing dots and spaces are left off is
// refused, as is a member larger than its kind may be; the one rule serves
// the backup and the restore alike.
TEST(ArchiveMembers, LookAlikesAndOversizedMembersAreRefused) {
    const qint64 mb = qint64(1) << 20;
    // Unlike the single text of memberNamesProblem, a list is expected here: one reason for each
    // refused member, and an empty list when all may come in.
    struct Case {
        const char* what;
        QList<store::MemberEntry> entries;
        const char* shared;
        QStringList refused; // the reasons, in order
    };
    // Where several names look the same, each later one is paired with the first: "memo.ixi"
    // appears in both messages of its row. A name spelled exactly as the program's own is kept
    // even when listed second, so "TAMV.TVD" is refused and "Tamv.tvd" is not. The size bounds are
    // inclusive: a list of exactly kMaxSettingsMemberBytes passes and one byte more does not.
    // Databases and the dropped journal are not held to that bound, so 1536 MB passes for them.
    const Case cases[] = {
        {"a trailing space", {{"Tamv.tvd", 10}, {"Tamv.tvd ", 10}}, "", {lookAlike("Tamv.tvd ", "Tamv.tvd")}},
        {"a trailing dot", {{"Tamv.tvd.", 10}}, "", {lookAlike("Tamv.tvd.", "Tamv.tvd")}},
        {"full-width", {{"ＴＡＭＶ．ＴＶＤ", 10}}, "", {lookAlike("ＴＡＭＶ．ＴＶＤ", "Tamv.tvd")}},
        {"a full-width settings file",
         {{"ｐｒｉｎｔ．ｉｘｉ", 10}},
         "",
         {lookAlike("ｐｒｉｎｔ．ｉｘｉ", "PRINT.ixi")}},
        {"a full-width parts list",
         {{"ＢＵＨＩＮ１_１.LST", 10}},
         "",
         {lookAlike("ＢＵＨＩＮ１_１.LST", "BUHIN1_1.LST")}},
        {"the shared database's copy with a trailing dot",
         {{"net_Tamv.tvd", 10}, {"net_Tamv.tvd.", 10}},
         "Tamv.tvd",
         {lookAlike("net_Tamv.tvd.", "net_Tamv.tvd")}},
        {"two names of a person's that look the same",
         {{"memo.ixi", 10}, {"ｍｅｍｏ.ixi", 10}, {"MEMO.ixi ", 10}},
         "",
         {lookAlike("memo.ixi", "ｍｅｍｏ.ixi"), lookAlike("memo.ixi", "MEMO.ixi ")}},
        {"a case twin stays a case twin",
         {{"Tamv.tvd", 10}, {"tamv.tvd", 10}},
         "",
         {twins("tamv.tvd", "Tamv.tvd")}},
        {"the program's own keeps its name however the listing orders",
         {{"TAMV.TVD", 10}, {"Tamv.tvd", 10}},
         "",
         {twins("TAMV.TVD", "Tamv.tvd")}},
        {"a name CP932 cannot hold", {{"😀.ixi", 10}}, "", {"ファイル名 [ 😀.ixi ] は使えません。"}},
        {"a name that climbs", {{"a..ixi", 10}}, "", {"ファイル名 [ a..ixi ] は使えません。"}},
        {"the restore's own name", {{".restore-x.ixi", 10}}, "", {reserved(".restore-x.ixi")}},
        {"the start's record of a settled restore",
         {{".mirusoka-restore-settled", 10}},
         "",
         {reserved(".mirusoka-restore-settled")}},
        {"the restore's own names in another case, the journal's among them",
         {{".restore-journal", 10}, {".Mirusoka-Restore-Settled", 10}, {".Restore-x.ixi", 10}},
         "",
         {reserved(".restore-journal"), reserved(".Mirusoka-Restore-Settled"), reserved(".Restore-x.ixi")}},
        {"a settings file of 1.5 GB",
         {{"Tamv.tvd", 10}, {"bomb.ixi", 1536 * mb}},
         "",
         {"[ bomb.ixi ] は設定やリストのファイルとしては大きすぎます。"}},
        {"a list just over the bound",
         {{"BUHIN1_1.LST", store::kMaxSettingsMemberBytes + 1}},
         "",
         {"[ BUHIN1_1.LST ] は設定やリストのファイルとしては大きすぎます。"}},
        {"a picture over its bound",
         {{"logo.bmp", store::kMaxPictureMemberBytes + 1}},
         "",
         {"[ logo.bmp ] は画像ファイルとしては大きすぎます。"}},
        {"what real files hold",
         {{"Tamv.tvd", 1536 * mb},
          {"net_Tamv.tvd", 1536 * mb},
          {"Tamv.tvd-journal", 1536 * mb},
          {"BUHIN1_1.LST", store::kMaxSettingsMemberBytes},
          {"logo.bmp", 100 * mb},
          {"PRINT.ixi", 40000}},
         "Tamv.tvd",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList reasons;
        // Only the wording is collected, in the order given, so a missing, additional or reordered
        // refusal fails the comparison.
        for (const store::RefusedMember& r : store::refusedMembers(c.entries, QString::fromUtf8(c.shared)))
            reasons << r.problem;
        EXPECT_EQ(reasons, c.refused);
    }
}

} // namespace
