#include "controls/compo_string.h"

#include "platform/kana.h"

#include <QEvent>
#include <QInputMethodEvent>

namespace controls {

TCompoString::TCompoString(QObject* owner) : QObject(owner) {}

TCompoString::~TCompoString() {
    detach();
}

void TCompoString::setControl(QWidget* control) {
    if (control == control_) return;
    detach();
    control_ = control;
    if (!control) return;
    control->installEventFilter(this);
    destroyedConnection_ = connect(control, &QObject::destroyed, this, [this] {
        control_ = nullptr;
        reading_.clear();
    });
}

void TCompoString::detach() {
    disconnect(destroyedConnection_);
    if (control_) control_->removeEventFilter(this);
    control_ = nullptr;
    reading_.clear();
}

bool TCompoString::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && event->type() == QEvent::InputMethod)
        inputMethod(*static_cast<QInputMethodEvent*>(event));
    // The control always gets the event as well.
    return false;
}

void TCompoString::inputMethod(const QInputMethodEvent& event) {
    const QString commit = event.commitString();
    if (!commit.isEmpty()) {
        const QString kana = platform::isKanaText(commit) ? commit : reading_;
        reading_.clear();
        if (OnCompositionStr) OnCompositionStr(this, platform::ZEN_to_HANKAKU(kana));
    }
    const QString preedit = event.preeditString();
    if (platform::isKanaText(preedit)) {
        reading_ = preedit;
    } else if (preedit.isEmpty() && commit.isEmpty()) {
        // The composition was cancelled.
        reading_.clear();
    }
    // A pre-edit that is not all kana (romaji not yet turned into kana, or
    // the converted text) keeps the kana form seen last.
}

} // namespace controls
