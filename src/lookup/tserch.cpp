// The slip search window: its fields, the query, stepping through the
// matches, and its position file.
#include "lookup/tserch.h"

#include "controls/list_window.h"
#include "controls/window_state.h"
#include "lookup/slip_open.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"
#include "platform/text_file.h"
#include "platform/window_files.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace lookup {
namespace {

const QString kPositionFile = QStringLiteral("SERCHFORM.ixi");
const QString kNotFound = QStringLiteral("見つかりませんでした。");
const QString kNoMore = QStringLiteral("これ以上ありません。");
// The columns of the fields, in field order.
const char* const kColumns[] = {"kvo1.name1", "kvo1.zip",    "kvo1.add1",   "kvo1.tel",
                                "kvo1.mail",  "kvo1.ktanto", "kvo2.hinmei", "kvo2.sunpou"};
constexpr int kFieldLeft = 16;
constexpr int kFieldWidth = 320;
constexpr int kFieldPitch = 44;
// Each label beside its field.
constexpr int kBesideTop = 8;
// A field is 22 high, so a pitch of 28 leaves 6 between rows, the same gap the pitch of 44 leaves
// under a label of 14 and a field set 16 below it.
constexpr int kBesidePitch = 28;
constexpr int kButtonLeft = 360;
constexpr int kButtonWidth = 120;

void setTextColour(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

} // namespace

// Walks the fields by index, so kColumns and SlipSearchFields must keep the same order. With just
// the first and fourth filled, the conditions read "kvo1.name1 LIKE ? AND kvo1.tel LIKE ?" and
// params holds two needles in that order.
SlipSearchQuery slipSearchQuery(const SlipSearchFields& fields) {
    SlipSearchQuery q;
    QString conditions;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].isEmpty()) continue;
        if (!conditions.isEmpty()) conditions += QStringLiteral(" AND ");
        conditions += QString::fromLatin1(kColumns[i]) + QStringLiteral(" LIKE ?");
        q.params.append(QLatin1Char('%') + store::SqlStoredText(fields[i]) + QLatin1Char('%'));
    }
    // Without this return the statement would read "WHERE" directly followed by " AND", which is
    // no valid SQL. SEARCH takes the empty sql as nothing to look for.
    if (conditions.isEmpty()) return q;
    // The join gives one row per line of a slip, so DISTINCT keeps a slip with three matching
    // lines from being listed three times. A slip without a row in kvo2 is not found, even by its
    // header texts.
    q.sql = QStringLiteral("SELECT DISTINCT kvo1.num FROM kvo1, kvo2 WHERE ") + conditions +
            QStringLiteral(" AND kvo1.num=kvo2.num ORDER BY kvo1.num DESC");
    return q;
}

