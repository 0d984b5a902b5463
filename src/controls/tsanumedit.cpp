/*
 * Lets the user type a signed decimal number at its right end only: there is no caret movement
 * inside the text, and the selection covers either the whole text or nothing. FValueText holds the
 * plain number without commas or padding, FDisplayText the same number with marks, and FSelLength
 * follows the length of the latter. Key and input method events become single characters in
 * typeChars, KeyPress sends each to an Input method, and an accepted change goes through
 * valueEdited, which saves one undo step, reformats and emits OnChange. Painting formats
 * FValueText afresh and places it with layout(), which also serves the caret and the mouse.
 */
#include "controls/tsanumedit.h"

#include "controls/fitted_text.h"
#include "platform/canvas.h"
#include "platform/picture_format.h"
#include "platform/ui_services.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QtMath>
#include <qdrawutil.h>

namespace controls {

namespace {

// Order of the built-in menu's items; separators have no command.
enum MenuCommand { cmUndo, cmCut, cmCopy, cmPaste, cmDelete, cmSelectAll, cmNone };

// Control characters that act on key down and are otherwise swallowed.
constexpr char16_t kCtrlA = 0x01, kCtrlC = 0x03, kBackspace = 0x08, kCtrlV = 0x16, kCtrlX = 0x18;
// Return has its own case in KeyPress; Escape has none, so when it gets that far it is refused
// like any other character that is not part of a number.
constexpr char16_t kReturn = 0x0D, kEscape = 0x1B;

// The full-width forms the input method gives for the characters a number
// is typed with; both minus code points stand for the one minus sign of
// the Japanese character set.
char32_t halfWidthNumberChar(char32_t c) {
    // The digits lie in one run in both forms, so the offset carries over: 0xFF15 - 0xFF10 is 5,
    // which gives U'5'.
    if (c >= 0xFF10 && c <= 0xFF19) return U'0' + (c - 0xFF10);
    if (c == 0xFF0D || c == 0x2212) return U'-';
    if (c == 0xFF0E) return U'.';
    return c;
}

// A window losing activation or a popup opening takes the focus away for a
// while without leaving the control; only a real move of the focus enters
// or leaves it.
bool passingFocus(Qt::FocusReason reason) {
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
}

// The clipboard can return no data object at all, so the pointer is tested before it is asked for
// text.
bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText();
}

} // namespace

