/*
 * Shows a modal message box with one or two buttons and returns a number for the answer. A call to
 * DIALOG_CALL goes through the platform layer to the presenter set by installMessageBox, which
 * builds a box, fills it with prepare and runs it. The constructor builds the widgets at their
 * design sizes, prepare sizes the text, and the first showing lays out the final box around that
 * text, so prepare has to come before exec. Buttons and keys both end in finish, which stores the
 * code the presenter hands back.
 */
#include "controls/tfdlg.h"
#include "platform/canvas.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace controls {

// The presenter points this at the box it is running and afterwards puts back the earlier value,
// so it must not be kept beyond the box's life.
TFDLG* FDLG = nullptr;

namespace {

// Design sizes of the box. The window frame belongs to the window manager
// here, so the widget's own size stands for the window's outer size.
constexpr int kDesignWidth = 238;
constexpr int kDesignHeight = 108;
constexpr int kTopBarHeight = 12;
constexpr int kBottomBarHeight = 45;
constexpr int kPictureSize = 40;
constexpr int kPictureLeft = 8;
constexpr int kTextDesignLeft = 64;
constexpr int kTextDesignTop = 8;
constexpr int kTextDesignWidth = 169;
constexpr int kTextDesignHeight = 33;
constexpr int kTextShownLeft = 65;
constexpr int kTextExtraWidth = 18;
constexpr int kWindowExtraWidth = 120;
constexpr int kWindowExtraHeight = 90;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 28;
constexpr int kButtonTop = 9;
constexpr int kButtonGap = 20;
// What the window manager adds around the box (title bar and borders),
// kept free inside the work area.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kLightBlue(232, 232, 255);
const QColor kNavy(0, 0, 128);

// The size is in pixels, not points, so the text keeps its proportion to the pixel sizes above.
QFont boxFont(int pixelSize) {
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixelSize);
    return font;
}

// A plain child widget does not paint its own Window colour; autoFillBackground makes the palette
// entry visible.
QWidget* makePanel(QWidget* parent, const QColor& color) {
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, color);
    panel->setPalette(pal);
    return panel;
}

QPushButton* makeButton(QWidget* parent, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setFont(boxFont(15));
    QPalette pal = button->palette();
    pal.setColor(QPalette::ButtonText, kNavy);
    button->setPalette(pal);
    // Enter acts on the focused button only (see eventFilter); no button
    // becomes the dialog's default behind the user's back.
    button->setAutoDefault(false);
    button->setDefault(false);
    // The x of 0 is provisional: FormShow places the buttons once the final width is known.
    button->setGeometry(0, kButtonTop, kButtonWidth, kButtonHeight);
    return button;
}

} // namespace

void installMessageBox() {
    platform::installFontSubstitutions();
    platform::setDialogPresenter([](const platform::DialogRequest& request) {
        TFDLG box; // no parent: owned by the application, modal to all windows
        // Boxes can nest when another request arrives while exec runs its event loop. The outer
        // pointer is kept on the stack and put back before this box is destroyed, so FDLG does not
        // point at a dead box.
        TFDLG* const outer = FDLG;
        FDLG = &box;
        box.prepare(request);
        box.exec();
        const int result = box.resultCode();
        FDLG = outer;
        return result;
    });
}

int DIALOG_CALL(const QString& Caption, const QString& Message, const QString& YesCaption,
                const QString& NoCaption, int DefaultNo, const QString& OwnerTag) {
    return platform::showDialog({Caption, Message, YesCaption, NoCaption, DefaultNo, OwnerTag});
}

// Only the pair CR LF splits; a lone LF stays inside its line. "a\r\n\r\nb" gives "a", "", "b",
// while one break at the very end adds no line: "a\r\n" gives just "a", because the loop stops
// once the rest is empty.
QStringList splitMessageLines(const QString& message) {
    static const QString crlf = QStringLiteral("\r\n");
    QStringList lines;
    QString rest = message;
    // At least one line, even for an empty message.
    do {
        const qsizetype at = rest.indexOf(crlf);
        if (at < 0) {
            lines << rest;
            rest.clear();
        } else {
            lines << rest.left(at);
            rest = rest.mid(at + crlf.size());
        }
    } while (!rest.isEmpty());
    return lines;
}

// ---------------------------------------------------------------------------

BoxPicture::BoxPicture(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kPictureSize, kPictureSize);
}

void BoxPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn on a 40 x 40 grid whatever the widget's size.
    p.scale(width() / 40.0, height() / 40.0);
    const QRectF disc(1, 1, 38, 38);
    // Shapes are filled without an outline unless a case below sets its own pen.
    p.setPen(Qt::NoPen);
    switch (kind_) {
    case Kind::Information:
        p.setBrush(QColor(0, 64, 224));
        p.drawEllipse(disc);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(20, 11.5), 3.2, 3.2);
        p.drawRoundedRect(QRectF(17, 17, 6, 15), 1.5, 1.5);
        break;
    case Kind::Error: {
        p.setBrush(QColor(220, 0, 0));
        p.drawEllipse(disc);
        QPen pen(Qt::white, 5.5, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(13, 13), QPointF(27, 27));
        p.drawLine(QPointF(27, 13), QPointF(13, 27));
        break;
    }
    case Kind::Exclamation: {
        p.setPen(QPen(QColor(190, 150, 0), 1));
        p.setBrush(QColor(255, 220, 0));
        p.drawEllipse(disc);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The stem tapers from 6 units wide at the top to 3 at the bottom, with the dot drawn
        // below it.
        const QPointF stem[] = {{17, 7.5}, {23, 7.5}, {21.5, 25}, {18.5, 25}};
        p.drawPolygon(stem, 4);
        p.drawEllipse(QPointF(20, 30.5), 3, 3);
        break;
    }
    }
}

MessageText::MessageText(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, kNavy);
    setPalette(pal);
    setFont(boxFont(12));
}

// Adds the line and repaints but leaves the widget's size alone; prepare does the resizing.
void MessageText::appendLine(const QString& line) {
    lines_ << line;
    update();
}

// Line i has its baseline at i * height + ascent. prepare reserves the same font height per line,
// so the two must change together or the last lines are cut off.
void MessageText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm(font());
    for (int i = 0; i < lines_.size(); ++i)
        p.drawText(0, i * fm.height() + fm.ascent(), lines_.at(i));
}

// ---------------------------------------------------------------------------

TFDLG::TFDLG(QWidget* parent) : TFDLG(GET_OS_VERSION(), parent) {}

TFDLG::TFDLG(int osMajor, QWidget* parent) : QDialog(parent) {
    // Set before FormCreate runs, which reads it to choose the bar colour.
    OS_MAJOR = osMajor;
    FormCreate();
}

int TFDLG::GET_OS_VERSION() {
    return 10;
}

// Builds every widget once, at design size. What depends on the message, such as the final size,
// the picture and the button positions, waits for FormShow.
void TFDLG::FormCreate() {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // While the main window is hidden behind one of its own windows the box
    // is the only window without an owner: its going must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(boxFont(12));
    setFixedSize(kDesignWidth, kDesignHeight);

    Panel2 = makePanel(this, kBlue);
    Panel3 = makePanel(this, Qt::white);
    Panel1 = makePanel(this, kLightBlue);

    Image1 = new BoxPicture(BoxPicture::Kind::Information, Panel3);
    Image2 = new BoxPicture(BoxPicture::Kind::Error, Panel3);
    Image3 = new BoxPicture(BoxPicture::Kind::Exclamation, Panel3);
    // With the design sizes this is (108 - 12 - 45 - 40) / 2 = 5. The three pictures share one
    // place and only one is shown at a time.
    const int pictureTop = (kDesignHeight - kTopBarHeight - kBottomBarHeight - kPictureSize) / 2;
    for (BoxPicture* picture : {Image1, Image2, Image3})
        picture->move(kPictureLeft, pictureTop);
    Image2->hide();
    Image3->hide();

    MSG_TXT = new MessageText(Panel3);
    MSG_TXT->setGeometry(kTextDesignLeft, kTextDesignTop, kTextDesignWidth, kTextDesignHeight);

    // Created in tab order: with no other choice B1 takes the focus first.
    B1 = makeButton(Panel1, QStringLiteral("はい"));
    B2 = makeButton(Panel1, QStringLiteral("いいえ"));
    connect(B1, &QPushButton::clicked, this, [this] { B1Click(); });
    connect(B2, &QPushButton::clicked, this, [this] { B2Click(); });

    // Key preview: the box sees the keys before its buttons do.
    installEventFilter(this);
    B1->installEventFilter(this);
    B2->installEventFilter(this);

    alignPanels();
    if (OS_MAJOR < 6) setBarColor(kYellow);
}

