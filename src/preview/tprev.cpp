/*
 * Shows a sender's recorded pages in a modal window with page turning, zoom and export. The
 * constructor reads the sender's tag from a file; each action then looks the sender up by that tag
 * and does nothing if it is gone, except printing, which falls back to another sender. Page number
 * and zoom live in the sender, so a change is made there first and then drawn by showPage,
 * placeImage and, for a new page, showPageNumber. Mouse and wheel events over the picture reach
 * the window's own handlers through eventFilter.
 */
#include "preview/tprev.h"

#include "controls/aligned_edits.h"
#include "platform/dialog_hook.h"
#include "platform/file_dialogs.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "preview/preview_sender.h"

#include <QDate>
#include <QDesktopServices>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <exception>

namespace preview {

namespace {

const QString kOwnerTag = QStringLiteral("PREV");
const QString kSenderFile = QStringLiteral("PREV_SENDER.ixi");
const QString kHomePage = QStringLiteral("https://www.soramina.example/");
constexpr int kScrollStep = 55;
// Quarter steps are exact in binary, so the comparisons with the limits hold without a tolerance.
// From the opening zoom of 0.75, five steps reach 2.0.
constexpr double kZoomStep = 0.25;
constexpr double kZoomMin = 0.25;
constexpr double kZoomMax = 2.0;

std::optional<QString> askNameWithDialog(const QString& title, const QString& prompt,
                                         const QString& proposed) {
    return platform::askText({title, prompt, proposed, kOwnerTag});
}

// Returned by reference so that setNameInput can replace it; the choice holds for every preview
// window.
TPREV::NameInput& nameInput() {
    static TPREV::NameInput input = askNameWithDialog;
    return input;
}

// Ends the modal loop of the preview window when the window goes away.
class HideWatcher : public QObject {
public:
    // Keeps only a reference: the loop must outlive the watcher, as the order of declaration in
    // showModally ensures.
    explicit HideWatcher(QEventLoop& loop) : loop_(loop) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) loop_.quit();
        // The event is only observed; false lets the window handle it as usual.
        return false;
    }

private:
    QEventLoop& loop_;
};

} // namespace

// Returns once the window is hidden, which closing it does. The window is a local, so its
// destructor runs before the caller goes on.
void TPREV::showModally(const QString& settingsFolder) {
    TPREV prev(settingsFolder);
    prev.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatcher watcher(loop);
    prev.installEventFilter(&watcher);
    prev.show();
    loop.exec();
}

void TPREV::setNameInput(NameInput input) {
    // An empty function brings the built-in dialog back.
    nameInput() = input ? std::move(input) : NameInput(askNameWithDialog);
}