TSaNumEdit::TSaNumEdit(QWidget* parent) : QWidget(parent) {
    FDisabledColor = palette().color(QPalette::Disabled, QPalette::Text);
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // With compression off, held or fast keys arrive as separate events rather than merged into
    // one event with several characters.
    setAttribute(Qt::WA_KeyCompression, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    FCaretTimer = new QTimer(this);
    // Each timeout flips the blink phase, which paintEvent reads; hiding the caret altogether is
    // left to FCaretShown.
    connect(FCaretTimer, &QTimer::timeout, this, [this] {
        FCaretBlinkOn = !FCaretBlinkOn;
        update();
    });
    frameChanged();
    resize(121, 20);
    // Must follow the resize above: with FAutoSize on, it replaces the height of 20 by the one the
    // font needs, and a later resize would undo that.
    fontChanged();
    buildMenu();
}

TSaNumEdit::~TSaNumEdit() = default;

void TSaNumEdit::buildMenu() {
    FMenu = new QMenu(this);
    const auto add = [this](const QString& caption, MenuCommand command) {
        QAction* item = FMenu->addAction(caption);
        // The command travels in the item's data, so MenuPopup and MenuClick depend on neither
        // caption nor position. Separators get no data, which would read back as 0, the value of
        // cmUndo; that is why both methods test for separators first.
        item->setData(int(command));
    };
    add(QStringLiteral("元に戻す(&U)"), cmUndo);
    FMenu->addSeparator();
    add(QStringLiteral("切り取り(&T)"), cmCut);
    add(QStringLiteral("コピー(&C)"), cmCopy);
    add(QStringLiteral("貼り付け(&P)"), cmPaste);
    add(QStringLiteral("削除(&D)"), cmDelete);
    FMenu->addSeparator();
    add(QStringLiteral("すべて選択(&A)"), cmSelectAll);
    connect(FMenu, &QMenu::triggered, this, [this](QAction* item) { MenuClick(item); });
    // Item states are worked out each time the menu opens, since selection, clipboard and undo
    // state can change in between.
    connect(FMenu, &QMenu::aboutToShow, this, [this] { MenuPopup(); });
}

// ---------------------------------------------------------------- text rules

QString TSaNumEdit::Sanitize(const QString& text, int integerLength, int decimalLength, bool minus) {
    // Reads from the left and keeps what still forms a number, stopping at the first character
    // that does not fit. With lengths 3 and 2, "12.345x" gives "12.34" and "1,234" gives an empty
    // string, because four integer digits are more than three. Leading zeros count towards that
    // limit, since StripZeros runs only on the result.
    QString result;
    int read = 0; // characters taken from the text, full-width commas not counted
    bool point = false;
    for (const char32_t raw : text.toUcs4()) {
        const bool fullWidthComma = raw == 0xFF0C;
        const char32_t c = halfWidthNumberChar(raw);
        if (fullWidthComma) continue;
        // A half-width comma takes up a position although it is dropped, so in ",-5" the minus
        // stands at position 1 and ends the number with nothing read.
        const int at = read++;
        if (c == U',') continue;
        if (c >= U'0' && c <= U'9') {
            result += QChar(char16_t(c));
        } else if (c == U'.') {
            // With no decimals allowed the point ends the number rather than being skipped, so
            // "12.5" becomes "12" and not "125". A second point ends it too.
            if (decimalLength == 0 || point) break;
            point = true;
            result += u'.';
        } else if (c == U'-') {
            if (!minus || at != 0) break;
            result += u'-';
        } else {
            break; // anything else ends the number
        }
    }
    NumberParts parts = SplitNumber(result);
    if (parts.fraction.size() > decimalLength) parts.fraction.truncate(decimalLength);
    // Extra decimals are cut off, but an integer part that is too long rejects the whole text:
    // dropping digits there would change the number's magnitude.
    if (parts.integer.size() > integerLength) return QString();
    return JoinNumber(parts);
}

QString TSaNumEdit::Sanitize(const QString& text) const {
    return Sanitize(text, FIntegerLength, FDecimalLength, FMinus);
}

QString TSaNumEdit::StripZeros(const QString& text) {
    // Turns "007" into "7", "000" into "0" and "-.5" into "-0.5". An empty text and a lone "-"
    // have neither integer digits nor a point and come back unchanged, so a minus can be typed
    // before its digits.
    NumberParts parts = SplitNumber(text);
    if (!parts.integer.isEmpty()) {
        int zeros = 0;
        while (zeros < parts.integer.size() && parts.integer[zeros] == u'0')
            ++zeros;
        parts.integer.remove(0, zeros);
        if (parts.integer.isEmpty()) parts.integer = QStringLiteral("0");
    } else if (!parts.point.isEmpty()) {
        parts.integer = QStringLiteral("0");
    }
    return JoinNumber(parts);
}

TSaNumEdit::NumberParts TSaNumEdit::SplitNumber(const QString& value) {
    // Keeps the point apart from the fraction, so that "12." and "12" stay different and
    // JoinNumber gives back exactly the text that was split.
    NumberParts parts;
    QString rest = value;
    if (rest.startsWith(u'-')) {
        parts.sign = QStringLiteral("-");
        rest.remove(0, 1);
    }
    const qsizetype dot = rest.indexOf(u'.');
    if (dot < 0) {
        parts.integer = rest;
    } else {
        parts.integer = rest.left(dot);
        parts.point = QStringLiteral(".");
        parts.fraction = rest.mid(dot + 1);
    }
    return parts;
}

QString TSaNumEdit::JoinNumber(const NumberParts& parts) {
    return parts.sign + parts.integer + parts.point + parts.fraction;
}

QString TSaNumEdit::InsertCommas(const QString& digits) {
    return platform::groupThousands(digits);
}

// ---------------------------------------------------------------- formatting

QString TSaNumEdit::FormatValue(const QString& value) const {
    NumberParts parts = SplitNumber(value);
    // Grouping touches the integer part only, so the sign and the decimals never take part in it.
    if (FComma) parts.integer = InsertCommas(parts.integer);
    if (FDecimalFixed) {
        // Pads with a full run of zeros and cuts back to length: with three decimals "5" becomes
        // "5000" and then "500". The value itself is not changed, so the padding is never edited
        // or deleted.
        parts.fraction = (parts.fraction + QString(FDecimalLength, u'0')).left(FDecimalLength);
        parts.point = FDecimalLength > 0 ? QStringLiteral(".") : QString();
    }
    // An empty value with a fixed format therefore shows as zero, for example "0.00" with two
    // fixed decimals, while FValueText stays empty.
    if (parts.integer.isEmpty() && (FIntegerFixed || FDecimalFixed)) parts.integer = QStringLiteral("0");
    return JoinNumber(parts);
}

QString TSaNumEdit::FormatDisplay(const QString& value) const {
    const QString shown = FormatValue(value);
    // Marks are added only around a number; on their own they would make an empty field look
    // filled.
    return shown.isEmpty() ? QString() : FShownLeftMark + shown + FShownRightMark;
}

int TSaNumEdit::TextWidth(const QString& text) const {
    if (text.isEmpty()) return 0;
    // The extra pixel is part of every non-empty width here; CaretPos takes it off again.
    return fontMetrics().horizontalAdvance(text) + 1;
}

QString TSaNumEdit::FieldTemplate() const {
    // Builds the text that stands for the fullest fixed format, not for the present value: with
    // IntegerFixed, lengths 4 and 2, fixed decimals, minus allowed and no commas it is "-0000.00".
    // Parts that are not fixed keep what the value has now.
    NumberParts parts = SplitNumber(FValueText);
    if (FIntegerFixed && FMinus) parts.sign = QStringLiteral("-");
    if (FIntegerFixed) parts.integer = QString(FIntegerLength, u'0');
    if (parts.integer.isEmpty() && (FIntegerFixed || FDecimalFixed)) parts.integer = QStringLiteral("0");
    if (FComma) parts.integer = InsertCommas(parts.integer);
    if (FDecimalFixed) {
        parts.point = FDecimalLength > 0 ? QStringLiteral(".") : QString();
        parts.fraction = QString(FDecimalLength, u'0');
    }
    return JoinNumber(parts);
}

int TSaNumEdit::AvailableWidth() const {
    // Taken off on top of the contents margins, which already leave out the border, and at least 1
    // per side even without a border. A contents width of 117 with zero margins and the two-pixel
    // frame leaves 113, less than the 116 that layout() condenses to.
    const int frame = (FBorderStyle == bsSingle && FCtl3D) ? 2 : 1;
    return contentsRect().width() - FLeftMargin - FRightMargin - 2 * frame;
}

int TSaNumEdit::ValueWidth() const {
    // Measures the value as typed, without the zeros that FormatValue pads on. With three fixed
    // decimals "1.5" is shown as "1.500", and this width ends after the 5, where the next digit
    // will go.
    NumberParts parts = SplitNumber(FValueText);
    if (parts.integer.isEmpty() && (FIntegerFixed || FDecimalFixed)) parts.integer = QStringLiteral("0");
    if (FComma) parts.integer = InsertCommas(parts.integer);
    return TextWidth(JoinNumber(parts));
}

TSaNumEdit::Layout TSaNumEdit::layout() const {
    Layout l;
    // The marks take up room under a fixed format even when the value is empty, because a zero is
    // shown then.
    const bool marks = !FValueText.isEmpty() || FIntegerFixed || FDecimalFixed;
    l.left = marks ? TextWidth(FShownLeftMark) : 0;
    l.right = marks ? TextWidth(FShownRightMark) : 0;
    l.field = FieldWidth();
    const int block = l.left + l.field + l.right;
    const int cw = contentsRect().width();
    const int ch = contentsRect().height();
    switch (FAlignment) {
    case Qt::AlignLeft:
        l.x0 = FLeftMargin;
        break;
    case Qt::AlignHCenter:
        // With a contents width of 117, zero margins and a block of 40, integer division gives 58
        // - 20 = 38.
        l.x0 = FLeftMargin + (cw - FLeftMargin - FRightMargin) / 2 - block / 2;
        break;
    default:
        // Right alignment is the default case and keeps one pixel free beside the margin: 117 - 0
        // - 1 - 40 = 76. The room used for condensing below leaves out the same pixel.
        l.x0 = cw - FRightMargin - 1 - block;
        break;
    }
    // A block wider than the room between the margins is condensed to fill
    // it, so that no digit is lost at the left edge.
    const int room = cw - FLeftMargin - FRightMargin - 1;
    // Margins can use up the whole width; the scale then keeps its initial value instead of being
    // worked out from a room of zero or less.
    if (room > 0) l.scale = fitScale(block, room);
    // A condensed block fills the room, so the alignment chosen above no longer applies and the
    // block starts at the left margin.
    if (l.scale != 1) l.x0 = FLeftMargin;
    switch (FVertAlignment) {
    case taTopJustify:
        l.y = FTopMargin;
        break;
    case taBottomJustify:
        l.y = ch - FLineHeight - FBottomMargin;
        break;
    case taVCenter:
        // Centres between the two margins: with a height of 16, a line of 12 and margins of 1 and
        // 1, the text starts at 1 + 2 / 2 = 2.
        l.y = FTopMargin + (ch - FLineHeight - FTopMargin - FBottomMargin) / 2;
        break;
    }
    return l;
}

// Turns an offset within the block into a rectangle relative to the contents area. Painting asks
// for natural widths because the painter condenses them; hit tests and remembered rectangles ask
// for condensed ones.
QRect TSaNumEdit::span(const Layout& l, int from, int width, bool condensed) const {
    if (!condensed || l.scale == 1) return QRect(l.x0 + from, l.y, width, FLineHeight);
    // Rounds outwards so that a partly covered pixel belongs to the span: offset 10, width 5 and
    // scale 0.5 give 5 to 8 rather than 5 to 7.5.
    const int left = l.x0 + qFloor(from * l.scale);
    const int right = l.x0 + qCeil((from + width) * l.scale);
    return QRect(left, l.y, right - left, FLineHeight);
}

QRect TSaNumEdit::textSpan(const Layout& l, bool condensed) const {
    const int width = TextWidth(FormatValue(FValueText));
    // The number sits at the right end of its field whatever the alignment of the block: a text of
    // 25 in a field of 40 starts 15 after the left mark.
    return span(l, l.left + l.field - width, width, condensed);
}

QRect TSaNumEdit::LeftMarkRect() const {
    const Layout l = layout();
    return span(l, 0, l.left, true);
}

QRect TSaNumEdit::FieldRect() const {
    const Layout l = layout();
    return span(l, l.left, l.field, true);
}

QRect TSaNumEdit::TextRect() const {
    return textSpan(layout(), true);
}

QRect TSaNumEdit::RightMarkRect() const {
    const Layout l = layout();
    return span(l, l.left + l.field, l.right, true);
}

QPoint TSaNumEdit::CaretPos() const {
    const Layout l = layout();
    // The end is first found at natural width and only then scaled, so that rounding happens once.
    // The result is relative to the contents area, and users outside paintEvent must add its top
    // left corner.
    const int end = textSpan(l, false).left() - l.x0 + ValueWidth() - 1;
    return QPoint(l.x0 + qRound(end * l.scale), l.y);
}

// ---------------------------------------------------------------- properties

void TSaNumEdit::SetText(const QString& text) {
    if (text == FValueText) return;
    // Zeros are stripped after the length check. Setting the text from code neither saves an undo
    // step nor emits OnChange.
    FValueText = StripZeros(Sanitize(text));
    reformat();
}

void TSaNumEdit::SetAlignment(Qt::AlignmentFlag alignment) {
    FAlignment = alignment;
    moveCaret();
}

void TSaNumEdit::SetAutoSize(bool on) {
    // Switching this off keeps the present height, as AdjustHeight then does nothing.
    FAutoSize = on;
    AdjustHeight();
}

void TSaNumEdit::SetBorderStyle(TBorderStyle style) {
    FBorderStyle = style;
    frameChanged();
}

void TSaNumEdit::SetCtl3D(bool on) {
    FCtl3D = on;
    frameChanged();
}

void TSaNumEdit::SetTopMargin(int pixels) {
    if (pixels < 0) return;
    FTopMargin = pixels;
    AdjustHeight();
    moveCaret();
}

void TSaNumEdit::SetBottomMargin(int pixels) {
    if (pixels < 0) return;
    FBottomMargin = pixels;
    AdjustHeight();
    moveCaret();
}

void TSaNumEdit::SetLeftMargin(int pixels) {
    if (pixels < 0) return;
    FLeftMargin = pixels;
    moveCaret();
}

void TSaNumEdit::SetRightMargin(int pixels) {
    if (pixels < 0) return;
    FRightMargin = pixels;
    moveCaret();
}

QColor TSaNumEdit::Color() const {
    // Without a colour of its own the control follows the palette, even when the palette changes
    // later.
    return FColor ? *FColor : palette().color(QPalette::Base);
}

void TSaNumEdit::SetColor(const QColor& color) {
    FColor = color;
    update();
}

void TSaNumEdit::SetComma(bool on) {
    FComma = on;
    reformat();
}

void TSaNumEdit::SetDecimalFixed(bool on) {
    FDecimalFixed = on;
    reformat();
}

void TSaNumEdit::SetDecimalLength(int digits) {
    if (digits < 0) return;
    FDecimalLength = digits;
    applyRules();
}

void TSaNumEdit::SetDisabledColor(const QColor& color) {
    FDisabledColor = color;
    update();
}

void TSaNumEdit::SetIntegerFixed(bool on) {
    FIntegerFixed = on;
    reformat();
}

void TSaNumEdit::SetIntegerLength(int digits) {
    if (digits < 0) return;
    FIntegerLength = digits;
    applyRules();
}

void TSaNumEdit::SetLeftMark(const QString& mark) {
    FLeftMark = mark;
    // Measuring, formatting and painting use this drawn form; paintEvent consults the plain mark
    // only to see whether there is one.
    FShownLeftMark = platform::drawnText(mark);
    reformat();
}

void TSaNumEdit::SetRightMark(const QString& mark) {
    FRightMark = mark;
    FShownRightMark = platform::drawnText(mark);
    reformat();
}

void TSaNumEdit::SetMinus(bool on) {
    FMinus = on;
    applyRules();
}

void TSaNumEdit::SetVertAlignment(TVertAlignment alignment) {
    FVertAlignment = alignment;
    moveCaret();
}

void TSaNumEdit::SetTabStop(bool on) {
    FTabStop = on;
    // A click still focuses the control (see mousePressEvent).
    setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus);
}

