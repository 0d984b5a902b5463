// The customer block as a customer row: reading a customer into the block,
// 顧客登録, the sundry customer 諸口, moving sundry slips to a customer, and
// the fiscal-year start.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/tmirusoka.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/kana.h"
#include "platform/picture_format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>
#include <cmath>

namespace mainwindow {
namespace {

// Stands in MAIL when a customer has no mail address: to_MIRUSOKA puts it there and
// QKOKYAKU_TOUROKU turns it back into an empty string, so the prompt itself is not stored as an
// address.
const QString kMailPlaceholder = QStringLiteral("メールアドレス");
// The bulk choice is read by this text but set by index 1, so both must mean the same entry of
// IKKATU.
const QString kBulk = QStringLiteral("一括課税");
// The query in N96Click spells the same code out as a number; the two must change together.
const QString kSundryCode = QStringLiteral("999");

// The amount is in ten-thousandths of a yen, and the integer division drops the fraction toward
// zero: 1234567 gives "123", -15000 gives "-1".
QString yenText(qint64 money) {
    return QString::number(money / 10000);
}

} // namespace

// Meant to run once: a second call would connect the button again, and one click would then
// register twice.
void TMIRUSOKA::setupCustomerCommands() {
    SpeedButton50->setEnabled(true);
    connect(SpeedButton50, &QToolButton::clicked, this, [this] { SpeedButton50Click(); });
    KcodeMenu = new QMenu(this);
    KcodeMenu->addAction(QStringLiteral("顧客新規登録に変換する"), this, [this] { N93Click(); });
    KcodeMenu->addAction(QStringLiteral("『 諸口 』を作成する"), this, [this] { N96Click(); });
    KcodeMenu->addAction(QStringLiteral("同名『 諸口 』データを現在の『 顧客コード 』に変換"), this,
                         [this] { N58Click(); });
    KCODE->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(KCODE, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { KcodeMenu->exec(KCODE->mapToGlobal(pos)); });
}

QList<const QWidget*> TMIRUSOKA::customerFields() const {
    return {KCODE, NAME1, KEISYOU, NAME2, YUBIN, ADD1, ADD2, KTANTO, FURI, Tel, FAX, MAIL, SIMEBI};
}

QList<const QWidget*> TMIRUSOKA::slipHeaderFields() const {
    return {Bangou, SpeedButton12, OLD_NUM, DTP1, DATE_TXT, TITLE};
}

QList<const QWidget*> TMIRUSOKA::slipKindFields() const {
    return {NOUHIN, SEIKYUU, JURYOU, HIKAE, HATYUU, IRAI, NIGOU, A5};
}

// Gives the current row across the full width of the grid's visible area, in screen coordinates.
// The result is empty for the heading row, a hidden grid or a row scrolled out of sight; a row
// partly in view is cut to its visible part.
QRect TMIRUSOKA::currentLineOnScreen() const {
    const int row = SG1->Row();
    if (row < 1 || !SG1->isVisible()) return {};
    const QWidget* rows = SG1->viewport();
    // The cell's rectangle counts from the grid's corner and is moved to count from the
    // viewport's: with the viewport 24 pixels down, a top of 74 becomes 50.
    const QRect cell = SG1->cellRect(0, row).translated(-rows->pos());
    const QRect line = QRect(0, cell.top(), rows->width(), cell.height() + 1).intersected(rows->rect());
    return line.isEmpty() ? QRect() : line.translated(rows->mapToGlobal(QPoint(0, 0)));
}

// Unites the visible columns from first to last into one rectangle as high as the viewport. Hidden
// and zero-width columns add nothing, and if none is left the result is empty. The positions
// already count from the viewport, so only the step to the screen remains; columns scrolled aside
// are not cut off.
QRect TMIRUSOKA::slipColumnsOnScreen(int first, int last) const {
    const QWidget* rows = SG1->viewport();
    QRect columns;
    for (int c = first; c <= last; ++c)
        if (!SG1->isColumnHidden(c) && SG1->columnWidth(c) > 0)
            columns |= QRect(SG1->columnViewportPosition(c), 0, SG1->columnWidth(c), rows->height());
    return columns.isEmpty() ? QRect() : columns.translated(rows->mapToGlobal(QPoint(0, 0)));
}

bool TMIRUSOKA::GET_KOKYAKU_READ_Rec(const QString& code, bool show) {
    if (!store::GET_KOKYAKU_READ_Rec(DB.get(), code, KyakuRec)) return false;
    takeCustomer(show);
    return true;
}

// Applies KyakuRec to the tax controls. A bulk customer also gets HIKAZEI, the pairing
// SpeedButton50Click insists on; for others the tax mode stays as it is. Without show, the terms
// and DTP5 are left alone.
void TMIRUSOKA::takeCustomer(bool show) {
    if (KyakuRec.ikatu) {
        IKKATU->setCurrentIndex(1);
        HIKAZEI->setChecked(true);
    } else {
        IKKATU->setCurrentIndex(0);
    }
    if (show && !showCustomerTerms()) DTP5->setDate(QDate::currentDate());
}

// Returns false when the row has no start day (0). The closing day and both balances are shown by
// then, and the caller decides what the start date becomes.
bool TMIRUSOKA::showCustomerTerms() {
    controls::showText(SIMEBI, QString::number(KyakuRec.sime));
    KZAN->SetText(yenText(KyakuRec.kzan));
    SZAN->SetText(yenText(KyakuRec.szan));
    if (KyakuRec.kaisi == 0) return false;
    const QDate start = platform::dateFromDayNumber(KyakuRec.kaisi);
    if (DTP5->date() != start) DTP5->setDate(start);
    // The text is taken from DTP5 rather than from start, so both controls show the same day.
    controls::showText(KAISIBI,
                       platform::formatDateTime(QStringLiteral("yyyy/MM/dd"), DTP5->date().startOfDay()));
    return true;
}

// Empties the block before reading, so a customer that cannot be read leaves no fields of the
// previous one beside the notice.
void TMIRUSOKA::to_MIRUSOKA(const QString& code) {
    if (code.isEmpty()) return;
    try {
        KOKYAKU_CLEAR();
        // Without show, since the terms are filled in below. takeCustomer may already have checked
        // HIKAZEI for a bulk customer; the row's own tax mode then replaces it.
        if (GET_KOKYAKU_READ_Rec(code, false)) {
            const store::KyakuRec& k = KyakuRec;
            KCODE->setText(code);
            NAME1->setText(k.kname1);
            NAME2->setText(k.kname2);
            ADD1->setText(k.add1);
            ADD2->setText(k.add2);
            YUBIN->setText(k.zip);
            Tel->setText(k.tel);
            FAX->setText(k.fax);
            KTANTO->setText(k.tantou);
            FURI->setText(k.furi);
            KEISYOU->setCurrentText(k.keisyou);
            ComboBox1->setCurrentIndex(k.hasuu);
            // Keisan rounds by HASUU, so it must hold the customer's rounding before the slip is
            // computed below.
            HASUU = k.hasuu;
            (k.zeisyori == 1 ? UTIZEI : k.zeisyori == 2 ? HIKAZEI : SOTOZEI)->setChecked(true);
            showCustomerTerms();
            IKKATU->setCurrentIndex(k.ikatu ? 1 : 0);
            MAIL->setText(k.kmail.isEmpty() ? kMailPlaceholder : k.kmail);
        } else {
            platform::showNotice(QStringLiteral("顧客コード [ ") + code +
                                 QStringLiteral(" ] の読込みができませんでした。"));
        }
        // Also runs after a failed read, because the block has been cleared by then.
        Keisan();
    } catch (const std::exception&) {
        platform::showNotice(QStringLiteral("顧客読込みができませんでした。"));
    }
}

// Puts the fields in order first and asks afterwards, so the question shows what will be stored;
// answering no keeps those corrections on screen. During a bulk conversion (CONVERT_FLG) the
// questions and the success notice are left out, but refusals and failures are still told.
void TMIRUSOKA::SpeedButton50Click() {
    if (NAME1->text().isEmpty()) return;
    if (IKKATU->currentText() == kBulk && !HIKAZEI->isChecked()) {
        platform::showNotice(QStringLiteral("一括消費税の場合は必ず [ 非課税 ] をチェックして下さい。"));
        return;
    }
    // A closing day of 29 or 30 is kept as the month end.
    bool isNumber = false;
    if (SIMEBI->text().toDouble(&isNumber) > 31 && isNumber) SIMEBI->setText(QStringLiteral("31"));
    const QString sime = SIMEBI->text();
    if (sime.isEmpty() || sime == QStringLiteral("29") || sime == QStringLiteral("30"))
        SIMEBI->setText(QStringLiteral("31"));
    if (KZAN->Text().isEmpty()) KZAN->SetText(QStringLiteral("0"));
    if (SZAN->Text().isEmpty()) SZAN->SetText(QStringLiteral("0"));
    if (KAISIBI->text().isEmpty()) {
        // DTP5 is what gets stored as the start day; KAISIBI only displays it, so both are set.
        DTP5->setDate(QDate::currentDate());
        KAISIBI->setText(platform::formatDateTime(QStringLiteral("yyyy/MM/dd"), DTP5->date().startOfDay()));
    }
    const int mode = taxMode();
    const QString modeText = taxModeName(mode);
    // The comparison is with the customer last read into KyakuRec.
    if (mode != KyakuRec.zeisyori && !CONVERT_FLG &&
        !platform::askYesNo(QStringLiteral("今までの課税方法と違う 『 ") + modeText +
                            QStringLiteral(" 』 ですが、変更しましすか？")))
        return;
    // The sundry customer stands for many buyers, so it keeps no address or contact of its own and
    // is not taxed in bulk.
    if (KCODE->text() == kSundryCode) {
        NAME1->setText(QStringLiteral("諸口"));
        FURI->setText(QStringLiteral("ｼｮｸﾁ"));
        for (QLineEdit* e : {NAME2, YUBIN, ADD1, ADD2, Tel, FAX, KTANTO, MAIL})
            e->clear();
        SIMEBI->setText(QStringLiteral("31"));
        IKKATU->setCurrentIndex(0);
    }
    if (!CONVERT_FLG &&
        !platform::askYesNo(
            QStringLiteral("顧客名 [ ") + NAME1->text() + QStringLiteral(" ] を登録します。") +
            QStringLiteral("\r\n\r\n") + QStringLiteral("課税方法 [ ") + IKKATU->currentText() +
            QStringLiteral(" ]") + QStringLiteral("\r\n\r\n") + QStringLiteral("税 処 理 [ ") + modeText +
            QStringLiteral(" ]") + QStringLiteral("\r\n\r\n") + QStringLiteral("端数処理 [ ") +
            ComboBox1->currentText() + QStringLiteral(" ]") + QStringLiteral("\r\n\r\n") +
            QStringLiteral("締め日 [ ") + SIMEBI->text() + QStringLiteral(" 日") + QStringLiteral(" ]")))
        return;
    FURI->setText(platform::ZEN_to_HANKAKU(FURI->text()));
    if (!QKOKYAKU_TOUROKU(KCODE->text())) {
        platform::showNotice(QStringLiteral("登録できませんでした。"));
        return;
    }
    // An open customer list would otherwise go on showing the old row.
    customerList.whenThere(customerList.reload);
    if (!CONVERT_FLG) platform::showNotice(QStringLiteral("登録しました。"));
}

// Stores the block as it stands on screen. An empty code asks for a new customer, whose number
// comes back in the result.
bool TMIRUSOKA::QKOKYAKU_TOUROKU(const QString& code) {
    store::CustomerBlock b;
    b.furi = FURI->text();
    b.kname1 = NAME1->text();
    b.kname2 = NAME2->text();
    b.zip = YUBIN->text();
    b.add1 = ADD1->text();
    b.add2 = ADD2->text();
    b.keisyou = KEISYOU->currentText();
    b.tantou = KTANTO->text();
    b.tel = Tel->text();
    b.fax = FAX->text();
    b.hasuu = ComboBox1->currentIndex();
    // The same numbering to_MIRUSOKA reads back: 0 SOTOZEI, 1 UTIZEI, 2 HIKAZEI.
    b.zeisyori = SOTOZEI->isChecked() ? 0 : UTIZEI->isChecked() ? 1 : 2;
    b.sime = SIMEBI->text();
    b.kzan = KZAN->Text();
    b.szan = SZAN->Text();
    b.kaisi = platform::dayNumber(DTP5->date());
    b.ikatu = IKKATU->currentText() == kBulk;
    b.kmail = MAIL->text() == kMailPlaceholder ? QString() : MAIL->text();
    const store::RegisterResult r = store::QKOKYAKU_TOUROKU(query_, platform::folderOf(DB_PATH), code, b);
    if (r.code > 0) NEW_KCODE = QString::number(r.code);
    if (!r.committed) return false;
    // Done only after the commit, so KCODE does not show a number whose row was not saved. With an
    // empty code and a result of 120, KCODE becomes "120".
    if (code.isEmpty()) KCODE->setText(NEW_KCODE);
    return true;
}

bool TMIRUSOKA::KOKYAKU_NOTIFY() {
    return store::KOKYAKU_NOTIFY(platform::folderOf(DB_PATH));
}

// With KCODE blank and the other fields kept, the next registration passes an empty code and so
// creates a new customer.
void TMIRUSOKA::N93Click() {
    if (KCODE->text().isEmpty()) return;
    if (platform::askYesNo(QStringLiteral(
            "顧客コードをブランクにします。\r\n\r\n顧客を登録するには顧客登録を行ってください。")))
        KCODE->clear();
}

// Only fills the block; the row is written when the person registers it with SpeedButton50Click,
// which also clears MAIL.
void TMIRUSOKA::N96Click() {
    const int found = SQL_EXE(QStringLiteral("SELECT kcode FROM kokyaku WHERE kcode=999"));
    // Only the count is needed, so the result is released before any of the returns below.
    query_.SQL_TABLE.reset();
    if (found == 1) {
        platform::showNotice(
            QStringLiteral("「諸口」はすでに存在します。\r\n「諸口」を削除してからやり直してください。"));
        return;
    }
    if (!platform::askYesNo(
            QStringLiteral("諸口」を作成します。税処理・課税方法などの設定を実施ご「顧客登録」を実施"
                           "してください。\r\nよろしいですか？")))
        return;
    KCODE->setText(kSundryCode);
    NAME1->setText(QStringLiteral("諸口"));
    FURI->setText(QStringLiteral("ｼｮｸﾁ"));
    for (QLineEdit* e : {NAME2, YUBIN, ADD1, ADD2, Tel, FAX, KTANTO})
        e->clear();
    SIMEBI->setText(QStringLiteral("31"));
    KZAN->SetText(QStringLiteral("0"));
    SZAN->SetText(QStringLiteral("0"));
    SOTOZEI->setChecked(true);
    IKKATU->setCurrentIndex(0);
    const platform::SettingsRead printIxi =
        platform::SettingsRead::of(SettingsFolder + QStringLiteral("PRINT.ixi"));
    printIxi.tellUnread();
    // Set together with ComboBox1: Keisan uses HASUU, while registration stores the box's index.
    HASUU = layoutRounding(printIxi);
    ComboBox1->setCurrentIndex(HASUU);
}

void TMIRUSOKA::N58Click() {
    // Sundry slips cannot be moved to the sundry code itself, and both a target code and a name to
    // match are needed.
    if (KCODE->text() == kSundryCode || KCODE->text().isEmpty() || NAME1->text().isEmpty()) {
        platform::showNotice(QStringLiteral("変換できません。"));
        return;
    }
    const bool bulk = IKKATU->currentText() == kBulk;
    const QString question =
        QStringLiteral("同名『 諸口 』データを現在の『 顧客コード 』に変換しますか？\r\n\r\n") +
        (bulk ? QStringLiteral("一括課税で登録します。")
              : QStringLiteral("尚、課税方法が異なるデータは変換できません。"));
    if (!platform::askYesNo(question)) return;
    // The names, bulk choice and rounding are taken from the screen, not from the stored customer,
    // so unregistered changes count here.
    store::moveSundrySlips(
        query_, platform::folderOf(DB_PATH),
        {KCODE->text().toInt(), NAME1->text(), NAME2->text(), bulk, ComboBox1->currentIndex()});
}

// When no day is found, SetRec.kaidate keeps its earlier value.
bool TMIRUSOKA::GET_KAISI_DATE() {
    const std::optional<int> day = store::GET_KAISI_DATE(DB.get());
    if (!day) return false;
    SetRec.kaidate = *day;
    return true;
}

// Reads SetRec afresh; an empty result means the read failed, which a plain number could not tell
// apart from a stored day.
std::optional<double> TMIRUSOKA::CALL_KAISI_DATE() {
    if (!store::SET_READ(query_, SetRec)) return std::nullopt;
    return SetRec.kaidate;
}

} // namespace mainwindow
