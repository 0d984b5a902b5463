// The tool bar's commands that open, close and tidy away the other windows
// of the program, the settings command's follow-up, the manual, the keys
// the window takes before its controls, and the honorific and person lists.
#include "controls/string_grid.h"
#include "mainwindow/key_filter.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/open_folder.h"
#include "platform/shell_open.h"
#include "platform/ui_services.h"
#include "print/logo.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

namespace mainwindow {
namespace {

const QString kPrintIni = QStringLiteral("PRINT.ixi");
const QString kNoCustomerCode = QStringLiteral("顧客コードの指定がありません。");

void run(const std::function<void()>& action) {
    if (action) action();
}

// Things that take typed text: Enter there moves on to the next control.
bool takesTypedText(const QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w))
            return true;
    return false;
}

bool within(const QWidget* w, const QWidget* outer) {
    return w && outer && (w == outer || outer->isAncestorOf(w));
}

} // namespace

QList<const WindowLink*> TMIRUSOKA::windowLinks() const {
    return {&customerList, &kanaPalette, &slipSearch, &itemSearch, &partsWindow, &history, &slipList};
}

QToolButton* TMIRUSOKA::toolButton(const QString& caption) const {
    for (QToolButton* b : findChildren<QToolButton*>())
        if (b->text() == caption) return b;
    return nullptr;
}

void TMIRUSOKA::setupCommands() {
    auto bind = [this](const QString& caption, void (TMIRUSOKA::*left)(), void (TMIRUSOKA::*right)()) {
        QToolButton* b = toolButton(caption);
        if (!b) return;
        b->setEnabled(true);
        if (left) connect(b, &QToolButton::clicked, this, [this, left] { (this->*left)(); });
        if (!right) return;
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this, [this, right] { (this->*right)(); });
    };
    bind(QStringLiteral("変換"), &TMIRUSOKA::SpeedButton3Click, nullptr);
    bind(QStringLiteral("設定"), &TMIRUSOKA::SpeedButton1Click, nullptr);
    bind(QStringLiteral("封筒"), nullptr, &TMIRUSOKA::SpeedButton18MouseUp);
    if (QToolButton* b = toolButton(QStringLiteral("封筒")))
        connect(b, &QToolButton::clicked, this, [this] { run(printEnvelope); });
    bind(QStringLiteral("請求"), &TMIRUSOKA::SpeedButton111Click, nullptr);
    bind(QStringLiteral("集計"), &TMIRUSOKA::SpeedButton8Click, nullptr);
    bind(QStringLiteral("年間"), &TMIRUSOKA::SpeedButton7Click, nullptr);
    bind(QStringLiteral("売上"), &TMIRUSOKA::SpeedButton45Click, &TMIRUSOKA::SpeedButton45MouseUp);
    bind(QStringLiteral("部品"), &TMIRUSOKA::SpeedButton23Click, nullptr);
    bind(QStringLiteral("顧客"), &TMIRUSOKA::SpeedButton25Click, &TMIRUSOKA::SpeedButton25MouseUp);
    bind(QStringLiteral("50音"), &TMIRUSOKA::SpeedButton38Click, nullptr);
    bind(QStringLiteral("検索"), &TMIRUSOKA::SpeedButton28Click, nullptr);
    bind(QStringLiteral("説明"), &TMIRUSOKA::SpeedButton26Click, nullptr);
    SpeedButton31->setEnabled(true);
    connect(SpeedButton31, &QToolButton::clicked, this, [this] { SpeedButton31Click(); });

    filterEvents(NAME1, [this](QObject*, QEvent* event) {
        if (event->type() == QEvent::MouseButtonDblClick) NAME1DblClick();
        return false;
    });

    // The lists change only through their menu, never by Enter.
    ListMenu = new QMenu(this);
    QAction* add = ListMenu->addAction(QStringLiteral("追加"));
    QAction* del = ListMenu->addAction(QStringLiteral("削除"));
    for (QComboBox* box : {KEISYOU, Tanto}) {
        box->setInsertPolicy(QComboBox::NoInsert);
        for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(box->lineEdit())}) {
            w->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(w, &QWidget::customContextMenuRequested, this, [this, w, add, del](const QPoint& pos) {
                // The list of the combo being typed in, as the focus colour shows it.
                QComboBox* target = nullptr;
                for (QComboBox* c : {KEISYOU, Tanto})
                    if (within(QApplication::focusWidget(), c)) target = c;
                QAction* chosen = ListMenu->exec(w->mapToGlobal(pos));
                if (chosen == add) listAdd(target);
                if (chosen == del) listDelete(target);
            });
        }
    }

    // The window sees every key before the control with the focus.
    auto* preview = new FunctionFilter(qApp, [this](QObject* receiver, QEvent* event) {
        if (event->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(receiver);
        if (!w || w->window() != this) return false;
        return FormKeyDown(receiver, static_cast<QKeyEvent*>(event));
    });
    preview->setParent(this);
}