void TSaNumEdit::applyRules() {
    // A rule that becomes tighter applies to the value at once: lowering the integer length to 3
    // empties "1234", and lowering the decimals to 1 turns "1.25" into "1.2". No undo step is
    // saved and OnChange is not emitted.
    FValueText = Sanitize(FValueText);
    reformat();
}

// The selection is all or nothing, so it follows the shown text's length.
void TSaNumEdit::reformat() {
    FDisplayText = FormatDisplay(FValueText);
    // Must come after FDisplayText is rebuilt, because a full selection is one whose length
    // matches the new text.
    if (FSelLength > 0) FSelLength = int(FDisplayText.size());
    moveCaret();
}

void TSaNumEdit::valueEdited(const QString& value) {
    // The old value has to be saved before it is overwritten below. OnChange comes last, so that
    // its receivers see value and display text in step.
    SaveUndo();
    FValueText = value;
    reformat();
    emit OnChange();
}

int TSaNumEdit::borderWidth() const {
    if (FBorderStyle == bsNone) return 0;
    return FCtl3D ? 2 : 1;
}

void TSaNumEdit::frameChanged() {
    const int b = borderWidth();
    // The border becomes a contents margin, so contentsRect() is the area that layout, painting
    // and mouse tests work in.
    setContentsMargins(b, b, b, b);
    AdjustHeight();
    moveCaret();
}

