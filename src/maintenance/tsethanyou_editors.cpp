// The small editors behind the settings window's boxes: colours, fonts,
// pictures, the boxes that exclude each other, the backup-suffix filter,
// the focus colour and the web site.
#include "maintenance/setting_boxes.h"
#include "maintenance/tsethanyou.h"
#include "mainwindow/key_filter.h"
#include "platform/canvas.h"
#include "platform/file_dialogs.h"
#include "platform/shell_open.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDateEdit>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <algorithm>
#include <vector>

namespace maintenance {
namespace {

// The address the WebSite button opens: a reserved example domain that
// names no real site.
const QString kHomePage = QStringLiteral("https://www.example.com/");

// All three 8-bit channels at 255 (0xFFFFFF), so the value reads the same whichever of red or blue
// comes first. pickColour compares a box's stored number with it.
constexpr int kWhite = 16777215;

// The question each colour editor asks first.
const char* colourQuestion(Box box) {
    // The literals are UTF-8 bytes, so a caller has to turn them into text with QString::fromUtf8,
    // as pickColour does. A new colour box needs its own case here.
    switch (box) {
    case Box::DATA_IRO:
        return "印刷時の品名・金額などの色を設定します。";
    case Box::KVO_IRO:
        return "印刷時の請求書の色を設定します。";
    case Box::NOHIN_IRO:
        return "印刷時の納品書の色を設定します。";
    case Box::JURYO_IRO:
        return "印刷時の受領書色を設定します。";
    case Box::HIKAE_IRO:
        return "印刷時の伝票(控)の色を設定します。";
    case Box::CYUMON_IRO:
        return "印刷時の発注書色を設定します。";
    case Box::IRAI_IRO:
        return "印刷時の見積依頼書色を設定します。";
    case Box::RYOSYUU_IRO:
        return "印刷時の領収証色を設定します。";
    case Box::RYOSYUU_H_IRO:
        return "印刷時の領収証(控)色を設定します。";
    case Box::MEISAI_IRO:
        return "印刷時の請求明細書色を設定します。";
    case Box::MEISAI_H_IRO:
        return "印刷時の請求明細書控え色を設定します。";
    case Box::SYOKEI_IRO:
        return "印刷時の請求明細書「伝票小計」色を設定します。";
    case Box::RYO_COLOR:
        return "領収証の色を設定します。";
    case Box::JISYA_COLOR:
        return "封筒自社名の色を設定します。";
    default:
        return "";
    }
}

// Runs action at every press of a mouse button on w.
void onPress(QWidget* w, std::function<void()> action) {
    // The action runs before the widget handles the press, for the right button as well as the
    // left. Returning false then lets the press go on, so a text box still takes the focus and
    // places its cursor.
    mainwindow::filterEvents(w, [action = std::move(action)](QObject*, QEvent* e) {
        if (e->type() == QEvent::MouseButtonPress) action();
        return false;
    });
}

} // namespace

// Meant to run once, after the boxes exist: the lambda connections made here are not deduplicated
// by Qt, so a second run would make one click act twice. The lambdas take the box by value because
// the loop variable is gone when they run.
void TSetHanyou::bindEditors() {
    for (const Box b : {Box::RYO_COLOR, Box::JISYA_COLOR}) {
        connect(static_cast<ColourBox*>(control(b)), &ColourBox::pressed, this, [this, b] { pickColour(b); });
        // The caption is looked up by object name, "label_" followed by the name in the box's
        // spec. Renaming either one quietly leaves the caption without its click, as a label that
        // is not found is skipped.
        if (auto* label = findChild<QLabel*>(QStringLiteral("label_") + QString::fromUtf8(boxSpec(b).name)))
            onPress(label, [this, b] { pickColour(b); });
    }
    for (const Box b : {Box::TXT1_FONT, Box::K_NAME_FONT, Box::SITEN_FONT, Box::UBIN_FONT})
        onPress(control(b), [this, b] { pickFontName(b); });
    for (const Box b : {Box::LOGO_NAME, Box::MOYOU_FILE})
        onPress(control(b), [this, b] { pickPicture(b); });
    onPress(Label91, [this] { Label91Click(); });
    onPress(Label46, [this] { Label46Click(); });

    // clicked comes from the user's click and not from setChecked, so the unticking done in
    // exclusiveClick does not call it again. Each box listed here also has to stand in one of the
    // groups there.
    for (const Box b : {Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK, Box::KIRI_CHK, Box::AGE_CHK,
                        Box::GONYU_CHK, Box::A5_TATE_CHK, Box::A5_YOKO_CHK})
        connect(static_cast<QCheckBox*>(control(b)), &QCheckBox::clicked, this,
                [this, b] { exclusiveClick(b); });

    // Characters a file name cannot hold are not typed into the suffix.
    mainwindow::filterEvents(control(Box::BAK_TXT), [](QObject*, QEvent* e) {
        // Only key presses are tested. Text that arrives another way, such as by dragging, is
        // cleaned by F_NAME_CHK before a save.
        if (e->type() != QEvent::KeyPress) return false;
        const QString typed = static_cast<QKeyEvent*>(e)->text();
        // True swallows the key. Arrows and other keys without text give an empty string, and the
        // size test lets them through and also guards at(0).
        return typed.size() == 1 && refusedSuffixCharacter(typed.at(0));
    });

    // The box being typed in is yellow.
    for (const Box b : {Box::K_NAME,
                        Box::siten,
                        Box::ubin,
                        Box::add1,
                        Box::add2,
                        Box::tel,
                        Box::fax,
                        Box::TEXT1,
                        Box::TEXT2,
                        Box::SET_NAME,
                        Box::KOTEI_FONT,
                        Box::DATA_FONT,
                        Box::SUUTI_FONT,
                        Box::HINMEI,
                        Box::SUNPOU,
                        Box::KINYUU,
                        Box::KOUZA,
                        Box::MEIGI,
                        Box::KINYUU2,
                        Box::KOUZA2,
                        Box::MEIGI2,
                        Box::KAZU_TXT,
                        Box::TANI_TXT,
                        Box::TANKA_TXT,
                        Box::KIN_TXT,
                        Box::NOHIN_TXT,
                        Box::KVO_TXT,
                        Box::JURYO_TXT,
                        Box::HIKAE_TXT,
                        Box::CYUMON_TXT,
                        Box::IRAI_TXT,
                        Box::MEISAI_TXT,
                        Box::MEISAI_H_TXT,
                        Box::FUKA,
                        Box::BAK_TXT,
                        Box::YOSIKI2_KVO1_TXT,
                        Box::YOSIKI2_NOHIN1_TXT,
                        Box::YOSIKI2_KVO2_TXT,
                        Box::YOSIKI2_NOHIN2_TXT})
        mainwindow::colourWhileFocused(control(b), [] { return QColor(Qt::yellow); });
    mainwindow::colourWhileFocused(DTP_BEGIN, [] { return QColor(Qt::yellow); });

    // The visibility test keeps a page change made before the window is shown from moving the
    // focus. When screenRefused turns to page 0, this runs inside setCurrentIndex, so its own
    // setFocus comes later and wins.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0 && isVisible()) control(Box::TEXT1)->setFocus();
    });
    // dateChanged is also emitted when code sets a different date, so showFiscalYear follows those
    // dates as well as picked ones.
    connect(DTP_BEGIN, &QDateEdit::dateChanged, this, [this](const QDate& d) { showFiscalYear(d); });
    // Keys typed into the picker are swallowed; a date comes from its calendar.
    DTP_BEGIN->installEventFilter(this);
    // The text field inside the picker is a widget of its own, and events sent to it do not pass
    // the filter on the picker first.
    for (QLineEdit* inner : DTP_BEGIN->findChildren<QLineEdit*>())
        inner->installEventFilter(this);
}

