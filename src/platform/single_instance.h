#pragma once
// Tells whether another copy of the program is already running. It is a
// question, not a lock: a second copy may go on when the user says so.
#include <QString>
#include <memory>

class QLockFile;

namespace platform {

class SingleInstanceGuard {
public:
    // name: the program file's name without its folder.
    explicit SingleInstanceGuard(const QString& name);
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when this process holds the guard; false when another does.
    bool owned() const { return owned_; }

private:
    std::unique_ptr<QLockFile> lock_;
    bool owned_ = false;
};

// The desktop session this copy runs in, as the guard sees it: copies that
// share a tag see each other's guard, copies of other sessions (another
// user, another login) do not. A short tag that is safe in a file name.
QString desktopSessionTag();

} // namespace platform