TSERCH::TSERCH(mainwindow::SlipWindow& main)
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint), main_(main),
      query_([&main] { return main.DB_CALL(); }) {
    setWindowTitle(QStringLiteral("伝票検索"));
    setObjectName(QStringLiteral("SERCH"));
    settingsFolder_ = main_.CALL_MYDOC_PATH();
    // The fields and buttons scroll inside a window the user made lower.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no horizontal bar, the minimum width set below (360 + 120 + 8 = 488) is what keeps the
    // buttons from being cut off at the right.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    content_ = new QWidget;
    scroll->setWidget(content_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    KNAME = addField(QStringLiteral("顧客名"), true);
    UBIN = addField(QStringLiteral("〒"), false);
    ADD1 = addField(QStringLiteral("住所"), true);
    TEL = addField(QStringLiteral("電話番号"), false);
    MAIL = addField(QStringLiteral("メール"), false);
    KTANTO = addField(QStringLiteral("担当者名"), true);
    HINMEI = addField(QStringLiteral("品名"), true, &HINMEI_LABEL);
    SUNPOU = addField(QStringLiteral("形状・寸法"), true, &SUNPOU_LABEL);

    SEARCH_BUTTON = addButton(QStringLiteral("検索実行"), Qt::red);
    NEXT_BUTTON = addButton(QStringLiteral("次検索"), Qt::blue);
    PRIOR_BUTTON = addButton(QStringLiteral("前検索"), Qt::blue);
    CLEAR_BUTTON = addButton(QStringLiteral("クリア"), Qt::black);
    CLOSE_BUTTON = addButton(QStringLiteral("閉じる"), Qt::red);
    connect(SEARCH_BUTTON, &QPushButton::clicked, this, &TSERCH::SEARCH);
    connect(NEXT_BUTTON, &QPushButton::clicked, this, &TSERCH::NEXT);
    connect(PRIOR_BUTTON, &QPushButton::clicked, this, &TSERCH::PRIOR);
    connect(CLEAR_BUTTON, &QPushButton::clicked, this, &TSERCH::CLEAR);
    connect(CLOSE_BUTTON, &QPushButton::clicked, this, &QWidget::close);

    // Eight fields have moved nextFieldTop_ to 12 + 8 * 44 = 364 by now. This and besideHeight()
    // are right only after the last addField and addButton.
    content_->setMinimumSize(kButtonLeft + kButtonWidth + 8, nextFieldTop_);
    // Dragged smaller, it keeps every field and button whole, the labels
    // beside the fields at the least height.
    setMinimumSize(content_->minimumWidth(), besideHeight());
    move(203, 133);
    // 412 is more than 364, so the window starts with its labels above the fields.
    resize(509, 412);
    // Made lower, it still shows every field and button whole, each label
    // beside its field.
    controls::setSmallestUsableSize(this, [this] { return QSize(width(), besideHeight()); });
    // Must follow move() and resize(): it takes the geometry set there as the design the file is
    // read against.
    readPosition();
    controls::watchActivation(
        this, [this] { FormActivate(); }, [this] { return isVisible() && !isActiveWindow(); });
}

QLineEdit* TSERCH::addField(const QString& label, bool inputMethod, QLabel** labelOut) {
    auto* l = new QLabel(label, content_);
    l->setGeometry(kFieldLeft, nextFieldTop_, kFieldWidth, 14);
    auto* e = new QLineEdit(content_);
    e->setGeometry(kFieldLeft, nextFieldTop_ + 16, kFieldWidth, 22);
    e->setAttribute(Qt::WA_InputMethodEnabled, inputMethod);
    setTextColour(e, QPalette::Text, Qt::blue);
    e->installEventFilter(this);
    nextFieldTop_ += kFieldPitch;
    // The order of the addField calls becomes the row order that layoutFields uses.
    fields_.append({l, e});
    if (labelOut) *labelOut = l;
    return e;
}

int TSERCH::besideHeight() const {
    // Eight fields need 8 + 8 * 28 = 232 and five buttons 28 + 5 * 40 = 228, so the fields decide;
    // another button would make the buttons decide.
    return std::max(kBesideTop + int(fields_.size()) * kBesidePitch, nextButtonTop_);
}

void TSERCH::layoutFields() {
    // At a height of 300, below 364, the labels go beside the fields: the rows start at 8, 36 and
    // so on, and the last one, at 204, ends at 226.
    const bool beside = height() < nextFieldTop_;
    int labelWidth = 0;
    for (const auto& [label, field] : fields_)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    // Captions can come from the main window and be of any length; the cap of 160 leaves a field
    // at least 320 - 160 - 4 = 156 wide.
    labelWidth = std::min(labelWidth, kFieldWidth / 2);
    for (int i = 0; i < fields_.size(); ++i) {
        const auto& [label, field] = fields_[i];
        if (beside) {
            const int top = kBesideTop + i * kBesidePitch;
            label->setGeometry(kFieldLeft, top + 4, labelWidth, 14);
            field->setGeometry(kFieldLeft + labelWidth + 4, top, kFieldWidth - labelWidth - 4, 22);
        } else {
            // The 12 is the starting value of nextFieldTop_, so the rows return to where addField
            // first put them.
            const int top = 12 + i * kFieldPitch;
            label->setGeometry(kFieldLeft, top, kFieldWidth, 14);
            field->setGeometry(kFieldLeft, top + 16, kFieldWidth, 22);
        }
    }
    content_->setMinimumHeight(beside ? besideHeight() : nextFieldTop_);
}

void TSERCH::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutFields();
}

QPushButton* TSERCH::addButton(const QString& caption, const QColor& colour) {
    auto* b = new QPushButton(caption, content_);
    b->setGeometry(kButtonLeft, nextButtonTop_, kButtonWidth, 30);
    b->setAutoDefault(false);
    setTextColour(b, QPalette::ButtonText, colour);
    nextButtonTop_ += 40;
    return b;
}

