#pragma once
// The real message box for the length of a test. Each box is answered,
// once it is up, by a click on the button the list names (1 the first,
// 2 the second); the texts of the boxes are kept.
#include "controls/tfdlg.h"
#include "platform/dialog_hook.h"

#include <QApplication>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace real_boxes {

class RealBoxes {
public:
    explicit RealBoxes(const QList<int>& buttons) : buttons_(buttons) {
        controls::installMessageBox();
        platform::DialogScript::stop();
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }
    ~RealBoxes() {
        timer_.stop();
        platform::setDialogPresenter(nullptr);
        platform::DialogScript::start({});
        EXPECT_TRUE(buttons_.isEmpty()) << "boxes expected but not shown: " << buttons_.size();
    }
    const QStringList& messages() const { return messages_; }

private:
    void answer() {
        controls::TFDLG* box = controls::FDLG;
        if (box == nullptr || !box->isVisible()) return;
        // As a person does: only once the box is the active window.
        if (QApplication::activeWindow() != box && ++waited_ < 100) return;
        waited_ = 0;
        messages_ << box->msgTxt()->lines().join("\r\n");
        const int button = buttons_.isEmpty() ? 1 : buttons_.takeFirst();
        QTest::mouseClick(button == 2 ? box->b2() : box->b1(), Qt::LeftButton);
    }

    QList<int> buttons_;
    QStringList messages_;
    QTimer timer_;
    int waited_ = 0;
};

} // namespace real_boxes
