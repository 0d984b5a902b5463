#pragma once
// The numeric entry control: a single-line field, drawn by itself, that
// holds a plain decimal text (the value: digits, at most one leading minus,
// at most one point) and shows it grouped, with fixed decimals and a mark
// before and after. Input only ever goes to the end of the value and the
// value is either wholly selected or not at all, so there is no caret
// movement and no partial selection.
//
// Key, mouse and drag events can be watched or refused from outside with an
// event filter, which sees each event before the control handles it.
#include <QColor>
#include <QFlags>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

class QAction;
class QMenu;
class QTimer;

namespace controls {

enum TSaNumEditOption {
    eoMinusOnly = 0x01,     // a lone "-" survives leaving the control
    eoArrowUp = 0x02,       // Up moves the focus (with ArrowFocusMove)
    eoArrowDown = 0x04,     // Down moves the focus (with ArrowFocusMove)
    eoAutoWidthSize = 0x08, // declared for completeness; has no effect
    eoORInputStop = 0x10,   // refuse typed input whose shown text would not fit
};
Q_DECLARE_FLAGS(TSaNumEditOptions, TSaNumEditOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSaNumEditOptions)

enum TVertAlignment { taTopJustify, taBottomJustify, taVCenter };
enum TBorderStyle { bsNone, bsSingle };

class TSaNumEdit : public QWidget {
    Q_OBJECT
public:
    explicit TSaNumEdit(QWidget* parent = nullptr);
    ~TSaNumEdit() override;

    // ---- the value ----
    // The value text as stored (-1234.5, never grouped, never with marks).
    QString Text() const { return GetText(); }
    // Sanitised and stripped of leading zeros; no OnChange, no undo text.
    void SetText(const QString& text);
    virtual QString GetText() const { return FValueText; }
    // Mark + grouped value + mark as shown ("\" shown as the yen sign), or
    // empty.
    QString DisplayText() const { return FDisplayText; }
    int SelLength() const { return FSelLength; }
    bool IsAllSelected() const { return FSelLength > 0; }
    bool CanUndo() const { return FCanUndo; }

    // ---- properties ----
    Qt::AlignmentFlag Alignment() const { return FAlignment; } // AlignLeft, AlignRight or AlignHCenter
    void SetAlignment(Qt::AlignmentFlag alignment);
    bool ArrowFocusMove() const { return FArrowFocusMove; }
    void SetArrowFocusMove(bool on) { FArrowFocusMove = on; }
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool on) { FAutoSelect = on; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool on);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle style);
    bool Ctl3D() const { return FCtl3D; }
    void SetCtl3D(bool on);
    int TopMargin() const { return FTopMargin; }
    int BottomMargin() const { return FBottomMargin; }
    int LeftMargin() const { return FLeftMargin; }
    int RightMargin() const { return FRightMargin; }
    // Negative margins are ignored.
    void SetTopMargin(int pixels);
    void SetBottomMargin(int pixels);
    void SetLeftMargin(int pixels);
    void SetRightMargin(int pixels);
    QColor Color() const;
    void SetColor(const QColor& color);
    bool Comma() const { return FComma; }
    void SetComma(bool on);
    bool DecimalFixed() const { return FDecimalFixed; }
    void SetDecimalFixed(bool on);
    int DecimalLength() const { return FDecimalLength; }
    void SetDecimalLength(int digits); // negative ignored; re-checks the value
    QColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(const QColor& color);
    bool EnterFocusMove() const { return FEnterFocusMove; }
    void SetEnterFocusMove(bool on) { FEnterFocusMove = on; }
    bool ErrorBeep() const { return FErrorBeep; }
    void SetErrorBeep(bool on) { FErrorBeep = on; }
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool on) { FHideSelection = on; }
    bool ImageCopy() const { return FImageCopy; }
    void SetImageCopy(bool on) { FImageCopy = on; }
    bool IntegerFixed() const { return FIntegerFixed; }
    void SetIntegerFixed(bool on);
    int IntegerLength() const { return FIntegerLength; }
    void SetIntegerLength(int digits); // negative ignored; re-checks the value
    QString LeftMark() const { return FLeftMark; }
    void SetLeftMark(const QString& mark);
    QString RightMark() const { return FRightMark; }
    void SetRightMark(const QString& mark);
    bool Minus() const { return FMinus; }
    void SetMinus(bool on); // re-checks the value
    TSaNumEditOptions Options() const { return FOptions; }
    void SetOptions(TSaNumEditOptions options) { FOptions = options; }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool on) { FReadOnly = on; }
    TVertAlignment VertAlignment() const { return FVertAlignment; }
    void SetVertAlignment(TVertAlignment alignment);
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool on);
    // A menu shown instead of the built-in one (null: the built-in one).
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* menu) { FPopupMenu = menu; }

    // ---- commands ----
    void Clear();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void Deselect();
    void Undo();

    // ---- the built-in context menu ----
    // Its eight items (separators included), in order.
    QMenu* Menu() const { return FMenu; }
    // Takes the focus and enables the items for the present state; runs
    // each time the built-in menu opens.
    virtual void MenuPopup();

    // ---- text rules, without a control ----
    // Reads a typed, pasted or assigned text as a number: full-width digits,
    // minus and point become half-width, commas are dropped, and the valid
    // prefix is kept within the digit limits (too many integer digits: "").
    static QString Sanitize(const QString& text, int integerLength, int decimalLength, bool minus);
    // 007 -> 7, 000 -> 0, .5 -> 0.5, -00.25 -> -0.25; the sign stays.
    static QString StripZeros(const QString& text);
    struct NumberParts {
        QString sign, integer, point, fraction;
    };
    static NumberParts SplitNumber(const QString& value);
    static QString JoinNumber(const NumberParts& parts);
    // Groups digits by three from the right: 1234567 -> 1,234,567.
    static QString InsertCommas(const QString& digits);

    // ---- formatting and layout with this control's settings ----
    QString Sanitize(const QString& text) const;
    // The number as shown, without marks.
    virtual QString FormatValue(const QString& value) const;
    // Marks around FormatValue, or "" when FormatValue gives "".
    virtual QString FormatDisplay(const QString& value) const;
    // Single-line width in the control's font plus one; 0 for "".
    virtual int TextWidth(const QString& text) const;
    virtual QString FieldTemplate() const;
    virtual int FieldWidth() const { return TextWidth(FieldTemplate()); }
    virtual int DisplayWidth(const QString& value) const { return TextWidth(FormatDisplay(value)); }
    virtual int AvailableWidth() const;
    virtual bool FitsWidth(const QString& value) const { return DisplayWidth(value) <= AvailableWidth(); }
    virtual int ValueWidth() const;
    // Rectangles and caret place in client coordinates (inside the border).
    virtual QRect LeftMarkRect() const;
    virtual QRect FieldRect() const;
    virtual QRect TextRect() const;
    virtual QRect RightMarkRect() const;
    virtual QPoint CaretPos() const;
    QRect ClientRect() const { return contentsRect(); }
    int LineHeight() const { return FLineHeight; }
    int CaretWidth() const { return FCaretWidth; }
    // Where the value text was last painted (client coordinates).
    QRect PaintedTextRect() const { return FTextRect; }

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // After every edit by the user; never after SetText.
    void OnChange();
    void OnClick();
    void OnDblClick();
    void OnEnter();
    void OnExit();

