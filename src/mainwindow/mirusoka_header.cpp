// The slip header and customer block: focus colouring, the e-mail
// placeholder, the closing-day filter, clearing the customer block and
// clearing the whole slip.
#include "controls/aligned_edits.h"
#include "controls/compo_string.h"
#include "controls/preedit_watch.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/main_settings.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/picture_format.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QToolButton>
#include <memory>

namespace mainwindow {
namespace {

const QString kMailPlaceholder = QStringLiteral("メールアドレス");

void setBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

void setTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

QColor focusColour() {
    return toQColor(gridColours().focus);
}

QString closingDayText(const QString& text) {
    QString out;
    for (const QChar c : keyboardText(text))
        if ((c >= u'0' && c <= u'9') || c == u'.') out += c;
    return out;
}

} // namespace

void TMIRUSOKA::setupHeaderHandlers() {
    // Exactly one field shows the focus colour: the one being typed in.
    const QList<QWidget*> coloured = {NAME1, NAME2, TITLE, Bangou, DTP1,   Tanto, KEISYOU,  YUBIN,
                                      ADD1,  ADD2,  Tel,   FAX,    KTANTO, FURI,  KAKERITU, MARUME};
    for (QWidget* w : coloured)
        colourWhileFocused(w, focusColour);
    // A composition still open in a text field of the slip is typed in
    // before the slip is weighed for changes.
    const QList<QWidget*> typed = {TITLE, NAME1, NAME2, ADD1, ADD2, KEISYOU, KTANTO, FURI, Tanto, OLD_NUM};
    for (QWidget* w : typed)
        new controls::PreeditWatch(w);
    filterEvents(NameX, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::FocusIn) {
            setBackground(NAME1, focusColour());
        } else if (e->type() == QEvent::FocusOut) {
            setBackground(NAME1, Qt::white);
            NAME1->resize(300, NAME1->height());
        } else if (e->type() == QEvent::KeyPress) {
            // The arrow keys never change the drop-down's item.
            const int key = static_cast<QKeyEvent*>(e)->key();
            return key == Qt::Key_Up || key == Qt::Key_Down;
        }
        return false;
    });

    // The e-mail field shows a grey placeholder while it is empty.
    filterEvents(MAIL, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::FocusIn) {
            if (MAIL->text() == kMailPlaceholder) MAIL->clear();
            setTextColour(MAIL, Qt::black);
            setBackground(MAIL, focusColour());
            const int textWidth = QFontMetrics(font()).horizontalAdvance(MAIL->text());
            if (textWidth > MAIL->width()) {
                MAIL->resize(textWidth > 300 ? 300 : textWidth + 10, MAIL->height());
                // Widened over the check boxes beside it.
                MAIL->raise();
            }
            MAIL->end(false);
        } else if (e->type() == QEvent::FocusOut) {
            if (MAIL->text().isEmpty()) MAIL->setText(kMailPlaceholder);
            setBackground(MAIL, Qt::white);
            MAIL->resize(161, MAIL->height());
        }
        return false;
    });
    connect(MAIL, &QLineEdit::textChanged, this, [this](const QString& text) {
        setTextColour(MAIL, text == kMailPlaceholder ? QColor(Qt::gray) : QColor(Qt::black));
    });
    setTextColour(MAIL, QColor(Qt::gray));

    // Codes, numbers and the e-mail address take no input-method text: what
    // the input method still sends arrives as the keyboard would type it.
    for (QLineEdit* e : {YUBIN, Tel, FAX, MAIL, SIMEBI}) {
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        e->setInputMethodHints(Qt::ImhLatinOnly);
    }
    for (QLineEdit* e : {YUBIN, Tel, FAX, MAIL})
        keepInputMethodOut(e, keyboardText);
    // The closing day takes digits, ".", Backspace and Enter only, whether
    // typed, committed by an input method or pasted.
    keepInputMethodOut(SIMEBI, closingDayText);
    auto pasteClosingDay = [this](QClipboard::Mode mode) {
        SIMEBI->insert(closingDayText(QGuiApplication::clipboard()->text(mode)));
    };
    filterEvents(SIMEBI, [pasteClosingDay](QObject*, QEvent* e) {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) {
            pasteClosingDay(QClipboard::Clipboard);
            return true;
        }
        if (e->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton &&
            QGuiApplication::clipboard()->supportsSelection()) {
            pasteClosingDay(QClipboard::Selection);
            return true;
        }
        return false;
    });
    SIMEBI->setAcceptDrops(false);
    SIMEBI->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SIMEBI, &QWidget::customContextMenuRequested, this, [this, pasteClosingDay](const QPoint& pos) {
        std::unique_ptr<QMenu> menu(SIMEBI->createStandardContextMenu());
        // The standard paste command, found by the caption Qt gave it.
        for (QAction* a : menu->actions()) {
            if (a->text().section(QLatin1Char('\t'), 0, 0) != QLineEdit::tr("&Paste")) continue;
            a->disconnect(SIMEBI);
            connect(a, &QAction::triggered, SIMEBI,
                    [pasteClosingDay] { pasteClosingDay(QClipboard::Clipboard); });
        }
        menu->exec(SIMEBI->mapToGlobal(pos));
    });

    // The reading typed for the name goes on into the reading field,
    // except for the sundry customer.
    CompoString1 = new controls::TCompoString(this);
    CompoString1->setControl(NAME1);
    CompoString1->OnCompositionStr = [this](QObject*, const QString& reading) {
        if (KCODE->text() != QStringLiteral("999")) FURI->setText(FURI->text() + reading);
    };
    // Only while the reading field still ends with the share given before.
    CompoString1->OnReadingRevised = [this](QObject*, const QString& was, const QString& is) {
        const QString furi = FURI->text();
        if (KCODE->text() != QStringLiteral("999") && furi.endsWith(was))
            FURI->setText(furi.chopped(was.size()) + is);
    };

    connect(SpeedButton11, &QToolButton::clicked, this, [this] { SpeedButton11Click(SpeedButton11); });
}

