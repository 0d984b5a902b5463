// The item search window: the scan over every stored line, the result
// grid, the copy of a line into the slip and the opening of its slip.
#include "lookup/tfkensaku.h"

#include "controls/aligned_edits.h"
#include "controls/list_window.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/slip_open.h"
#include "mainwindow/slip_window.h"
#include "platform/day_number.h"
#include "platform/delphi_format.h"
#include "platform/dialog_hook.h"
#include "platform/kana.h"
#include "platform/ui_services.h"
#include "platform/window_files.h"
#include "store/query_helpers.h"

#include <QCloseEvent>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStringMatcher>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace lookup {
namespace {

const QString kOwnerTag = QStringLiteral("KENSAKU");
const QString kGeometryFile = QStringLiteral("KENSAKU.ixi");
const QString kWidthFile = QStringLiteral("kensaku_cell.ixi");
constexpr int kDateCol = 1, kNumberCol = 7, kSlipCol = 8;
// Width of a column the design left at the grid's default.
constexpr int kGridDefaultWidth = 64;

const QColor kFixed(0, 255, 255);
const QColor kFixedText(0, 0, 128);
const QColor kStripe(0xE9, 0xF3, 0xF3);

// Only these characters change under the width and kana mapping; a text
// without them skips it (most item texts are kanji, digits and letters).
bool needsWidthMapping(const QString& text) {
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if ((c >= 0x2000 && c < 0x3100) || c >= 0xFF00) return true;
    }
    return false;
}

QString columnText(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    const int n = sqlite3_column_bytes(st, col);
    if (p == nullptr) return QString();
    return QString::fromUtf8(p, n);
}

// A stored item text as written (backslash pairs halved).
QString storedText(const char* p, int n) {
    const QString text = QString::fromUtf8(p, n);
    return std::memchr(p, '\\', n) ? store::UnescapeBackslash(text) : text;
}

bool isMapped(char32_t c) {
    return (c >= 0x2000 && c < 0x3100) || (c >= 0xFF00 && c < 0x10000);
}

// The search key of stored UTF-8 text straight from its bytes, appended to
// key, for the usual text that holds no kana, no width forms and no
// backslash; false (key unchanged) for any other text.
bool appendPlainKey(const char* p, int n, QString& key) {
    const qsizetype start = key.size();
    const auto giveUp = [&key, start] {
        key.truncate(start);
        return false;
    };
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    for (int i = 0; i < n;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            if (c == '\\') return giveUp();
            if (c != ' ') key += QChar(char16_t(c >= 'a' && c <= 'z' ? c - 0x20 : c));
            ++i;
            continue;
        }
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > n) return giveUp();
        char32_t cp = c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (b[i + k] & 0x3F);
        if (isMapped(cp)) return giveUp();
        const char32_t upper = QChar::toUpper(cp);
        if (QChar::requiresSurrogates(upper)) {
            key += QChar(QChar::highSurrogate(upper));
            key += QChar(QChar::lowSurrogate(upper));
        } else {
            key += QChar(char16_t(upper));
        }
        i += length;
    }
    return true;
}

// Appends the search key of a stored item text.
void appendKey(const unsigned char* text, int n, QString& key) {
    if (text == nullptr) return;
    const auto* p = reinterpret_cast<const char*>(text);
    if (!appendPlainKey(p, n, key)) key += itemSearchKey(storedText(p, n));
}

// What the database's filter compares each line against.
struct LineFilter {
    QStringMatcher matcher;
    QString lineKey;
};

constexpr const char* kFilterType = "item_search_filter";

// item_search_hit(filter, hinmei [, sunpou]): whether the joined keys of
// the item texts hold the searched key. Run inside the scan, it spares the
// lines that miss the reading of their other columns.
void itemSearchHit(sqlite3_context* context, int argc, sqlite3_value** argv) {
    auto* filter = static_cast<LineFilter*>(sqlite3_value_pointer(argv[0], kFilterType));
    if (filter == nullptr) {
        sqlite3_result_error(context, "item_search_hit without its filter", -1);
        return;
    }
    // Keys of the parts joined are the key of the joined text.
    filter->lineKey.truncate(0);
    for (int i = 1; i < argc; ++i)
        appendKey(sqlite3_value_text(argv[i]), sqlite3_value_bytes(argv[i]), filter->lineKey);
    sqlite3_result_int(context, filter->matcher.indexIn(filter->lineKey) >= 0);
}