TPREV::TPREV(const QString& settingsFolder, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("PREV"));
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    setWindowState(Qt::WindowMaximized);
    setFocusPolicy(Qt::StrongFocus);
    platform::registerOwnerWindow(kOwnerTag, this);

    FIRST_FLG = true;
    SET_PATH = platform::withTrailingSlash(settingsFolder);
    const platform::SettingsRead named = platform::SettingsRead::of(SET_PATH + kSenderFile);
    named.tellUnread();
    // Read once: a later change of the file does not switch this window to another sender. The
    // origin of the read is kept for the destructor, which writes the same file.
    senderTag_ = named.value(QStringLiteral("[]="));
    senderFrom_ = named.origin();

    auto* bar = new QToolBar(this);
    bar->setMovable(false);
    bar->setFixedHeight(62);
    addToolBar(Qt::TopToolBarArea, bar);
    auto add = [&](const QString& caption, const QString& hint, void (TPREV::*action)()) {
        QToolButton* b = addButton(caption, hint);
        bar->addWidget(b);
        if (action) connect(b, &QToolButton::clicked, this, action);
        return b;
    };
    add(QStringLiteral("戻る"), QStringLiteral("プレビューを終了します。"), nullptr);
    // QWidget::close returns bool and so does not fit the action type of add; the button just
    // added is therefore connected by hand.
    connect(buttons_.back(), &QToolButton::clicked, this, &QWidget::close);
    add(QStringLiteral("印刷"), QStringLiteral("表示している見積書を印刷します。"), &TPREV::printAgain);
    add(QStringLiteral("先頭"), QStringLiteral("先頭ページを表示します。"), &TPREV::firstPage);
    add(QStringLiteral("前頁"), QStringLiteral("前のページを表示します。（マウス左クリック）"),
        &TPREV::previousPage);
    add(QStringLiteral("次頁"), QStringLiteral("次のページを表示します。（マウス右クリック）"),
        &TPREV::nextPage);
    add(QStringLiteral("最後"), QStringLiteral("最終ページを表示します。"), &TPREV::lastPage);
    add(QStringLiteral("WMF"), QString(), &TPREV::exportWmf);
    add(QStringLiteral("JPEG"), QString(), &TPREV::exportJpeg);
    add(QStringLiteral("添付"), QString(), &TPREV::showAttachmentFolder);
    add(QStringLiteral("拡大"), QString(), &TPREV::zoomIn);
    add(QStringLiteral("縮小"), QString(), &TPREV::zoomOut);

    PDIS = new controls::TCenterEdit(bar);
    PDIS->setReadOnly(true);
    PDIS->setFocusPolicy(Qt::NoFocus);
    QFont pageFont = PDIS->font();
    pageFont.setPixelSize(48);
    PDIS->setFont(pageFont);
    PDIS->setStyleSheet(QStringLiteral("color: navy;"));
    PDIS->setFixedSize(260, 55);
    bar->addWidget(PDIS);

    add(QStringLiteral("WebSite"), QStringLiteral("ソラミナ㈱ホームページへ"), &TPREV::askOpenWebSite);
    // Kept from the tool bar's design; it has no action and is never shown.
    QToolButton* hidden = addButton(QStringLiteral("ﾌﾟﾚﾋﾞｭｰ"), QString());
    bar->addWidget(hidden)->setVisible(false);

    ScrollBox1 = new QScrollArea(this);
    // The scroll area, buttons and page display take no focus, so the arrow and page keys arrive
    // in the window's keyPressEvent instead of being used up by a child.
    ScrollBox1->setFocusPolicy(Qt::NoFocus);
    ScrollBox1->setBackgroundRole(QPalette::Base);
    ScrollBox1->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    ScrollBox1->setAlignment(Qt::AlignCenter);
    // The label must keep the size placeImage gives it; a resizable widget would be stretched to
    // the viewport.
    ScrollBox1->setWidgetResizable(false);
    Image2 = new QLabel;
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setToolTip(QStringLiteral("左クリック←前頁　｜　右クリック→次頁"));
    Image2->setCursor(Qt::SplitHCursor);
    Image2->installEventFilter(this);
    ScrollBox1->setWidget(Image2);
    // Wheel events that the label leaves unhandled travel up to the viewport, so one filter there
    // catches them over the picture and beside it.
    ScrollBox1->viewport()->installEventFilter(this);
    setCentralWidget(ScrollBox1);

    // The position in this list is the index used with statusPanels_: 1 shows the date, 2 the page
    // number, 3 and 4 fixed texts.
    for (int width : {30, 150, 170, 170, 250, 170, 170, 50}) {
        auto* panel = new QLabel(statusBar());
        panel->setFixedWidth(width);
        statusBar()->addWidget(panel);
        statusPanels_.append(panel);
    }

    // The sender outlives this window and still holds the page and zoom of the last preview, so
    // both start afresh here.
    if (PreviewSender* s = sender()) {
        s->PREV_ZOOM = 0.75;
        s->PREV_PAGE = 1;
    }
    statusPanels_[1]->setText(platform::statusBarDate(QDate::currentDate()));
    statusPanels_[3]->setText(QStringLiteral("ソラミナ株式会社"));
    statusPanels_[4]->setText(QStringLiteral("メール添付用にWMF・JPEGで出力できます"));
    platform::OpenFolder(SET_PATH).makeFolder(QStringLiteral("MetaFile"));
}

TPREV::~TPREV() {
    // Another window may have taken the tag meanwhile; only this window's own entry is removed.
    if (platform::ownerWindow(kOwnerTag) == this) platform::registerOwnerWindow(kOwnerTag, nullptr);
    // Writes the sender's line with nothing after the key, using the origin from the constructor's
    // read.
    platform::writeHeldLines(SET_PATH + kSenderFile, {QStringLiteral("[]=")}, senderFrom_);
}

QToolButton* TPREV::addButton(const QString& caption, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    // Set before sizeHint is asked below, since the needed width is measured from the caption in
    // this font.
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(13);
    b->setFont(f);
    // 45 pixels wide, wider where the caption needs it (the button's own
    // margins around the text): a caption is never cut.
    b->setFixedSize(std::max(45, b->sizeHint().width()), 55);
    b->setStyleSheet(QStringLiteral("color: navy;"));
    buttons_.append(b);
    return b;
}

// An index outside the list gives null.
QLabel* TPREV::statusPanel(int index) const {
    return statusPanels_.value(index, nullptr);
}

// Finds a button by its exact caption, the first one if two were equal; null when there is none.
QToolButton* TPREV::button(const QString& caption) const {
    for (QToolButton* b : buttons_)
        if (b->text() == caption) return b;
    return nullptr;
}