int TMIRUSOKA::layoutTaxMode(const platform::SettingsRead& printIxi) {
    if (printIxi.value(QStringLiteral("[SOTO_CHK]=")) == QStringLiteral("1")) return 0;
    if (printIxi.value(QStringLiteral("[UTI_CHK]=")) == QStringLiteral("1")) return 1;
    if (printIxi.value(QStringLiteral("[HIKAZEI_CHK]=")) == QStringLiteral("1")) return 2;
    return -1;
}

int TMIRUSOKA::layoutTaxMode() const {
    return layoutTaxMode(platform::SettingsRead::of(SettingsFolder + QStringLiteral("PRINT.ixi")));
}

int TMIRUSOKA::layoutRounding(const platform::SettingsRead& printIxi) {
    const QString hasuu = printIxi.value(QStringLiteral("[HASUU_CHK]=")).trimmed();
    return hasuu == QStringLiteral("1") ? 1 : hasuu == QStringLiteral("2") ? 2 : 0;
}

void TMIRUSOKA::applyLayoutTaxDefaults(const platform::SettingsRead& printIxi) {
    printIxi.tellUnread();
    const int mode = layoutTaxMode(printIxi);
    (mode == 1 ? UTIZEI : mode == 2 ? HIKAZEI : SOTOZEI)->setChecked(true);
    HASUU = layoutRounding(printIxi);
    ComboBox1->setCurrentIndex(HASUU);
}

void TMIRUSOKA::KOKYAKU_CLEAR() {
    NAME1->setFocus();
    for (QLineEdit* e : {KCODE, NAME1, NAME2, ADD1, ADD2, YUBIN, Tel, FAX, KTANTO, FURI, SIMEBI, KAISIBI})
        e->clear();
    KZAN->SetText(QString());
    SZAN->SetText(QString());
}

void TMIRUSOKA::SpeedButton11Click(QObject* sender) {
    if (sender == SpeedButton11 && !platform::askYesNo(QStringLiteral("白紙に戻します。"))) return;
    clearSlip(QDate::currentDate());
}

void TMIRUSOKA::clearSlip(const QDate& date, int storedLines) {
    const bool headerFollows = storedLines >= 0;
    const auto colour = rateColour_.hold();
    SINKI_FLG = true;

    // An empty slip: as many numbered lines as fit, and some more.
    {
        // Emptied cells need no change handling.
        const controls::StringGrid::QuietCells quiet(*SG1);
        for (int r = 1; r < SG1->RowCount(); ++r)
            for (int c = 0; c < SG1->ColCount(); ++c)
                if (r > storedLines || c < 1 || c > 11) SG1->setCells(c, r, QString());
    }
    SG1->setRowCount(SG1->height() / SG1->defaultRowHeight() + 10);
    for (int r = 1; r < SG1->RowCount(); ++r)
        SG1->setCells(0, r, QString::number(r));

    if (!headerFollows)
        for (QLineEdit* e : {KCODE, NAME1, NAME2, TITLE, ADD1, ADD2, YUBIN, Tel, FAX})
            controls::showText(e, QString());
    setSlipDate(date);
    controls::showText(TOTALKIN, QString());
    if (!headerFollows)
        for (QLineEdit* e : {FURI, KTANTO, Bangou, OLD_NUM})
            controls::showText(e, QString());
    Tanto->setCurrentIndex(-1);
    Tanto->setEditText(QString());

    SG1->setCurrentCell(2, 1);
    if (isVisible()) SG1->scrollToTop();

    KZAN->SetText(QString());
    SZAN->SetText(QString());
    controls::showText(SIMEBI, QString());
    if (!headerFollows) controls::showText(MAIL, kMailPlaceholder);
    IKKATU->setCurrentIndex(0);
    SOTOZEI->setChecked(true);
    // A new slip is an action of its own and reads the layout settings
    // once for it; a stored slip brings its own tax mode and rounding.
    const platform::SettingsRead printIxi =
        headerFollows ? platform::SettingsRead()
                      : platform::SettingsRead::of(SettingsFolder + QStringLiteral("PRINT.ixi"));
    if (!headerFollows) applyLayoutTaxDefaults(printIxi);

    if (DTP5->date() != QDate::currentDate()) DTP5->setDate(QDate::currentDate());
    controls::showText(KAISIBI,
                       platform::formatDateTime(QStringLiteral("yyyy/mm/dd"), DTP5->date().startOfDay()));
    Keisan();
    // A stored slip brings its own number.
    if (!headerFollows) BANGOU_CALL_ORG(printIxi);

    EDIT_FLG = false;
    if (isVisible()) NAME1->setFocus();
    SG1->viewport()->update();
}

} // namespace mainwindow
