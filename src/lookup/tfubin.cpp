/*
 * Shows a modal list of postal codes with their addresses and hands the chosen entry to the main
 * window. pick builds a picker for one use, fills it, lets the caller adjust it and runs it until
 * it closes. Enter and double click both end in pickRow, while Escape closes without a choice. The
 * size set while filling is provisional: the first show measures again with the screen and frame
 * known. Both ways of closing pass through done, which stores the geometry.
 */
#include "lookup/tfubin.h"

#include "controls/window_state.h"
#include "mainwindow/slip_window.h"
#include "platform/folders.h"
#include "platform/settings_read.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <memory>

namespace lookup {
namespace {

const QString kGeometryFile = QStringLiteral("UBIN.ixi");
constexpr int kLeastRows = 13;

// Without a screen a fixed area stands in, so the size calculations still have usable numbers.
QRect workArea(const QWidget* w) {
    const QScreen* screen = w->screen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Rows below the last entry have no items and count as width 0, so callers may measure them too.
int textWidth(const QTableWidget* grid, int col, int row) {
    const QTableWidgetItem* item = grid->item(row, col);
    return item ? QFontMetrics(grid->font()).horizontalAdvance(item->text()) : 0;
}

void setCell(QTableWidget* grid, int col, int row, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    if (col == 0) {
        item->setTextAlignment(Qt::AlignCenter);
        item->setBackground(QColor(215, 255, 255));
    } else {
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The table takes ownership of the item and deletes one it replaces.
    grid->setItem(row, col, item);
}

} // namespace

TFUBIN::TFUBIN(mainwindow::SlipWindow& main) : QDialog(nullptr), main_(main) {
    setWindowTitle(QStringLiteral("郵便番号辞書"));
    // pick holds the picker in a unique_ptr, so Qt must not delete it on closing as well.
    setAttribute(Qt::WA_DeleteOnClose, false);

    SGU = new QTableWidget(0, 2, this);
    SGU->move(0, 0);
    SGU->horizontalHeader()->hide();
    SGU->verticalHeader()->hide();
    SGU->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGU->setSelectionMode(QAbstractItemView::SingleSelection);
    SGU->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGU->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    SGU->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SGU->setToolTip(QStringLiteral("マウス右クリックかESCで閉じる"));
    QPalette p = SGU->palette();
    p.setColor(QPalette::Highlight, Qt::yellow);
    p.setColor(QPalette::HighlightedText, Qt::black);
    SGU->setPalette(p);
    // The filter sees keys before the table does, which lets Enter and Escape act on the dialog.
    SGU->installEventFilter(this);
    connect(SGU, &QTableWidget::cellDoubleClicked, this, [this] { pickRow(); });

    move(kDesignLeft, kDesignTop);
    resize(kDesignWidth, kDesignHeight);
    place_ = platform::SettingsRead::of(platform::withTrailingSlash(main_.CALL_MYDOC_PATH()) + kGeometryFile);
    place_.tellUnread();
    // A missing entry leaves the design position. Negative values and text that is no number both
    // end as 0.
    const QString left = place_.value(QStringLiteral("[LEFT]="));
    // Kept inside the work area once the picker has the width its entries
    // give it: a left the person gave a narrow picker stands as it was.
    if (!left.isEmpty()) move(std::max(0, left.trimmed().toInt()), y());

    // The slip grid's font may be sized in pixels or in points.
    QFont font = SGU->font();
    const QFont slipFont = main_.slipGridFont();
    // QFont reports -1 for the unit it was not sized in, so a positive point size tells which one
    // to copy.
    if (slipFont.pointSize() > 0)
        font.setPointSize(slipFont.pointSize());
    else
        font.setPixelSize(slipFont.pixelSize());
    SGU->setFont(font);
    rowHeight_ = main_.slipRowHeight();
    // The smallest section size is lowered first, otherwise Qt could raise a low row height to the
    // style's minimum.
    SGU->verticalHeader()->setMinimumSectionSize(1);
    SGU->verticalHeader()->setDefaultSectionSize(rowHeight_ + 1);
    controls::setSmallestUsableRows(this, SGU);
}

void TFUBIN::pick(mainwindow::SlipWindow& main, const QList<store::ZipEntry>& hits,
                  const std::function<void(QWidget*)>& prepare) {
    // exec returns only after closing, and the picker is destroyed on leaving. Its result is not
    // needed, because pickRow has already passed the entry on.
    auto picker = std::make_unique<TFUBIN>(main);
    picker->fill(hits);
    if (prepare) prepare(picker.get());
    picker->exec();
}

void TFUBIN::fill(const QList<store::ZipEntry>& hits) {
    const int count = static_cast<int>(hits.size());
    // Between 14 and 26 entries the list keeps an empty row below them.
    const int rows = count <= kLeastRows ? kLeastRows : count <= 26 ? count + 1 : count;
    // 10 entries give 13 rows, 20 give 21, and 30 give 30.
    SGU->setRowCount(rows);
    int widest = 0;
    for (int r = 0; r < count; ++r) {
        setCell(SGU, 0, r, store::formatZipCode(hits[r].code));
        setCell(SGU, 1, r, hits[r].address);
        widest = std::max(widest, textWidth(SGU, 1, r));
    }
    SGU->setColumnWidth(0, 60);
    SGU->setColumnWidth(1, std::max(300, widest + 10));
    // The height grows with the entries and then stops: 20 entries give 422 pixels, 26 give 548,
    // and longer lists stay at 548 and scroll.
    const int height = count <= kLeastRows ? 254 : count <= 26 ? 21 * count + 2 : 548;
    SGU->resize(SGU->columnWidth(0) + SGU->columnWidth(1) + 22, height);
    if (count > 0) SGU->setCurrentCell(0, 0);
}

void TFUBIN::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (firstActivation_) firstActivation();
}

void TFUBIN::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // A picker made lower to stand beside the address keeps its list inside.
    if (!firstActivation_) SGU->resize(SGU->width(), height());
}

void TFUBIN::firstActivation() {
    // Cleared before the resizing below, so that resizeEvent already fits the list to the window
    // and a later show does not repeat this step.
    firstActivation_ = false;
    const QRect area = workArea(this);
    // The frame's share is taken off the work area, because resize counts the inside only: 1040
    // high with a frame of 30 leaves 1010.
    const int frame = frameGeometry().height() - height();
    const int limit = area.height() - frame;
    // With a row height of 20, 13 rows need 275 pixels and fit. 60 rows need 1262, so under a
    // limit of 1010 the list is cut to that and the window moves to the top edge.
    int gridHeight = (rowHeight_ + 1) * SGU->rowCount() + 2;
    if (gridHeight > limit) {
        gridHeight = limit;
        resize(width(), limit);
        move(x(), area.top());
    } else {
        resize(width(), gridHeight);
    }
    platform::processMessages();

    int widest = 0;
    for (int r = 0; r < SGU->rowCount(); ++r)
        widest = std::max(widest, textWidth(SGU, 1, r));
    SGU->setColumnWidth(0, textWidth(SGU, 0, 0) + 10);
    SGU->setColumnWidth(1, std::max(200, widest + 10));
    SGU->resize(SGU->width(), gridHeight);
    // The extra empty row comes after the height was worked out, so it does not make the window
    // taller.
    SGU->setRowCount(SGU->rowCount() + 1);
    fitWidth();
    // Placed again once framed: its frame may differ from the one guessed.
    controls::keepFrameInWorkAreaWhenFramed(this);
}

// Works from the columns outward: the list gets their width plus the scroll bar, and the window
// one pixel more. The code column is measured on the first entry alone.
void TFUBIN::fitWidth() {
    SGU->setColumnWidth(0, textWidth(SGU, 0, 0) + 10);
    const int gridWidth =
        SGU->columnWidth(0) + SGU->columnWidth(1) + SGU->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 5;
    SGU->resize(gridWidth, SGU->height());
    resize(gridWidth + 1, height());
}

void TFUBIN::pickRow() {
    // Without a current row, or on an empty row below the entries, both texts are passed on as
    // empty strings.
    const int row = SGU->currentRow();
    auto text = [this, row](int col) {
        const QTableWidgetItem* item = row < 0 ? nullptr : SGU->item(row, col);
        return item ? item->text() : QString();
    };
    main_.takePostalEntry(text(0), text(1));
    accept();
}

bool TFUBIN::eventFilter(QObject* watched, QEvent* event) {
    if (watched == SGU && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Returning true after this keeps the table from handling the same key.
            pickRow();
            return true;
        }
        if (key == Qt::Key_Escape) {
            main_.focusCustomerName();
            reject();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog's accept and reject both come here. The geometry is stored before the base class hides
// the window, and a picker that was never shown stores nothing.
void TFUBIN::done(int result) {
    if (!firstActivation_) UBIN_INI_WRITE();
    QDialog::done(result);
}

void TFUBIN::UBIN_INI_WRITE() {
    // Set before writing, so a second call of done does not write again, even if the first write
    // failed.
    if (geometryWritten_) return;
    geometryWritten_ = true;
    controls::writeWindowGeometryIfChanged(this, SGU, place_);
}

} // namespace lookup
