#pragma once
// Tells whether another copy of the program is already running. It is a
// question, not a lock: a second copy may go on when the user says so.
// The system's lock on a file tells it, which the system drops when its
// holder ends, however it ends: a copy killed or cut off by a power cut
// leaves nothing that the next start could take for a running copy.
#include <QString>
#include <memory>

namespace platform {

class FileLock;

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
    std::unique_ptr<FileLock> lock_;
    bool owned_ = false;
};

// The desktop session this copy runs in, as the guard sees it: copies that
// share a tag see each other's guard, copies of other sessions (another
// user, another login) do not. A short tag that is safe in a file name.
QString desktopSessionTag();

} // namespace platform