void TSaNumEdit::fontChanged() {
    const QFontMetrics metrics(font());
    FLineHeight = metrics.height();
    FCaretWidth = font().bold() ? 2 : 1;
    AdjustHeight();
    moveCaret();
}

void TSaNumEdit::AdjustHeight() {
    if (!FAutoSize) return;
    const int client = FLineHeight + FTopMargin + FBottomMargin;
    // A line of 12, margins of 1 and 1 and a border of 2 give a height of 12 + 2 + 4 = 18; the
    // width is left alone.
    resize(width(), client + 2 * borderWidth());
    updateGeometry();
}

QSize TSaNumEdit::sizeHint() const {
    if (!FAutoSize) return QSize(121, 20);
    return QSize(121, FLineHeight + FTopMargin + FBottomMargin + 2 * borderWidth());
}

// ---------------------------------------------------------------- editing

void TSaNumEdit::Beep() {
    platform::beep();
}

void TSaNumEdit::refuse() {
    if (FErrorBeep) Beep();
}

void TSaNumEdit::SaveUndo() {
    FUndoText = FValueText;
    FCanUndo = true;
}

void TSaNumEdit::SwapUndo() {
    // Swapping rather than restoring makes a second undo bring back the value the first one took
    // away.
    std::swap(FValueText, FUndoText);
}