void TSERCH::readPosition() {
    const QString path = settingsFolder_ + kPositionFile;
    const platform::WindowGeometry design = controls::windowGeometry(this, nullptr);
    platform::GeometryGiven given;
    const platform::WindowGeometry g =
        platform::readGeometryFile(path, design, controls::workAreaSize(), {}, &given);
    // Just the place is taken from the file; the size stays as the constructor set it.
    move(g.left, g.top);
    // A stored place equal to the design's is not noted as given.
    controls::notePlaceGiven(this, given.place && QPoint(g.left, g.top) != QPoint(design.left, design.top));
    controls::keepFrameInWorkArea(this);
}

// ---------------------------------------------------------------- search

void TSERCH::SEARCH() {
    // Same order as kColumns; a swapped pair would search the wrong column without any error.
    const SlipSearchFields fields = {KNAME->text(), UBIN->text(),   ADD1->text(),   TEL->text(),
                                     MAIL->text(),  KTANTO->text(), HINMEI->text(), SUNPOU->text()};
    const SlipSearchQuery q = slipSearchQuery(fields);
    // With no field filled, the earlier matches and the position stay, so NEXT and PRIOR still
    // walk them. The same holds after a search that finds nothing or fails.
    if (q.sql.isEmpty()) return;
    const int found = query_.SQL_EXE(q.sql, q.params);
    if (found != 1) {
        // A failed search has said its cause in its own box.
        if (found == 0) platform::showNotice(kNotFound);
        return;
    }
    QStringList slips;
    for (store::SqliteTable& t = *query_.SQL_TABLE; !t.eof(); t.next())
        slips << t.fieldAsString(0);
    // The numbers are copied out and the table released before the main window is asked to load a
    // slip.
    query_.SQL_TABLE.reset();
    results_ = slips;
    position_ = 0;
    openStoredSlip(main_, results_.first().toLongLong());
}

void TSERCH::step(int direction) {
    // A slip deleted since the search is passed over for the next one.
    for (int index = position_ + direction;; index += direction) {
        // The range is tested before at() reads the entry. After CLEAR, or before the first
        // search, the list is empty and either direction ends here. An entry that is not a number
        // ends the walk with the same notice.
        if (index < 0 || index >= results_.size() || !isDigits(results_.at(index))) {
            platform::showNotice(kNoMore);
            return;
        }
        switch (openStoredSlip(main_, results_.at(index).toLongLong(), true)) {
        case SlipOpen::Opened:
            // With matches 12, 9, 7 and 9 deleted, NEXT from position 0 skips index 1 and sets the
            // position to 2. When the walk ends otherwise, the position stays on the slip last
            // opened.
            position_ = index;
            return;
        case SlipOpen::Gone:
            continue;
        case SlipOpen::Stopped:
            return;
        }
    }
}

void TSERCH::NEXT() {
    step(1);
}

void TSERCH::PRIOR() {
    step(-1);
}

void TSERCH::CLEAR() {
    for (QLineEdit* e : {KNAME, UBIN, ADD1, TEL, MAIL, KTANTO, HINMEI, SUNPOU})
        e->clear();
    // Dropping the matches makes NEXT and PRIOR answer with the notice until the next search; the
    // slip in the main window is left alone.
    results_.clear();
    position_ = 0;
}

// ---------------------------------------------------------------- lifecycle

void TSERCH::FormActivate() {
    // From here on closeEvent writes the position file.
    firstActivation_ = false;
    HINMEI_LABEL->setText(main_.slipCaption(2));
    SUNPOU_LABEL->setText(main_.slipCaption(4));
    // New captions can change the label width, which the layout beside the fields depends on, and
    // no resize comes to redo it.
    layoutFields();
}

void TSERCH::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The frame is known only once the window manager has framed it.
    controls::keepFrameInWorkAreaWhenFramed(this);
}

void TSERCH::closeEvent(QCloseEvent* e) {
    e->accept();
    // A window closed before its first activation leaves the stored position as it was.
    if (firstActivation_) return;
    controls::writeWindowPosition(this, settingsFolder_ + kPositionFile);
}

bool TSERCH::eventFilter(QObject* watched, QEvent* e) {
    // addField installs this filter on each field, so Return and the keypad's Enter search from
    // any of them. The key is consumed; other events go on to the field.
    if (e->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SEARCH();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace lookup
