// Which member of a backup archive is which, by one rule for the check of
// what comes in, the move into the settings folder and the copy into the
// share: the "net_" prefix in any case, the shared database by its exact
// name, and names that differ only in case refused.
#include "maintenance/archive_members.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using maintenance::MemberRole;

// One member name, the shared database's name it is judged against, and what classifyMember should
// say of it. The target loses its "net_" prefix in the three shared roles; in the others it
// repeats the name, even for a dropped member.
struct RoleCase {
    const char* name;
    const char* shared; // the shared database's name ("" when not shared)
    MemberRole role;
    const char* target;
    // Follows the .tvd ending and not the role: "old.tvd" is a plain File and still a database,
    // while SharedOther has cases of both kinds.
    bool isDatabase;
};

TEST(ArchiveMembers, EachNameHasOneRole) {
    // Some rows settle which rule wins. "net_Tamv.tvd-WAL" is dropped although it has the prefix,
    // so the engine's endings come first, in any case of letters. "network.ixi" lacks the
    // underscore and stays a plain File. "Tamv.tvd" without a prefix is the installation's own
    // database even when the shared one has the same name.
    const RoleCase cases[] = {
        {"Tamv.tvd", "", MemberRole::Database, "Tamv.tvd", true},
        {"Tamv.tvd", "Tamv.tvd", MemberRole::Database, "Tamv.tvd", true},
        {"Tamv.tvd-journal", "", MemberRole::Dropped, "Tamv.tvd-journal", false},
        {"net_Tamv.tvd-WAL", "Tamv.tvd", MemberRole::Dropped, "net_Tamv.tvd-WAL", false},
        {"USED_TIME.ixi", "", MemberRole::Dropped, "USED_TIME.ixi", false},
        {"__BUSY__", "", MemberRole::Dropped, "__BUSY__", false},
        {".restore-AbCdEf", "", MemberRole::Reserved, ".restore-AbCdEf", false},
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
        // Both names go into the trace, because the same member appears in several rows with a
        // different shared name and a different role.
        SCOPED_TRACE(std::string(c.name) + " / " + c.shared);
        const maintenance::ArchiveMember m =
            maintenance::classifyMember(QString::fromUtf8(c.name), QString::fromUtf8(c.shared));
        EXPECT_EQ(m.role, c.role);
        // The name stays as the archive spells it, prefix and case included; only the target is
        // changed.
        EXPECT_EQ(m.name, QString::fromUtf8(c.name));
        EXPECT_EQ(m.target, QString::fromUtf8(c.target));
        EXPECT_EQ(m.isDatabase, c.isDatabase);
    }
}

// A whole list of names at a time, unlike RoleCase, since a clash can lie between two members that
// would each be fine alone.
struct NamesCase {
    const char* what;
    QStringList names;
    const char* shared;
    QString problem; // "" when the names may all come in
};

// The message expected for a clash. The order counts: first the member met, then the name it
// clashes with, which is either a later member or the program's own spelling.
QString twins(const QString& a, const QString& b) {
    return "ファイル名 [ " + a + " ] と [ " + b + " ] は大文字と小文字だけが違います。";
}

TEST(ArchiveMembers, NamesThatDifferOnlyInCaseAreRefused) {
    // A clash needs no second member: "tamv.tvd" alone is refused, because it differs only in case
    // from a name the program uses. "Tamv.tvd" and "net_Tamv.tvd" may come together, as they have
    // different roles, but "net_Tamv.tvd" and "NET_Tamv.tvd" both stand for the one shared
    // database. For a shared parts list the message gives the program's spelling without the
    // prefix, "BUHIN1_1.LST", while for the shared database it keeps it.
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
        // Qt treats a null string and an empty one as equal, so either counts as no problem here.
        EXPECT_EQ(maintenance::memberNamesProblem(c.names, QString::fromUtf8(c.shared)), c.problem);
    }
}

} // namespace
