/*
 * Feeds slips read from older files into the main window's own controls and saves them from there.
 * MainSlipImport keeps no slip of its own, only a reference to the window, so its calls work on
 * whatever the form holds at that moment. A slip is put on the form first; the customer calls and
 * the save then read it back from there. linkConversionWindow installs the callback that starts
 * the conversion window with such a target.
 */
#include "app/conversion_link.h"

#include "controls/aligned_edits.h"
#include "maintenance/data_maintenance.h"
#include "maintenance/tfshell.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

namespace app {

void MainSlipImport::putSlip(const maintenance::OldSlip& slip) {
    mainwindow::TMIRUSOKA& w = main_;
    w.SpeedButton11Click(nullptr);
    controls::showText(w.NAME1, slip.name1);
    // Pointers to the optionals tell an absent field from an empty one: an absent field leaves its
    // box as it is, an empty string is shown.
    const std::pair<QLineEdit*, const std::optional<QString>*> texts[] = {
        {w.NAME2, &slip.name2}, {w.ADD1, &slip.add1},   {w.ADD2, &slip.add2},        {w.YUBIN, &slip.zip},
        {w.Tel, &slip.tel},     {w.TITLE, &slip.title}, {w.OLD_NUM, &slip.ownNumber}};
    for (const auto& [edit, text] : texts)
        if (*text) controls::showText(edit, **text);
    if (slip.honorific) w.KEISYOU->setEditText(*slip.honorific);
    if (slip.person) w.Tanto->setEditText(*slip.person);
    // The date brings its rate; a rate the file names wins over it.
    if (slip.date) w.DTP1->setDate(*slip.date);
    if (slip.dateFailed) platform::showNotice(QStringLiteral("日付の変換ができませんでした。"));
    if (slip.taxMode) {
        // The index order is the meaning of taxMode: 0 SOTOZEI, 1 UTIZEI, 2 HIKAZEI. The value
        // must already lie in 0 to 2, as nothing checks it here.
        QRadioButton* modes[] = {w.SOTOZEI, w.UTIZEI, w.HIKAZEI};
        modes[*slip.taxMode]->setChecked(true);
    }
    if (slip.rateIndex) w.setRateIndex(*slip.rateIndex);
    QVector<store::SlipLineCells> lines;
    lines.reserve(slip.rows.size());
    for (const QStringList& row : slip.rows) {
        store::SlipLineCells cells;
        // Column 0 of a row is its line number and is dropped: {"1", "A", "B"} gives cells[0] =
        // "A" and cells[1] = "B". value() yields an empty string where a row is too short.
        for (size_t c = 0; c < cells.size(); ++c)
            cells[c] = row.value(static_cast<qsizetype>(c) + 1);
        lines << cells;
    }
    // Shown as a stored slip's lines are (recomputed, line 1 current), yet new.
    w.showSlipLines(lines);
    if (lines.isEmpty()) w.Keisan();
    w.SET_SINKI_FLG();
}

int MainSlipImport::slipTaxMode() const {
    return main_.taxMode();
}

int MainSlipImport::slipRounding() const {
    return main_.HASUU;
}

void MainSlipImport::setConverting(bool on) {
    main_.CONVERT_FLG = on;
}

QString MainSlipImport::customerKey() const {
    return maintenance::customerKeyOf(main_.NAME1->text(), main_.NAME2->text(), main_.YUBIN->text());
}

// The code box is emptied first, so a code returned was set during the click; an empty result
// means none was.
QString MainSlipImport::registerCustomer() {
    main_.KCODE->clear();
    main_.SpeedButton50Click();
    return main_.KCODE->text();
}

void MainSlipImport::setCustomerCode(const QString& code) {
    controls::showText(main_.KCODE, code);
}

void MainSlipImport::defaultClosingDay() {
    if (main_.SIMEBI->text().isEmpty()) controls::showText(main_.SIMEBI, QStringLiteral("31"));
}

std::optional<maintenance::SlipSaved> MainSlipImport::refusal() {
    using Refusal = mainwindow::TMIRUSOKA::SaveRefusal;
    // In a bulk conversion the save's checks show no box.
    switch (main_.saveRefusal()) {
    case Refusal::None:
        return std::nullopt;
    case Refusal::NoCustomerName:
        return maintenance::SlipSaved::NoCustomerName;
    case Refusal::TotalsInvalid:
        return maintenance::SlipSaved::RateRefused;
    case Refusal::NotComputed:
        return maintenance::SlipSaved::NotComputed;
    }
    return maintenance::SlipSaved::Failed;
}

// saveChecked's outcome is read from the window: stored means the new-slip flag has gone off and a
// number is shown. Setting the flag beforehand is what makes that test meaningful, since a flag
// already off would let an old number pass for success.
maintenance::SlipSaved MainSlipImport::saveAsNew() {
    main_.SET_SINKI_FLG();
    if (const auto refused = refusal()) return *refused;
    main_.saveChecked();
    return !main_.SINKI_FLG && !main_.Bangou->text().isEmpty() ? maintenance::SlipSaved::Stored
                                                               : maintenance::SlipSaved::Failed;
}

void MainSlipImport::forgetPartsWindow() {
    main_.partsWindow.whenThere(main_.partsWindow.closeAndForget);
}

void MainSlipImport::endProgram() {
    main_.endAtOnce();
}

bool MainSlipImport::whileNoOtherUser(const QString& databasePath, const std::function<void()>& work,
                                      store::RegisteredCopy* other) {
    const maintenance::WhileAlone alone = [this](const std::function<void()>& w, store::RegisteredCopy* o) {
        return main_.whileAlone(w, o);
    };
    const maintenance::WhileSoleUser sole = [this](const QString& path, const std::function<void()>& w,
                                                   store::RegisteredCopy* o) {
        return main_.whileSoleUser(path, w, o);
    };
    return maintenance::whileNoOtherUser(alone, sole, main_.SettingsFolder, {databasePath}, work, other);
}

void linkConversionWindow(mainwindow::TMIRUSOKA& main) {
    // The callback holds main by reference, so main must outlive it. The target is local and lasts
    // only for the one run.
    main.runConversionWindow = [&main] {
        MainSlipImport target(main);
        return maintenance::TFSHELL::run(main, target);
    };
}

} // namespace app
