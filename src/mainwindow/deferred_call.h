#pragma once
// A call that can be held back while a slip is put on screen piece by
// piece: asked for while held, it only notes the wish, and the last release
// runs it once.
#include <QScopeGuard>
#include <functional>
#include <utility>

namespace mainwindow {

class DeferredCall {
public:
    explicit DeferredCall(std::function<void()> run) : run_(std::move(run)) {}

    // True while held: the caller skips its work, which runs at the release.
    bool deferredWhileHeld() {
        if (held_ == 0) return false;
        wanted_ = true;
        return true;
    }

    [[nodiscard]] QScopeGuard<std::function<void()>> hold() {
        ++held_;
        return QScopeGuard<std::function<void()>>([this] {
            if (--held_ > 0 || !wanted_) return;
            wanted_ = false;
            run_();
        });
    }

private:
    std::function<void()> run_;
    int held_ = 0;
    bool wanted_ = false;
};

} // namespace mainwindow