void TSaNumEdit::InputDigit(QChar digit) {
    if (IsAllSelected()) Clear();
    const NumberParts parts = SplitNumber(FValueText);
    // Once there is a point, digits go to the decimals, and only that part's limit counts. With
    // lengths 3 and 2, "12.3" takes a 4 and then refuses further digits.
    const bool inDecimals = FDecimalLength > 0 && !parts.point.isEmpty();
    const bool room =
        inDecimals ? parts.fraction.size() < FDecimalLength : parts.integer.size() < FIntegerLength;
    if (!room) return refuse();
    // Stripping lets a digit replace a leading zero: "0" and 5 give "05" and then "5".
    const QString candidate = StripZeros(FValueText + digit);
    if ((FOptions & eoORInputStop) && !FitsWidth(candidate)) return refuse();
    valueEdited(candidate);
}

void TSaNumEdit::InputPoint() {
    if (FDecimalLength == 0 || FValueText.contains(u'.')) return refuse();
    if (IsAllSelected()) Clear();
    const QString candidate = FValueText + u'.';
    if ((FOptions & eoORInputStop) && !FitsWidth(candidate)) return refuse();
    // A point typed first gets its zero here: "." becomes "0." and "-." becomes "-0.".
    valueEdited(StripZeros(candidate));
}

void TSaNumEdit::InputMinus() {
    if (!FMinus) return refuse();
    if (IsAllSelected()) Clear();
    // The minus key works as a switch: "5" becomes "-5" and the next press makes it "5" again.
    // Taking the sign off needs no width check, since the text gets shorter.
    if (FValueText.startsWith(u'-')) return valueEdited(FValueText.mid(1));
    const QString candidate = u'-' + FValueText;
    if ((FOptions & eoORInputStop) && !FitsWidth(candidate)) return refuse();
    valueEdited(candidate);
}

// No zero stripping here: -5 leaves a lone "-" to type on from.
void TSaNumEdit::DeleteLast() {
    if (FReadOnly || FValueText.isEmpty()) return;
    if (IsAllSelected()) return Clear();
    QString value = FValueText.chopped(1);
    // A point left bare goes along with its last decimal, so "12.3" becomes "12" in one step.
    if (value.endsWith(u'.')) value.chop(1);
    valueEdited(value);
}

void TSaNumEdit::Clear() {
    // Saves the undo step itself but does not emit OnChange; CutToClipboard does that after
    // calling it.
    SaveUndo();
    FValueText.clear();
    FDisplayText.clear();
    Deselect();
    moveCaret();
}

