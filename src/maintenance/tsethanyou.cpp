// The settings window: creation, first activation, keys, closing, and the
// boxes read from and written into a PrintSettings.
#include "maintenance/tsethanyou.h"

#include "controls/list_window.h"
#include "controls/window_state.h"
#include "maintenance/network_path.h"
#include "maintenance/setting_boxes.h"
#include "mainwindow/slip_window.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/picture_format.h"
#include "platform/window_files.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace maintenance {
namespace {

template <typename F, typename... Args> void callIfSet(const F& f, Args&&... args) {
    if (f) f(std::forward<Args>(args)...);
}

// The largest and smallest the window may be.
constexpr int kMaxWidth = 1024, kMaxHeight = 740, kMinHeight = 360;

} // namespace

TSetHanyou::TSetHanyou(mainwindow::SlipWindow& main, SettingsLinks links, QWidget* parent)
    : QDialog(parent), main_(main), links_(std::move(links)) {
    setObjectName(QStringLiteral("SetHanyou"));
    setWindowTitle(QStringLiteral("各種設定"));
    platform::registerOwnerWindow(QString::fromLatin1(kOwnerTag), this);
    resize(1000, 700);
    setMinimumHeight(kMinHeight);
    setMaximumSize(kMaxWidth, kMaxHeight);
    buildToolBar();
    buildProfileBar();
    buildTabs();
    // The window may be made smaller than its boxes: the tabs scroll.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    bindEditors();
    // The boxes start from their empty values, before any file is read.
    showSettings(PrintSettings());
    FormCreate();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return ACTIVATE_FLG && isVisible(); });
}

TSetHanyou::~TSetHanyou() {
    if (platform::ownerWindow(QString::fromLatin1(kOwnerTag)) == this)
        platform::registerOwnerWindow(QString::fromLatin1(kOwnerTag), nullptr);
}

bool TSetHanyou::run(mainwindow::SlipWindow& main, const SettingsLinks& links) {
    TSetHanyou window(main, links);
    window.exec();
    return window.BUMON_HENKOU;
}

void TSetHanyou::FormCreate() {
    // FormActivate has not run, and no class-name list has changed.
    ACTIVATE_FLG = true;
    BUMON_HENKOU = false;
    SettingsFolder = main_.CALL_MYDOC_PATH();
    // "NETWORK.ixi" is read once for the window's whole use; a read that
    // failed is said now, and nothing that needs it goes on.
    network_ = platform::SettingsRead::of(SettingsFolder + kNetworkFile);
    network_.tellUnread();
    PartsFolder = partsFolderFrom(SettingsFolder, network_);
    // "SET.ixi" is read once: its size and slot come from the same copy,
    // which says whether it may be written back.
    const platform::Found<QByteArray> set = platform::readSettingsBytes(SettingsFolder + kSetFile);
    setFileFrom_ = platform::ReadOrigin::of(SettingsFolder + kSetFile, set);
    setFile_ = set.valueOrDefaults(QByteArray());
    // The window opens over the slip window, with no profile slot yet.
    move(main_.slipWindowFrame().topLeft());
    SELECT_BTN = 0;
    // No class-name list is open while "PRINT.ixi" fills the boxes.
    BUMON_NO = 99;
    YOMIKOMI(kPrintFile);
    // The fiscal year: the stored start, or today and the tax tab when none
    // is stored yet, so that the user sets it there.
    showFiscalYear(QDate::currentDate());
    PageControl1->setCurrentIndex(0);
    const std::optional<double> start = links_.fiscalYearStart ? links_.fiscalYearStart() : 0;
    if (start && *start != 0) {
        showFiscalYear(platform::dateFromDayNumber(static_cast<int>(*start)));
    } else if (start) {
        KAISI_NASI = true;
        PageControl1->setCurrentIndex(5);
    }
    // The department list is read, ready but hidden until its button is used.
    BUMON_NO = 0;
    BUMON_YOMIKOMI();
    BUMON_MEMO->hide();
    readWindowSize();
}

