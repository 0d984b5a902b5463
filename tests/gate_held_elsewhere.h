#pragma once
// A folder's gate held by another process: forked, it takes the lock of the
// operating system on the folder, says so, holds it for holdMs and ends,
// so that the code under test waits for it as for another copy.
#include "test_support.h"

#include <QFile>
#include <QString>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace testing_support {

class GateHeldElsewhere {
public:
    GateHeldElsewhere(const QString& folder, int holdMs) {
        const QByteArray path = QFile::encodeName(folder);
        int ready[2];
        if (::pipe(ready) != 0) return;
        process_ = forkBeforePrinting();
        if (process_ < 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        if (process_ == 0) {
            // Only calls that are safe after a fork of a process with threads.
            ::close(ready[0]);
            const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
            const char held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            if (::write(ready[1], &held, 1) == 1 && held) {
                const timespec hold{holdMs / 1000, (holdMs % 1000) * 1000000L};
                ::nanosleep(&hold, nullptr);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char held = 0;
        held_ = process_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 1;
        ::close(ready[0]);
    }
    ~GateHeldElsewhere() {
        if (process_ <= 0) return;
        ::kill(process_, SIGKILL);
        ::waitpid(process_, nullptr, 0);
    }
    GateHeldElsewhere(const GateHeldElsewhere&) = delete;
    GateHeldElsewhere& operator=(const GateHeldElsewhere&) = delete;

    bool held() const { return held_; }
    pid_t process() const { return process_; }

private:
    pid_t process_ = -1;
    bool held_ = false;
};

// The line a gate waited for past the bound (a second) is said in, its
// holder that process on this computer.
inline QString gateTimedOutLine(const QString& folder, qint64 process, const QString& computer) {
    return "[ " + folder + " ] をロックできませんでした。\r\n[ 1 ] 秒待ちましたが、他のプログラムが使用中のままです" +
           "（コンピュータ [ " + computer + " ]、プロセス [ " + QString::number(process) +
           " ]）。\r\nそのプログラムの処理が終わってから、再度、操作してください。\r\n" +
           "応答のない場合は、コンピュータ [ " + computer + " ] でそのプログラムを終了してください。";
}

} // namespace testing_support