// The bytes of a found line's texts, kept in one buffer until the order is
// known, so that each hit costs no allocation of its own.
struct Span {
    qsizetype at = 0;
    int size = -1; // -1: NULL
};

class HitTexts {
public:
    Span add(sqlite3_stmt* st, int col) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        if (p == nullptr) return Span();
        const int n = sqlite3_column_bytes(st, col);
        const Span span{static_cast<qsizetype>(bytes_.size()), n};
        bytes_.append(p, n);
        return span;
    }
    const char* data(Span s) const { return bytes_.data() + s.at; }
    QString text(Span s) const { return s.size < 0 ? QString() : QString::fromUtf8(data(s), s.size); }
    // A stored item text as written (backslash pairs halved).
    QString storedText(Span s) const { return s.size < 0 ? QString() : lookup::storedText(data(s), s.size); }
    // Byte order, as SQLite compares texts; NULL before any text.
    bool less(Span a, Span b) const {
        if (a.size < 0 || b.size < 0) return a.size < 0 && b.size >= 0;
        const int common = std::memcmp(data(a), data(b), std::min(a.size, b.size));
        return common != 0 ? common < 0 : a.size < b.size;
    }

private:
    std::string bytes_;
};

// A found line with what its order needs, as SQLite would order it: a
// missing date after every date, then by the item's stored bytes.
struct Found {
    bool dated = false;
    double day = 0;
    sqlite3_int64 slip = 0;
    Span hinmei, sunpou, tani, tanka, gentan, num;
};

} // namespace

QString itemSearchKey(const QString& text) {
    const QString mapped = needsWidthMapping(text) ? platform::ZEN_to_HANKAKU(text) : text;
    QString key;
    key.reserve(mapped.size());
    for (QChar ch : mapped) {
        const char16_t c = ch.unicode();
        if (c == u' ' || c == u'\u3000') continue;
        if (c < 0x80)
            key += QChar(c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c);
        else
            key += ch.toUpper();
    }
    return key;
}

std::optional<QVector<ItemLine>> findItemLines(store::SqliteDatabase& db, const QString& key,
                                               bool withShape) {
    sqlite3* h = db.handle();
    sqlite3_stmt* lines = nullptr;
    sqlite3_stmt* slip = nullptr;
    const auto finalize = qScopeGuard([&] {
        sqlite3_finalize(lines);
        sqlite3_finalize(slip);
    });
    // The normalised comparison is ours, done by the database as it reads
    // each line; rows come in storage order and only the hits are sorted.
    const char* sql = key.isEmpty() ? "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2"
                      : withShape   ? "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2 "
                                      "WHERE item_search_hit(?1, hinmei, sunpou)"
                                    : "SELECT sdate, hinmei, sunpou, tani, tanka, gentan, num FROM kvo2 "
                                      "WHERE item_search_hit(?1, hinmei)";
    // The function is made for the connection the first time it is missing.
    if (sqlite3_prepare_v2(h, sql, -1, &lines, nullptr) != SQLITE_OK &&
        (sqlite3_create_function_v2(h, "item_search_hit", -1, SQLITE_UTF8, nullptr, itemSearchHit, nullptr,
                                    nullptr, nullptr) != SQLITE_OK ||
         sqlite3_prepare_v2(h, sql, -1, &lines, nullptr) != SQLITE_OK))
        return std::nullopt;
    if (sqlite3_prepare_v2(h, "SELECT num, old_num FROM kvo1 WHERE old_num<>''", -1, &slip, nullptr) !=
        SQLITE_OK)
        return std::nullopt;
    LineFilter filter{QStringMatcher(key), QString()};
    if (!key.isEmpty() && sqlite3_bind_pointer(lines, 1, &filter, kFilterType, nullptr) != SQLITE_OK)
        return std::nullopt;

    HitTexts texts;
    std::vector<Found> found;
    int rc;
    while ((rc = sqlite3_step(lines)) == SQLITE_ROW) {
        Found f;
        f.dated = sqlite3_column_type(lines, 0) != SQLITE_NULL;
        if (f.dated) f.day = sqlite3_column_double(lines, 0);
        f.hinmei = texts.add(lines, 1);
        f.sunpou = texts.add(lines, 2);
        f.tani = texts.add(lines, 3);
        f.tanka = texts.add(lines, 4);
        f.gentan = texts.add(lines, 5);
        f.num = texts.add(lines, 6);
        f.slip = sqlite3_column_int64(lines, 6);
        found.push_back(f);
    }
    if (rc != SQLITE_DONE) return std::nullopt;

    // Few slips carry an own number: one pass over them beats a look-up per hit.
    QHash<sqlite3_int64, QString> ownNumbers;
    if (!found.empty()) {
        while ((rc = sqlite3_step(slip)) == SQLITE_ROW)
            ownNumbers.insert(sqlite3_column_int64(slip, 0), columnText(slip, 1));
        if (rc != SQLITE_DONE) return std::nullopt;
    }

    std::stable_sort(found.begin(), found.end(), [&texts](const Found& a, const Found& b) {
        if (a.dated != b.dated) return a.dated;
        if (a.day != b.day) return a.day > b.day;
        return texts.less(a.hinmei, b.hinmei);
    });
    QHash<double, QString> dates;
    QVector<ItemLine> result(static_cast<qsizetype>(found.size()));
    for (size_t i = 0; i < found.size(); ++i) {
        const Found& f = found[i];
        ItemLine& line = result[static_cast<qsizetype>(i)];
        if (f.dated) {
            auto date = dates.find(f.day);
            if (date == dates.end())
                date = dates.insert(f.day, platform::formatDateTime(QStringLiteral("yyyy/MM/dd"),
                                                                    platform::fromDayNumber(f.day)));
            line.date = *date;
        }
        line.hinmei = texts.storedText(f.hinmei);
        line.sunpou = texts.storedText(f.sunpou);
        line.tani = texts.storedText(f.tani);
        line.tanka = texts.text(f.tanka);
        line.gentan = texts.text(f.gentan);
        line.num = texts.text(f.num);
        line.oldNum = ownNumbers.value(f.slip);
    }
    return result;
}

