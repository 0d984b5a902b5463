#pragma once
// Users and groups of the system's user database that the tests need
// (only the super-user can make them): made when missing, and removed when
// the last test process that uses them ends. A user or group that was there
// before stays. Test processes run side by side: the names the tests made
// are listed in a file, and a lock on its folder (which stays, so that no
// lock file is left behind) shows which processes use them.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace testing_support {

class SystemAccounts : public ::testing::Environment {
public:
    // Makes the group when missing; its number.
    std::optional<gid_t> group(const QString& name) {
        if (!begin()) return std::nullopt;
        if (::getgrnam(name.toLocal8Bit().constData()) == nullptr &&
            QProcess::execute(QStringLiteral("groupadd"), {name}) == 0)
            made(QStringLiteral("group ") + name);
        const struct group* g = ::getgrnam(name.toLocal8Bit().constData());
        return g ? std::optional<gid_t>(g->gr_gid) : std::nullopt;
    }
    // Makes the user when missing, with a group of its own name and the
    // further groups given; its number.
    std::optional<uid_t> user(const QString& name, const QStringList& groups = {}) {
        if (!begin()) return std::nullopt;
        if (::getpwnam(name.toLocal8Bit().constData()) == nullptr) {
            QStringList args{"--no-create-home", "--user-group", "--shell", "/usr/sbin/nologin"};
            if (!groups.isEmpty()) args << "--groups" << groups.join(QLatin1Char(','));
            if (QProcess::execute(QStringLiteral("useradd"), args << name) == 0)
                made(QStringLiteral("user ") + name);
        }
        const struct passwd* p = ::getpwnam(name.toLocal8Bit().constData());
        return p ? std::optional<uid_t>(p->pw_uid) : std::nullopt;
    }

    void TearDown() override {
        if (fd_ < 0) return;
        // Only the last process that uses them removes them.
        ::flock(fd_, LOCK_UN);
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            QStringList users, groups;
            for (const QString& line : listed()) {
                if (line.startsWith(QStringLiteral("user "))) users << line.mid(5);
                if (line.startsWith(QStringLiteral("group "))) groups << line.mid(6);
            }
            for (const QString& u : users)
                QProcess::execute(QStringLiteral("userdel"), {u});
            for (const QString& g : groups)
                if (::getgrnam(g.toLocal8Bit().constData()) != nullptr)
                    QProcess::execute(QStringLiteral("groupdel"), {g});
            QFile::remove(kList);
        }
        ::close(fd_);
        fd_ = -1;
    }

private:
    static inline const QString kList = QStringLiteral("/run/mirusoka-test-accounts");
    static inline const char* kLockedFolder = "/run";

    // Holds the lock shared from the first use to the end: the accounts
    // are in use. Each making is done under it held alone.
    bool begin() {
        if (::geteuid() != 0) return false;
        if (fd_ < 0) {
            fd_ = ::open(kLockedFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd_ < 0) return false;
        }
        ::flock(fd_, LOCK_EX);
        return true;
    }
    QStringList listed() const {
        QFile f(kList);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void made(const QString& what) {
        QFile f(kList);
        if (f.open(QIODevice::Append)) f.write((what + QLatin1Char('\n')).toUtf8());
    }

    int fd_ = -1;

public:
    // Back to shared once a making is done.
    void done() {
        if (fd_ >= 0) ::flock(fd_, LOCK_SH);
    }
};

// The one instance of a test program, removed after its last test.
inline SystemAccounts& systemAccounts() {
    static SystemAccounts* const accounts = [] {
        auto* a = new SystemAccounts;
        ::testing::AddGlobalTestEnvironment(a);
        return a;
    }();
    return *accounts;
}
// Registered before the tests run, so that its end is run after them.
inline SystemAccounts& kSystemAccountsRegistered = systemAccounts();

// The users the tests of shared folders need: two members of a share's
// group, a stranger to it. Nothing when they cannot be made (not the
// super-user).
struct KnownUsers {
    gid_t group = 0;    // "mirusoka-share"
    uid_t member = 0;   // "mirusoka-member", in that group as a further one
    uid_t partner = 0;  // "mirusoka-partner", the same
    uid_t stranger = 0; // "mirusoka-stranger", not in it
};

inline std::optional<KnownUsers> knownUsers() {
    SystemAccounts& a = systemAccounts();
    const std::optional<gid_t> group = a.group(QStringLiteral("mirusoka-share"));
    const std::optional<uid_t> member = a.user(QStringLiteral("mirusoka-member"), {"mirusoka-share"});
    const std::optional<uid_t> partner = a.user(QStringLiteral("mirusoka-partner"), {"mirusoka-share"});
    const std::optional<uid_t> stranger = a.user(QStringLiteral("mirusoka-stranger"));
    a.done();
    if (!group || !member || !partner || !stranger) return std::nullopt;
    return KnownUsers{*group, *member, *partner, *stranger};
}

} // namespace testing_support