// Stacks the panels by hand: at the design height of 108, the top bar takes 0 to 12, the middle 12
// to 63 and the button bar 63 to 108. No layout manager follows the size, so this has to run again
// after each resize.
void TFDLG::alignPanels() {
    Panel2->setGeometry(0, 0, width(), kTopBarHeight);
    Panel1->setGeometry(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
    Panel3->setGeometry(0, kTopBarHeight, width(), height() - kTopBarHeight - kBottomBarHeight);
}

void TFDLG::setBarColor(const QColor& color) {
    QPalette pal = Panel2->palette();
    pal.setColor(QPalette::Window, color);
    Panel2->setPalette(pal);
}

QColor TFDLG::barColor() const {
    return Panel2->palette().color(QPalette::Window);
}

// Fills the box before it is shown. The text widget's size set here is what FormShow derives the
// box's size from.
void TFDLG::prepare(const platform::DialogRequest& request) {
    setWindowTitle(request.caption);

    // Line height: the height of a line of "愛" in the text's font.
    const QFontMetrics fm(MSG_TXT->font());
    const int lineHeight = fm.height();
    int count = 0;
    for (const QString& line : splitMessageLines(request.message)) {
        MSG_TXT->appendLine(line);
        ++count;
        const int lineWidth = fm.horizontalAdvance(line);
        if (lineWidth > MSG_TXT->width()) MSG_TXT->resize(lineWidth, MSG_TXT->height());
        MSG_TXT->resize(MSG_TXT->width(), count * lineHeight);
    }

    B1->setText(request.yesCaption);
    B2->setText(request.noCaption);
    DEFAULT_NO = request.defaultNo;
    OWNER_TAG = request.ownerTag;
}

// The layout runs before the base class shows the window, so the box appears at its final size and
// place.
void TFDLG::setVisible(bool visible) {
    if (visible) applyShowLayout();
    QDialog::setVisible(visible);
}

void TFDLG::applyShowLayout() {
    // Once per box: a second run would widen the text by another 18 pixels and the box with it.
    if (showLayoutDone_) return;
    showLayoutDone_ = true;
    FormShow();
}

void TFDLG::FormShow() {
    if (B2->text().isEmpty()) B2->hide();

    BoxPicture* picture = Image1;
    // The caption is compared whole and tested first, so it wins over the opening words of the
    // message.
    if (windowTitle() == QStringLiteral("警告")) {
        setBarColor(kRed);
        picture = Image2;
    } else if (MSG_TXT->lines()
                   .join(QStringLiteral("\r\n"))
                   .startsWith(QStringLiteral("バックアップを開始します。"))) {
        picture = Image3;
    }
    if (picture != Image1) {
        Image1->hide();
        picture->move(Image1->pos());
        picture->show();
    }

    MSG_TXT->setGeometry(kTextShownLeft, MSG_TXT->y(), MSG_TXT->width() + kTextExtraWidth, MSG_TXT->height());
    // If the tagged window is missing or not visible, the one for the empty tag is tried. If that
    // is not visible either, the primary screen is used and the box is centred by the work area's
    // size.
    QWidget* over = platform::ownerWindow(OWNER_TAG);
    if (over == nullptr || !over->isVisible()) over = platform::ownerWindow(QString());
    const QScreen* screen = over != nullptr && over->isVisible() && over->screen() != nullptr
                                ? over->screen()
                                : QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    // The narrowest text is 169 + 18 = 187 wide, giving a box of 307. A text 24 high gives 24 + 28
    // + 90 = 142. Of the 120 extra, 65 lie left of the text and 55 right of it.
    int w = MSG_TXT->width() + kWindowExtraWidth;
    int h = std::max(height(), MSG_TXT->height() + kButtonHeight + kWindowExtraHeight);
    // A text taller or wider than the work area scrolls inside a box that
    // fits it, buttons and all.
    const int roomW = area.width() - kFrameWidth, roomH = area.height() - kFrameHeight;
    // With no screen the area is empty and its sizes mean nothing, so the box then keeps its full
    // size.
    const bool scrolls = !area.isEmpty() && (w > roomW || h > roomH);
    if (scrolls) {
        w = std::min(w, roomW);
        h = std::min(h, roomH);
    }
    // The size comes first, as alignPanels reads it, and the picture and text below are centred by
    // the resulting height of Panel3.
    setFixedSize(w, h);
    alignPanels();

    // isHidden tells whether the button itself was hidden. isVisible would be false for both
    // buttons here, since the box is not on screen yet.
    if (B2->isHidden()) {
        B1->move((w - kButtonWidth) / 2, kButtonTop);
        B1->setFocus();
    } else {
        // Centres the pair with its gap: in a box 307 wide, B1 starts at (307 - 160 - 20) / 2 = 63
        // and B2 at 163.
        B1->move((w - 2 * kButtonWidth - kButtonGap) / 2, kButtonTop);
        B2->move(B1->x() + kButtonWidth + kButtonGap, kButtonTop);
    }

    const int pictureTop = (Panel3->height() - kPictureSize) / 2;
    picture->move(picture->x(), pictureTop);
    if (scrolls) {
        auto* scroller = new QScrollArea(Panel3);
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setBackgroundRole(QPalette::Base);
        // Keeps the scroll area out of the tab order, so the focus stays with the buttons.
        scroller->setFocusPolicy(Qt::NoFocus);
        const int left = MSG_TXT->x();
        scroller->setGeometry(left, kTextDesignTop, w - left - kTextDesignTop,
                              Panel3->height() - 2 * kTextDesignTop);
        scroller->setWidget(MSG_TXT);
        MSG_TXT->show();
    } else {
        // Centres the text on the picture's middle. With a text 24 high the picture is at 22 and
        // the text at 22 + 8 = 30; a text taller than the picture gives a negative offset and
        // starts above it.
        MSG_TXT->move(MSG_TXT->x(), pictureTop + (kPictureSize - MSG_TXT->height()) / 2);
    }

    // A box under a window that stays on top would be hidden behind it
    // while it holds the input: it stays on top as well then.
    const QWidgetList windows = QApplication::topLevelWidgets();
    // This happens before the box is shown, because changing window flags hides a window that is
    // already visible.
    if (std::any_of(windows.begin(), windows.end(), [this](const QWidget* w) {
            return w != this && w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        }))
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    if (over != nullptr && over->isVisible()) {
        // Over its window, but never past the work area's edges.
        const QRect r = over->frameGeometry();
        int x = r.left() + (r.width() - w) / 2, y = r.top() + (r.height() - h) / 2;
        if (!area.isEmpty()) {
            // The right limit leaves room for the frame: on an area from 0 to 1920, a box 307 wide
            // starts at 1597 at most. The left edge is applied last and so takes precedence.
            x = std::max(area.left(), std::min(x, area.left() + area.width() - kFrameWidth - w));
            y = std::max(area.top(), std::min(y, area.top() + area.height() - kFrameHeight - h));
        }
        move(x, y);
    } else if (!area.isEmpty()) {
        // Only the work area's size counts, not its left and top.
        move((area.width() - w) / 2, (area.height() - h) / 2);
    }
}

bool TFDLG::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // Done after the base class has handled the activation, so the focus chosen here is the later
    // one. It is repeated whenever the box becomes active again.
    if (event->type() == QEvent::WindowActivate) FormActivate();
    return handled;
}