void TSetHanyou::showFiscalYear(const QDate& start) {
    DTP_BEGIN->setDate(start);
    DTP_TXT->setText(start.toString(QStringLiteral("yyyy/MM/dd")));
    DTP_END->setText(start.addMonths(12).addDays(-1).toString(QStringLiteral("yyyy/MM/dd")));
}

void TSetHanyou::readWindowSize() {
    const QSize work = controls::workAreaSize();
    const QSize frame = controls::frameExtent(this);
    const QString storedWidth = platform::settingsValueIn(setFile_, QStringLiteral("[WIDTH]="));
    const QString storedHeight = platform::settingsValueIn(setFile_, QStringLiteral("[HEIGHT]="));
    int outerWidth = width() + frame.width();
    if (storedWidth.isEmpty()) {
        outerWidth = main_.slipWindowFrame().width();
    } else if (const int w = platform::geometryNumber(storedWidth); w > 50) {
        outerWidth = std::min(w, work.width());
    }
    int outerHeight = height() + frame.height();
    if (const int h = platform::geometryNumber(storedHeight); h > 50) {
        outerHeight = h;
        if (h > work.height()) {
            outerHeight = work.height();
            move(x(), 0);
        }
    }
    resize(outerWidth - frame.width(), outerHeight - frame.height());
    controls::keepFrameInWorkArea(this);
}

void TSetHanyou::FormActivate() {
    // Only the first activation does anything; the window is kept within
    // the work area.
    if (!ACTIVATE_FLG) return;
    ACTIVATE_FLG = false;
    const QSize work = controls::workAreaSize();
    if (height() > work.height() || width() > work.width())
        resize(std::min(width(), work.width()), std::min(height(), work.height()));
    // The department list is shown open.
    SpeedButton2Click();
    SpeedButton2->setChecked(true);
    // The first slot is chosen without asking or loading anything: the
    // boxes already hold "PRINT.ixi".
    ACTIVATE_FLG = true;
    selectFirstSlot();
    OLD_SELECT_BTN = SELECT_BTN;
    ACTIVATE_FLG = false;
    // Without a stored fiscal-year start the user is sent to set one.
    if (KAISI_NASI || (links_.fiscalYearMissing && links_.fiscalYearMissing())) {
        PageControl1->setCurrentIndex(5);
        notice(QStringLiteral("会計年度の取得ができませんでした。\r\n\r\n設定を行ってください。"));
        DTP_BEGIN->setFocus();
    }
}

void TSetHanyou::SpeedButton4Click() {
    close();
}

void TSetHanyou::closeEvent(QCloseEvent* event) {
    // Closing runs its checks once, whichever way the window is closed.
    if (!closing_) {
        closing_ = true;
        // A command that ended the program replaced the files: nothing of
        // the screen is written over them.
        if (!ACTIVATE_FLG && !END_FLG) {
            HENKOU_CHK();
            SET_INI_WRITE();
        }
    }
    QDialog::closeEvent(event);
}

bool TSetHanyou::SET_INI_WRITE() {
    if (setFileFrom_.unread()) {
        notice(platform::unreadFileLine(setFileFrom_));
        return false;
    }
    const platform::WindowGeometry g = controls::windowGeometry(this, nullptr);
    const platform::LinesWrite written =
        writer(SettingsFolder + kSetFile, setFileLines(g.top, g.left, g.width, g.height, SELECT_BTN));
    if (!written) notice(platform::writeFailureNotice(written));
    return bool(written);
}

// ---------------------------------------------------------------- keys