// ---------------------------------------------------------------- window

TFKENSAKU::TFKENSAKU(mainwindow::SlipWindow& main) : QWidget(nullptr, Qt::Window), main_(main) {
    setWindowTitle(QStringLiteral("品名検索"));
    setObjectName(QStringLiteral("FKENSAKU"));
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    platform::registerOwnerWindow(kOwnerTag, this);

    move(0, 0);
    resize(870, 420);
    buildGrid();
    CELL_WIDTH_SET();
    for (int r = 1; r < SGS->RowCount(); ++r)
        SGS->setCells(0, r, QString::number(r));
    controls::restoreWindowGeometry(this, SGS, settingsFile(kGeometryFile));
    const int gridHeight =
        platform::geometryNumber(main_.INI_IN(kGeometryFile, QStringLiteral("[SG_HEIGHT]=")));
    if (gridHeight > 50) SGS->resize(SGS->width(), std::min(gridHeight, controls::workAreaSize().height()));

    SGS->setFont(main_.slipGridFont());
    SGS->setDefaultRowHeight(main_.slipRowHeight());
    buildMenu();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return firstActivation_; });
}

TFKENSAKU::~TFKENSAKU() {
    platform::registerOwnerWindow(kOwnerTag, nullptr);
    // At program end a file that cannot be written is let go.
    if (!firstActivation_) KENSAKU_INI_WRITE();
}

QString TFKENSAKU::settingsFile(const QString& name) const {
    return settingsFolder_ + name;
}

void TFKENSAKU::buildGrid() {
    SGS = new controls::StringGrid(kColumns, this);
    SGS->setGeometry(0, 0, 862, 400);
    SGS->setRowCount(SGS->height() / (SGS->defaultRowHeight() + 1) + 2);
    SGS->setFixedColor(kFixed);
    SGS->setSelectionBehavior(QAbstractItemView::SelectRows);
    SGS->setToolTip(QStringLiteral("右クリックでサブメニュー表示"));
    const QString captions[] = {QStringLiteral("№"),      QStringLiteral("日付"),  main_.slipCaption(2),
                                main_.slipCaption(4),     QStringLiteral("単位"),  QStringLiteral("単価"),
                                QStringLiteral("原単価"), QStringLiteral("請求№"), QString()};
    for (int c = 0; c < kColumns; ++c)
        SGS->setCells(c, 0, captions[c]);
    SGS->OnDrawCell = [this](QPainter& canvas, int col, int row, const QRect& rect,
                             controls::StringGrid::DrawState) { drawCell(canvas, col, row, rect); };
    SGS->OnKeyDown = [this](QKeyEvent* e) { return SGSKeyDown(e); };
    SGS->viewport()->installEventFilter(this);
    connect(SGS, &QTableWidget::cellDoubleClicked, this, [this] { SGSDblClick(); });
    connect(SGS->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitToColumns(); });
}

