#include "controls/compo_string.h"

#include "platform/ime_reading.h"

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
        preedit_.clear();
    });
}

void TCompoString::detach() {
    disconnect(destroyedConnection_);
    if (control_) control_->removeEventFilter(this);
    control_ = nullptr;
    reading_.clear();
    preedit_.clear();
}

bool TCompoString::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_ && event->type() == QEvent::InputMethod)
        inputMethod(*static_cast<QInputMethodEvent*>(event));
    // The control always gets the event as well.
    return false;
}

void TCompoString::inputMethod(const QInputMethodEvent& event) {
    const QString commit = event.commitString();
    const QString preedit = event.preeditString();
    if (!commit.isEmpty()) committed(commit, preedit);
    if (!preedit.isEmpty()) {
        // A converted pre-edit keeps the reading typed for it.
        if (const QString typed = platform::preeditReading(preedit); !typed.isEmpty()) {
            reviseCommittedReading(typed);
            reading_ = typed;
        }
        preedit_ = preedit;
    } else if (commit.isEmpty()) {
        // The composition was cancelled.
        reading_.clear();
        preedit_.clear();
        estimatedReading_.clear();
    }
}

void TCompoString::reviseCommittedReading(const QString& restReading) {
    if (estimatedReading_.isEmpty()) return;
    const QString was = estimatedReading_;
    estimatedReading_.clear();
    if (restReading == reading_) return;
    const std::optional<QString> exact = platform::readingBeforeRest(was + reading_, restReading);
    if (exact && OnReadingRevised) OnReadingRevised(this, was, *exact);
}

void TCompoString::committed(const QString& commit, const QString& nextPreedit) {
    estimatedReading_.clear();
    QString reading;
    if (preedit_.size() > commit.size() && preedit_.startsWith(commit)) {
        // The first segments alone were committed; the rest stays in the
        // pre-edit with the rest of the reading. When the same event shows
        // the rest in kana, that is the rest's reading; otherwise the
        // reading is shared out until the rest shows in kana.
        const QString restTyped = platform::preeditReading(nextPreedit);
        const std::optional<QString> exact =
            restTyped.isEmpty() ? std::nullopt : platform::readingBeforeRest(reading_, restTyped);
        if (exact) {
            reading = *exact;
            reading_ = restTyped;
        } else {
            platform::ReadingSplit split = platform::splitReading(preedit_, reading_, commit.size());
            reading = split.committed;
            reading_ = split.rest;
            estimatedReading_ = reading;
        }
        preedit_ = preedit_.mid(commit.size());
    } else {
        // A commit that shows what was typed (kana, or romaji left as it
        // was) is its own reading.
        reading = platform::preeditReading(commit);
        if (reading.isEmpty()) reading = reading_;
        reading_.clear();
        preedit_.clear();
    }
    if (OnCompositionStr) OnCompositionStr(this, reading);
}

} // namespace controls
