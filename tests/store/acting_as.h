#pragma once
// The test process acting as another user of this machine for a while:
// its effective user, group and further groups become that user's, so that
// what it opens and makes is judged and owned as that user's. Only the
// super-user can do so, and takes back its own at the end.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

class ActingAs {
public:
    explicit ActingAs(uid_t user) {
        groups_.resize(std::size_t(::getgroups(0, nullptr)));
        groups_.resize(std::size_t(::getgroups(int(groups_.size()), groups_.data())));
        const struct passwd* p = ::getpwuid(user);
        EXPECT_NE(p, nullptr);
        if (p == nullptr) return;
        std::vector<gid_t> theirs(64);
        int count = int(theirs.size());
        EXPECT_GE(::getgrouplist(p->pw_name, p->pw_gid, theirs.data(), &count), 0);
        theirs.resize(std::size_t(count));
        EXPECT_EQ(::setgroups(theirs.size(), theirs.data()), 0);
        EXPECT_EQ(::setegid(p->pw_gid), 0);
        EXPECT_EQ(::seteuid(user), 0);
    }
    ~ActingAs() {
        EXPECT_EQ(::seteuid(0), 0);
        EXPECT_EQ(::setegid(0), 0);
        EXPECT_EQ(::setgroups(groups_.size(), groups_.data()), 0);
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

private:
    std::vector<gid_t> groups_;
};

} // namespace testing_support