void TFDLG::FormActivate() {
    // A hidden second button cannot take the focus.
    if (DEFAULT_NO == 1 && !B2->isHidden()) B2->setFocus();
}

// Sees the keys of the box and of both buttons. Y, N and Esc act on release and Enter on press;
// whatever is not consumed goes on to its normal receiver.
bool TFDLG::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease) {
        if (FormKeyUp(static_cast<QKeyEvent*>(event)->key())) return true;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (watched == B1 || watched == B2)) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
        // Esc closes on its release; its press must not reject the dialog
        // on its own.
        if (key == Qt::Key_Escape && watched == this) return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Takes the bare key code, so modifiers make no difference. Y and N give the same codes as B1 and
// B2, and Esc gives 0.
bool TFDLG::FormKeyUp(int key) {
    switch (key) {
    case Qt::Key_Y:
        finish(6);
        return true;
    case Qt::Key_N:
        finish(7);
        return true;
    case Qt::Key_Escape:
        finish(0);
        return true;
    default:
        return false;
    }
}

void TFDLG::B1Click() {
    finish(6);
}

void TFDLG::B2Click() {
    finish(7);
}

void TFDLG::finish(int result) {
    // Stored before done ends the event loop, because the presenter reads resultCode as soon as
    // exec returns.
    RESULT_CODE = result;
    done(result);
}

} // namespace controls