// ---------------------------------------------------------------- keys

bool TMIRUSOKA::FormKeyDown(QObject* receiver, QKeyEvent* event) {
    KEY_SHIFT = event->modifiers();
    // An Enter no control took travels up to the window.
    if (receiver == this) return enterMovesFocus(event);

    const int item = menuKeys.itemOf(shortcutOf(event->key(), event->modifiers()));
    if (item >= 0) {
        menuItemClick(item);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Home:
        SG1->setCurrentCell(2, SG1->RowCount() - 1);
        SG1->setCurrentCell(2, 1);
        SG1->setFocus();
        return true;
    case Qt::Key_End:
        SG1->setCurrentCell(SG1->Col(), 1);
        SG1->setCurrentCell(8, SG1->RowCount() - 1);
        SG1->setFocus();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return within(qobject_cast<QWidget*>(receiver), KEISYOU) ||
               within(qobject_cast<QWidget*>(receiver), Tanto);
    default:
        return false;
    }
}

bool TMIRUSOKA::enterMovesFocus(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    QWidget* focused = QApplication::focusWidget();
    // The cell editors have Enter keys of their own.
    if (!focused || within(focused, EditP) || within(focused, NumP) || !takesTypedText(focused)) return false;
    const bool shiftOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
    if (shiftOnly) {
        if (focused != NAME1) focusNextPrevChild(false);
    } else {
        focusNextPrevChild(true);
    }
    return true;
}

// ---------------------------------------------------------------- lists

void TMIRUSOKA::listAdd(QComboBox* box) {
    if (!box || box->currentText().isEmpty()) return;
    box->insertItem(0, box->currentText());
}

void TMIRUSOKA::listDelete(QComboBox* box) {
    if (!box) return;
    const QString text = box->currentText();
    const int index = box->currentIndex();
    if (index >= 0 && box->itemText(index) == text) {
        box->removeItem(index);
        return;
    }
    platform::showNotice(text + QStringLiteral("は登録がありません。"));
}

// ---------------------------------------------------------------- settings

void TMIRUSOKA::SpeedButton1Click() {
    // The windows that show slip or list data are put away first: the
    // settings may change what they show.
    kanaPalette.hideIfThere();
    customerList.hideIfThere();
    history.closeIfThere();
    itemSearch.closeIfThere();
    slipList.closeIfThere();
    // The settings may change what the parts window shows: a new one is made.
    partsWindow.whenThere(partsWindow.closeAndForget);

    // What the settings window may change and this window must follow:
    // the default tax mode, the kind-mark column and the logo.
    const int modeBefore = taxMode();
    // What the settings held before, to tell what they changed. Where this
    // read fails nothing of it is used: the window's own state stands for
    // it and the logo is read again, so there is nothing to tell.
    const platform::SettingsRead before = settingsRead(kPrintIni);

    // The settings window, modal; the slip is computed again with what it
    // saved.
    run(runSettingsWindow);
    // A restore or an initialisation ended the program meanwhile.
    if (endsWithoutClosing()) return;
    if (endOfferingSave_) {
        // It changed nothing: the slip being written is not lost with it.
        endOfferingSave_ = false;
        if ((DB_CALL() || reopenDatabase()) && !offerSaveBeforeLeaving()) return;
        endApplication();
        return;
    }
    Keisan();

    // One read of what the settings window saved. Where it fails the window
    // keeps the logo, the printing choices and the tax mode it has, and the
    // person is told: no default stands in for a choice that was made.
    const platform::SettingsRead after = settingsRead(kPrintIni);
    if (after.tellUnread()) return;

    // The logo picture is read again only when another one was chosen.
    const QString logoKey = QStringLiteral("[ロゴ]=");
    const QString logo = after.value(logoKey);
    if (before.unread() || logo != before.value(logoKey)) LOGO = print::loadLogo(SettingsFolder, logo);

    // Zero printing and the kind-mark column take their new settings; the
    // column shows or hides when its setting changed.
    const QString kindKey = QStringLiteral("[RUI_CHK]=");
    const bool ruiBefore = before.unread() ? RUI_FLG : before.value(kindKey) == QStringLiteral("1");
    ZERO_PRN = after.value(QStringLiteral("[ゼロ印字]=")) == QStringLiteral("1");
    RUI_FLG = after.value(kindKey) == QStringLiteral("1");
    if (RUI_FLG != ruiBefore) SG1->setColWidth(1, RUI_FLG ? 20 : -1);

    // A new default tax mode applies to the slip on screen at once, and
    // the user is told.
    const int mode = layoutTaxMode(after);
    if (mode < 0 || mode == modeBefore) return;
    (mode == 1 ? UTIZEI : mode == 2 ? HIKAZEI : SOTOZEI)->setChecked(true);
    Keisan();
    platform::showNotice(QStringLiteral("課税方法を") + taxModeName(mode) +
                         QStringLiteral("に変更しました。"));
}

