#pragma once
// Captures the reading (the kana form) of each text that an input method
// commits into an edit, so that a typed name can fill its furigana field.
//
// No input-method interface here tells the reading of a committed text, so
// the component watches the control's input-method events instead: the last
// pre-edit that showed what was typed before a commit is the reading of the
// committed text (platform/ime_reading.h), and a commit that shows what was
// typed is its own reading. The reading is handed on in half-width
// katakana, the form in which the input methods the program was made for
// reported it.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QInputMethodEvent;

namespace controls {

class TCompoString : public QObject {
    Q_OBJECT
public:
    // Sender (the component) and the reading.
    using TCompositionStrEvent = std::function<void(QObject* Sender, const QString& Reading)>;

    explicit TCompoString(QObject* owner = nullptr);
    ~TCompoString() override;

    QWidget* Control() const { return control_; }
    // Attaches to the control (detaching from the one before); nullptr
    // detaches. A control that is destroyed detaches itself.
    void setControl(QWidget* control);

    // Raised once for every text the input method commits in the control,
    // with its reading (empty when the composition showed no kana form).
    TCompositionStrEvent OnCompositionStr;

    // Sender, the reading reported for a first part committed alone, and
    // its right reading.
    using TReadingRevisedEvent = std::function<void(QObject* Sender, const QString& Was, const QString& Is)>;
    // Raised when the rest of a composition whose first part was committed
    // alone shows in kana again: the kana is the rest's reading, so the
    // committed part's reading is known exactly and replaces the share
    // reported for it.
    TReadingRevisedEvent OnReadingRevised;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void inputMethod(const QInputMethodEvent& event);
    // nextPreedit: the pre-edit the same event shows after the commit.
    void committed(const QString& commit, const QString& nextPreedit);
    // The first kana pre-edit after a first part committed alone.
    void reviseCommittedReading(const QString& restReading);
    void detach();

    QPointer<QWidget> control_;
    QMetaObject::Connection destroyedConnection_;
    // Reading (half-width) of the composition in progress and the pre-edit
    // last shown; after a commit of its first segments, those of the rest.
    QString reading_;
    QString preedit_;
    // The reading reported for a first part committed alone while its share
    // of the reading was only estimated; empty otherwise.
    QString estimatedReading_;
};

} // namespace controls
