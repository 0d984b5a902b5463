// The conversion window: creation, its place and sizes in "FSHELL.ixi", the
// folder tree and the file list, selecting, closing.
#include "maintenance/tfshell.h"

#include "controls/list_window.h"
#include "controls/window_state.h"
#include "maintenance/conversion_files.h"
#include "maintenance/network_path.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "platform/window_files.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace maintenance {
namespace {

const QString kGeometryFile = QStringLiteral("FSHELL.ixi");
// The widths used when the geometry file has no value or one at or below the limits in
// readGeometry. The columns are name, size, kind and time, in that order.
constexpr int kTreeWidth = 318;
constexpr std::array<int, 4> kColumnWidths{320, 90, 85, 100};

// Takes off one slash at most and leaves the root alone: "/home/a/" becomes "/home/a", while "/"
// stays "/". listed_ is kept in this form so that its parent can be compared with the paths the
// model reports.
QString withoutTrailingSlash(const QString& folder) {
    return folder.size() > 1 && folder.endsWith(u'/') ? folder.left(folder.size() - 1) : folder;
}

} // namespace

// Builds the controls first, then the menus, and calls FormCreate after them, because FormCreate
// writes into the labels, selects a folder in the tree and fills the list. The tree's connections
// are in place by then, so this first selection runs through the same path as a later click.
TFSHELL::TFSHELL(mainwindow::SlipWindow& main, SlipImportTarget& target, QWidget* parent)
    : QDialog(parent), main_(main), target_(target) {
    setWindowTitle(QStringLiteral("データ変換"));
    // Registered before anything is read: FormCreate can already raise a notice, and notice names
    // this window by the tag.
    platform::registerOwnerWindow(QString::fromLatin1(kOwnerTag), this);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SpeedButton4 = new QToolButton(this);
    SpeedButton4->setText(QStringLiteral("戻る"));
    SpeedButton4->setMinimumWidth(60);
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { close(); });
    bar->addWidget(SpeedButton4);
    bar->addStretch(1);
    v->addLayout(bar);
    const char* captions[] = {"データベースの場所", "部品データの場所", "設定データの場所"};
    for (size_t i = 0; i < SB.size(); ++i) {
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(QString::fromUtf8(captions[i]));
        caption->setFrameShape(QFrame::Panel);
        caption->setFixedWidth(140);
        SB[i] = new QLabel;
        SB[i]->setFrameShape(QFrame::Panel);
        SB[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(caption);
        row->addWidget(SB[i], 1);
        v->addLayout(row);
    }
    splitter = new QSplitter(this);
    folders = new QFileSystemModel(this);
    folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    // The empty path makes the model start at the top of the file system, so each drive or root
    // can be reached in the tree.
    folders->setRootPath(QString());
    TV1 = new QTreeView(splitter);
    TV1->setModel(folders);
    TV1->setHeaderHidden(true);
    TV1->setRootIsDecorated(false);
    // The model also offers size, type and date columns. Only column 0, the folder name, is kept
    // in the tree.
    for (int c = 1; c < folders->columnCount(); ++c)
        TV1->hideColumn(c);
    TV1->setContextMenuPolicy(Qt::CustomContextMenu);
    LV1 = new QTreeWidget(splitter);
    LV1->setColumnCount(4);
    LV1->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("サイズ"), QStringLiteral("種類"),
                          QStringLiteral("更新日時")});
    LV1->setRootIsDecorated(false);
    LV1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV1->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV1->setToolTip(QStringLiteral("マウス右ボタンクリックでさびメニュー表示。"));
    LV1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree has to be pane 0 and the list pane 1. The stretch factor, the sizes set in
    // readGeometry and the tree width saved in FSHELL_INI_WRITE rely on this order.
    splitter->addWidget(TV1);
    splitter->addWidget(LV1);
    splitter->setStretchFactor(1, 1);
    v->addWidget(splitter, 1);
    // The window may be made smaller than its controls ask for.
    v->setSizeConstraint(QLayout::SetNoConstraint);
    // The selection model belongs to the model set above, so this connection has to follow
    // setModel. Mouse, keyboard and selectFolder all arrive here, which keeps listed_ and the file
    // list on the current folder.
    connect(TV1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) {
                listed_ = withoutTrailingSlash(folders->filePath(index));
                fillFileList();
            });
    connect(TV1, &QTreeView::clicked, this, [this] { TV1Click(); });
    // The tree reads folders in the background: the chosen one comes into
    // view once its parent has been read.
    connect(folders, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
        // With "/home/a/old" listed, the tree scrolls when "/home/a" has been loaded. Other
        // folders finishing in the background do not move the view.
        if (QFileInfo(listed_).path() == loaded)
            TV1->scrollTo(TV1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    buildMenus();
    FormCreate();
    // KIDOU_FLG is true from FormCreate until the first activation, so the watch has nothing left
    // to do once FormActivate has run.
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return KIDOU_FLG && isVisible(); });
}

