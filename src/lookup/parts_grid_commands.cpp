// The parts grid's row commands, its two menus, the width preset and the
// grid colours.
#include "controls/aligned_edits.h"
#include "controls/comma_text.h"
#include "controls/grid_sort.h"
#include "controls/tsanumedit.h"
#include "lookup/parts_grid.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <cerrno>

namespace lookup {

using mainwindow::gridColours;
using mainwindow::toQColor;

namespace {

// The width preset: key, column, width when the value is no number.
struct PresetKey {
    // The key is searched for in a line when loading and is written in front of the width when
    // saving, so a change here also stops older preset files from matching.
    const char* key;
    int col;
    int fallback;
};
const PresetKey kPresetKeys[] = {
    {"[品名幅]=", 2, 225}, {"[寸法幅]=", 4, 180},  {"[単位幅]=", 6, 35},
    {"[単価幅]=", 7, 60},  {"[原単価幅]=", 8, 60}, {"[原価率幅]=", 11, 39},
};

QString presetPath(const mainwindow::SlipWindow& main) {
    return main.CALL_MYDOC_PATH() + QStringLiteral("SEL_WIDTH3.ixi");
}

// The defaults the colour command restores.
constexpr qint32 kDefaultPartsStripe = 15921906;

} // namespace

// ---------------------------------------------------------------- rows

void PartsGrid::emptyRow(int row, int fromCol) {
    // Starting at column 0 clears the row number too; starting at 1 keeps it, which suits rows
    // that stay in place.
    for (int c = fromCol; c < ColCount(); ++c)
        setCells(c, row, QString());
}

// The grid grows first, then rows are copied from the bottom up so that each is read before it is
// overwritten. With 31 rows and an insert at 5, row 30 goes to 31, down to row 5 going to 6, and
// row 5 is emptied. A row equal to the old row count simply appends.
void PartsGrid::SG2_INSERT(int row) {
    if (row < 1) return;
    setRowCount(RowCount() + 1);
    for (int r = RowCount() - 1; r > row; --r)
        for (int c = 0; c < ColCount(); ++c)
            setCells(c, r, cells(c, r - 1));
    emptyRow(row, 0);
    renumber();
}

// Copies top down, the opposite order to SG2_INSERT, because each row takes the one below it. The
// last row ends up empty, its number included, so the caller has to renumber or cut that row off.
void PartsGrid::SG_DEL(int row) {
    if (row < 1) return;
    for (int r = row; r < RowCount() - 1; ++r)
        for (int c = 0; c < ColCount(); ++c)
            setCells(c, r, cells(c, r + 1));
    emptyRow(RowCount() - 1, 0);
}

void PartsGrid::N35Click() {
    const int row = Row();
    if (row < 1) return;
    hideEditors();
    SG2_INSERT(row);
    changed();
}

void PartsGrid::N36Click() {
    const int row = Row();
    if (row < 1) return;
    hideEditors();
    // The last row has nothing below it to move up, so it is only emptied; its number and the row
    // count stay.
    if (row == RowCount() - 1) {
        emptyRow(row, 1);
    } else {
        SG_DEL(row);
        // SG_DEL has left an empty row at the end, which is dropped only above the minimum: 32
        // rows become 31, while 31 stay 31 and the empty row is just numbered again.
        if (RowCount() > kMinRows) setRowCount(RowCount() - 1);
        renumber();
    }
    changed();
}

void PartsGrid::N37Click() {
    if (Row() < 1) return;
    QGuiApplication::clipboard()->setText(commaText(Row()));
}

void PartsGrid::N38Click() {
    const int row = Row();
    if (row < 1) return;
    hideEditors();
    // Emptying the row first means that a clipboard text with fewer values than columns leaves the
    // rest blank instead of mixing with the old part. Values beyond the last column are ignored.
    emptyRow(row, 0);
    const QStringList values = controls::splitCommaText(QGuiApplication::clipboard()->text());
    for (int c = 0; c < std::min<int>(values.size(), ColCount()); ++c)
        setCells(c, row, values.at(c));
    // Column 0 may have been filled from the clipboard with the number of another row, so this
    // row's own number is put back.
    setCells(0, row, QString::number(row));
    SG2_GENKARITU(row);
    changed();
}

void PartsGrid::SORT(int col) {
    controls::RowSort how = controls::textSortEmptyKeyFirst(col);
    how.renumber = true;
    controls::sortGrid(*this, how);
    const int last = RowCount() - 1;
    // Going upwards matters: the rows that SG_DEL moves up into r have already been looked at, so
    // none is skipped. The rows removed reappear as empty ones at the end and the row count does
    // not change.
    for (int r = last; r >= 1; --r) {
        // Item and shape/size alone decide; a row that holds only a price or a quantity counts as
        // empty here.
        if (!cells(2, r).isEmpty() || !cells(4, r).isEmpty()) continue;
        if (r == last) continue;
        SG_DEL(r);
    }
    renumber();
}

void PartsGrid::N82Click() {
    hideEditors();
    SORT(2);
    changed();
}

void PartsGrid::N65Click() {
    if (!platform::askYesNo(QStringLiteral("表示している部品を全行一括削除します。"))) return;
    if (!platform::askYesNo(QStringLiteral("本当に削除してよろしいですか？"))) return;
    hideEditors();
    // Emptying comes before the row count is set, because the rows inside the minimum survive that
    // step and would otherwise keep their parts.
    for (int r = 1; r < RowCount(); ++r)
        emptyRow(r, 1);
    setRowCount(kMinRows);
    renumber();
    setCurrentCell(1, 1);
    setFocus();
    changed();
}

void PartsGrid::N1Click() {
    QApplication::processEvents();
    // The row is taken once, after waiting events have been handled, so the number shown in the
    // question is the row where the clearing starts.
    const int row = Row();
    if (row < 1) return;
    if (!platform::askYesNo(QString::number(row) + QStringLiteral(" 行目から以下を一括削除します。") +
                            QStringLiteral("\r\n\r\n") + QStringLiteral("よろしいですか？")))
        return;
    if (!platform::askYesNo(QStringLiteral("本当に、削除しますか？"))) return;
    hideEditors();
    // Only the contents go: the row count stays as it is, unlike in N65Click, which returns to the
    // minimum.
    for (int r = row; r < RowCount(); ++r)
        emptyRow(r, 1);
    renumber();
    setFocus();
    changed();
}

// ---------------------------------------------------------------- width preset

void PartsGrid::N46Click() {
    if (!platform::askYesNo(QStringLiteral("現在表示の部品セル幅設定を保存します。\r\nよろしいですか？")))
        return;
    QStringList lines;
    // One line per preset column, such as "[寸法幅]=180". A column whose width is -1 is written as
    // -1, which N48Click accepts as its lower limit.
    for (const PresetKey& k : kPresetKeys)
        lines << QString::fromUtf8(k.key) + QString::number(colWidth(k.col));
    const platform::LinesWrite written = platform::writeLinesCp932Checked(presetPath(main_), lines);
    // The file and why, where it could not be written.
    platform::showNotice(written ? QStringLiteral("登録しました。")
                                 : QStringLiteral("登録できませんでした。\r\n\r\n") +
                                       platform::writeFailureNotice(written));
}

void PartsGrid::N48Click() {
    platform::beep();
    if (!platform::askYesNo(QStringLiteral("部品グリッドセル幅設定を読み込みます。\r\nよろしいですか？")))
        return;
    const QString path = presetPath(main_);
    const platform::Found<QStringList> lines = platform::readLinesCp932(path);
    // A failed read gets a notice with its cause unless it was refused, which shows no notice
    // here. In every case the steps after the branches still run, with the widths as they then
    // stand.
    if (lines.failed() && !lines.refused()) {
        platform::showNotice(QStringLiteral("[ ") + path + QStringLiteral(" ] を読み込めませんでした。\r\n") +
                             lines.cause());
    } else if (!lines.found()) {
        platform::beep();
    } else {
        for (const QString& line : lines.value()) {
            for (const PresetKey& k : kPresetKeys) {
                // The opening bracket is part of the key and keeps similar names apart: "[単価幅]="
                // does not occur inside "[原単価幅]=". The order of the lines in the file does not
                // matter.
                if (!line.contains(QString::fromUtf8(k.key))) continue;
                // The whole number written: a width of four digits stays.
                const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1);
                // A key with nothing after the equals sign leaves the present width alone; the
                // fallback is for text that is no number.
                if (value.isEmpty()) continue;
                setColWidth(k.col,
                            mainwindow::settingNumber(value, -1, mainwindow::kMaxColumnWidth, k.fallback));
            }
        }
    }
    // The slip window's shape/size setting follows the width of column 4 here, where -1 means
    // hidden.
    main_.setShapeColumnShown(colWidth(4) != -1);
    main_.focusCustomerName();
}

