/*
 * Connects the settings window to the main window through a record of callbacks, built anew each
 * time the window is run. Through them the settings window changes captions and flags on the main
 * window and asks it for database, backup and shutdown work. All of them capture the main window
 * by reference, so it must outlive the record.
 */
#include "app/settings_link.h"

#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"

#include <QCheckBox>

namespace app {

maintenance::SettingsLinks settingsLinksOf(mainwindow::TMIRUSOKA& main) {
    maintenance::SettingsLinks links;
    links.slipCaption = [&main](int col, const QString& caption) { main.SG1->setCells(col, 0, caption); };
    links.kindCaption = [&main](int kind, const QString& caption) {
        // The order is the numbering: kind 1 is the first box, so kind 3 sets boxes[2], JURYOU.
        // Kinds outside 1 to 6, such as 0 or 7, are ignored rather than read past the array.
        QCheckBox* const boxes[] = {main.NOUHIN, main.SEIKYUU, main.JURYOU,
                                    main.HIKAE,  main.HATYUU,  main.IRAI};
        if (kind >= 1 && kind <= 6) boxes[kind - 1]->setText(caption);
    };
    // The flag and the heading of column 11 change together, so the heading matches the ratio in
    // use.
    links.profitRatio = [&main](bool profit) {
        main.RIEKI_FLG = profit;
        main.SG1->setCells(11, 0, profit ? QStringLiteral("利益率") : QStringLiteral("原価率"));
    };
    links.fiscalYearStart = [&main] { return main.CALL_KAISI_DATE(); };
    links.fiscalYearMissing = [&main] { return main.KAISI_NASI; };
    links.fiscalYearRegistered = [&main] { main.KAISI_NASI = false; };
    links.closeDatabase = [&main] { main.Q_DB_NIL(); };
    links.writeBackup = [&main](const store::ArchiveNames& names, QString* written) {
        return main.ADD_COMP_FILES(names, written);
    };
    links.releaseLogo = [&main] { main.LOGO = QImage(); };
    links.otherCopiesRunning = [&main] { return main.otherCopiesRunning(); };
    links.whileAlone = [&main](const std::function<void()>& work, store::RegisteredCopy* other) {
        return main.whileAlone(work, other);
    };
    links.whileSoleUser = [&main](const QString& databasePath, const std::function<void()>& work,
                                  store::RegisteredCopy* other) {
        return main.whileSoleUser(databasePath, work, other);
    };
    links.endProgram = [&main](bool dataChanged) {
        if (dataChanged)
            main.endAtOnce();
        else
            main.endOfferingSave();
    };
    return links;
}

void linkSettingsWindow(mainwindow::TMIRUSOKA& main) {
    // The main window puts the parts window away before it opens this one,
    // so a rewritten class-name list needs nothing more of it.
    main.runSettingsWindow = [&main] { maintenance::TSetHanyou::run(main, settingsLinksOf(main)); };
}

} // namespace app
