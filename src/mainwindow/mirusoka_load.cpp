// Bringing a stored slip back onto the screen, walking the stored slips in
// number order, and the check whether the slip on screen still matches the
// stored one.
#include "controls/aligned_edits.h"
#include "controls/preedit_watch.h"
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/tmirusoka.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/picture_format.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

namespace mainwindow {
namespace {

const QString kMailPlaceholder = QStringLiteral("メールアドレス");
const QString kBulk = QStringLiteral("一括課税");

} // namespace

bool TMIRUSOKA::databaseIsShared() const {
    return platform::withTrailingSlash(platform::folderOf(DB_PATH)) != SettingsFolder;
}

bool TMIRUSOKA::GET_KVO1_READ_Rec(const QString& mode, const QString& num, const QString& where, bool show,
                                  QVector<store::SlipLineCells>* lines) {
    history.closeIfThere();
    const store::SlipQuery query = store::slipHeaderQuery(mode, num, where);
    if (!query.valid) return false;
    store::SlipHeader read;
    const store::ReadStatus status = store::readSlipHeader(query_, query, read);
    if (status == store::ReadStatus::NoRow) {
        if (query.reportsEnd) platform::showNotice(QStringLiteral("これ以上有りません。"));
        return false;
    }
    if (status == store::ReadStatus::Failed) return false;
    if (status == store::ReadStatus::BadRow) {
        platform::showNotice(QStringLiteral("Read Error(102)"));
        return false;
    }
    if (lines) {
        // Lines that cannot be read must not leave a header on screen that
        // counts as stored: saving it would overwrite the stored lines.
        const store::ReadStatus lineStatus = store::readSlipLines(query_, read.num, ZERO_PRN, *lines);
        if (lineStatus == store::ReadStatus::BadRow) platform::showNotice(QStringLiteral("Read Error(102)"));
        if (lineStatus == store::ReadStatus::BadRow || lineStatus == store::ReadStatus::Failed) return false;
    }
    const auto colour = rateColour_.hold();
    DataRec = read;
    setRateIndex(slip::rateIndexOfCode(DataRec.zeiritu));
    IKKATU->setCurrentIndex(DataRec.ikatu ? 1 : 0);
    if (!show) return true;

    const store::SlipHeader rec = DataRec;
    auto showTaxMode = [&] {
        QRadioButton* modes[] = {SOTOZEI, UTIZEI, HIKAZEI};
        modes[rec.zeisyori == 1 || rec.zeisyori == 2 ? rec.zeisyori : 0]->setChecked(true);
    };
    // Emptied straight to the slip's date: the date control is set once.
    clearSlip(platform::fromDayNumber(rec.date).date(), lines ? int(lines->size()) : 0);
    controls::showText(Bangou, QString::number(rec.num));
    HASUU = rec.hasuu;
    ComboBox1->setCurrentIndex(rec.hasuu);
    showTaxMode();
    controls::showText(KCODE, rec.kcode == 999 ? QString() : QString::number(rec.kcode));
    controls::showText(NAME1, rec.name1);
    controls::showText(NAME2, rec.name2);
    controls::showText(TITLE, rec.title);
    controls::showText(YUBIN, rec.zip);
    controls::showText(ADD1, rec.add1);
    controls::showText(ADD2, rec.add2);
    KEISYOU->setEditText(rec.keisyou);
    controls::showText(KTANTO, rec.ktanto);
    controls::showText(Tel, rec.tel);
    controls::showText(FAX, rec.fax);
    controls::showText(FURI, rec.furi);
    Tanto->setEditText(rec.tanto);
    IKKATU->setCurrentIndex(rec.ikatu ? 1 : 0);
    controls::showText(OLD_NUM, rec.old_num);
    controls::showText(MAIL, rec.mail.isEmpty() ? kMailPlaceholder : rec.mail);
    // The stored rate wins over the rate of the date.
    setRateIndex(slip::rateIndexOfCode(rec.zeiritu));
    DataRec = rec;

    if (rec.kcode == 999) {
        // A sundry customer has no row: the slip itself is its record.
        KyakuRec = store::KyakuRec{};
        KyakuRec.kcode = 999;
        KyakuRec.furi = rec.furi;
        KyakuRec.kname1 = rec.name1;
        KyakuRec.kname2 = rec.name2;
        KyakuRec.zip = rec.zip;
        KyakuRec.add1 = rec.add1;
        KyakuRec.add2 = rec.add2;
        KyakuRec.keisyou = rec.keisyou;
        KyakuRec.tantou = rec.ktanto;
        KyakuRec.tel = rec.tel;
        KyakuRec.fax = rec.fax;
        KyakuRec.hasuu = static_cast<quint8>(rec.hasuu);
        KyakuRec.zeisyori = static_cast<quint8>(rec.zeisyori);
        KyakuRec.sime = 31;
        SIMEBI->setText(QStringLiteral("31"));
        KZAN->SetText(QStringLiteral("0"));
        SZAN->SetText(QStringLiteral("0"));
        DTP5->setDate(platform::fromDayNumber(0).date());
        KAISIBI->clear();
        showTaxMode();
        return true;
    }
    // The customer row is read once; a query that fails or finds no row
    // leaves the customer record as it was.
    store::KyakuRec customer;
    // The cause shown is this read's, never an earlier failure's.
    if (DB) DB->forgetFailure();
    const store::ReadStatus found = store::readCustomer(DB.get(), QString::number(rec.kcode), customer);
    if (found == store::ReadStatus::Failed)
        platform::showNotice(
            store::sqlErrorNotice(QStringLiteral("SQL Error(001)"), DB ? DB->lastFailure().cause : QString()),
            QStringLiteral("確認"), query_.ownerTag());
    else if (found == store::ReadStatus::BadRow)
        platform::showNotice(QStringLiteral("Read Error(178)"), QStringLiteral("確認"));
    if (found == store::ReadStatus::Row || found == store::ReadStatus::BadRow) KyakuRec = customer;
    if (found == store::ReadStatus::Row) {
        takeCustomer(true);
    } else {
        platform::showNotice(QStringLiteral("顧客データが取得できませんでした。"));
        platform::showNotice(QStringLiteral("Read Error(102)"));
    }
    // The customer's row may have been changed since: the slip keeps the
    // taxation it was stored with, or leaving it would offer to overwrite
    // it with other totals.
    IKKATU->setCurrentIndex(rec.ikatu ? 1 : 0);
    showTaxMode();
    return true;
}

void TMIRUSOKA::showSlipLines(const QVector<store::SlipLineCells>& lines) {
    // A slip without lines is stored all the same: saving it overwrites it.
    SINKI_FLG = false;
    if (lines.isEmpty()) return;
    for (int k = 1; k <= lines.size(); ++k)
        appendNumberedRow();
    {
        // One repaint for the slip rather than a round of change handling
        // per cell.
        const controls::StringGrid::QuietCells quiet(*SG1);
        for (int k = 1; k <= lines.size(); ++k) {
            SG1->setCells(0, k, QString::number(k));
            for (int c = 0; c < 11; ++c)
                SG1->setCells(c + 1, k, lines.at(k - 1)[c]);
        }
    }
    // A stored figure that is no number is put right as a typed one is.
    for (int k = 1; k <= lines.size(); ++k)
        for (int c = 1; c <= 11; ++c)
            SG1CellChanged(c, k);
    Keisan();
    if (SG1->Row() == 1) SG1->setCurrentCell(SG1->Col() < 1 ? 2 : SG1->Col(), 2);
    SG1->setCurrentCell(SG1->Col() < 1 ? 2 : SG1->Col(), 1);
    if (isVisible()) NAME1->setFocus();
    SINKI_FLG = false;
    SG1->viewport()->update();
}

TMIRUSOKA::SlipLeave TMIRUSOKA::leaveForStoredSlip(const QString& mode, const QString& num) {
    if (!offerSaveBeforeLeaving()) return SlipLeave::Stopped;
    {
        const auto computed = keisanCall_.hold();
        // Nothing on screen changes before the header is read: a slip not
        // found leaves the one on screen as it was, edited mark included.
        QVector<store::SlipLineCells> lines;
        if (!GET_KVO1_READ_Rec(mode, num, QString(), true, &lines)) return SlipLeave::NotRead;
        showSlipLines(lines);
    }
    SINKI_FLG = false;
    EDIT_FLG = false;
    return SlipLeave::Loaded;
}

namespace {

// The four walking buttons share one body.
void walk(TMIRUSOKA& w, const QString& mode, bool fromCurrent) {
    w.leaveForStoredSlip(mode, fromCurrent ? QString::number(w.DataRec.num) : QString());
}

} // namespace

void TMIRUSOKA::SpeedButton40Click() {
    walk(*this, QStringLiteral("FIRST"), false);
}
void TMIRUSOKA::SpeedButton41Click() {
    walk(*this, QStringLiteral("PRIOR"), true);
}
void TMIRUSOKA::SpeedButton42Click() {
    walk(*this, QStringLiteral("NEXT"), true);
}
void TMIRUSOKA::SpeedButton43Click() {
    walk(*this, QStringLiteral("LAST"), false);
}

store::SlipHeader TMIRUSOKA::screenHeader() const {
    store::SlipHeader h;
    h.num = Bangou->text().toInt();
    h.date = platform::dayNumber(DTP1->date());
    h.title = TITLE->text();
    h.hasuu = ComboBox1->currentIndex();
    h.zeisyori = taxMode();
    h.kcode = KCODE->text().isEmpty() ? 999 : KCODE->text().toInt();
    h.name1 = NAME1->text();
    h.name2 = NAME2->text();
    h.zip = YUBIN->text();
    h.add1 = ADD1->text();
    h.add2 = ADD2->text();
    h.keisyou = KEISYOU->currentText();
    h.ktanto = KTANTO->text();
    h.tel = Tel->text();
    h.fax = FAX->text();
    h.furi = FURI->text();
    h.tanto = Tanto->currentText();
    h.ikatu = IKKATU->currentText() == kBulk;
    h.old_num = OLD_NUM->text();
    h.mail = MAIL->text() == kMailPlaceholder ? QString() : MAIL->text();
    h.zeiritu = ZEIRITU == kRate10  ? QStringLiteral("2")
                : ZEIRITU == kRate5 ? QStringLiteral("0")
                                    : QStringLiteral("1");
    store::setHeaderTotals(h, totals);
    return h;
}

QVector<store::SlipLineCells> TMIRUSOKA::screenLines() const {
    QVector<store::SlipLineCells> lines;
    const int last = END_GYO(SG1);
    for (int r = 1; r <= last; ++r) {
        store::SlipLineCells cells;
        for (int c = 0; c < 11; ++c)
            cells[c] = SG1->cells(c + 1, r);
        lines.append(cells);
    }
    return lines;
}

void TMIRUSOKA::SYOGO() {
    // The check weighs what the person sees: a composition still open in a
    // cell's editor or a header field (a button or a key that takes no focus
    // does not end it) is typed in there first, and so counts as an edit.
    controls::commitPreedits(this);
    if (TEST_FLG || EDIT_FLG || Bangou->text().isEmpty()) return;
    if (!SYOGO_GET_KVO1_READ_Rec(Bangou->text())) return;
    if (!store::headerDifferences(DataRec2, screenHeader()).isEmpty()) EDIT_FLG = true;
    if (EDIT_FLG || !databaseIsShared()) return;
    if (!SYOGO_GET_KVO2_READ_Rec(Bangou->text()))
        platform::showNotice(QStringLiteral("照合ができませんでした。(S001)"));
    else if (EDIT_FLG)
        platform::showNotice(QStringLiteral("この伝票は、他のユーザーにより変更されています。"));
}

namespace {

// The stored slip is gone: a slip on screen that has lines counts as
// changed, so that leaving it offers to save it again.
void markStoredSlipGone(TMIRUSOKA& w, const QString& notice) {
    if (w.SINKI_FLG || TMIRUSOKA::END_GYO(w.SG1) == 0) return;
    platform::showNotice(notice);
    w.EDIT_FLG = true;
}

// On a local file the query helper's own notice says enough.
void reportRereadFailure(const TMIRUSOKA& w) {
    if (w.databaseIsShared()) platform::showNotice(QStringLiteral("接続を確認してください。"));
}

// A re-read that failed, or whose row cannot be read: its notice, and the
// comparison cannot go on.
bool rereadFailed(const TMIRUSOKA& w, store::ReadStatus status, const QString& readError) {
    if (status == store::ReadStatus::Failed)
        reportRereadFailure(w);
    else if (status == store::ReadStatus::BadRow)
        platform::showNotice(readError);
    else
        return false;
    return true;
}

} // namespace

bool TMIRUSOKA::SYOGO_GET_KVO1_READ_Rec(const QString& num) {
    if (num.isEmpty()) return false;
    const store::ReadStatus status =
        store::readSlipHeader(query_, store::slipHeaderQuery(QString(), num, QString()), DataRec2);
    if (rereadFailed(*this, status, QStringLiteral("Read Error(1022)"))) return false;
    if (status == store::ReadStatus::NoRow) {
        markStoredSlipGone(*this, QStringLiteral("この伝票データは削除されています。"));
        return false;
    }
    return true;
}

bool TMIRUSOKA::SYOGO_GET_KVO2_READ_Rec(const QString& num) {
    if (num.isEmpty()) return false;
    QVector<store::StoredLine> stored;
    const store::ReadStatus status = store::readStoredLines(query_, num.toInt(), stored);
    if (rereadFailed(*this, status, QStringLiteral("Read Error(172)"))) return false;
    if (status == store::ReadStatus::NoRow) {
        if (SINKI_FLG) return false;
        markStoredSlipGone(*this, QStringLiteral("この伝票は削除されています。"));
        return true;
    }
    if (store::linesDiffer(stored, screenLines())) EDIT_FLG = true;
    return true;
}

} // namespace mainwindow