QString TPREV::senderTag() const {
    return senderTag_;
}

// Looked up on every call instead of being stored, so a sender that unregisters while the window
// is open turns into null here and not into a dangling pointer.
PreviewSender* TPREV::sender() const {
    return previewSender(senderTag());
}

void TPREV::DIALOG_NOTICE(const QString& message) {
    platform::showNotice(message, QStringLiteral("確認"), kOwnerTag);
}

// Display gives an empty image for a page number the recorder does not hold; the label then shows
// nothing.
void TPREV::showPage(PreviewSender& s) {
    Image2->setPixmap(QPixmap::fromImage(s.Display()));
}

// Must follow showPage, because the label takes its size from the pixmap just set.
void TPREV::placeImage() {
    // The scroll box centres a picture narrower (or lower) than itself and
    // puts a larger one at its edge, scrollable.
    Image2->adjustSize();
}

void TPREV::showPageNumber(const PreviewSender& s) {
    const QString pages = QString::number(s.PREV_PAGE) + " / " + QString::number(s.PP1().PageCount());
    PDIS->setText(pages);
    statusPanels_[2]->setText(QStringLiteral("ページ = ") + pages);
}

void TPREV::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Show events come again whenever the window reappears; only the first one draws and zooms, so
    // the user's page and zoom survive.
    if (!FIRST_FLG) return;
    FIRST_FLG = false;
    const QString tag = senderTag();
    if (PreviewSender* s = previewSender(tag)) {
        showPage(*s);
        placeImage();
        showPageNumber(*s);
        // The tallies open at full size, slips and statements smaller.
        if (tag == QLatin1String("SYUUKEI2") || tag == QLatin1String("SYUUKEI")) zoomIn();
    }
    platform::restoreCursor();
}

// Does not check the range: the callers pass only pages that exist. The view goes back to the top,
// while zooming leaves the scroll position alone.
void TPREV::turnTo(int page) {
    PreviewSender* s = sender();
    if (!s) return;
    s->PREV_PAGE = page;
    ScrollBox1->verticalScrollBar()->setValue(0);
    showPage(*s);
    placeImage();
    showPageNumber(*s);
}

void TPREV::firstPage() {
    if (PreviewSender* s = sender(); s && s->PREV_PAGE != 1) turnTo(1);
}

void TPREV::previousPage() {
    if (PreviewSender* s = sender(); s && s->PREV_PAGE != 1) turnTo(s->PREV_PAGE - 1);
}

void TPREV::nextPage() {
    // On page 3 of 3 the test 3 < 3 fails and nothing is redrawn; the same holds for a recorder
    // without pages.
    if (PreviewSender* s = sender(); s && s->PREV_PAGE < s->PP1().PageCount()) turnTo(s->PREV_PAGE + 1);
}

void TPREV::lastPage() {
    if (PreviewSender* s = sender(); s && s->PREV_PAGE < s->PP1().PageCount()) turnTo(s->PP1().PageCount());
}

void TPREV::zoomIn() {
    PreviewSender* s = sender();
    // Tested before the step, so 1.75 still goes to 2.0 and 2.0 stays. The page number display
    // needs no update, as the page is the same.
    if (!s || s->PREV_ZOOM >= kZoomMax) return;
    s->PREV_ZOOM += kZoomStep;
    showPage(*s);
    placeImage();
}

void TPREV::zoomOut() {
    PreviewSender* s = sender();
    if (!s || s->PREV_ZOOM <= kZoomMin) return;
    s->PREV_ZOOM -= kZoomStep;
    showPage(*s);
    placeImage();
}

void TPREV::printAgain() {
    // Without a known sender the button prints the main window's slip.
    PreviewSender* s = sender();
    if (!s) s = previewSender(QStringLiteral("ROOT"));
    if (s) s->printAgain();
}

// True means the name is refused, and the user has already been told, with the whole list of
// forbidden characters. The dot is among them, so "a.b" is refused; number and extension are
// appended later. Without the slashes a name cannot lead out of the MetaFile folder.
bool TPREV::FNAME_CHECK(const QString& name) {
    static const QString forbidden = QStringLiteral("\\/:.;*?\"<>|");
    for (QChar c : forbidden) {
        if (name.contains(c)) {
            QStringList shown;
            for (QChar f : forbidden)
                shown.append(QString(f));
            DIALOG_NOTICE(QStringLiteral("登録ファイル名に使用できない文字が含まれています。\r\n\r\n") +
                          shown.join(' '));
            return true;
        }
    }
    return false;
}

void TPREV::exportWmf() {
    exportPages(false);
}

