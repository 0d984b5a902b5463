/*
 * Gives the main window its proxy dialog and update commands as two callbacks, and empties them
 * again. The callbacks hold the window by reference, so it must outlive them. An update sees the
 * window only through a host record of values and callbacks.
 */
#include "app/maintenance_links.h"

#include "maintenance/tfproxy.h"
#include "maintenance/update.h"
#include "mainwindow/tmirusoka.h"

namespace app {

namespace {

maintenance::UpdateHost updateHostOf(mainwindow::TMIRUSOKA& main) {
    maintenance::UpdateHost host;
    host.settingsFolder = main.SettingsFolder;
    host.buildCode = main.buildCode();
    host.runCount = main.RUN_COUNTER;
    host.showBanner = [&main](const QString& text, const QColor& colour) { main.showBanner(text, colour); };
    host.setBannerText = [&main](const QString& text) { main.setBannerText(text); };
    host.hideBanner = [&main] { main.hideBanner(); };
    host.closeDatabase = [&main] { main.Q_DB_NIL(); };
    host.reopenDatabase = [&main] { return main.reopenDatabase(); };
    host.window = &main;
    host.closeWindow = [&main] { main.closeAfterUpdate(); };
    return host;
}

} // namespace

void linkMaintenance(mainwindow::TMIRUSOKA& main) {
    main.runProxyDialog = [&main] {
        maintenance::TFPROXY::N11Click(
            main.SettingsFolder, [&main] { main.endAtOnce(); }, &main);
    };
    main.runUpdate = [&main](bool manual) {
        // The host is built anew on each call, so the folder, build code and run count are those
        // of this moment, not of the time of linking.
        maintenance::Updater updater(updateHostOf(main));
        return updater.HTTP_UPDATE(manual);
    };
}

void unlinkMaintenance(mainwindow::TMIRUSOKA& main) {
    main.runProxyDialog = nullptr;
    main.runUpdate = nullptr;
}

} // namespace app