TFSHELL::~TFSHELL() {
    if (platform::ownerWindow(QString::fromLatin1(kOwnerTag)) == this)
        platform::registerOwnerWindow(QString::fromLatin1(kOwnerTag), nullptr);
}

bool TFSHELL::run(mainwindow::SlipWindow& main, SlipImportTarget& target) {
    TFSHELL window(main, target);
    // Moved after the constructor, so this place overrides a move made while the stored sizes were
    // read.
    window.move(0, 0);
    window.exec();
    // The window lives on this stack frame, so the flag is read after exec has returned and before
    // the window is destroyed.
    return window.MITUMORI_FLG;
}

void TFSHELL::FormCreate() {
    // The places the window shows are those of this start: the database, the
    // parts lists (shared or this installation's) and the settings.
    KIDOU_FLG = true;
    MITUMORI_FLG = false;
    SettingsFolder = main_.CALL_MYDOC_PATH();
    DatabasePath = main_.CALL_DB_PATH();
    // Every value of a settings file comes from the one read of it here;
    // one that could not be read is said, its defaults stand in and the
    // file is not written over.
    network_ = platform::SettingsRead::of(SettingsFolder + kNetworkFile);
    geometry_ = platform::SettingsRead::of(SettingsFolder + kGeometryFile);
    network_.tellUnread();
    geometry_.tellUnread();
    PartsFolder = partsFolderFrom(SettingsFolder, network_);
    SB[0]->setText(DatabasePath);
    const QString parts = network_.value(QStringLiteral("[BUHIN_PATH]=")).trimmed();
    // Three cases: a failed read leaves the panel empty, since the place is not known; a missing
    // or blank entry means the parts lists lie with the settings; otherwise the entry itself is
    // shown.
    SB[1]->setText(network_.unread() ? QString() : parts.isEmpty() ? SettingsFolder : parts);
    SB[2]->setText(SettingsFolder);
    // The folder chosen last time; one that is gone is passed over.
    const QString dir = geometry_.value(QStringLiteral("[DIR]="));
    selectFolder(!dir.isEmpty() && platform::directoryExists(dir) ? dir : QDir::homePath());
    readGeometry();
}

// Stored sizes and the main window's size include the frame, while resize takes the inner size, so
// the sums are done with the frame and it is subtracted at the end. With 900 stored, a work area
// 1920 wide, a main window of 1024 and a frame of 16, the width is 1024 outside and 1008 inside.
void TFSHELL::readGeometry() {
    const QSize work = controls::workAreaSize();
    const QSize frame = controls::frameExtent(this);
    const QRect mainFrame = main_.slipWindowFrame();
    auto stored = [this](const char* key) {
        return platform::geometryNumber(geometry_.value(QString::fromLatin1(key)));
    };
    int outerWidth = width() + frame.width();
    // A stored width of 50 or less counts as none and leaves the present width. A larger one is
    // cut to the work area, and the main window's width is then the lower bound.
    if (const int w = stored("[WIDTH]="); w > 50) outerWidth = std::min(w, work.width());
    outerWidth = std::max(outerWidth, mainFrame.width());
    int outerHeight = height() + frame.height();
    if (const int h = stored("[HEIGHT]="); h > 50) {
        outerHeight = h;
        // A height beyond the work area is cut to it and the window moved to the top, since it
        // needs the full height. With 1200 stored and 1040 available it becomes 1040 at y 0.
        if (h > work.height()) {
            outerHeight = work.height();
            move(x(), 0);
        }
    }
    outerHeight = std::max(outerHeight, mainFrame.height());
    resize(outerWidth - frame.width(), outerHeight - frame.height());
    controls::keepFrameInWorkArea(this);

    int tree = kTreeWidth;
    if (const int w = stored("[TV1_WIDTH]="); w > 300) tree = std::min(w, work.width());
    // The splitter divides the room it has: it gets it first.
    layout()->activate();
    // The list gets what the tree and the handle leave: 1000 wide with a handle of 5 and a tree of
    // 318 gives 677. A tree wider than the splitter still leaves the list 1 rather than a negative
    // size.
    splitter->setSizes({tree, std::max(1, splitter->width() - splitter->handleWidth() - tree)});
    const char* keys[] = {"[LV1_0_WIDTH]=", "[LV1_1_WIDTH]=", "[LV1_2_WIDTH]=", "[LV1_3_WIDTH]="};
    for (int c = 0; c < 4; ++c) {
        int w = kColumnWidths[static_cast<size_t>(c)];
        // The name column needs more than 250, the others more than 50; a stored 250 for the name
        // gives the default 320. The result is also kept in columnWidths, from which TV1Click
        // restores it.
        if (const int s = stored(keys[c]); s > (c == 0 ? 250 : 50)) w = std::min(s, work.width());
        columnWidths[static_cast<size_t>(c)] = w;
        LV1->setColumnWidth(c, w);
    }
}

