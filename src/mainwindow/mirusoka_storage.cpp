// Saving the slip on screen under the cross-installation lock, deleting a
// stored slip, turning a stored slip into a new one, and the buttons that
// reach those and the walking through stored slips.
#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/kana.h"

#include <QLineEdit>
#include <QToolButton>

namespace mainwindow {
namespace {

const QString kTotalsInvalid =
    QStringLiteral("消費税率が伝票の日付に合わないため、合計が計算されていません。\r\n\r\n登録できません。");

} // namespace

void TMIRUSOKA::setupStorageHandlers() {
    auto bind = [this](const QString& caption, QToolButton*& slot, void (TMIRUSOKA::*handler)()) {
        for (QToolButton* b : findChildren<QToolButton*>()) {
            if (b->text() != caption || b == SpeedButton12) continue;
            slot = b;
            b->setEnabled(true);
            connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
            return;
        }
    };
    bind(QStringLiteral("伝票登録"), SpeedButton5, &TMIRUSOKA::SpeedButton5Click);
    bind(QStringLiteral("先頭"), SpeedButton40, &TMIRUSOKA::SpeedButton40Click);
    bind(QStringLiteral("前"), SpeedButton41, &TMIRUSOKA::SpeedButton41Click);
    bind(QStringLiteral("次"), SpeedButton42, &TMIRUSOKA::SpeedButton42Click);
    bind(QStringLiteral("最後"), SpeedButton43, &TMIRUSOKA::SpeedButton43Click);
    bind(QStringLiteral("削除"), SpeedButton44, &TMIRUSOKA::SpeedButton44Click);
    SpeedButton12->setEnabled(true);
    connect(SpeedButton12, &QToolButton::clicked, this, [this] { SpeedButton12Click(); });
}

bool TMIRUSOKA::QTOUROKU(const QString& number) {
    if (Bangou->text().startsWith(QLatin1Char('-'))) return false;
    if (KCODE->text().isEmpty()) KCODE->setText(QStringLiteral("999"));
    if (!DB) {
        platform::showNotice(QStringLiteral("登録エラー(202)"));
        return false;
    }
    // A copy whose registration is gone and cannot be made again is not
    // waited for by another copy's restore or initialisation: it saves
    // nothing that those could lose.
    QString unregistered;
    if (usedLock_ && !usedLock_->stillRegistered(&unregistered)) {
        platform::showNotice(
            QStringLiteral("この『 MIRUSOKA請求書 』の使用中の登録が失われ、作り直せませんでした。"
                           "\r\n\r\n") +
            unregistered + QStringLiteral("\r\n\r\n伝票は登録していません。"));
        return false;
    }
    QStringList messages;
    bool saved = false;
    bool savedAsNew = false;
    try {
        Keisan();
        bool numberOk = true;
        const int stored = SINKI_FLG ? 0 : number.toInt(&numberOk);
        if (!totals.totalsValid) {
            messages << kTotalsInvalid;
        } else if (!numberOk) {
            messages << QStringLiteral("登録エラー(202)");
        } else {
            FURI->setText(platform::ZEN_to_HANKAKU(FURI->text()));
            store::SlipToSave slip{screenHeader(), screenLines()};
            if (slip.header.title.isEmpty()) slip.header.title = SG1->cells(2, 1);
            DB->setBusyWait(saveBusyWaitMs);
            // Under the installations' lock, released before any box: the
            // other installations wait on it.
            const store::SaveResult r =
                store::saveSlip(*DB, slip, SINKI_FLG, stored, platform::folderOf(DB_PATH), saveLockClock);
            waitForBusyDatabase(false);
            messages << r.messages;
            saved = r.saved;
            if (saved && SINKI_FLG) {
                Bangou->setText(QString::number(r.number));
                SINKI_FLG = false;
                savedAsNew = true;
            }
            if (saved) slipList.whenThere(slipList.refresh);
        }
    } catch (const std::exception&) {
        messages << QStringLiteral("登録エラー(202)");
    }
    for (const QString& m : messages)
        platform::showNotice(m);
    if (saved && !RENZOKU_FLG && !CONVERT_FLG)
        platform::showNotice(QStringLiteral("『 売上げ伝票 』 を登録しました。"));
    // The slip is stored whatever becomes of the own-number file, which
    // reports its own trouble after the save's notice.
    if (savedAsNew) BANGOU_KOUSIN();
    return saved;
}

void TMIRUSOKA::SpeedButton5Click() {
    if (saveRefusal() == SaveRefusal::None) saveChecked();
}

TMIRUSOKA::SaveRefusal TMIRUSOKA::saveRefusal() {
    // A bulk conversion shows no box for a slip it cannot store: it learns
    // why from the refusal and says it at its end.
    if (NAME1->text().isEmpty()) {
        if (!CONVERT_FLG) platform::showNotice(QStringLiteral("顧客名が未入力です。"));
        return SaveRefusal::NoCustomerName;
    }
    if (CONVERT_FLG) setRateIndex(0);
    Keisan();
    if (!totals.totalsValid) {
        if (!CONVERT_FLG) platform::showNotice(kTotalsInvalid);
        return SaveRefusal::TotalsInvalid;
    }
    // Missing or wrong figures are never stored unseen.
    if (CONVERT_FLG && !totals.computedWhole) return SaveRefusal::NotComputed;
    return SaveRefusal::None;
}

void TMIRUSOKA::saveChecked() {
    if (!Bangou->text().isEmpty() && !platform::askYesNo(QStringLiteral("上書きしますか？"))) return;
    if (!QTOUROKU(Bangou->text())) return;
    EDIT_FLG = false;
    slipList.closeIfThere();
}

void TMIRUSOKA::SpeedButton44Click() {
    const int num = Bangou->text().toInt();
    if (num == 0 || !DB) return;
    if (!platform::askYesNo(QStringLiteral("請求№ [ ") + Bangou->text() + QStringLiteral(" ] ") +
                            NAME1->text() + QStringLiteral("\r\n\r\n") +
                            QStringLiteral("の『 売上げ伝票 』を削除します。")))
        return;
    DB->setBusyWait(saveBusyWaitMs);
    const store::SaveResult r = store::deleteSlip(*DB, num);
    waitForBusyDatabase(false);
    if (!r.saved) {
        for (const QString& m : r.messages)
            platform::showNotice(m);
        return;
    }
    slipList.closeIfThere();
    history.closeIfThere();
    SpeedButton11Click(SpeedButton44);
    platform::showNotice(QStringLiteral("削除しました。"));
}

void TMIRUSOKA::SpeedButton12Click() {
    if (!platform::askYesNo(QStringLiteral("表示データを新規請求№に変換移行します。"))) return;
    markSlipNew();
}

void TMIRUSOKA::markSlipNew() {
    Bangou->clear();
    OLD_NUM->clear();
    BANGOU_CALL_ORG();
    SINKI_FLG = true;
}

void TMIRUSOKA::storedSlipDeleted(const QString& num) {
    if (SINKI_FLG || num.isEmpty() || Bangou->text() != num) return;
    if (EDIT_FLG)
        markSlipNew();
    else
        SpeedButton11Click(nullptr);
}

} // namespace mainwindow