void TFKENSAKU::buildMenu() {
    PopupMenu1 = new QMenu(this);
    MenuItem7 = PopupMenu1->addAction(QStringLiteral("閉じる"));
    N1 = PopupMenu1->addAction(QStringLiteral("伝票に一行読込み"));
    MenuItem8 = PopupMenu1->addAction(QStringLiteral("請求№呼び出し"));
    connect(MenuItem7, &QAction::triggered, this, [this] { MenuItem7Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(MenuItem8, &QAction::triggered, this, [this] { MenuItem8Click(); });
    SGS->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SGS, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(SGS->viewport()->mapToGlobal(at)); });
}

// ---------------------------------------------------------------- files

void TFKENSAKU::CELL_WIDTH_SET() {
    SGS->setColWidth(kSlipCol, kGridDefaultWidth);
    if (controls::readAllGridWidths(*SGS, settingsFile(kWidthFile))) return;
    // Without nine good widths the number column is shown after all.
    const int defaults[] = {30, 80, main_.slipColumnWidth(2), main_.slipColumnWidth(4), 35, 70, 70, 70};
    for (int c = 0; c < kNumberCol + 1; ++c)
        SGS->setColWidth(c, defaults[c]);
}

bool TFKENSAKU::CELL_WIDTH() {
    return controls::writeGridWidths(*SGS, settingsFile(kWidthFile));
}

bool TFKENSAKU::KENSAKU_INI_WRITE() {
    if (geometryWritten_) return true;
    geometryWritten_ = true;
    return controls::writeWindowGeometryIfChanged(this, SGS, settingsFile(kGeometryFile));
}

// ---------------------------------------------------------------- search

void TFKENSAKU::QHINMEI_KENSAKU() {
    const QString needle = main_.itemEditorText();
    if (needle.isEmpty()) return;
    platform::setWaitCursor();
    SGS->setFixedColor(kFixed);
    // Stored texts have no line breaks or tabs: a pasted one must not hide them.
    const QString key = itemSearchKey(store::StripControlChars(needle));
    const bool withShape = main_.slipColumnWidth(4) != -1;

    std::optional<QVector<ItemLine>> hits;
    if (store::SqliteDatabase* db = main_.DB_CALL()) hits = findItemLines(*db, key, withShape);
    if (!hits) platform::showNotice(QStringLiteral("SQL Error(001)"), QStringLiteral("確認"), kOwnerTag);
    const QVector<ItemLine> rows = hits.value_or(QVector<ItemLine>());

    SGS->setUpdatesEnabled(false);
    const int fit = SGS->height() / (SGS->defaultRowHeight() + 1) + 1;
    SGS->setAllCells(std::max<int>(fit, rows.size() + 1), [&rows](int col, int row) {
        if (col == 0) return QString::number(row);
        if (row > rows.size()) return QString();
        const ItemLine& l = rows[row - 1];
        switch (col) {
        case kDateCol:
            return l.date;
        case 2:
            return l.hinmei;
        case 3:
            return l.sunpou;
        case 4:
            return l.tani;
        case 5:
            return l.tanka;
        case 6:
            return l.gentan;
        case kNumberCol:
            return l.oldNum.isEmpty() ? l.num : l.oldNum;
        case kSlipCol:
            return l.num;
        }
        return QString();
    });

    SGS->setColWidth(kSlipCol, -1);
    SGS->setColWidth(2, main_.slipColumnWidth(2));
    SGS->setColWidth(3, main_.slipColumnWidth(4));
    int width = 27;
    for (int c = 0; c < kNumberCol + 1; ++c)
        width += SGS->colWidth(c);
    SGS->resize(width, SGS->height());
    SGS->setCurrentCell(std::max(SGS->Col(), 1), 1);
    SGS->setUpdatesEnabled(true);
    fitToColumns();
    platform::restoreCursor();
    platform::processMessages();
}

// ---------------------------------------------------------------- commands

void TFKENSAKU::N1Click() {
    const int row = SGS->Row();
    if (row < 1 || SGS->cells(kDateCol, row).isEmpty()) return;
    copyLineIntoSlip(main_, *SGS, row, {{2, 2}, {4, 3}, {6, 4}, {7, 5}, {8, 6}});
}