bool TSetHanyou::eventFilter(QObject* watched, QEvent* event) {
    // The parent test covers the inner text field, which is a direct child of the picker.
    const bool picker = watched == DTP_BEGIN || (watched && watched->parent() == DTP_BEGIN);
    if (picker) {
        // InputMethod carries text composed by an input method, which arrives without ordinary key
        // presses, and Wheel would step the date.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::Wheel:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSetHanyou::pickColour(Box box) {
    if (!ask(QString::fromUtf8(colourQuestion(box)))) return;
    auto* shown = static_cast<ColourBox*>(control(box));
    // A white box is set to 0, black, before the dialog opens, so the choice starts from black.
    // The box itself changes here, ahead of the dialog's answer.
    if (shown->colour() == kWhite) shown->setColour(0);
    qint32 colour = shown->colour();
    if (runColourDialog(colour)) shown->setColour(colour);
}

bool TSetHanyou::runColourDialog(qint32& colour) {
    // When ColorDialog1 is set it replaces the dialog entirely, and its result decides whether
    // pickColour stores the colour.
    if (ColorDialog1) return ColorDialog1(colour);
    // Over this window, which stays in front of the main window; Qt's own
    // dialog, as the desktop's keeps the colours picked in its own settings.
    const QColor chosen = QColorDialog::getColor(platform::colorFromRef(static_cast<quint32>(colour)), this,
                                                 QString(), QColorDialog::DontUseNativeDialog);
    // Qt returns an invalid colour when the dialog is cancelled; the caller's value then stays as
    // it was.
    if (!chosen.isValid()) return false;
    colour = static_cast<qint32>(platform::colorRef(chosen));
    return true;
}

void TSetHanyou::pickFontWithSize(Box name, Box size) {
    auto* nameBox = static_cast<QLineEdit*>(control(name));
    auto* sizeBox = static_cast<QLineEdit*>(control(size));
    QString face = nameBox->text();
    bool isNumber = false;
    int points = sizeBox->text().toInt(&isNumber);
    // A size that is not a whole number starts the dialog at 12: "9" gives 9, while "10.5" or an
    // empty box gives 12. The size box itself is rewritten only after a font is chosen.
    if (!isNumber) points = 12;
    if (runFontDialog(face, points)) {
        nameBox->setText(face);
        sizeBox->setText(QString::number(points));
    }
    nameBox->setFocus();
}

void TSetHanyou::pickFontName(Box name) {
    auto* nameBox = static_cast<QLineEdit*>(control(name));
    QString face = nameBox->text();
    // This only gives the dialog a starting size; the size chosen there is dropped, as these boxes
    // keep the name alone.
    int points = 12;
    if (runFontDialog(face, points)) nameBox->setText(face);
    nameBox->setFocus();
}

// Both arguments go in as the starting font and come back as the chosen one. The Qt path changes
// them only after OK.
bool TSetHanyou::runFontDialog(QString& face, int& points) {
    if (FontDialog1) return FontDialog1(face, points);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, QFont(face, points), this);
    if (!ok) return false;
    face = chosen.family();
    points = chosen.pointSize();
    return true;
}

