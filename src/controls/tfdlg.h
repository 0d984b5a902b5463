#pragma once
// The program's message box. Every notice, warning and yes/no question is
// asked through DIALOG_CALL, which goes through platform::showDialog so
// that scripted answers (tests, MIRUSOKA_ANSWERS) replace the real box.
#include "platform/dialog_hook.h"

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace controls {

// Makes platform::showDialog show a real TFDLG when no script answers, and
// installs the font substitutions the box relies on.
void installMessageBox();

// Shows the box modally; 6 for the first button or Y, 7 for the second
// button or N, 0 for Esc or the close box. An empty NoCaption gives a box
// with one button; DefaultNo 1 gives the second button the focus. OwnerTag
// names the window to centre over ("" for the main window).
int DIALOG_CALL(const QString& Caption, const QString& Message, const QString& YesCaption,
                const QString& NoCaption, int DefaultNo, const QString& OwnerTag = QString());

// The lines of a message as the box shows them: split on CR LF only; a
// trailing CR LF adds no line and an empty message is one empty line.
QStringList splitMessageLines(const QString& message);

// One of the box's pictures, drawn by our own code so no image files ship.
class BoxPicture : public QWidget {
public:
    enum class Kind { Information, Error, Exclamation };
    BoxPicture(Kind kind, QWidget* parent);
    Kind kind() const { return kind_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
};

// The message text: lines drawn one under the other, each one line-height
// apart, so that the height the box computes is exactly what is drawn.
class MessageText : public QWidget {
public:
    explicit MessageText(QWidget* parent);
    void appendLine(const QString& line);
    const QStringList& lines() const { return lines_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList lines_;
};

class TFDLG : public QDialog {
    Q_OBJECT
public:
    // Reads the system's major version with GET_OS_VERSION.
    explicit TFDLG(QWidget* parent = nullptr);
    // As if running on a system of that major version (below 6 the top bar
    // is yellow).
    explicit TFDLG(int osMajor, QWidget* parent = nullptr);

    // Always 10: the box takes the look of current systems (the top bar is
    // yellow only below 6).
    static int GET_OS_VERSION();

    // The steps of DIALOG_CALL before showing: title, text lines and their
    // size, button captions, default button and owner tag.
    void prepare(const platform::DialogRequest& request);
    // Picture, bar colour, sizes, button places, focus and placement. Runs
    // once, before the box first becomes visible (show() and exec() call it).
    void applyShowLayout();

    void setVisible(bool visible) override;

    int resultCode() const { return RESULT_CODE; }
    int defaultNo() const { return DEFAULT_NO; }
    QString ownerTag() const { return OWNER_TAG; }
    int osMajor() const { return OS_MAJOR; }

    QWidget* panel1() const { return Panel1; }
    QWidget* panel2() const { return Panel2; }
    QWidget* panel3() const { return Panel3; }
    BoxPicture* image1() const { return Image1; }
    BoxPicture* image2() const { return Image2; }
    BoxPicture* image3() const { return Image3; }
    MessageText* msgTxt() const { return MSG_TXT; }
    QPushButton* b1() const { return B1; }
    QPushButton* b2() const { return B2; }
    QColor barColor() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormActivate();
    bool FormKeyUp(int key);
    void B1Click();
    void B2Click();
    void finish(int result);
    void alignPanels();
    void setBarColor(const QColor& color);

    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel3 = nullptr;
    BoxPicture* Image1 = nullptr;
    BoxPicture* Image2 = nullptr;
    BoxPicture* Image3 = nullptr;
    MessageText* MSG_TXT = nullptr;
    QPushButton* B1 = nullptr;
    QPushButton* B2 = nullptr;

    int RESULT_CODE = 0;
    int DEFAULT_NO = 0;
    QString OWNER_TAG;
    int OS_MAJOR = 0;

    bool showLayoutDone_ = false;
};

// The box DIALOG_CALL is showing, null when none is.
extern TFDLG* FDLG;

} // namespace controls
