#pragma once
// While one lives, the folder door's operations are watched by the name of
// the file they are on: the opens of each name are counted, and the first
// operation of one kind on one name can fail with an error, as a disk or a
// share would fail it once; every operation after it goes on. The hook
// goes with it.
#include "platform/file_faults.h"

#include <QHash>
#include <QString>
#include <cerrno>

namespace testing_support {

// The errors a read of a settings file meets on a disk or a share.
inline constexpr int kReadErrors[] = {EIO, EACCES, EPERM, ESTALE, EINTR};

class NamedFileFaults {
public:
    // Counts only.
    NamedFileFaults() : NamedFileFaults(QString(), platform::FileOp::Open, 0) {}
    // The first operation of kind on the file called name fails with error.
    NamedFileFaults(const QString& name, platform::FileOp kind, int error) {
        platform::setFileFaultHook([this, name, kind, error](platform::FileOp op) {
            const QString on = platform::faultName();
            if (op == platform::FileOp::Open) ++opens_[on];
            if (error == 0 || failed_ || op != kind || on != name) return 0;
            failed_ = true;
            return error;
        });
    }
    ~NamedFileFaults() { platform::setFileFaultHook({}); }
    NamedFileFaults(const NamedFileFaults&) = delete;
    NamedFileFaults& operator=(const NamedFileFaults&) = delete;

    // Whether the operation came, and failed.
    bool failed() const { return failed_; }
    // How often the file called name was opened (to be read or written).
    int opens(const QString& name) const { return opens_.value(name); }
    void clearCounts() { opens_.clear(); }

private:
    bool failed_ = false;
    QHash<QString, int> opens_;
};

} // namespace testing_support