// ---------------------------------------------------------------- other windows

namespace {

// What 変換, 請求, 集計 and 年間 put away before their window opens.
void tidyBeforeLeaving(TMIRUSOKA& w, bool closeSlipSearch) {
    w.customerList.hideIfThere();
    w.history.closeIfThere();
    w.itemSearch.closeIfThere();
    w.slipList.closeIfThere();
    w.partsWindow.closeIfThere();
    if (closeSlipSearch) w.slipSearch.closeIfThere();
}

// A window that takes this one's place until it closes (and shows this one
// again itself). Hidden first: a window that cannot open shows this one
// again at once.
void openInstead(TMIRUSOKA& w, const std::function<void()>& open, bool closeSlipSearch) {
    if (!open) return;
    tidyBeforeLeaving(w, closeSlipSearch);
    w.hide();
    open();
}

} // namespace

void TMIRUSOKA::SpeedButton3Click() {
    if (!runConversionWindow) return;
    tidyBeforeLeaving(*this, false);
    hide();
    if (runConversionWindow()) EDIT_FLG = true;
    show();
}

void TMIRUSOKA::SpeedButton111Click() {
    openInstead(*this, openStatements, false);
}

void TMIRUSOKA::SpeedButton8Click() {
    openInstead(*this, openSalesTally, true);
}

void TMIRUSOKA::SpeedButton7Click() {
    openInstead(*this, openAnnualTally, true);
}

void TMIRUSOKA::SpeedButton45Click() {
    slipList.createOrReach(slipList.focusGrid, slipList.show);
}

void TMIRUSOKA::SpeedButton45MouseUp() {
    if (KCODE->text().isEmpty()) {
        platform::processMessages();
        platform::showNotice(kNoCustomerCode);
        return;
    }
    if (!slipList.isShown())
        run(slipList.createForCustomer);
    else
        run(slipList.close);
}

void TMIRUSOKA::SpeedButton23Click() {
    partsWindow.createOrReach(partsWindow.hide, partsWindow.show);
}

void TMIRUSOKA::SpeedButton25Click() {
    customerList.createOrReach(customerList.focusGrid, customerList.show);
}

void TMIRUSOKA::SpeedButton25MouseUp() {
    // A read that failed is said; no label is printed unasked for.
    const platform::SettingsRead postal = settingsRead(QStringLiteral("YUBIN.ixi"));
    postal.tellUnread();
    if (postal.value(QStringLiteral("[郵便送り状印刷]=")) == QStringLiteral("1")) run(printPostalLabel);
}

void TMIRUSOKA::NAME1DblClick() {
    SpeedButton25Click();
}

void TMIRUSOKA::SpeedButton38Click() {
    kanaPalette.createOrReach(kanaPalette.bringToFront, kanaPalette.show);
}

void TMIRUSOKA::SpeedButton28Click() {
    slipSearch.createOrReach(slipSearch.show, slipSearch.show);
}

void TMIRUSOKA::openItemSearch() {
    if (!itemSearch.isThere()) {
        run(itemSearch.create);
        return;
    }
    // A window already up is shown again without searching by itself.
    if (itemSearch.isShown()) run(itemSearch.refresh);
    run(itemSearch.show);
}

void TMIRUSOKA::SpeedButton31Click() {
    if (KCODE->text().isEmpty()) {
        platform::showNotice(kNoCustomerCode);
        return;
    }
    if (!history.isThere()) {
        run(history.create);
        return;
    }
    run(history.refresh);
    run(history.show);
}

void TMIRUSOKA::SpeedButton26Click() {
    const QString manual = SettingsFolder + QStringLiteral("kvo_2020_manual.html");
    const platform::Found<bool> own = platform::isOwnFile(manual);
    if (own.failed()) {
        platform::showNotice(QStringLiteral("[ ") + manual +
                             QStringLiteral(" ] を確認できませんでした。\r\n") + own.cause());
        return;
    }
    if (!own.value()) {
        platform::showNotice(QStringLiteral("説明書ファイルは組み込まれていません。"));
        return;
    }
    platform::openDocument(manual);
}

} // namespace mainwindow
