#pragma once
// Captures the reading (the kana form) of each text that an input method
// commits into an edit, so that a typed name can fill its furigana field.
//
// No input-method interface here tells the reading of a committed text, so
// the component watches the control's input-method events instead: the last
// pre-edit text that was all kana before a commit is the reading of the
// committed text, and a commit that is itself all kana is its own reading.
// The reading is handed on in half-width katakana, the form in which the
// input methods the program was made for reported it.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void inputMethod(const QInputMethodEvent& event);
    void detach();

    QPointer<QWidget> control_;
    QMetaObject::Connection destroyedConnection_;
    // Kana form of the composition in progress; cleared at each commit.
    QString reading_;
};

} // namespace controls