void TFKENSAKU::MenuItem8Click() {
    const int row = SGS->Row();
    if (row < 1 || SGS->cells(kNumberCol, row).isEmpty()) return;
    const QString shown = SGS->cells(kNumberCol, row);
    const QString num = SGS->cells(kSlipCol, row);
    const auto notFound = [&shown] {
        platform::showNotice(QStringLiteral("請求№ [ ") + shown +
                                 QStringLiteral(" ] は見つかりませんでした。"),
                             QStringLiteral("確認"), kOwnerTag);
    };
    // Another installation may have deleted it since the search: the
    // screen is left alone then.
    if (main_.SQL_COUNT_2(QStringLiteral("SELECT num FROM kvo1 WHERE num=?"), {num.toLongLong()}) <= 0) {
        notFound();
        return;
    }
    // An edited slip is offered for saving in place of the plain question.
    main_.SYOGO();
    if (main_.CALL_EDIT()) {
        if (!main_.offerSaveBeforeLeaving()) return;
    } else if (!platform::askYesNo(QStringLiteral("現在のデータはクリアされます。\r\r読込みますか？"),
                                   QStringLiteral("確認"), kOwnerTag)) {
        return;
    }
    if (!main_.showStoredSlip(num.toLongLong())) {
        notFound();
        return;
    }
    main_.focusCustomerName();
}

void TFKENSAKU::MenuItem7Click() {
    close();
}

// ---------------------------------------------------------------- geometry

void TFKENSAKU::FRESIZE() {
    const bool wide = controls::workAreaSize().width() >= width();
    SGS->setHorizontalScrollBarPolicy(wide ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    controls::FRESIZE(this, *SGS, 1, 1, true);
}

void TFKENSAKU::fitToColumns() {
    if (firstActivation_ || fitting_) return;
    fitting_ = true;
    controls::fitWindowToGridColumns(this, SGS);
    fitting_ = false;
}

// ---------------------------------------------------------------- events

void TFKENSAKU::FormActivate() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    const QSize area = controls::workAreaSize();
    if (height() > area.height()) resize(width(), area.height());
    FRESIZE();
    fitToColumns();
    SGS->setFocus();
}

bool TFKENSAKU::eventFilter(QObject* watched, QEvent* e) {
    // Where the grid was last pressed places the menu of a double click.
    if (watched == SGS->viewport() && e->type() == QEvent::MouseButtonPress)
        lastPress_ = SGS->viewport()->mapTo(SGS, static_cast<QMouseEvent*>(e)->position().toPoint());
    return QWidget::eventFilter(watched, e);
}

void TFKENSAKU::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A window the desktop restores is not shown anew.
    if (!e->spontaneous()) QHINMEI_KENSAKU();
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TFKENSAKU::closeEvent(QCloseEvent* e) {
    if (!firstActivation_) {
        KENSAKU_INI_WRITE();
        CELL_WIDTH();
    }
    e->accept();
}

void TFKENSAKU::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FRESIZE();
}

// ---------------------------------------------------------------- grid

void TFKENSAKU::drawCell(QPainter& canvas, int col, int row, const QRect& rect) {
    const QString text = SGS->cells(col, row);
    if (row == 0 || col == 0) {
        canvas.setPen(kFixedText);
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
        return;
    }
    QColor back = row % 2 == 0 ? kStripe : QColor(Qt::white);
    canvas.fillRect(rect, back);
    if (row == SGS->Row()) {
        back = Qt::yellow;
        canvas.fillRect(rect, back);
        controls::drawRowBar(canvas, rect, back, 1);
    }
    canvas.setBrush(back);
    canvas.setPen(Qt::black);
    if (col == 5 || col == 6) {
        QString shown;
        try {
            shown = main_.STR_COMMA(text);
        } catch (const std::invalid_argument&) {
            shown.clear();
        }
        mainwindow::SlipWindow::MIGIYOSE(canvas, rect, shown);
    } else if (col == 1 || col == 4 || col == kNumberCol) {
        mainwindow::SlipWindow::CENTERYOSE(canvas, rect, text);
    } else {
        canvas.save();
        canvas.setClipRect(rect);
        canvas.drawText(rect.adjusted(2, 4, 0, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        canvas.restore();
    }
}

bool TFKENSAKU::SGSKeyDown(QKeyEvent* e) {
    if (e->key() != Qt::Key_Escape) return false;
    main_.focusCustomerName();
    close();
    return true;
}

void TFKENSAKU::SGSDblClick() {
    PopupMenu1->popup(QPoint(x() + lastPress_.x(), y() + lastPress_.y()));
}

} // namespace lookup
