#pragma once
// A lock held by another installation: taken on a thread of its own whose
// event loop runs until the lock is let go, so that the code under test
// may wait for it on the test's thread.
#include "store/lock_directory.h"

#include <QObject>
#include <QThread>
#include <memory>

namespace testing_support {

class LockHeldElsewhere {
public:
    explicit LockHeldElsewhere(store::LockSettings settings) {
        context_->moveToThread(&thread_);
        thread_.start();
        onItsThread([&] {
            lock_ = std::make_unique<store::LockDirectory>(std::move(settings));
            taken_ = lock_->take();
        });
    }
    ~LockHeldElsewhere() {
        release();
        thread_.quit();
        thread_.wait();
    }
    LockHeldElsewhere(const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator=(const LockHeldElsewhere&) = delete;

    store::LockResult taken() const { return taken_; }
    bool held() {
        bool held = false;
        onItsThread([&] { held = lock_ && lock_->held(); });
        return held;
    }
    void release() {
        onItsThread([&] {
            if (lock_ && lock_->held()) lock_->release();
            lock_.reset();
        });
    }

private:
    template <typename F> void onItsThread(F&& f) {
        QMetaObject::invokeMethod(context_.get(), std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
    QThread thread_;
    // Lives on the thread; deleted once the thread has ended.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    std::unique_ptr<store::LockDirectory> lock_;
    store::LockResult taken_{};
};

} // namespace testing_support