void TPREV::exportJpeg() {
    exportPages(true);
}

// Everything is asked and checked before the first file is written: permission, name, emptiness,
// forbidden characters. Each refusal leaves without touching the disk.
void TPREV::exportPages(bool jpeg) {
    PreviewSender* s = sender();
    if (!s || s->exportBlocked()) return;
    const QString question = jpeg ? QStringLiteral("メール添付用のＪＰＧファイルを出力します。")
                                  : QStringLiteral("メール添付用のメタファイルを出力します。");
    if (!platform::askYesNo(question, QStringLiteral("確認"), kOwnerTag)) return;
    const std::optional<QString> name = nameInput()(
        QStringLiteral("保存ファイル名指定"),
        QStringLiteral("ファイル名を入力して下さい。\r\nすでにあるファイル名と重複しないようにして下さい。"),
        QDate::currentDate().toString(QStringLiteral("yyyy'年'MM'月'dd'日'")));
    // No value ends the export silently, while an empty name below gets a notice.
    if (!name) return;
    // Paints at once, without waiting for the event loop, so the picture is restored before a
    // notice or the writing begins.
    Image2->repaint();
    if (name->isEmpty()) {
        DIALOG_NOTICE(QStringLiteral("ファイル名の指定がありません。\r\n\r\n中止しました。"));
        return;
    }
    if (FNAME_CHECK(*name)) return;
    // Catches both ExportError from writing and EPrintPreviewError from a recorder that is still
    // recording.
    try {
        if (jpeg)
            s->Display3(*name, SET_PATH);
        else
            s->Display2(*name, SET_PATH);
    } catch (const std::exception& e) {
        // Pages written before the failure stay on disk.
        DIALOG_NOTICE(QString::fromLocal8Bit(e.what()));
        return;
    }
    if (s->PP1().PageCount() == 1) {
        zoomIn();
        zoomOut();
    }
    // With several pages this pair redraws and ends on page 1, whichever page was shown: from 2 of
    // 3 it goes to 3, then to 1. With a single page shown neither call does anything.
    lastPage();
    firstPage();
    // Lets the redrawn page appear before the notice holds up the function.
    platform::processMessages();
    DIALOG_NOTICE(QStringLiteral("終了しました。"));
}

void TPREV::askOpenWebSite() {
    if (platform::askYesNo(QStringLiteral("ソラミナ株式会社のホームページを開きますか？"),
                           QStringLiteral("確認"), kOwnerTag))
        QDesktopServices::openUrl(QUrl(kHomePage));
}

// The dialog serves to look at the files; what is chosen in it is not read here.
void TPREV::showAttachmentFolder() {
    const auto dialog = platform::makeFileDialog(this, SET_PATH + QStringLiteral("MetaFile"), QString(),
                                                 QFileDialog::ExistingFiles);
    platform::runFileDialog(*dialog);
}

void TPREV::scrollBy(int dy) {
    QScrollBar* bar = ScrollBox1->verticalScrollBar();
    // setValue keeps the value within the bar's range, so a step past either end stops there.
    bar->setValue(bar->value() + dy);
}

void TPREV::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_PageUp:
        previousPage();
        break;
    case Qt::Key_PageDown:
        nextPage();
        break;
    case Qt::Key_Up:
        scrollBy(-kScrollStep);
        break;
    case Qt::Key_Down:
        scrollBy(kScrollStep);
        break;
    default:
        return;
    }
    event->accept();
}

// Left goes back and right goes forward, as the picture's tooltip says. Also called by eventFilter
// for releases over the picture; only the button is read, so coordinates relative to the label do
// no harm.
void TPREV::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        previousPage();
    else if (event->button() == Qt::RightButton)
        nextPage();
}

void TPREV::wheelEvent(QWheelEvent* event) {
    // Only the sign counts: positive is a turn away from the user and scrolls up. A delta of 120
    // and one of 15 both move 55 pixels; 0, as in a sideways turn, moves nothing.
    const int turn = event->angleDelta().y();
    if (turn > 0 && ScrollBox1->verticalScrollBar()->value() > 0)
        scrollBy(-kScrollStep);
    else if (turn < 0)
        scrollBy(kScrollStep);
    event->accept();
}

bool TPREV::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && watched == Image2) {
        mouseReleaseEvent(static_cast<QMouseEvent*>(event));
        // Consumed here, or the release would travel up from the label to the window and turn a
        // second page.
        return true;
    }
    if (event->type() == QEvent::Wheel && watched == ScrollBox1->viewport()) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Consumed as well, since the scroll area would otherwise add its own scrolling to this
        // step.
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace preview