// ---------------------------------------------------------------- colours

void PartsGrid::N49Click() {
    // This is a reference to the shared colours, so each accepted choice is stored at once. A
    // declined dialog leaves its colour alone and the sequence goes on to the next one.
    mainwindow::GridColours& colours = gridColours();
    platform::showNotice(QStringLiteral("最初に固定セルの色を設定します。"));
    qint32 colour = colours.partsFixed;
    if (main_.chooseColour(colour)) {
        colours.partsFixed = colour;
        setFixedColor(toQColor(colour));
        emit fixedColourChanged(toQColor(colour));
    }
    platform::showNotice(QStringLiteral("次に固定セルの文字色を設定します。"));
    colour = colours.partsFixedFont;
    if (main_.chooseColour(colour)) colours.partsFixedFont = colour;
    platform::showNotice(QStringLiteral("次にストライプの色を設定します。"));
    colour = colours.partsStripe;
    if (main_.chooseColour(colour)) colours.partsStripe = colour;
    platform::showNotice(QStringLiteral("次にカラーバーの色を設定します。"));
    colour = colours.colorBar2;
    // One choice sets both bar colours, so they cannot differ after this step.
    if (main_.chooseColour(colour)) {
        colours.colorBar2 = colour;
        colours.colorBar = colour;
    }
    // Answering No puts the built-in defaults back, not the colours that were in force before the
    // command. The fixed colour is also applied and signalled again, since the grid and the
    // window's bars may already show the one just chosen.
    if (!platform::askYesNo(
            QStringLiteral("設定が完了しました。\r\n初期値に戻す場合は\r\n[いいえ]を選択して下さい。"))) {
        colours.partsFixed = mainwindow::kClBtnFace;
        colours.partsFixedFont = 0;
        colours.partsStripe = kDefaultPartsStripe;
        colours.colorBar = colours.colorBar2 = mainwindow::kClLime;
        setFixedColor(toQColor(colours.partsFixed));
        emit fixedColourChanged(toQColor(colours.partsFixed));
    }
    viewport()->update();
    // The header paints on its own viewport, which the update of the grid's viewport does not
    // reach.
    horizontalHeader()->viewport()->update();
    setFocus();
}