void TSetHanyou::pickPicture(Box file) {
    auto* box = static_cast<QLineEdit*>(control(file));
    QString path = box->text();
    bool chosen = false;
    if (OpenPictureDialog1) {
        chosen = OpenPictureDialog1(path);
    } else {
        // An empty result means nothing was chosen, and the box then keeps its path.
        const QString picked = platform::chooseFileToOpen(this, path, QStringLiteral("ビットマップ (*.bmp)"));
        chosen = !picked.isEmpty();
        if (chosen) path = picked;
    }
    // The whole path: the limit of the box is for typing.
    if (chosen) box->setText(path);
}

void TSetHanyou::Label91Click() {
    // Only the box is emptied here; the settings file changes at the next save, which writes what
    // the screen shows.
    if (ask(QStringLiteral("ロゴマークを印刷しないようにします。")))
        static_cast<QLineEdit*>(control(Box::LOGO_NAME))->clear();
}

void TSetHanyou::Label46Click() {
    if (ask(QStringLiteral("領収証内の模様を印刷しないようにします。")))
        static_cast<QLineEdit*>(control(Box::MOYOU_FILE))->clear();
}

void TSetHanyou::exclusiveClick(Box box) {
    auto* clicked = static_cast<QCheckBox*>(control(box));
    // Unticking a box ends here, so a group may have no box ticked at all.
    if (!clicked->isChecked()) return;
    static const std::vector<std::vector<Box>> groups = {{Box::SOTO_CHK, Box::UTI_CHK, Box::HIKAZEI_CHK},
                                                         {Box::KIRI_CHK, Box::AGE_CHK, Box::GONYU_CHK},
                                                         {Box::A5_TATE_CHK, Box::A5_YOKO_CHK}};
    // Ticking UTI_CHK, for example, unticks SOTO_CHK and HIKAZEI_CHK and leaves the other two
    // groups alone.
    for (const auto& group : groups) {
        if (std::find(group.begin(), group.end(), box) == group.end()) continue;
        for (const Box other : group)
            if (other != box) static_cast<QCheckBox*>(control(other))->setChecked(false);
    }
}

void TSetHanyou::SpeedButton25Click() {
    if (ask(QStringLiteral("ソラミナ株式会社のホームページを開きますか？"))) platform::openWebPage(kHomePage);
}

} // namespace maintenance