void TSaNumEdit::CopyToClipboard() {
    if (!IsAllSelected()) return;
    // With FImageCopy on, the copy carries marks, commas and padded zeros as shown; otherwise it
    // is the plain number.
    QGuiApplication::clipboard()->setText(FImageCopy ? FDisplayText : FValueText);
}

void TSaNumEdit::CutToClipboard() {
    if (!IsAllSelected()) return;
    CopyToClipboard();
    Clear();
    emit OnChange();
}

void TSaNumEdit::PasteFromClipboard() {
    if (!clipboardHasText()) return;
    const QString pasted = QGuiApplication::clipboard()->text();
    SaveUndo();
    // Without a selection the pasted text goes at the end and the whole is checked as one number:
    // "12" and "34" give "1234", while "12" and "-3" stay "12" because a minus may only stand
    // first. If the integer part becomes too long the result is empty. Read-only is not tested
    // here; KeyDown and MenuPopup do that.
    const QString value = IsAllSelected() ? Sanitize(pasted) : Sanitize(FValueText + pasted);
    FValueText = StripZeros(value);
    FSelLength = 0;
    reformat();
    emit OnChange();
}

void TSaNumEdit::Undo() {
    if (!FCanUndo) return;
    SwapUndo();
    reformat();
    // Comes after reformat because it takes its length from the new display text.
    SelectAll();
    emit OnChange();
}

void TSaNumEdit::SelectAll() {
    FSelLength = int(FDisplayText.size());
    update();
}

void TSaNumEdit::Deselect() {
    FSelLength = 0;
    update();
}

// ---------------------------------------------------------------- keys

bool TSaNumEdit::KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The return value says whether the key was acted on. It does not stop the key's characters:
    // keyPressEvent still passes them to KeyPress, which swallows the control characters handled
    // here.
    const bool shift = modifiers & Qt::ShiftModifier;
    // Ctrl together with Alt is how AltGr can arrive, so that pair does not count as a Ctrl
    // command.
    const bool ctrl = (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (shift)
            SelectAll();
        else
            Deselect();
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        Deselect();
        return true;
    case Qt::Key_Up:
        Deselect();
        if (FArrowFocusMove && (FOptions & eoArrowUp)) focusPreviousChild();
        return true;
    case Qt::Key_Down:
        Deselect();
        if (FArrowFocusMove && (FOptions & eoArrowDown)) focusNextChild();
        return true;
    case Qt::Key_A:
        if (!ctrl) return false;
        SelectAll();
        return true;
    case Qt::Key_C:
        if (!ctrl) return false;
        CopyToClipboard();
        return true;
    case Qt::Key_V:
        if (!ctrl) return false;
        if (!FReadOnly) PasteFromClipboard();
        return true;
    case Qt::Key_X:
        if (!ctrl) return false;
        if (!FReadOnly) CutToClipboard();
        return true;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Only the bare key deletes; keyPressEvent has removed the keypad flag beforehand, so the
        // keypad's Delete counts as bare too.
        if (modifiers != Qt::NoModifier) return false;
        if (!FReadOnly) DeleteLast();
        return true;
    default:
        return false;
    }
}

void TSaNumEdit::KeyPress(QChar ch) {
    if (FReadOnly) return;
    const char16_t c = ch.unicode();
    switch (c) {
    case kCtrlA:
    case kCtrlC:
    case kBackspace:
    case kCtrlV:
    case kCtrlX:
        return;
    case kReturn:
        // The move is queued so that it runs after the present key event is finished, not while
        // this control is still handling it.
        if (FEnterFocusMove)
            QMetaObject::invokeMethod(
                this, [this] { focusNextChild(); }, Qt::QueuedConnection);
        else
            refuse();
        return;
    case u'.':
        return InputPoint();
    case u'-':
        return InputMinus();
    default:
        if (c >= u'0' && c <= u'9') return InputDigit(ch);
        refuse();
    }
}

// The characters a key gives, as the desktop would deliver them to an edit
// control: Ctrl+letter is its control character, Alt combinations and the
// Delete key give none.
QString TSaNumEdit::typedChars(const QKeyEvent* event) const {
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();
    if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier)) {
        // Letters map to 1 to 26 by their place in the alphabet: V is 21 after A, which gives 22,
        // the 0x16 of kCtrlV.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(char16_t(key - Qt::Key_A + 1)));
        const QString text = event->text();
        if (text.size() == 1 && text[0].unicode() < 0x20) return text;
        return QString();
    }
    if (modifiers & Qt::AltModifier) return QString();
    switch (key) {
    case Qt::Key_Delete:
        return QString();
    case Qt::Key_Backspace:
        return QString(QChar(kBackspace));
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QString(QChar(kReturn));
    case Qt::Key_Escape:
        return QString(QChar(kEscape));
    default:
        break;
    }
    QString text = event->text();
    // Some keys deliver the delete character as text; left in, it would reach KeyPress and be
    // refused with a beep.
    text.remove(QChar(0x7F));
    return text;
}