protected:
    // The sound of refused input; only called while ErrorBeep is on.
    virtual void Beep();

    virtual void CaretCreate();
    virtual void CaretShow();
    virtual void CaretHide();
    virtual void AdjustHeight();
    virtual void DeleteLast();
    virtual void InputDigit(QChar digit);
    virtual void InputPoint();
    virtual void InputMinus();
    virtual void SwapUndo();
    virtual void SaveUndo();
    virtual void MenuClick(QAction* item);
    // Key down: true when the key is one the control acts on.
    virtual bool KeyDown(int key, Qt::KeyboardModifiers modifiers);
    // One typed character (control characters included).
    virtual void KeyPress(QChar ch);
    virtual void DoEnter();
    virtual void DoExit();

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Layout {
        int x0 = 0, y = 0, left = 0, field = 0, right = 0;
        qreal scale = 1; // below 1 when the block is condensed to fit
    };
    Layout layout() const;
    // `width` pixels from `from` past x0, at natural width or as shown.
    QRect span(const Layout& l, int from, int width, bool condensed) const;
    QRect textSpan(const Layout& l, bool condensed) const;
    int borderWidth() const;
    void refuse();
    void reformat();
    void valueEdited(const QString& value);
    void applyRules();
    void fontChanged();
    void frameChanged();
    void moveCaret();
    void buildMenu();
    QString typedChars(const QKeyEvent* event) const;
    void typeChars(const QString& chars);

    QString FValueText;
    QString FDisplayText;
    QString FUndoText;
    bool FCanUndo = false;
    int FSelLength = 0;
    int FLineHeight = 0;
    int FCaretWidth = 1;
    bool FDblClicked = false;
    QRect FTextRect;
    QMenu* FMenu = nullptr;

    Qt::AlignmentFlag FAlignment = Qt::AlignRight;
    bool FArrowFocusMove = false;
    bool FAutoSelect = true;
    bool FAutoSize = true;
    TBorderStyle FBorderStyle = bsSingle;
    bool FCtl3D = true;
    int FTopMargin = 2, FBottomMargin = 2, FLeftMargin = 2, FRightMargin = 2;
    std::optional<QColor> FColor; // unset: the window colour
    bool FComma = true;
    bool FDecimalFixed = false;
    int FDecimalLength = 3;
    QColor FDisabledColor;
    bool FEnterFocusMove = false;
    bool FErrorBeep = true;
    bool FHideSelection = true;
    bool FImageCopy = false;
    bool FIntegerFixed = false;
    int FIntegerLength = 9;
    QString FLeftMark, FRightMark;
    // As shown: the "\" of a mark is the yen sign of the Japanese code page.
    QString FShownLeftMark, FShownRightMark;
    bool FMinus = true;
    TSaNumEditOptions FOptions = TSaNumEditOptions(eoArrowUp) | eoArrowDown;
    bool FReadOnly = false;
    TVertAlignment FVertAlignment = taVCenter;
    bool FTabStop = true;
    QMenu* FPopupMenu = nullptr;

    // Own caret: created while focused, blinking with the desktop's rate.
    bool FCaretCreated = false;
    bool FCaretShown = false;
    bool FCaretBlinkOn = true;
    QTimer* FCaretTimer = nullptr;
    // Entered as the focused control (not merely re-activated window).
    bool FEntered = false;
};

} // namespace controls
