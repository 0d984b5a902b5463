// How the slip grid looks: cell drawing, colours, the grid font size and
// the column widths with their presets, and the grid following the window.
#include "controls/aligned_edits.h"
#include "controls/fitted_text.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "platform/canvas.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/picture_format.h"
#include "platform/text_file.h"
#include "platform/ui_services.h"
#include "slip/money.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <cerrno>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace mainwindow {
namespace {

// Colours the drawing uses whatever the settings say.
constexpr qint32 kReducedRateLine = 0xB5CDFF;
constexpr qint32 kNonTaxableLine = 0x00FF00;
constexpr qint32 kCurrentCell = 0xFFFF00;
constexpr qint32 kWhite = 0xFFFFFF;
constexpr qint32 kNegative = 0x0000FF;
constexpr qint32 kFraction = 0xFF00FF;

// The defaults the grid-colour command restores.
constexpr qint32 kDefaultFixed = 0xFF8080;
constexpr qint32 kDefaultFixedFont = 0xFFFFFF;
constexpr qint32 kDefaultStripe = 16700369;

// Digits with at most one point and an optional sign: the figures of
// every slip, read without the pattern below (whose matches they are).
bool isPlainFigure(QStringView t) {
    // The empty case has to go first, because the loop start reads t[0]. Longer texts are not
    // judged wrong here: parseFloat goes on to try them against its pattern.
    if (t.isEmpty() || t.size() > 18) return false;
    bool digit = false;
    bool point = false;
    for (qsizetype i = (t[0] == u'+' || t[0] == u'-') ? 1 : 0; i < t.size(); ++i) {
        if (t[i] >= u'0' && t[i] <= u'9')
            digit = true;
        else if (t[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    // A sign or a point alone reaches this line without a digit and is refused, while "5.", ".5"
    // and "-3" pass.
    return digit;
}

// A decimal number: blanks around it, an
// optional sign, digits with one optional point, an optional exponent.
std::optional<double> parseFloat(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    // The cheap check comes first, so the pattern runs only for what it turns down, such as "1e3"
    // or a figure of more than 18 characters.
    if (!isPlainFigure(t) && !number.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A text can fit the pattern and still be too large for a double, as "1e999" is; it counts as
    // no number, so callers get finite values only.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Whether parseFloat reads a number, without converting a plain figure:
// a slip shown checks every figure it puts into the grid.
bool readsAsFloat(const QString& text) {
    const QString t = text.trimmed();
    // Digits alone never overflow a double below this length.
    if (t.size() < 300 && isPlainFigure(t)) return true;
    return parseFloat(t).has_value();
}

// Throws std::invalid_argument for anything parseFloat turns down, the empty text included.
// Callers therefore test for empty first, and SG1DrawCell catches the rest.
double toFloat(const QString& text) {
    const auto v = parseFloat(text);
    if (!v) throw std::invalid_argument(("'" + text + "' is not a valid floating point value").toStdString());
    return *v;
}

// Red goes into the lowest byte and blue into the third, the reverse of the usual RRGGBB reading:
// pure red becomes 0x0000FF and pure blue 0xFF0000. The colour constants above are to be read the
// same way.
qint32 toColour(const QColor& c) {
    return qint32(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// A figure placed in `room` inside the cell, condensed when it is wider
// than the room, so that it shows whole; nothing is drawn outside the cell.
void textFitted(QPainter& canvas, const QRect& rect, const QRect& room, Qt::Alignment alignment,
                const QString& text) {
    // The clip is narrowed for this one text only; without the save and restore it would stay on
    // the painter and cut off the cells drawn after it.
    canvas.save();
    canvas.setClipRect(rect, Qt::IntersectClip);
    controls::drawFittedText(canvas, room, alignment, text);
    canvas.restore();
}

// Preset files: key, column, default width when the value is no number.
struct PresetKey {
    const char* key;
    int col;
    int fallback;
};
// The entry for column 1 must stay first. savePreset writes its lines in this order, and
// loadPreset needs the width of column 1 before it meets the line for column 2.
const PresetKey kPresetKeys[] = {
    {"[分類幅]=", 1, 20},    {"[品名幅]=", 2, 305},   {"[寸法幅]=", 4, 210},  {"[数量幅]=", 5, 50},
    {"[単位幅]=", 6, 40},    {"[単価幅]=", 7, 60},    {"[原単価幅]=", 8, 60}, {"[金額幅]=", 9, 70},
    {"[原価計幅]=", 10, 70}, {"[原価率幅]=", 11, 39},
};

// A column width from a settings file.
int toIntDef(const QString& text, int fallback) {
    // The lower bound is -1, not 0, because -1 is the width that marks a hidden column and has to
    // survive being saved and loaded.
    return settingNumber(text, -1, kMaxColumnWidth, fallback);
}

} // namespace

// ---------------------------------------------------------------- drawing helpers

QString SlipWindow::commaText(const QString& data, bool twoDecimals) {
    // A blank figure stays blank; passed on, it would make toFloat throw.
    if (data.isEmpty()) return QString();
    return slip::formatDecimal(toFloat(data), twoDecimals ? 2 : 3);
}

bool TMIRUSOKA::showsTwoDecimals() const {
    // As long as there is no NumEdit1 to ask, figures are shown with two decimals.
    return !NumEdit1 || NumEdit1->DecimalLength() == 2;
}

QString TMIRUSOKA::STR_COMMA(const QString& data) const {
    return commaText(data, showsTwoDecimals());
}

void SlipWindow::MIGIYOSE(QPainter& canvas, const QRect& rect, const QString& text) {
    // Uses the brush and pen the caller has set, so both must be chosen before the call. The pen
    // set here stays on the painter afterwards.
    canvas.fillRect(rect, canvas.brush());
    if (text.startsWith(slip::kNegativeMark)) canvas.setPen(toQColor(kNegative));
    // Comes after the test for the negative mark and so wins over it: a negative figure with a
    // decimal point is drawn in the fraction colour. A figure with neither keeps the caller's pen.
    if (text.contains(QLatin1Char('.'))) canvas.setPen(toQColor(kFraction));
    // Ends 4 pixels inside the right edge; a condensed figure starts 2
    // pixels inside the left one.
    textFitted(canvas, rect, QRect(rect.left() + 2, rect.top() + 4, rect.width() - 6, rect.height() - 4),
               Qt::AlignRight, text);
}

void SlipWindow::CENTERYOSE(QPainter& canvas, const QRect& rect, const QString& text) {
    canvas.fillRect(rect, canvas.brush());
    textFitted(canvas, rect, QRect(rect.left() + 1, rect.top() + 4, rect.width() - 2, rect.height() - 4),
               Qt::AlignHCenter, text);
}

void SlipWindow::CENTERPAR(QPainter& canvas, const QRect& rect, const QString& text) {
    if (text.isEmpty()) {
        canvas.fillRect(rect, canvas.brush());
        return;
    }
    CENTERYOSE(canvas, rect, slip::percentText(toFloat(text)));
}

// ---------------------------------------------------------------- the slip grid's cells

void TMIRUSOKA::SG1DrawCell(QPainter& canvas, int col, int row, const QRect& rect, bool selected,
                            bool fixed) {
    const GridColours& colours = gridColours();
    if (fixed) {
        // Changing the grid is not done while it paints: queued instead.
        if (col == 1 && !RUI_FLG && SG1->colWidth(1) != -1) {
            // RUI_FLG is tested again inside the queued call, since it may have been switched on
            // between this paint and the moment the call runs.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (RUI_FLG) return;
                    SG1->setColWidth(1, -1);
                    if (EditP) EditP->hide();
                },
                Qt::QueuedConnection);
        }
        // Painting the top left cell is the signal to fit the grid's width again. This does not go
        // round for ever, because fitSG1Width resizes only when the width differs.
        if (col == 0 && row == 0 && !KIDOU_FLG)
            QMetaObject::invokeMethod(
                this, [this] { fitSG1Width(); }, Qt::QueuedConnection);
        canvas.setBrush(toQColor(colours.fixed));
        canvas.setPen(toQColor(colours.fixedFont));
        CENTERYOSE(canvas, rect, SG1->cells(col, row));
        return;
    }

    QColor back = toQColor(kWhite);
    // Column 3 is kept hidden and holds the line's mark. A mark of "8" or "1" beats the stripe of
    // the even rows, and the current cell's colour, set last, beats them all.
    const QString mark = SG1->cells(3, row);
    if (mark == QStringLiteral("8"))
        back = toQColor(kReducedRateLine);
    else if (mark == QStringLiteral("1"))
        back = toQColor(kNonTaxableLine);
    else if (row % 2 == 0)
        back = toQColor(colours.stripe);
    if (selected) back = toQColor(kCurrentCell);
    canvas.setBrush(back);
    canvas.fillRect(rect, back);
    if (col >= 1 && col <= 11) canvas.setPen(toQColor(colours.columnFont[col - 1]));

    try {
        // The background is already painted at this point, so a text that is no number leaves a
        // clean coloured cell when toFloat throws.
        drawColumnText(canvas, col, rect, SG1->cells(col, row));
    } catch (const std::invalid_argument&) {
        // Emptied by the cell-change handler; nothing to show.
    }
}

void TMIRUSOKA::drawColumnText(QPainter& canvas, int col, const QRect& rect, const QString& text) const {
    drawSlipColumn(canvas, col, rect, text, showsTwoDecimals());
}

void SlipWindow::drawSlipColumn(QPainter& canvas, int col, const QRect& rect, const QString& text,
                                bool twoDecimals) {
    switch (col) {
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
        MIGIYOSE(canvas, rect, commaText(text, twoDecimals));
        break;
    // Texts as the paper shows them: the "\" mark is the yen sign.
    case 1:
    case 6:
        CENTERYOSE(canvas, rect, platform::drawnText(text));
        break;
    case 2:
    case 3:
    case 4:
        controls::drawClippedText(canvas, rect, rect.left() + 2, rect.top() + 4, platform::drawnText(text));
        break;
    case 11:
        CENTERPAR(canvas, rect, text);
        break;
    // Any other column gets no text here, only the background its caller painted.
    default:
        break;
    }
}

void TMIRUSOKA::SG1CellChanged(int col, int row) {
    // Only the figure columns hold numbers; every cell of a slip shown
    // passes here.
    if (row < 1 || col < 5 || col == 6 || col > 11) return;
    // An empty text ends the handler at the next test, so cells emptied below do no further work
    // if the change brings them here again.
    const QString text = SG1->cells(col, row);
    if (text.isEmpty() || readsAsFloat(text)) return;
    // A bad figure takes the amounts that depend on it along: the quantity in column 5 clears both
    // amounts, 9 and 10, the price in 7 clears 9, and the cost price in 8 clears 10. With "abc" in
    // column 7 of row 3, cells 7 and 9 of that row are emptied and Keisan runs.
    switch (col) {
    case 5:
        SG1->setCells(5, row, QString());
        SG1->setCells(9, row, QString());
        SG1->setCells(10, row, QString());
        break;
    case 7:
        SG1->setCells(7, row, QString());
        SG1->setCells(9, row, QString());
        break;
    case 8:
        SG1->setCells(8, row, QString());
        SG1->setCells(10, row, QString());
        break;
    case 9:
    case 10:
        SG1->setCells(col, row, QString());
        break;
    case 11:
        SG1->setCells(11, row, QString());
        // Leaves without Keisan, unlike the other figure columns: a bad rate is emptied and the
        // sums stay as they are.
        return;
    default:
        return;
    }
    Keisan();
}

void TMIRUSOKA::fitSG1Width() {
    if (KIDOU_FLG) return;
    int width = 0;
    // Hidden columns, with width -1, add nothing; each shown one adds a pixel for its grid line.
    // The design widths with column 1 hidden and column 4 shown sum to 950 over ten columns, which
    // makes 960 before the scroll bar and the last 2 pixels are added.
    for (int c = 0; c < SG1->ColCount(); ++c)
        if (SG1->colWidth(c) > 0) width += SG1->colWidth(c) + 1;
    width += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SG1) + 2;
    // Wider than the window: it ends at the window's edge and scrolls
    // sideways, so that no column is out of reach.
    const int room = this->width() - SG1->mapTo(this, QPoint(0, 0)).x();
    const bool wider = width > room && room > 0;
    if (wider) width = room;
    const Qt::ScrollBarPolicy policy = wider ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // Has to be read before the new policy is set. FRESIZE calls this method in turn, but on that
    // second pass the policy already matches, so the two do not keep calling each other.
    const bool barChanged = SG1->horizontalScrollBarPolicy() != policy;
    SG1->setHorizontalScrollBarPolicy(policy);
    if (SG1->width() != width) SG1->resize(width, SG1->height());
    // The bar takes room from the rows.
    if (barChanged) FRESIZE();
}

// ---------------------------------------------------------------- colours

bool TMIRUSOKA::chooseColour(qint32& colour) {
    if (ColorDialog1) return ColorDialog1(colour);
    // Qt's own dialog: the desktop's keeps the colours picked in its own settings.
    const QColor chosen =
        QColorDialog::getColor(toQColor(colour), this, QString(), QColorDialog::DontUseNativeDialog);
    // A cancelled dialog returns an invalid colour. The caller's value is then left untouched, and
    // false tells it to change nothing.
    if (!chosen.isValid()) return false;
    colour = toColour(chosen);
    return true;
}

void TMIRUSOKA::SpeedButton2Click() {
    qint32 colour = gridColours().focus;
    if (chooseColour(colour)) {
        gridColours().focus = colour;
        // The test of EditP stands for the whole set: NumP, Edit1 and NumEdit1 are used below
        // without tests of their own, so they must exist whenever EditP does.
        if (EditP) {
            for (QWidget* w : {static_cast<QWidget*>(EditP), static_cast<QWidget*>(NumP)}) {
                QPalette p = w->palette();
                p.setColor(QPalette::Window, toQColor(colour));
                w->setPalette(p);
            }
            QPalette p = Edit1->palette();
            p.setColor(QPalette::Base, toQColor(colour));
            Edit1->setPalette(p);
            NumEdit1->SetColor(toQColor(colour));
        }
    }
    SG1->setFocus();
}

void TMIRUSOKA::SpeedButton15Click() {
    // A reference into the settings, so each accepted colour counts at once. Cancelling one of the
    // three dialogs keeps that colour and goes on to the next.
    GridColours& colours = gridColours();
    platform::showNotice(QStringLiteral("最初に固定セルの色を設定します。"));
    qint32 colour = colours.fixed;
    if (chooseColour(colour)) {
        colours.fixed = colour;
        SG1->setFixedColor(toQColor(colour));
    }
    platform::showNotice(QStringLiteral("次に固定セルの文字色を設定します。"));
    colour = colours.fixedFont;
    if (chooseColour(colour)) {
        colours.fixedFont = colour;
        SG1->viewport()->update();
    }
    platform::showNotice(QStringLiteral("次にストライプの色を設定します。"));
    colour = colours.stripe;
    if (chooseColour(colour)) {
        colours.stripe = colour;
        SG1->viewport()->update();
    }
    // Answering No puts all three colours back to the defaults, not to what they were before the
    // command. The fixed colour must also be handed to the grid, which is told of it separately.
    if (!platform::askYesNo(
            QStringLiteral("設定が完了しました。\r\n初期値に戻す場合は\r\n[いいえ]を選択して下さい。"))) {
        colours.fixed = kDefaultFixed;
        colours.fixedFont = kDefaultFixedFont;
        colours.stripe = kDefaultStripe;
        SG1->setFixedColor(toQColor(kDefaultFixed));
    }
    SG1->viewport()->update();
    SG1->horizontalHeader()->viewport()->update();
    SG1->setFocus();
}

void TMIRUSOKA::SpeedButton17Click() {
    // Leaves out column 0 with the line numbers, column 1, and the hidden column 3. The colours
    // are stored from index 0, hence col - 1.
    for (int col : {2, 4, 5, 6, 7, 8, 9, 10, 11}) {
        platform::showNotice(SG1->cells(col, 0) + QStringLiteral("の色を設定します。"));
        qint32 colour = gridColours().columnFont[col - 1];
        if (chooseColour(colour)) {
            gridColours().columnFont[col - 1] = colour;
            SG1->viewport()->update();
        }
    }
    platform::showNotice(QStringLiteral("文字色の設定は終了しました。"));
}

// ---------------------------------------------------------------- font size

int TMIRUSOKA::gridPointSize() const {
    // A size of 0 or less counts as not set and gives 9, which is also the smallest size N60Click
    // allows.
    return gridFontSize > 0 ? gridFontSize : 9;
}

void TMIRUSOKA::setGridFont(int size) {
    QFont f = SG1->font();
    f.setPointSize(size);
    SG1->setFont(f);
    gridFontSize = size;
}

void TMIRUSOKA::N57Click() {
    const int size = gridPointSize();
    if (size >= 20) {
        platform::showNotice(QStringLiteral("これ以上大きくできません。"));
        return;
    }
    // The order matters: FONT_SIZE reads the new point size and row height back from this window,
    // so both must be set before it, and FRESIZE comes last because it counts rows by the new
    // height.
    setGridFont(size + 1);
    SG1->setDefaultRowHeight(SG1->defaultRowHeight() + 1);
    FONT_SIZE(size + 1);
    FRESIZE();
    SG1->setFocus();
}

void TMIRUSOKA::N60Click() {
    const int size = gridPointSize();
    if (size <= 9) {
        platform::showNotice(QStringLiteral("これ以上小さくできません。"));
        return;
    }
    setGridFont(size - 1);
    // Takes back exactly the pixel N57Click adds per step, so going up and down again ends at the
    // same row height.
    SG1->setDefaultRowHeight(SG1->defaultRowHeight() - 1);
    FONT_SIZE(size - 1);
    FRESIZE();
    SG1->setFocus();
}

void TMIRUSOKA::FONT_SIZE(int size) {
    for (const WindowLink* link : windowLinks()) {
        controls::StringGrid* g = link->followingGrid ? link->followingGrid() : nullptr;
        if (!g) continue;
        QFont f = g->font();
        f.setPointSize(gridPointSize());
        g->setFont(f);
        g->setDefaultRowHeight(SG1->defaultRowHeight());
        if (!link->fitNumberColumn) continue;
        // Starts from the present width, so this column only ever grows: a smaller font does not
        // narrow it again. Below 30 it is brought up to 30.
        int width = std::max(g->colWidth(0), 30);
        const QFontMetrics metrics(f);
        for (int r = 0; r < g->RowCount(); ++r)
            width = std::max(width, metrics.horizontalAdvance(g->cells(0, r)) + 10);
        g->setColWidth(0, width);
    }

    // The header fields stop growing at 11 points, while the grids go on to 20.
    const int headerSize = std::min(size, 11);
    const QList<QWidget*> fields = {KCODE, NAME1,    NAME2,  TITLE,  Bangou,    OLD_NUM, DTP1, FURI,
                                    MAIL,  YUBIN,    ADD1,   ADD2,   KEISYOU,   Tel,     FAX,  KTANTO,
                                    Tanto, KAKERITU, MARUME, IKKATU, ComboBox1, SIMEBI};
    for (QWidget* w : fields) {
        if (!w) continue;
        QFont f = w->font();
        f.setPointSize(headerSize);
        w->setFont(f);
    }
    IKKATU->resize(102, IKKATU->height());
    ComboBox1->resize(83, ComboBox1->height());
    // The slip date shows its weekday whole: at a larger size its box grows
    // to the left, where its row is free, so that nothing else moves.
    constexpr int kSlipDateWidth = 170;
    // The right edge is noted before the resize and held. A box at x 400 and 170 wide ends at 570;
    // if its text needs 200, it moves to x 370 and still ends there.
    const int dateRight = DTP1->x() + DTP1->width();
    const int dateWidth = std::max(kSlipDateWidth, DTP1->sizeHint().width());
    DTP1->setGeometry(dateRight - dateWidth, DTP1->y(), dateWidth, DTP1->height());

    // Labels centred on the row of the field they name, all with the height
    // of the group's first label; a group whose first label this window
    // does not have stays where it is.
    const QList<QLabel*> labels = centralWidget()->findChildren<QLabel*>();
    auto labelNamed = [&](const QString& text) -> QLabel* {
        for (QLabel* l : labels)
            if (l->text() == text) return l;
        return nullptr;
    };
    auto centreOn = [&](QWidget* field, const QStringList& texts) {
        const QLabel* first = labelNamed(texts.first());
        if (!first) return;
        // With a field at y 10, 24 high, and a first label 16 high, the top is 10 + 12 - 8 = 14.
        // The other labels of the group take the same top and keep their x.
        const int top = field->y() + field->height() / 2 - first->height() / 2;
        for (const QString& t : texts)
            if (QLabel* l = labelNamed(t)) l->move(l->x(), top);
    };
    centreOn(IKKATU, {QStringLiteral("課税方法"), QStringLiteral("端数処理"), QStringLiteral("締日"),
                      QStringLiteral("日")});
    centreOn(KAKERITU, {QStringLiteral("掛率"), QStringLiteral("丸め桁")});
}

// ---------------------------------------------------------------- column widths

int TMIRUSOKA::SG1DesignWidth(int col, bool kindColumn, bool shapeShown) {
    static const int kWidths[12] = {25, 20, 326, -1, 210, 50, 40, 60, 60, 70, 70, 39};
    if (col == 1) return kindColumn ? 20 : -1;
    // With column 4 hidden, column 2 takes over its width and grid line, 326 + 210 + 1 = 537, so
    // the grid stays as wide as before.
    if (col == 2) return shapeShown ? 326 : 537;
    if (col == 4) return shapeShown ? 210 : -1;
    return col >= 0 && col < 12 ? kWidths[col] : -1;
}

void TMIRUSOKA::SET_SG1_COL_WIDTH(const platform::SettingsRead& set2) {
    // Read before any width is changed. A hidden column 4 stays hidden whatever the file says, and
    // this also decides which default column 2 falls back to.
    const bool shapeShown = SG1->colWidth(4) >= 0;
    auto saved = [&](int col) {
        return toIntDef(set2.value(QStringLiteral("[SG1_%1_WIDTH]=").arg(col)),
                        SG1DesignWidth(col, true, shapeShown));
    };
    SG1->setColWidth(1, RUI_FLG ? saved(1) : -1);
    SG1->setColWidth(2, saved(2));
    if (shapeShown) SG1->setColWidth(4, saved(4));
    for (int col = 5; col <= 11; ++col)
        SG1->setColWidth(col, saved(col));
}

void TMIRUSOKA::SunpouClick() {
    if (Sunpou->isChecked()) {
        SG1->setColWidth(2, 305);
        SG1->setColWidth(4, 210);
    } else {
        // The same exchange as in SG1DesignWidth with the narrower item column: 305 + 210 + 1 =
        // 516.
        SG1->setColWidth(2, 516);
        SG1->setColWidth(4, -1);
    }
    SG1->setColWidth(3, -1);
    partsWindow.whenThere(partsWindow.closeAndForget);
}

void TMIRUSOKA::SpeedButton22Click() {
    if (!platform::askYesNo(QStringLiteral("セルサイズを既定値に戻します。\r\nよろしいですか？"))) return;
    for (int c = 0; c < SG1->ColCount(); ++c)
        SG1->setColWidth(c, SG1DesignWidth(c, RUI_FLG, Sunpou->isChecked()));
    NAME1->setFocus();
}

void TMIRUSOKA::SpeedButton24Click() {
    if (!platform::askYesNo(QStringLiteral("部品セルサイズを既定値に戻します。"))) return;
    // The widths are set on a live grid, so the parts window is created first if need be;
    // partsGrid may still return nothing, and then no width is set.
    if (!partsWindow.isThere() && partsWindow.create) partsWindow.create();
    if (controls::StringGrid* g = partsGrid()) {
        const bool shown = Sunpou->isChecked();
        const int widths[12] = {25, -1, shown ? 225 : 466, -1, shown ? 180 : -1, -1, 35, 60, 60, -1, -1, 39};
        for (int c = 0; c < std::min(12, g->ColCount()); ++c)
            g->setColWidth(c, widths[c]);
    }
    NAME1->setFocus();
}

namespace {

void savePreset(TMIRUSOKA& w, int preset) {
    const QString question =
        preset == 1 ? QStringLiteral("現在表示のセル幅設定をセル幅設定１に保存します。\r\nよろしいですか？")
                    : QStringLiteral("現在表示のセル幅設定をセル幅設定２に保存します。\r\nよろしいですか？");
    if (!platform::askYesNo(question)) return;
    // The item column is saved without the share of the kind column. With widths 326 and 20, the
    // file gets 326 - 21 = 305, and loading adds the 21 again. A kind column of -1 takes nothing
    // off.
    const int kind = w.RUI_FLG ? w.SG1->colWidth(1) : -1;
    QStringList lines;
    for (const PresetKey& k : kPresetKeys) {
        int width = k.col == 1 ? kind : w.SG1->colWidth(k.col);
        // Loading adds the kind column back to the item column.
        if (k.col == 2 && kind > 0) width -= kind + 1;
        lines << QString::fromUtf8(k.key) + QString::number(width);
    }
    const platform::LinesWrite written = platform::writeLinesCp932Checked(
        w.SettingsFolder + QStringLiteral("SEL_WIDTH%1.ixi").arg(preset), lines);
    // Said registered only once the file holds it; else the file and why.
    platform::showNotice(written ? QStringLiteral("登録しました。") : platform::writeFailureNotice(written));
}

void loadPreset(TMIRUSOKA& w, int preset) {
    const QString question = preset == 1 ? QStringLiteral("セル幅設定１を読み込みます。\r\nよろしいですか？")
                                         : QStringLiteral("セル幅設定２を読み込みます。\r\nよろしいですか？");
    if (!platform::askYesNo(question)) return;
    const QString path = w.SettingsFolder + QStringLiteral("SEL_WIDTH%1.ixi").arg(preset);
    const platform::Found<QStringList> lines = platform::readLinesCp932(path);
    // A refused read does not get this notice; if it brought no lines, it is treated below like a
    // missing file, with a message for preset 1 and a beep for preset 2.
    if (lines.failed() && !lines.refused()) {
        platform::showNotice(QStringLiteral("[ ") + path + QStringLiteral(" ] を読み込めませんでした。\r\n") +
                             lines.cause());
    } else if (!lines.found()) {
        if (preset == 1)
            platform::showNotice(QStringLiteral("セル幅設定１ファイルがありません。"));
        else
            platform::beep();
    } else {
        // Stays 0 until the line for column 1 is read, so a file with the item line ahead of it
        // would load the item column without the added share.
        int kindWidth = 0;
        for (const QString& line : lines.value()) {
            for (const PresetKey& k : kPresetKeys) {
                // The opening bracket is part of the key and keeps similar names apart: "[単価幅]="
                // is not found in a line with "[原単価幅]=".
                if (!line.contains(QString::fromUtf8(k.key))) continue;
                // Reads at most three characters after the first "=", enough for "305" or "-1". An
                // empty value leaves the column as it is.
                const QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1, 3);
                if (value.isEmpty()) continue;
                if (k.col == 1) {
                    w.SG1->setColWidth(1, w.RUI_FLG ? toIntDef(value, k.fallback) : -1);
                    // Takes the width from the file even when RUI_FLG is off and the column stays
                    // hidden, because savePreset took that share off the item column. The fallback
                    // is 0 here, so an unreadable value adds nothing.
                    kindWidth = toIntDef(value, 0);
                } else if (k.col == 2) {
                    w.SG1->setColWidth(2, toIntDef(value, k.fallback) + (kindWidth > 0 ? kindWidth + 1 : 0));
                } else {
                    w.SG1->setColWidth(k.col, toIntDef(value, k.fallback));
                }
            }
        }
    }
    // A changed box runs the shape-column switch.
    w.Sunpou->setChecked(w.SG1->colWidth(4) != -1);
    w.NAME1->setFocus();
}

} // namespace

void TMIRUSOKA::N25Click() {
    savePreset(*this, 1);
}

void TMIRUSOKA::N26Click() {
    savePreset(*this, 2);
}

void TMIRUSOKA::N27Click() {
    loadPreset(*this, 1);
}

void TMIRUSOKA::N28Click() {
    loadPreset(*this, 2);
}

// ---------------------------------------------------------------- following the window

void TMIRUSOKA::FormResize() {
    FRESIZE();
}

void TMIRUSOKA::FRESIZE() {
    if (KIDOU_FLG || !isVisible() || fresizeRunning) return;
    // Changing the grid's size below can lead back here, for one through fitSG1Width when the
    // scroll bar changes; the flag makes such a nested call return at once.
    fresizeRunning = true;
    hideEditorPanel(EditP);
    hideEditorPanel(NumP);
    // Must come before the height is worked out, since it decides whether the horizontal scroll
    // bar shows, and the bar's height is taken off below.
    fitSG1Width();
    const int h = SG1->defaultRowHeight() + 1;
    SG1->resize(SG1->width(), h);
    // The totals bar ends 5 pixels above the grid.
    const int totalsBottom = SG1->y() - 5;
    const int bottomBar = P2 ? P2->height() : 0;
    const int statusHeight = statusBar() && statusBar()->isVisible() ? statusBar()->height() : 0;
    const int bar = SG1->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn
                        ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, SG1)
                        : 0;
    // Whole rows only. With a window 700 high, a status bar of 22, a bottom bar of 40,
    // totalsBottom at 200, no scroll bar and h of 21, 428 pixels are left: 20 rows, and a grid 422
    // high. A window too low for any row gives 0, not a negative count.
    const int n = std::max(0, (height() - statusHeight - bottomBar - (totalsBottom + 10) - bar) / h);
    SG1->resize(SG1->width(), n * h + 2 + bar);
    // Keeps more rows than fit: with n at 20, a grid of 22 rows grows to 32. Rows are never taken
    // away here, so filled lines are not lost when the window shrinks.
    if (SG1->RowCount() <= n + 2) SG1->setRowCount(SG1->RowCount() + 10);
    // Rows just added have no number yet, so column 0 is written anew from 1; row 0 is the heading
    // and is left alone.
    for (int r = 1; r < SG1->RowCount(); ++r)
        SG1->setCells(0, r, QString::number(r));
    SG1->move(SG1->x(), totalsBottom + 5);
    fresizeRunning = false;
    // The editor being typed in comes back over its cell.
    if (SG1->hasFocus()) SG1FocusedCell();
}

} // namespace mainwindow
