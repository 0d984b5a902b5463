#pragma once
// While one lives, the first operation of the folder door of one kind
// fails with the given error, as a disk or a share would fail it; the
// operations after it go on. The hook goes with it.
#include "named_file_faults.h"
#include "platform/file_faults.h"

#include <QString>

namespace testing_support {

class FirstOperationFails {
public:
    FirstOperationFails(platform::FileOp kind, int error) {
        platform::setFileFaultHook([this, kind, error](platform::FileOp op) {
            if (op != kind || failed_) return 0;
            failed_ = true;
            return error;
        });
    }
    ~FirstOperationFails() { platform::setFileFaultHook({}); }
    FirstOperationFails(const FirstOperationFails&) = delete;
    FirstOperationFails& operator=(const FirstOperationFails&) = delete;
    // Whether the operation came, and failed.
    bool failed() const { return failed_; }

private:
    bool failed_ = false;
};

// The same for the first operation of that kind on the file of that name
// (platform::faultName), in whichever folder.
using FirstOperationOnFails = NamedFileFaults;

} // namespace testing_support