// Each character as one KeyPress, full-width digits and signs narrowed.
void TSaNumEdit::typeChars(const QString& chars) {
    // Going by code points makes a character outside the basic plane one KeyPress and so one
    // refusal, where its two surrogates would give two.
    for (const char32_t c : chars.toUcs4())
        KeyPress(c > 0xFFFF ? QChar(0xFFFD) : QChar(char16_t(halfWidthNumberChar(c))));
}

void TSaNumEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // In a dialog, Enter and Esc belong to the dialog's buttons unless
    // Enter is this control's own focus move.
    const bool dialogKey = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
    // Ignoring the event lets it travel on to the dialog, which accepts or rejects on these keys.
    if (dialogKey && !FEnterFocusMove && qobject_cast<QDialog*>(window())) {
        event->ignore();
        return;
    }
    const bool acted = KeyDown(key, event->modifiers() & ~Qt::KeypadModifier);
    const QString chars = typedChars(event);
    // A full-width character arriving as key text counts as the input
    // method's character.
    typeChars(chars);
    // A refused character still counts as handled, so it does not travel on to the parent.
    if (acted || !chars.isEmpty())
        event->accept();
    else
        event->ignore();
}

void TSaNumEdit::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text is typed; text still being composed is neither stored nor shown by this
    // control.
    typeChars(event->commitString());
    event->accept();
}

QVariant TSaNumEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // The input method expects widget coordinates, so the corner of the contents area is added
        // to the caret position.
        return QRect(CaretPos() + contentsRect().topLeft(), QSize(FCaretWidth, FLineHeight));
    default:
        return QWidget::inputMethodQuery(query);
    }
}

bool TSaNumEdit::event(QEvent* event) {
    // Keys the control acts on are not taken by a window's shortcuts.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const int k = key->key();
        const bool ctrlKey = mods == Qt::ControlModifier &&
                             (k == Qt::Key_A || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_X);
        const bool plainKey = (mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
                              (k == Qt::Key_Backspace || k == Qt::Key_Delete || k == Qt::Key_Left ||
                               k == Qt::Key_Right || (!key->text().isEmpty() && key->text()[0].isPrint()));
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering a shortcut.
        if (ctrlKey || plainKey) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- mouse, focus, menu

void TSaNumEdit::mousePressEvent(QMouseEvent* event) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        FDblClicked = false;
        // Comes after setFocus, which may select everything through DoEnter; a single click
        // therefore ends with nothing selected.
        Deselect();
    }
    event->accept();
}

void TSaNumEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton) {
        // Qt sends another release after the double click; this flag keeps that release from
        // emitting OnClick as well. The next left press clears it.
        FDblClicked = true;
        SelectAll();
        emit OnDblClick();
    }
    event->accept();
}

void TSaNumEdit::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) {
        // TextRect is relative to the contents area, so the mouse position is brought there first.
        // Only the horizontal position counts, and a drag that touches the text selects all of it.
        const int x = event->position().toPoint().x() - contentsRect().left();
        const QRect text = TextRect();
        if (x >= text.left() && x < text.left() + text.width()) SelectAll();
    }
    event->accept();
}

void TSaNumEdit::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the control and released outside is not a click.
    if (event->button() == Qt::LeftButton && !FDblClicked && rect().contains(event->position().toPoint()))
        emit OnClick();
    event->accept();
}

void TSaNumEdit::contextMenuEvent(QContextMenuEvent* event) {
    if (FPopupMenu != nullptr)
        FPopupMenu->exec(event->globalPos());
    else
        FMenu->exec(event->globalPos()); // aboutToShow runs MenuPopup
    event->accept();
}

void TSaNumEdit::MenuPopup() {
    if (!hasFocus()) setFocus(Qt::PopupFocusReason);
    // Read after setFocus, since entering the control may select all and so change which items
    // apply.
    const bool selected = IsAllSelected();
    for (QAction* item : FMenu->actions()) {
        if (item->isSeparator()) continue;
        bool enabled = false;
        switch (MenuCommand(item->data().toInt())) {
        case cmUndo:
            enabled = FCanUndo && !FReadOnly;
            break;
        case cmCut:
        case cmDelete:
            enabled = selected && !FReadOnly;
            break;
        case cmCopy:
            enabled = selected;
            break;
        case cmPaste:
            enabled = clipboardHasText() && !FReadOnly;
            break;
        case cmSelectAll:
            enabled = !selected && !FValueText.isEmpty();
            break;
        case cmNone:
            break;
        }
        item->setEnabled(enabled);
    }
}

