#pragma once
// The settings window offscreen over a stand-in of the main window, with
// what it changes on the main window recorded.
#include "lookup/fake_slip_window.h"
#include "maintenance/tsethanyou.h"
#include "platform/text_codec.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <functional>
#include <memory>

namespace settings_fixture {

using maintenance::Box;

using testing_support::cp932Lines;

// What the window did to the main window: "col5=数量", "kind1=納品書", "ratio=1".
struct RecordedLinks {
    QStringList calls;
    std::optional<double> fiscalYearStart = 43922; // 2020-04-01
    bool fiscalYearMissing = false;

    maintenance::SettingsLinks links() {
        maintenance::SettingsLinks l;
        l.slipCaption = [this](int col, const QString& c) {
            calls << "col" + QString::number(col) + "=" + c;
        };
        l.kindCaption = [this](int kind, const QString& c) {
            calls << "kind" + QString::number(kind) + "=" + c;
        };
        l.profitRatio = [this](bool on) { calls << QString("ratio=") + (on ? "1" : "0"); };
        l.fiscalYearStart = [this] { return fiscalYearStart; };
        l.fiscalYearMissing = [this] { return fiscalYearMissing; };
        return l;
    }
};

// A lock clock that never sleeps; locks that exist are as old as lockAgeSeconds.
struct QuickClock {
    int lockAgeSeconds = 0;
    int pauses = 0;
    store::LockClock clock() {
        store::LockClock c;
        c.sleepMs = [this](int) { ++pauses; };
        c.stamp = [this](const QString& path) {
            return QFileInfo(path).isDir() ? QDateTime::currentDateTime().addSecs(-lockAgeSeconds)
                                           : QDateTime();
        };
        return c;
    }
};

struct SettingsWindow {
    // prepare writes into the settings folder before anything is opened.
    // configure sets what the main window reports before the window is made.
    explicit SettingsWindow(const std::function<void(const QString& folder)>& prepare = nullptr,
                            bool activate = true,
                            const std::function<void(RecordedLinks&)>& configure = nullptr)
        : main(prepare) {
        if (configure) configure(recorded);
        w = std::make_unique<maintenance::TSetHanyou>(main, recorded.links());
        w->lockClock = quick.clock();
        if (activate) open();
    }
    void open() {
        w->show();
        w->FormActivate();
    }
    maintenance::TSetHanyou* operator->() const { return w.get(); }
    QString file(const QString& name) const { return main.folder + name; }
    QLineEdit* edit(Box b) const { return static_cast<QLineEdit*>(w->control(b)); }
    QCheckBox* check(Box b) const { return static_cast<QCheckBox*>(w->control(b)); }
    QSpinBox* spin(Box b) const { return static_cast<QSpinBox*>(w->control(b)); }
    // PRINT.ixi and the current profile hold what the window shows.
    void settle() const {
        const QByteArray bytes = maintenance::settingsBytes(w->screen());
        testing_support::writeBytes(file("PRINT.ixi"), bytes);
        if (w->SELECT_BTN > 0)
            testing_support::writeBytes(file(maintenance::profileFileName(w->SELECT_BTN)), bytes);
    }
    // The slot whose button is down, 0 when none.
    int pressedSlot() const {
        for (int n = 1; n <= maintenance::kProfileSlots; ++n)
            if (w->SB[static_cast<size_t>(n - 1)]->isChecked()) return n;
        return 0;
    }

    lookup_fixture::FakeSlipWindow main;
    RecordedLinks recorded;
    QuickClock quick;
    std::unique_ptr<maintenance::TSetHanyou> w;
};

// A writer that writes the files whose path ends with none of failing,
// and fails for the others as a full disk would: nothing of them is written.
inline maintenance::SettingsWriter failingFor(const QStringList& failing) {
    return [failing](const QString& path, const QStringList& lines) {
        for (const QString& end : failing) {
            if (!path.endsWith(end)) continue;
            platform::LinesWrite failed;
            failed.status = platform::LinesWrite::Status::Failed;
            failed.path = path;
            return failed;
        }
        return maintenance::writeSettingsFile(path, lines);
    };
}

// A key as the keyboard sends it to the control with the focus.
inline void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// Text typed character by character, as an input method commits it.
inline void type(QWidget* target, const QString& text) {
    for (const QChar c : text)
        press(target, 0, QString(c));
}

} // namespace settings_fixture