// ---------------------------------------------------------------- menus

void PartsGrid::addCommands(QMenu* menu, bool withBulkDeletes) {
    auto add = [this, menu](const QString& caption, void (PartsGrid::*handler)()) {
        connect(menu->addAction(caption), &QAction::triggered, this, handler);
    };
    connect(menu->addAction(withBulkDeletes ? QStringLiteral("部品ｸﾞﾘｯﾄﾞ閉じる")
                                            : QStringLiteral("部品グリッド閉じる")),
            &QAction::triggered, this, [this] { emit hideRequested(); });
    menu->addSeparator();
    add(QStringLiteral("行挿入"), &PartsGrid::N35Click);
    add(QStringLiteral("行削除"), &PartsGrid::N36Click);
    menu->addSeparator();
    add(QStringLiteral("行複写"), &PartsGrid::N37Click);
    add(QStringLiteral("行貼り付け"), &PartsGrid::N38Click);
    menu->addSeparator();
    add(QStringLiteral("部品ソート"), &PartsGrid::N82Click);
    menu->addSeparator();
    add(QStringLiteral("編集モードON"), &PartsGrid::ON1Click);
    add(QStringLiteral("編集モードOFF"), &PartsGrid::OFF1Click);
    menu->addSeparator();
    add(QStringLiteral("セル幅設定保存（起動用）"), &PartsGrid::N46Click);
    add(QStringLiteral("セル幅設定呼出（起動用）"), &PartsGrid::N48Click);
    menu->addSeparator();
    add(QStringLiteral("グリッド色設定"), &PartsGrid::N49Click);
    if (!withBulkDeletes) return;
    menu->addSeparator();
    add(QStringLiteral("全行一括削除"), &PartsGrid::N65Click);
    add(QStringLiteral("現在行以下を一括削除"), &PartsGrid::N1Click);
}

// Edit2 and NumEdit2 are used below, so the editors must have been built before this is called.
void PartsGrid::buildMenus() {
    PopupMenu = new QMenu(this);
    addCommands(PopupMenu, true);
    EditorMenu = new QMenu(this);
    addCommands(EditorMenu, false);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, hence the mapping through the
    // viewport and not through the grid itself.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu->exec(viewport()->mapToGlobal(pos)); });
    connect(Edit2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { EditorMenu->exec(Edit2->mapToGlobal(pos)); });
    NumEdit2->SetPopupMenu(EditorMenu);
}

} // namespace lookup