void TSaNumEdit::MenuClick(QAction* item) {
    if (item == nullptr || item->isSeparator()) return;
    // Read-only is not checked again here: MenuPopup has already disabled the items that would
    // change the value.
    switch (MenuCommand(item->data().toInt())) {
    case cmUndo:
        return Undo();
    case cmCut:
        return CutToClipboard();
    case cmCopy:
        return CopyToClipboard();
    case cmPaste:
        return PasteFromClipboard();
    case cmDelete:
        return Clear();
    case cmSelectAll:
        return SelectAll();
    case cmNone:
        return;
    }
}

void TSaNumEdit::focusInEvent(QFocusEvent* event) {
    CaretCreate();
    CaretShow();
    // A focus that returns from a popup or another window does not count as entering again, unless
    // the control was never entered.
    if (!FEntered || !passingFocus(event->reason())) DoEnter();
    QWidget::focusInEvent(event);
}

void TSaNumEdit::focusOutEvent(QFocusEvent* event) {
    CaretHide();
    FCaretCreated = false;
    if (!passingFocus(event->reason())) DoExit();
    QWidget::focusOutEvent(event);
}

void TSaNumEdit::DoEnter() {
    FEntered = true;
    if (FAutoSelect) SelectAll();
    emit OnEnter();
}

void TSaNumEdit::DoExit() {
    FEntered = false;
    // A lone minus is no number, so it is dropped on leaving unless eoMinusOnly allows it.
    if (FValueText == QStringLiteral("-") && !(FOptions & eoMinusOnly)) Clear();
    if (FHideSelection) Deselect();
    emit OnExit();
}

void TSaNumEdit::CaretCreate() {
    FCaretCreated = true;
    FCaretBlinkOn = true;
}

void TSaNumEdit::CaretShow() {
    if (!FCaretCreated) return;
    FCaretShown = true;
    FCaretBlinkOn = true;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full cycle of on and off, so 1000 ms flips the caret every 500 ms.
    // With zero or less the timer is not started and the caret stays lit.
    if (flash > 0) FCaretTimer->start(flash / 2);
    moveCaret();
}

void TSaNumEdit::CaretHide() {
    FCaretShown = false;
    FCaretTimer->stop();
    update();
}

void TSaNumEdit::moveCaret() {
    // Repaints in any case, which is why the property setters call this without an update() of
    // their own; the input method is told only while the control has the focus.
    update();
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TSaNumEdit::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::FontChange:
        fontChanged();
        break;
    case QEvent::ParentChange:
        // Taking a parent resets the colour to the window colour.
        FColor.reset();
        // A new parent can pass on another font, so the line height is measured again.
        fontChanged();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

void TSaNumEdit::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    moveCaret();
}

// ---------------------------------------------------------------- painting

void TSaNumEdit::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (FBorderStyle == bsSingle) {
        if (FCtl3D) {
            qDrawShadePanel(&p, rect(), palette(), true, 2);
        } else {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    const QRect client = contentsRect();
    // The background always fills the client area first; from the translate below on, coordinates
    // are relative to that area, as layout() and CaretPos give them.
    p.fillRect(client, Color());
    p.setClipRect(client);
    p.translate(client.topLeft());

    QColor back = Color();
    QColor fore = palette().color(QPalette::Active, QPalette::Text);
    // Disabled wins over selected, so a disabled control shows no highlight even when all its text
    // is selected.
    if (!isEnabled()) {
        fore = FDisabledColor;
    } else if (IsAllSelected()) {
        back = palette().color(QPalette::Active, QPalette::Highlight);
        fore = palette().color(QPalette::Active, QPalette::HighlightedText);
    }
    const QString shown = FormatValue(FValueText);
    // Drawn at natural widths, condensed as a whole when it does not fit.
    const Layout l = layout();
    {
        // Lives only to the end of this block: the caret drawn later uses CaretPos, which already
        // includes the scale and must not be condensed twice.
        const CondensedPainting condensed(p, l.x0, l.scale);
        const QRect leftMark = span(l, 0, l.left, false);
        const QRect rightMark = span(l, l.left + l.field, l.right, false);
        const QRect text = textSpan(l, false);
        QRect fill = text;
        // The highlight runs on under the marks, so that number and marks look like one selected
        // text.
        if (!FLeftMark.isEmpty()) fill.setLeft(leftMark.left());
        if (!FRightMark.isEmpty()) fill.setRight(rightMark.right());
        p.fillRect(fill, back);

        p.setFont(font());
        p.setPen(fore);
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip;
        if (!shown.isEmpty()) p.drawText(leftMark, flags, FShownLeftMark);
        p.drawText(text, flags, shown);
        if (!shown.isEmpty()) p.drawText(rightMark, flags, FShownRightMark);
    }
    FTextRect = textSpan(l, true);

    if (hasFocus() && FCaretShown && FCaretBlinkOn) {
        // Difference with white inverts what lies beneath, which keeps the caret visible on plain
        // and highlighted backgrounds alike.
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(QRect(CaretPos(), QSize(FCaretWidth, FLineHeight)), Qt::white);
    }
}

} // namespace controls
