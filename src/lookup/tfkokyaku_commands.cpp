// The customer list's right-click commands: sorts, delete, marks, export
// and continuous printing.
#include "controls/grid_sort.h"
#include "controls/string_grid.h"
#include "lookup/tfkokyaku.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/file_dialogs.h"
#include "platform/text_codec.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "store/customer_delete.h"

#include <QMenu>

namespace lookup {
namespace {

// Handed to the notices and questions below as their owner, so that all of this file's dialogs
// name the same window.
const QString kOwnerTag = QStringLiteral("KOKYAKU");

void notice(const QString& text) {
    platform::showNotice(text, QStringLiteral("確認"), kOwnerTag);
}

} // namespace

void TFKOKYAKU::buildMenu() {
    PopupMenu16 = new QMenu(this);
    auto add = [this](const char* caption, const std::function<void()>& run) {
        connect(PopupMenu16->addAction(QString::fromUtf8(caption)), &QAction::triggered, this, run);
    };
    add("閉じる", [this] { hide(); });
    PopupMenu16->addSeparator();
    add("顧客名で並べ替え", [this] { N4Click(); });
    add("顧客コードで並べ替え", [this] { N5Click(); });
    PopupMenu16->addSeparator();
    add("顧客削除", [this] { MenuItem6Click(); });
    PopupMenu16->addSeparator();
    add("連続伝票印刷 （伝票・領収証）", [this] { main_.RENZOKU_PRN(QStringLiteral("BOTH")); });
    add("連続伝票印刷 （伝票のみ）", [this] { main_.RENZOKU_PRN(QStringLiteral("DENP")); });
    add("連続伝票印刷 （領収証のみ）", [this] { main_.RENZOKU_PRN(QStringLiteral("RYO")); });
    PopupMenu16->addSeparator();
    add("全選択", [this] { N12Click(); });
    add("全選択解除", [this] { N13Click(); });
    add("顧客リスト出力", [this] { N14Click(); });
    // The menu stays away until the list is shown beside the main window.
    SG_K->setContextMenuPolicy(Qt::NoContextMenu);
    // Qt emits customContextMenuRequested only under Qt::CustomContextMenu. With the policy set
    // just above, the connection stays silent until the policy is changed.
    connect(SG_K, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu16->exec(SG_K->viewport()->mapToGlobal(pos)); });
}

void TFKOKYAKU::N4Click() {
    // No sort runs here: the reload reads the customers in reading order, which also undoes an
    // earlier sort by code.
    QKYAKU_ITIRAN();
}

void TFKOKYAKU::N5Click() {
    // Row 0 holds the headings, so fewer than two rows, or no code in row 1, means there is no
    // customer to sort.
    if (SG_K->RowCount() < 2 || SG_K->cells(0, 1).isEmpty()) {
        notice(QStringLiteral("エラーが発生しました。\r\n処理を中止します。"));
        return;
    }
    controls::RowSort how = controls::numericSort(0);
    // Rows without a code are not taken into the numeric sort on column 0.
    how.takes = [](const QStringList& row) { return !row.value(0).isEmpty(); };
    controls::sortGrid(*SG_K, how);
    SG_K->viewport()->update();
}

void TFKOKYAKU::N12Click() {
    // Starts below the headings. A row without a code is no customer and gets no mark.
    for (int r = 1; r < SG_K->RowCount(); ++r)
        if (!SG_K->cells(0, r).isEmpty()) SG_K->setCells(kMarkColumn, r, QStringLiteral("1"));
    SG_K->viewport()->update();
}

void TFKOKYAKU::N13Click() {
    for (int r = 1; r < SG_K->RowCount(); ++r)
        SG_K->setCells(kMarkColumn, r, QString());
    SG_K->viewport()->update();
}

void TFKOKYAKU::MenuItem6Click() {
    const int row = SG_K->Row();
    // On the heading row the code stays empty, so no heading text reaches the check as a code.
    const QString code = row >= 1 ? SG_K->cells(0, row) : QString();
    if (!store::isCustomerCode(code)) return;
    const QString name = SG_K->cells(2, row);
    if (!platform::askYesNo(QStringLiteral("顧客名[ (") + code + QStringLiteral(")") + name +
                                QStringLiteral(" ]を削除します。"),
                            QStringLiteral("確認"), kOwnerTag))
        return;
    // Deleting takes two steps: the preparation yields the usage period that deleteCustomer needs.
    // Without a period nothing is deleted and the list is not reloaded.
    const std::optional<store::UsagePeriod> period = store::prepareCustomerDelete(query_, code, name);
    if (!period) return;
    if (store::deleteCustomer(query_, databaseFolder_, code, name, *period) !=
        store::CustomerDeleteResult::Deleted)
        return;

    QKYAKU_ITIRAN();
    SG_K->raise();
    SG_K->setVisible(true);
    // After the reload the current cell goes 11 rows further and then back, so rows below the
    // deleted one come into view: from row 20 it visits 31 first. Near the end of the list the
    // detour is left out.
    if (row + 11 < SG_K->RowCount() - 1) SG_K->setCurrentCell(2, row + 11);
    // When the last row was deleted its number no longer exists: row 50 with a RowCount of 50
    // becomes row 49.
    SG_K->setCurrentCell(2, std::min(row, SG_K->RowCount() - 1));
    SG_K->setFocus();
    // A slip showing another customer keeps its customer.
    if (main_.customerCode() == code) main_.clearCustomerCode();
}

bool TFKOKYAKU::writeList(const QString& path) const {
    QStringList lines;
    // Row 0 is included, so the headings become the first line. Each of the ten cells is followed
    // by a tab, the last one too.
    for (int r = 0; r < SG_K->RowCount(); ++r) {
        QString line;
        for (int c = 0; c < kColumns; ++c)
            line += SG_K->cells(c, r) + QLatin1Char('\t');
        // A text the file cannot hold stops the export before anything is written.
        for (int c = 0; c < kColumns; ++c) {
            const QString text = SG_K->cells(c, r);
            QString lost;
            if (platform::toCp932Checked(text, &lost)) continue;
            notice(QStringLiteral("[ ") + text + QStringLiteral(" ] の「") + lost +
                   QStringLiteral("」はファイルに出力できません。\r\n\r\n出力を中止しました。"));
            return false;
        }
        lines << line;
    }
    // Reached only when every cell passed the check, so a refused text leaves an existing file at
    // path untouched.
    if (platform::writeLinesCp932(path, lines)) return true;
    notice(QStringLiteral("[ ") + path + QStringLiteral(" ] に出力できませんでした。"));
    return false;
}

void TFKOKYAKU::N14Click() {
    if (!platform::askYesNo(QStringLiteral("顧客リストをテキスト(TAB区切り)ファイルに出力します。"),
                            QStringLiteral("確認"), kOwnerTag))
        return;
    // Repaints at once instead of queueing it, so the grid is drawn again before the save dialog
    // opens.
    SG_K->viewport()->repaint();
    const auto& choose = chooseExportFile ? chooseExportFile : platform::chooseFileToSave;
    const QString path = choose(this, QStringLiteral("MIRUSOKA請求書顧客データ.txt"));
    // A failed writeList has already shown its own notice, so this ends quietly, as a cancelled
    // dialog does.
    if (path.isEmpty() || !writeList(path)) return;
    platform::beep();
    notice(QStringLiteral("終了しました。"));
}

} // namespace lookup