void TSetHanyou::keyPressEvent(QKeyEvent* event) {
    // Enter that no control took does nothing here (no default button),
    // and Esc does not close the window past its closing checks.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (enterMovesFocus(event)) return;
        event->ignore();
        return;
    case Qt::Key_Escape:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TSetHanyou::enterMovesFocus(QKeyEvent* event) {
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    QWidget* focused = focusWidget();
    const bool edit = qobject_cast<QLineEdit*>(focused) != nullptr ||
                      qobject_cast<QAbstractSpinBox*>(focused) != nullptr ||
                      (focused && qobject_cast<QAbstractSpinBox*>(focused->parentWidget()) != nullptr);
    if (!edit) return false;
    focusNextChild();
    return true;
}

// ---------------------------------------------------------------- boxes

// The control a box's kind is shown in.
enum class Control { Edit, Spin, Colour, Check };

static Control controlOf(BoxKind kind) {
    switch (kind) {
    case BoxKind::Number:
    case BoxKind::Tenth:
        return Control::Spin;
    case BoxKind::Colour:
        return Control::Colour;
    case BoxKind::Check:
        return Control::Check;
    default:
        return Control::Edit;
    }
}

PrintSettings TSetHanyou::screen() const {
    PrintSettings s;
    for (int i = 0; i < kBoxCount; ++i) {
        const Box box = static_cast<Box>(i);
        QWidget* w = control(box);
        switch (controlOf(boxSpec(box).kind)) {
        case Control::Edit:
            s.setText(box, static_cast<QLineEdit*>(w)->text());
            break;
        case Control::Spin:
            s.setNumber(box, static_cast<QSpinBox*>(w)->value());
            break;
        case Control::Colour:
            s.setNumber(box, static_cast<ColourBox*>(w)->colour());
            break;
        case Control::Check:
            s.setOn(box, static_cast<QCheckBox*>(w)->isChecked());
            break;
        }
    }
    return s;
}

void TSetHanyou::showSettings(const PrintSettings& s) {
    for (int i = 0; i < kBoxCount; ++i) {
        const Box box = static_cast<Box>(i);
        QWidget* w = control(box);
        switch (controlOf(boxSpec(box).kind)) {
        case Control::Edit:
            static_cast<QLineEdit*>(w)->setText(s.text(box));
            break;
        case Control::Spin:
            static_cast<QSpinBox*>(w)->setValue(s.number(box));
            break;
        case Control::Colour:
            static_cast<ColourBox*>(w)->setColour(s.number(box));
            break;
        case Control::Check:
            static_cast<QCheckBox*>(w)->setChecked(s.on(box));
            break;
        }
    }
}

void TSetHanyou::YOMIKOMI(const QString& fileName) {
    PrintSettings s = screen();
    const SettingsRead read = readSettingsFile(s, SettingsFolder, fileName);
    screenFrom_ = read.origin;
    showSettings(s);
    applyCaptions(false);
    callIfSet(links_.profitRatio, read.profitRatio);
}

void TSetHanyou::ALL_CLEAR() {
    PrintSettings s = screen();
    clearSettings(s, platform::isOwnFile(SettingsFolder + QStringLiteral("MADO.ixi")).valueOrDefaults(false));
    // The person asked for the clear values: they stand in for no file.
    screenFrom_ = platform::ReadOrigin();
    showSettings(s);
    // The caption boxes are empty now: the main window shows its defaults.
    applyCaptions(false);
    callIfSet(links_.profitRatio, false);
}

void TSetHanyou::applyCaptions(bool onlySet) {
    for (const CaptionOfBox& c : columnCaptionBoxes()) {
        const QString text = control(c.box) ? static_cast<QLineEdit*>(control(c.box))->text() : QString();
        if (onlySet && text.isEmpty()) continue;
        callIfSet(links_.slipCaption, c.target, text.isEmpty() ? QString::fromUtf8(c.defaultText) : text);
    }
    for (const CaptionOfBox& c : kindCaptionBoxes()) {
        const QString text = static_cast<QLineEdit*>(control(c.box))->text();
        callIfSet(links_.kindCaption, c.target, text.isEmpty() ? QString::fromUtf8(c.defaultText) : text);
    }
}

// ---------------------------------------------------------------- message boxes

bool TSetHanyou::ask(const QString& question) {
    return platform::askYesNo(question, QStringLiteral("確認"), QString::fromLatin1(kOwnerTag));
}

void TSetHanyou::notice(const QString& message) {
    platform::showNotice(message, QStringLiteral("確認"), QString::fromLatin1(kOwnerTag));
}

void TSetHanyou::warn(const QString& message) {
    platform::showNotice(message, QStringLiteral("警告"), QString::fromLatin1(kOwnerTag));
}

} // namespace maintenance
