// The statement window's state and own files: the last state ("KVO.SET",
// "KVO2.SET") with the switch to an earlier fiscal year, the own statement
// number and the export of the lines.
#include "controls/aligned_edits.h"
#include "controls/string_grid.h"
#include "mainwindow/window_links.h"
#include "platform/day_number.h"
#include "platform/dialog_hook.h"
#include "platform/folders.h"
#include "platform/text_file.h"
#include "statements/statement_controls.h"
#include "statements/statement_files.h"
#include "statements/tkvo.h"
#include "store/own_number.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

namespace statements {
namespace {

const QString kStateFile = QStringLiteral("KVO.SET");
const QString kBoxStateFile = QStringLiteral("KVO2.SET");
const QString kCaption = QStringLiteral("確認");
const QColor kEarlierYear(0x00, 0xFF, 0x40);

// Writes the lines whole, unless they stood in for a read of the file that
// failed (from); a failure is told and gives false.
bool writeOrTell(const QString& path, const QStringList& lines, const QString& ownerTag,
                 const platform::ReadOrigin& from = {}) {
    const platform::LinesWrite w = platform::writeHeldLines(path, lines, from);
    if (w) return true;
    platform::showNotice(platform::writeFailureNotice(w), kCaption, ownerTag);
    return false;
}

} // namespace

// ---------------------------------------------------------------- the last state

bool TKVO::SET_HOZON() {
    SavedState s;
    s.code = KCODE->text();
    // Button SP[m - 1] stands for month m. With none checked, the month keeps the value SavedState
    // starts with.
    for (int m = 1; m <= 12; ++m)
        if (SP[m - 1]->isChecked()) s.month = m;
    s.custom = CUSTOM_DATE->isChecked();
    // Days are stored as day numbers, which setDay in SET_READ turns back into dates, so these
    // lines do not depend on kDateFormat.
    s.customStart = platform::dayNumber(DTP1->date());
    s.customEnd = platform::dayNumber(DTP2->date());
    s.noCarry = KURI_CHK->isChecked();
    s.noPaymentDate = CheckBox1->isChecked();
    s.paymentDate = platform::dayNumber(DTP5->date());
    s.noIssueDate = DATE_CHECK->isChecked();
    s.issueDate = platform::dayNumber(DTP6->date());
    // Unlike the other dates this one is stored as text: SET_READ compares it with BEGIN_TXT and
    // switchYear matches it character for character, so a change of kDateFormat would make older
    // files miss their year.
    s.fiscalYear = BEGIN_TXT->text();
    return writeOrTell(settingsFile(kStateFile), stateLines(s), kOwnerTag);
}

// SET_READ2 has to run first, since boxStateFrom_ holds the origin of that read and decides
// whether these lines may replace the file.
bool TKVO::SET_HOZON2() {
    return writeOrTell(settingsFile(kBoxStateFile),
                       boxStateLines(KURI_CHK->isChecked(), CheckBox1->isChecked()), kOwnerTag,
                       boxStateFrom_);
}

// A box whose value is absent from the file keeps its present state.
void TKVO::SET_READ2() {
    const BoxState b = readBoxState(settingsFile(kBoxStateFile));
    boxStateFrom_ = b.origin;
    if (b.noCarry) KURI_CHK->setChecked(*b.noCarry);
    if (b.noPaymentDate) CheckBox1->setChecked(*b.noPaymentDate);
}

// Each line is applied as soon as it is met, in the order readStateLines gives. An early false
// therefore leaves the earlier lines in effect and skips the load at the end. True means that the
// saved customer really is the one shown.
bool TKVO::SET_READ() {
    const std::optional<QList<StateLine>> lines = readStateLines(settingsFile(kStateFile));
    if (!lines) return false;
    QString code;
    // Remembered here and applied after the loop, so the month and both custom dates are in place
    // before CUSTOM_DATE is ticked, whatever the order of the lines.
    bool custom = false;
    const auto setDay = [](DateDropButton* picker, QLineEdit* text, const QString& value) {
        // A value that is no day is passed over.
        if (const std::optional<int> day = stateDay(value)) {
            picker->setDate(platform::dateFromDayNumber(*day));
            // The text is taken from the picker rather than from the stored value, so the two
            // agree.
            text->setText(picker->date().toString(kDateFormat));
        }
    };
    for (const StateLine& line : *lines) {
        const QString& v = line.value;
        switch (line.key) {
        case StateKey::Code:
            // An empty code restores nothing more.
            if (v.isEmpty()) return false;
            code = v;
            break;
        case StateKey::Month: {
            if (v.isEmpty()) break;
            bool ok = false;
            // The range check also guards the index below: 4 selects SP[3], while 0 or 13 would
            // reach outside the twelve buttons.
            const int m = v.toInt(&ok);
            // A month that is none ends the restore where it stands.
            if (!ok || m < 1 || m > 12) return false;
            SENTAKU_TUKI = m;
            SP[m - 1]->setChecked(true);
            break;
        }
        case StateKey::Custom:
            if (v == QLatin1String("1")) custom = true;
            break;
        case StateKey::CustomStart:
            setDay(DTP1, DATE_TXT, v);
            break;
        case StateKey::CustomEnd:
            setDay(DTP2, DATE_TXT2, v);
            break;
        case StateKey::PaymentDate:
            setDay(DTP5, DATE_TXT5, v);
            break;
        case StateKey::IssueDate:
            setDay(DTP6, DATE_TXT6, v);
            break;
        case StateKey::Carry:
            KURI_CHK->setChecked(v == QLatin1String("1"));
            break;
        case StateKey::NoPaymentDate:
            CheckBox1->setChecked(v == QLatin1String("1"));
            break;
        case StateKey::NoIssueDate:
            DATE_CHECK->setChecked(v == QLatin1String("1"));
            break;
        case StateKey::FiscalYear:
            // The year already shown needs no switch, which would clear the grid and search the
            // tables for nothing.
            if (v.isEmpty() || v == BEGIN_TXT->text()) break;
            // A text that is no day ends the restore without a word.
            if (!QDate::fromString(v, kDateFormat).isValid()) return false;
            // Unread returns silently because the table look-up has already given its reason.
            switch (switchYear(v)) {
            case YearSwitch::Switched:
                break;
            case YearSwitch::NotThere:
                platform::showNotice(QStringLiteral("データがありません。"), kCaption, kOwnerTag);
                return false;
            case YearSwitch::Unread:
                return false;
            }
            break;
        }
    }
    if (custom) CUSTOM_DATE->setChecked(true);
    KVO_CALL(code);
    // The outcome of KVO_CALL is read back from the window's state: a customer must be loaded and
    // the code box must hold the code asked for.
    return statement_.hasCustomer && KCODE->text() == code;
}

bool TKVO::NENDO_HENKOU(const QString& text) {
    return switchYear(text) == YearSwitch::Switched;
}

// Walks back one year at a time from the year before the one shown until a start date equals the
// text. With DTP_BEGIN 2024-04-01 and NENDO_SHIFT 0, a wish for 2022-04-01 tries shift -1
// (2023-04-01), then matches at -2. A wish for 2022-05-01 ends at -2 as not found, because it lies
// after that start. The year's members and boxes change only on a match.
TKVO::YearSwitch TKVO::switchYear(const QString& text) {
    // Comes before every check, so a switch that fails also leaves the grid cleared.
    SG_CLEAR();
    const QDate wanted = QDate::fromString(text, kDateFormat);
    if (!wanted.isValid()) return YearSwitch::NotThere;
    if (DTP_BEGIN.year() < wanted.year()) {
        platform::showNotice(QStringLiteral("前回のデータは読込めませんでした。"), kCaption, kOwnerTag);
        return YearSwitch::NotThere;
    }
    // The shift counts from DTP_BEGIN, not from the year shown, and each way out is a return in
    // the body.
    for (int shift = NENDO_SHIFT - 1;; --shift) {
        const QDate first = DTP_BEGIN.addYears(shift);
        // A start of 2023-04-01 gives the prefix 20230401_ and so the table 20230401_kokyaku.
        const QString prefix = yearPrefixOf(first);
        // The search ends at the latest once the years pass the day wanted.
        // A year whose table could not be looked for is not called missing:
        // the test said why.
        const store::Look there = query_.TABLE_CHK(customerTableOf(prefix));
        if (there.failed()) return YearSwitch::Unread;
        // A missing table ends the search at once, so a gap in the years hides any older ones
        // behind it.
        if (there.no() || wanted > first) {
            platform::showNotice(QStringLiteral("前回の年度データは見つかりませんでした。"), kCaption,
                                 kOwnerTag);
            return YearSwitch::NotThere;
        }
        if (text != first.toString(kDateFormat)) continue;
        NENDO_PREFIX = prefix;
        NENDO_SHIFT = shift;
        BEGIN_TXT->setText(first.toString(kDateFormat));
        // The last day is one year on less a day: 2022-04-01 gives 2023-03-31.
        END_TXT->setText(first.addYears(1).addDays(-1).toString(kDateFormat));
        paintBase(BEGIN_TXT, kEarlierYear);
        paintBase(END_TXT, kEarlierYear);
        KIKAN_MONTH();
        clearAmounts();
        if (neighbours_.customerList && neighbours_.customerList->isThere() && neighbours_.reloadCustomers)
            neighbours_.reloadCustomers(customerTableOf(prefix));
        return YearSwitch::Switched;
    }
}

// Previous bill, payment and carry-over are emptied whether or not the restore succeeded. Empty
// amounts count as 0 in billingTotal, so a net of 1000 with tax of 100 is billed as 1100.
void TKVO::SpeedButton1Click() {
    SET_READ();
    for (int i : {kPrevious, kPayment, kCarryOver})
        statement_.amounts[i].reset();
    if (statement_.hasCustomer) billingTotal(statement_.amounts);
    showAmounts();
    SG0->viewport()->update();
}

// ---------------------------------------------------------------- own statement number

void TKVO::Button1Click() {
    // Only a number already in the box is asked about; an empty box takes one straight away.
    if (!OLD_NUM->text().isEmpty() &&
        !platform::askYesNo(QStringLiteral("『 請求番号 』を更新します。"), kCaption, kOwnerTag))
        return;
    if (const std::optional<QString> n = takeStatementNumber(settingsFolder_, OLD_NUM->text(), kOwnerTag))
        OLD_NUM->setText(*n);
}

void TKVO::N95Click() {
    const QString file = statementNumberFile(settingsFolder_);
    // The box receives the text handed back by the store, not its own input, and stays unchanged
    // when the file could not be written.
    const std::optional<QString> n = store::startOwnNumberIn(file, OLD_NUM->text(), QString());
    if (!n) {
        platform::showNotice(platform::unwrittenFileNotice(file), kCaption, kOwnerTag);
        return;
    }
    OLD_NUM->setText(*n);
    platform::showNotice(QStringLiteral("登録しました。"), kCaption, kOwnerTag);
}

void TKVO::N97Click() {
    if (!platform::askYesNo(QStringLiteral("『 独自請求番号停止 』を実行します。\r\n\r\n再開するには『 "
                                           "独自請求番号保存 』 を実行してください。"),
                            kCaption, kOwnerTag))
        return;
    store::stopOwnNumberIn(statementNumberFile(settingsFolder_));
}

// ---------------------------------------------------------------- export

void TKVO::SV1Click() {
    if (!platform::askYesNo(
            QStringLiteral("『 タブ区切りデータファイル 』をデスクトップに出力します。\r\nこのファ"
                           "イルはエクセルで開けます。"),
            kCaption, kOwnerTag))
        return;
    const QString desktop = platform::desktopFolder();
    // Joined without a separator, so the folder's path has to end in one.
    const QString path = desktop + kExportFile;
    // The export replaces whatever stands at the name, a link too: asked
    // of anything there; a look that could not tell replaces nothing.
    const platform::Entry there = platform::entryAtPath(path);
    if (there.kind == platform::EntryKind::Unreadable) {
        platform::showNotice(
            platform::cannotTellLine(QStringLiteral("[ ") + path + QStringLiteral(" ]"), there.cause()),
            kCaption, kOwnerTag);
        return;
    }
    if (there.exists() &&
        !platform::askYesNo(QStringLiteral("『 meisai.tsv 』はすでに存在します。\r\n上書きしますか？"),
                            kCaption, kOwnerTag))
        return;
    // Made only after both questions are answered with yes, so a refusal creates no folder.
    platform::forceDirectories(desktop);
    QStringList captions;
    // Row 0 of the grid holds the captions, whereas the exported lines are built from
    // statement_.rows.
    for (int c = 0; c < kGridColumns; ++c)
        captions << SG0->cells(c, 0);
    const QStringList lines =
        exportLines(KCODE->text(), KNAME->text(), captions, statement_.rows, gridRows());
    if (!writeOrTell(path, lines, kOwnerTag)) return;
    platform::showNotice(QStringLiteral("出力しました。"), kCaption, kOwnerTag);
}

} // namespace statements
