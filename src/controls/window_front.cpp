// Windows kept in front of others: a palette above the list it drives,
// and a window above the one that opened it.
#include "controls/window_internal.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace controls {

using namespace window_internal;

namespace {

class FrontKeeper : public QObject {
public:
    FrontKeeper(QWidget* front, QWidget* behind) : QObject(behind), front_(front), behind_(behind) {
        qApp->installEventFilter(this);
    }
    ~FrontKeeper() override { qApp->removeEventFilter(this); }

    QWidget* shownFront() const { return frontShown() ? front_.data() : nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool frontShown() const { return front_ && front_->isVisible() && !front_->isMinimized(); }
    void raiseFront();
    bool mouseOnBehind(QMouseEvent* event);

    QPointer<QWidget> front_;
    QWidget* behind_;
    // The widget of front that a press meant for it went to; its move and
    // release follow it there.
    QPointer<QWidget> target_;
};

void FrontKeeper::raiseFront() {
    if (!frontShown()) return;
    front_->raise();
    // A window manager restacks the window it activates or that was
    // clicked after the program hears of it: once more when that is done.
    QTimer::singleShot(0, this, [this] {
        if (frontShown()) front_->raise();
    });
}

bool FrontKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == front_) {
        // The palette just shown or moved may stand where the list is: once
        // it took its place, the list goes beside.
        if ((type == QEvent::Show || type == QEvent::Move) && behind_->isVisible())
            QTimer::singleShot(0, behind_, [behind = behind_] {
                if (behind->isVisible()) keepFrameInWorkArea(behind);
            });
        return false;
    }
    if (watched == behind_) {
        if (type == QEvent::Show || type == QEvent::WindowActivate || type == QEvent::ZOrderChange)
            raiseFront();
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != behind_) return false;
    return mouseOnBehind(static_cast<QMouseEvent*>(event));
}

bool FrontKeeper::mouseOnBehind(QMouseEvent* event) {
    const QEvent::Type type = event->type();
    const QPointF global = event->globalPosition();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        target_ = nullptr;
        if (!frontShown() || !outerRect(front_).contains(global.toPoint())) {
            if (type == QEvent::MouseButtonPress) raiseFront();
            return false;
        }
        QWidget* at = front_->childAt(front_->mapFromGlobal(global.toPoint()));
        target_ = at ? at : front_.data();
        raiseFront();
    }
    if (!target_) return false;
    QMouseEvent meant(type, target_->mapFromGlobal(global), global, event->button(), event->buttons(),
                      event->modifiers(), event->pointingDevice());
    QPointer<QWidget> target = target_;
    if (type == QEvent::MouseButtonRelease && event->buttons() == Qt::NoButton) target_ = nullptr;
    QApplication::sendEvent(target, &meant);
    return true;
}

FrontKeeper* frontKeeperOf(const QWidget* behind) {
    for (QObject* child : behind->children())
        if (auto* keeper = dynamic_cast<FrontKeeper*>(child)) return keeper;
    return nullptr;
}

} // namespace

namespace window_internal {

QWidget* shownFrontOf(const QWidget* behind) {
    const FrontKeeper* keeper = frontKeeperOf(behind);
    return keeper ? keeper->shownFront() : nullptr;
}

} // namespace window_internal

void keepInFront(QWidget* front, QWidget* behind) {
    delete frontKeeperOf(behind);
    new FrontKeeper(front, behind);
}

namespace {

// Gives the window owner's window for its transient parent whenever it is
// shown: its platform window may have been made anew since.
class Owner : public QObject {
public:
    Owner(QWidget* window, QWidget* owner) : QObject(window), window_(window), owner_(owner) {
        window->installEventFilter(this);
    }
    void setOwner(QWidget* owner) {
        owner_ = owner;
        if (window_->isVisible()) apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_) return false;
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange) apply();
        if (event->type() == QEvent::WindowStateChange && window_->isMinimized())
            QTimer::singleShot(0, this, [this] { putAway(); });
        return false;
    }

private:
    // Transient for its owner's window, the main window's too: the window
    // manager keeps it above that window, also when the owner is clicked or
    // activated, or the window itself is asked to go lower. One of the
    // program's group alone may be stacked under the main window.
    void apply() {
        QWindow* own = window_->windowHandle();
        if (!own) return;
        QWindow* by = owner_ ? owner_->windowHandle() : nullptr;
        if (own->transientParent() != by) own->setTransientParent(by);
    }

    // A window manager minimises a window together with every window it is
    // kept in front of, up to the main window, whatever the window asked
    // for: a window minimised is put away alone, as its close box does, and
    // the windows it stood in front of come back as they were, also when
    // the window manager tells of their minimising later.
    void putAway() {
        if (!window_->isMinimized()) return;
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->close();
        for (int ms : {0, 100, 300, 700, 1500})
            QTimer::singleShot(ms, this, [this] { restoreOwners(); });
    }
    void restoreOwners() {
        for (QWidget* owner = owner_; owner; owner = ownerOf(owner))
            if (owner->isVisible() && owner->isMinimized())
                owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
    }
    static QWidget* ownerOf(const QWidget* window) {
        for (QObject* child : window->children())
            if (auto* kept = dynamic_cast<Owner*>(child)) return kept->owner_;
        return nullptr;
    }

    QWidget* window_;
    QPointer<QWidget> owner_;
};

} // namespace

void keepInFrontOf(QWidget* window, QWidget* owner) {
    for (QObject* child : window->children())
        if (auto* kept = dynamic_cast<Owner*>(child)) {
            kept->setOwner(owner);
            return;
        }
    // The platform keeps a window above the one it is transient for only
    // when it is of a dialog's kind. A window manager minimises a window
    // with every window it is transient for, the main one too: such a
    // window offers no minimise button; the others of its title bar stay.
    const Qt::WindowFlags hints =
        window->windowFlags() & ~Qt::WindowType_Mask & ~Qt::WindowMinimizeButtonHint;
    window->setWindowFlags(hints | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint);
    new Owner(window, owner);
}

} // namespace controls
