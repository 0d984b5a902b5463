// The main window's own settings and list files, read at creation and
// written at closing.
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>

namespace mainwindow {
namespace {

// Falls back from the widget's screen to the primary one, and to a fixed 1024 by 768 when there is
// no screen at all, so the size limits always have a rectangle to work with.
QRect workArea(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Applies the stored settings over defaults. Without a file the defaults set here remain, and a
// key the file lacks mostly leaves its control as it was.
void TMIRUSOKA::SET2_YOMIKOMI(const platform::SettingsRead& set2) {
    // Its file keeps the client's size, its place the frame's.
    controls::keepClientSize(this);
    // Defaults first; the file then overrides what it holds.
    gridColours() = GridColours();
    MARUME->setText(QStringLiteral("0"));
    move(0, 0);
    PIN = false;
    INS_MODE = true;
    const Set2Read s = readSet2(set2);
    // Kept before the early return, because SET2_KAKIDASI hands it to the writer even when no file
    // was found.
    set2From_ = s.origin;
    if (!s.fileFound) return;
    if (s.prnS) PRN_S->setCurrentIndex(*s.prnS);
    if (s.sunpou) Sunpou->setChecked(*s.sunpou);
    gridColours() = s.colours;
    if (s.kakeritu) KAKERITU->setText(*s.kakeritu);
    MARUME->setText(s.marume);
    const QRect work = workArea(this);
    // Top and left are tested against the window's size at the moment they
    // are read, so the size keys that follow do not change them.
    const int top = s.top ? set2Top(*s.top, height()) : 0;
    // A missing position becomes 0, while a missing width or height below keeps the present size.
    const int left = s.left ? set2Left(*s.left, width()) : 0;
    resize(s.width ? set2Width(*s.width, work.width()) : width(),
           s.height ? set2Height(*s.height, work.height()) : height());
    move(left, top);
    PIN = s.pin;
    INS_MODE = s.insMode;
    menuKeys.applyStored(s.functionKeys);
    for (int i = 0; i < 12; ++i)
        if (s.hints[i]) stHints[i] = *s.hints[i];
    showSlotHints();
}

// Gathers the same values SET2_YOMIKOMI applies, plus the column widths and the font size, which
// that method does not apply itself. x() and y() are the frame's position, width() and height()
// the client's size, matching how they are restored.
platform::LinesWrite TMIRUSOKA::SET2_KAKIDASI() {
    Set2File f;
    f.prnS = PRN_S->currentIndex();
    f.sunpou = Sunpou->isChecked();
    f.colours = gridColours();
    f.kakeritu = KAKERITU->text();
    f.marume = MARUME->text();
    f.top = y();
    f.left = x();
    f.height = height();
    f.width = width();
    f.pin = PIN;
    f.insMode = INS_MODE;
    f.functionKeys = menuKeys.stored();
    f.hints = stHints;
    for (int c = 0; c < 12; ++c)
        f.columnWidths[c] = SG1->colWidth(c);
    f.fontSize = gridPointSize();
    f.from = set2From_;
    return writeSet2(SettingsFolder + QStringLiteral("SET2.ixi"), f);
}

void TMIRUSOKA::SEIKYUU_YOMIKOMI() {
    const SeikyuuRead s = readSeikyuu(SettingsFolder + QStringLiteral("SEIKYUU.ixi"));
    seikyuuFrom_ = s.origin;
    if (!s.fileFound) return;
    const std::pair<bool, QCheckBox*> boxes[] = {{s.ticked.nouhin, NOUHIN}, {s.ticked.seikyuu, SEIKYUU},
                                                 {s.ticked.juryou, JURYOU}, {s.ticked.hikae, HIKAE},
                                                 {s.ticked.nigou, NIGOU},   {s.ticked.a5, A5}};
    // Boxes are only ticked, not cleared: one the file does not list as ticked keeps the state it
    // had before the read.
    for (const auto& [on, box] : boxes)
        if (on) box->setChecked(true);
    if (s.ticked.utizei) UTIZEI->setChecked(true);
    if (s.ticked.hikazei) HIKAZEI->setChecked(true);
    if (s.ticked.sotozei) SOTOZEI->setChecked(true);
    if (s.keisyou) KEISYOU->setCurrentIndex(*s.keisyou);
}

platform::LinesWrite TMIRUSOKA::SEIKYUU_KAKIDASI() {
    SeikyuuFile f;
    f.boxes = {NOUHIN->isChecked(),  SEIKYUU->isChecked(), JURYOU->isChecked(),
               HIKAE->isChecked(),   UTIZEI->isChecked(),  HIKAZEI->isChecked(),
               SOTOZEI->isChecked(), NIGOU->isChecked(),   A5->isChecked()};
    // findText gives -1 when the honorific was typed by hand and is not in the list, and that is
    // what gets passed on.
    const int index = KEISYOU->findText(KEISYOU->currentText());
    f.keisyou = index;
    f.from = seikyuuFrom_;
    return writeSeikyuu(SettingsFolder + QStringLiteral("SEIKYUU.ixi"), f);
}

platform::LinesWrite TMIRUSOKA::COUNTER_KAKIDASI() {
    return writeCounter(SettingsFolder + QStringLiteral("CNT.ixi"), RUN_COUNTER, counterFrom_);
}

// Replaces the list but keeps the text in an editable box. If the list cannot be had, the box is
// left untouched.
void TMIRUSOKA::COMBO_YOMIKOMI(QComboBox* box, const QString& path) {
    // The origin is stored under the box even when no items come back; COMBO_KAKIDASI passes it on
    // when the list is written.
    const auto items = readComboList(path, &listsFrom_[box]);
    if (!items) return;
    // Must be taken before clear(), which also empties the edit text.
    const QString text = box->currentText();
    box->clear();
    box->addItems(*items);
    // Adding items to an empty box makes Qt select the first one; this undoes that, so a box that
    // is not editable ends with no choice.
    box->setCurrentIndex(-1);
    if (box->isEditable()) box->setEditText(text);
}

platform::LinesWrite TMIRUSOKA::COMBO_KAKIDASI(QComboBox* box, const QString& path) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    // A box that was not read yields a default origin here, and value() adds no entry for it.
    return writeComboList(path, items, listsFrom_.value(box));
}

} // namespace mainwindow