void TFSHELL::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFSHELL::FormActivate() {
    KIDOU_FLG = false;
}

// The geometry is written at the first close event only, and only if the window was activated
// before. A window that never became active leaves the file as it was.
void TFSHELL::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        closing_ = true;
        if (!KIDOU_FLG) FSHELL_INI_WRITE();
    }
    QDialog::closeEvent(event);
}

bool TFSHELL::FSHELL_INI_WRITE() {
    const platform::WindowGeometry g = controls::windowGeometry(this, nullptr);
    // The keys have to match, brackets and equals sign included, what readGeometry and FormCreate
    // look up. The loop below builds "[LV1_0_WIDTH]=" to "[LV1_3_WIDTH]=" from the column number.
    QStringList lines{QStringLiteral("[TOP]=") + QString::number(g.top),
                      QStringLiteral("[LEFT]=") + QString::number(g.left),
                      QStringLiteral("[WIDTH]=") + QString::number(g.width),
                      QStringLiteral("[HEIGHT]=") + QString::number(g.height),
                      QStringLiteral("[TV1_WIDTH]=") + QString::number(splitter->sizes().value(0))};
    for (int c = 0; c < 4; ++c)
        lines << QStringLiteral("[LV1_%1_WIDTH]=").arg(c) + QString::number(LV1->columnWidth(c));
    lines << QStringLiteral("[DIR]=") + listed_;
    // The origin of the read at opening goes along, so that a file which could not be read then is
    // kept. The result is false in that case too, though without a notice.
    const platform::LinesWrite written =
        platform::writeHeldLines(SettingsFolder + kGeometryFile, lines, geometry_.origin());
    // A file kept as its read failed was said as the window opened.
    if (!written && written.status != platform::LinesWrite::Status::Unread)
        notice(platform::writeFailureNotice(written));
    return bool(written);
}

// ---------------------------------------------------------------- browsing

void TFSHELL::selectFolder(const QString& folder) {
    const QModelIndex index = folders->index(withoutTrailingSlash(QDir::cleanPath(folder)));
    // A path the model does not know leaves the current folder and its list as they are.
    if (!index.isValid()) return;
    TV1->setCurrentIndex(index);
    TV1->scrollTo(index);
    // The same folder again still lists its files anew.
    listed_ = withoutTrailingSlash(folders->filePath(index));
    fillFileList();
}

QString TFSHELL::listedFolder() const {
    return listed_;
}

void TFSHELL::fillFileList() {
    // With sorting on, the tree widget would order the rows as they are added. The list is emptied
    // before the first possible return, so a folder that fails does not keep showing the files of
    // the one before.
    LV1->setSortingEnabled(false);
    LV1->clear();
    if (listed_.isEmpty()) return;
    const QLocale locale;
    // The files as they are read: where their links lead. A folder that
    // could not be listed, or a file in it that could not be looked at,
    // lists nothing and says why: it is no folder without files.
    const platform::OpenFolder folder(listed_);
    const auto cannotTell = [this](const QString& what, const QString& cause) {
        notice(platform::cannotTellLine(what, cause));
    };
    const platform::Found<QStringList> names = folder.names();
    if (!names.found())
        return cannotTell(QStringLiteral("フォルダ [ ") + listed_ + QStringLiteral(" ]"), names.cause());
    QList<QTreeWidgetItem*> items;
    // The items belong to nobody until the list takes them. The guard deletes those already made
    // when an unreadable entry ends the loop early.
    const auto dropItems = qScopeGuard([&items] { qDeleteAll(items); });
    for (const QString& name : names.value()) {
        // Hidden files are no person's old data.
        if (name.startsWith(QLatin1Char('.'))) continue;
        const platform::Entry e = folder.entryLedTo(name);
        if (e.kind == platform::EntryKind::Unreadable)
            return cannotTell(QStringLiteral("[ ") + folder.pathOf(name) + QStringLiteral(" ]"), e.cause());
        if (e.kind != platform::EntryKind::File) continue;
        auto* item = new QTreeWidgetItem;
        item->setText(0, name);
        item->setText(1, locale.formattedDataSize(e.size));
        // The kind is the upper-case text after the last dot: "a.prn" gives "PRN ファイル", and a name
        // without a dot gives just " ファイル".
        item->setText(2, QFileInfo(name).suffix().toUpper() + QStringLiteral(" ファイル"));
        // Rows are compared as text. Year first and padded numbers make the order of the text the
        // order of time.
        item->setText(3, e.modified.toString(QStringLiteral("yyyy/MM/dd hh:mm")));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    LV1->addTopLevelItems(items);
    // The list owns the items now. Without the clear the guard would delete them a second time as
    // the function ends.
    items.clear();
    LV1->setSortingEnabled(true);
    // Each filling starts sorted by name, whichever column header was clicked for the folder
    // before.
    LV1->sortByColumn(0, Qt::AscendingOrder);
}

QStringList TFSHELL::listedFiles() const {
    QStringList names;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        names << LV1->topLevelItem(i)->text(0);
    return names;
}

// Walks the rows instead of asking for the selection, because the order of selectedItems is not
// the order of the list.
QStringList TFSHELL::selectedFiles() const {
    QStringList names;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        if (LV1->topLevelItem(i)->isSelected()) names << LV1->topLevelItem(i)->text(0);
    return names;
}

// Replaces the selection. Names are compared with upper and lower case distinct, and one that is
// not listed is passed over.
void TFSHELL::selectFiles(const QStringList& names) {
    LV1->clearSelection();
    for (int i = 0; i < LV1->topLevelItemCount(); ++i)
        if (names.contains(LV1->topLevelItem(i)->text(0))) LV1->topLevelItem(i)->setSelected(true);
}

// A click in the tree sets the columns back to the widths in columnWidths, even when the folder
// stays the same. Widths dragged by hand last until then, or are saved if the window closes first.
void TFSHELL::TV1Click() {
    for (int c = 0; c < 4; ++c)
        LV1->setColumnWidth(c, columnWidths[static_cast<size_t>(c)]);
}

void TFSHELL::N10Click() {
    const QString folder = listed_;
    if (folder.isEmpty()) return;
    // The tree looks at the folder's children again, the list at its files.
    const QModelIndex index = folders->index(folder);
    folders->setRootPath(folder);
    // Goes back to the root the constructor set, after the visit to the folder has made the model
    // look at it.
    folders->setRootPath(QString());
    if (index.isValid()) TV1->setCurrentIndex(index);
    fillFileList();
}

void TFSHELL::N2Click() {
    LV1->clearSelection();
}

// Replaces the selection with the files of one kind, judged by name alone. Drawing is held back
// during the loop and resumed before the notice, so the finished selection is visible behind it.
// The last match ends up scrolled into view, and a count of 0 is reported as well.
void TFSHELL::selectAll(Kind kind) {
    LV1->setUpdatesEnabled(false);
    LV1->clearSelection();
    int count = 0;
    for (int i = 0; i < LV1->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = LV1->topLevelItem(i);
        const QString name = item->text(0);
        const bool match = kind == Kind::OldSlips   ? isOldSlipFile(name)
                           : kind == Kind::Settings ? isSettingsFile(name)
                                                    : selectsAsPartsList(name);
        if (!match) continue;
        item->setSelected(true);
        LV1->scrollToItem(item);
        ++count;
    }
    LV1->setUpdatesEnabled(true);
    LV1->repaint();
    notice(QString::number(count) + QStringLiteral(" 件選択しました。"));
}

void TFSHELL::buildMenus() {
    PopupMenu1 = new QMenu(this);
    // The menu is the context of the connection and a child of the window, so the handlers, which
    // capture the window, are disconnected when it goes.
    auto add = [](QMenu* menu, const char* caption, const std::function<void()>& handler) {
        QObject::connect(menu->addAction(QString::fromUtf8(caption)), &QAction::triggered, menu, handler);
    };
    add(PopupMenu1, "旧MIRUSOKA請求書のデータを全て変換する。", [this] { N13Click(); });
    add(PopupMenu1, "選択を解除する。", [this] { N2Click(); });
    add(PopupMenu1, "全て選択する [ MIRUSOKA請求書データ (*.419, *.321) ]",
        [this] { selectAll(Kind::OldSlips); });
    add(PopupMenu1, "全て選択する [ MIRUSOKA請求書 設定データ (*.INI, PRINT*.INI, *.PRN) ]",
        [this] { selectAll(Kind::Settings); });
    add(PopupMenu1, "全て選択する [ 部門・部品データ (BUMON?.LST, BUHIN?.LST ]",
        [this] { selectAll(Kind::PartsLists); });
    PopupMenu1->addSeparator();
    add(PopupMenu1, "MIRUSOKA請求書のデータを新規伝票に読み込む。 (1個のみ)", [this] { readOneSlip(); });
    add(PopupMenu1, "MIRUSOKA見積書のデータを新規伝票に読み込む。 (1個のみ)", [this] { readOneEstimate(); });
    PopupMenu1->addSeparator();
    add(PopupMenu1, "MIRUSOKA請求書のデータ(顧客コードを作成する)をコンバートする。 (*.419, *.321)",
        [this] { bulkConvert(true); });
    add(PopupMenu1,
        "『 諸口 (顧客コードを作成しない)』にMIRUSOKA請求書のデータをコンバートする。 (*.419, *.321)",
        [this] { bulkConvert(false); });
    add(PopupMenu1, "MIRUSOKA請求書の『 設定データ 』をコンバートする。 (*.INI, PRINT*.INI, *.PRN)",
        [this] { settingsConvert(); });
    add(PopupMenu1, "部門・部品データをコンバートする。 (BUMON?.LST, BUHIN?.LST)", [this] { N4Click(); });
    // A scroll area reports the position relative to its viewport. Mapping it from LV1 itself
    // would put the menu too high by the height of the header.
    connect(LV1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->exec(LV1->viewport()->mapToGlobal(pos)); });

    PopupMenu2 = new QMenu(this);
    add(PopupMenu2, "ネットワークPATHの設定 (部品データは共有しない)", [this] { N6Click(); });
    add(PopupMenu2, "ネットワークPATHの設定 (部品データも共有する)", [this] { N8Click(); });
    add(PopupMenu2, "ネットワークPATHの削除", [this] { N7Click(); });
    PopupMenu2->addSeparator();
    add(PopupMenu2, "現在のデータをコピーする。 (部品データは除く)", [this] { PATH1Click(); });
    add(PopupMenu2, "現在のデータをコピーする。 (部品データも含む)", [this] { PATH2Click(); });
    add(PopupMenu2, "最新の情報に更新", [this] { N10Click(); });
    connect(TV1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The folder under the mouse is the one the commands work on.
        const QModelIndex index = TV1->indexAt(pos);
        // Has to come before exec, which runs the chosen command before it returns: the change of
        // the current folder sets listed_ for it. A click beside the folders keeps the present
        // one.
        if (index.isValid()) TV1->setCurrentIndex(index);
        PopupMenu2->exec(TV1->viewport()->mapToGlobal(pos));
    });
}

// Meant as a guard at the start of a command: a false has already been explained to the user, so
// the caller can simply return.
bool TFSHELL::partsFolderKnown() {
    if (!PartsFolder.isEmpty()) return true;
    notice(partsFolderUnknownNotice(network_));
    return false;
}

bool TFSHELL::ask(const QString& question, bool defaultNo) {
    platform::DialogRequest r;
    r.caption = QStringLiteral("確認");
    r.message = question;
    r.yesCaption = QStringLiteral("はい(Y)");
    r.noCaption = QStringLiteral("いいえ(N)");
    r.defaultNo = defaultNo ? 1 : 0;
    r.ownerTag = QString::fromLatin1(kOwnerTag);
    // Every result other than 6 counts as a no.
    return platform::showDialog(r) == 6;
}

void TFSHELL::notice(const QString& message) {
    platform::showNotice(message, QStringLiteral("確認"), QString::fromLatin1(kOwnerTag));
}

} // namespace maintenance
