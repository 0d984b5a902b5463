// Program entry: the single-instance question, then the main window.
#include "controls/string_grid.h"
#include "controls/tfdlg.h"
#include "lookup/tf50on.h"
#include "lookup/tfbuhin.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfkokyaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tfubin.h"
#include "lookup/tserch.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/qt_translations.h"
#include "platform/single_instance.h"
#include "preview/preview_sender.h"
#include "preview/tprev.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <memory>

namespace {

// The tool-bar links of a window made on first use and kept; closing it
// hides it.
template <typename Window>
void linkKeptWindow(mainwindow::TMIRUSOKA::ToolWindowLink& link, std::unique_ptr<Window>& w,
                    mainwindow::TMIRUSOKA& main) {
    link.exists = [&w] { return w != nullptr; };
    link.visible = [&w] { return w && w->isVisible(); };
    link.create = [&w, &main] {
        w = std::make_unique<Window>(main);
        w->show();
    };
    link.show = [&w] {
        w->show();
        w->raise();
    };
    link.hide = [&w] { w->hide(); };
    link.close = [&w] { w->close(); };
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(mainwindow::TMIRUSOKA::kAppTitle));
    // Dates, day names and digits as a Japanese user reads them.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    platform::installQtJapaneseTranslations();
    controls::installMessageBox();
    platform::DialogScript::startFromEnvironment();

    // A second copy is allowed, but only when the user says so.
    const QString programName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    platform::SingleInstanceGuard guard(programName);
    if (!guard.owned() && !platform::askYesNo(QStringLiteral("すでに起動されています\r\n多重起動しますか？"),
                                              QStringLiteral("警告")))
        return 0;

    mainwindow::TMIRUSOKA window;
    preview::registerPreviewSender(QStringLiteral("ROOT"), &window);
    window.openPostalPicker = [&window](const QList<store::ZipEntry>& hits) {
        lookup::TFUBIN::pick(window, hits);
    };
    // The customer list: made on first use and kept until the program ends.
    std::unique_ptr<lookup::TFKOKYAKU> FKOKYAKU;
    auto customerList = [&FKOKYAKU]() { return FKOKYAKU.get(); };
    mainwindow::TMIRUSOKA::ToolWindowLink& listLink = window.customerListWindow;
    listLink.exists = [customerList] { return customerList() != nullptr; };
    listLink.visible = [customerList] { return customerList() && customerList()->isVisible(); };
    listLink.create = [&FKOKYAKU, &window] {
        FKOKYAKU = std::make_unique<lookup::TFKOKYAKU>(window);
        FKOKYAKU->show();
        // Showing a window activates it at once, so the list is loaded
        // before a kana jump or a find that made it looks into it.
        if (FKOKYAKU->firstActivationPending()) FKOKYAKU->FormActivate();
    };
    listLink.show = [customerList] {
        customerList()->show();
        customerList()->FRESIZE();
    };
    listLink.hide = [customerList] { customerList()->hide(); };
    listLink.close = listLink.hide;
    listLink.focusGrid = [customerList] {
        customerList()->raise();
        customerList()->SG_K->setFocus();
    };
    listLink.bringToFront = [customerList] { customerList()->raise(); };
    window.reloadCustomerList = [customerList] {
        if (customerList()) customerList()->QKYAKU_ITIRAN();
    };
    mainwindow::TMIRUSOKA::CustomerListLink& walk = window.customerList;
    walk.rowCount = [customerList] { return customerList() ? customerList()->SG_K->RowCount() : 0; };
    walk.code = [customerList](int row) { return customerList()->SG_K->cells(0, row); };
    walk.mark = [customerList](int row) {
        return customerList()->SG_K->cells(lookup::TFKOKYAKU::kMarkColumn, row);
    };
    walk.selectAndLoad = [customerList](int row) { return customerList()->selectAndLoad(row); };
    // The kana palette: made on first use and kept; its finds bring the
    // customer list up first.
    std::unique_ptr<lookup::TF50ON> F50ON;
    mainwindow::TMIRUSOKA::ToolWindowLink& kanaLink = window.kanaPalette;
    kanaLink.exists = [&F50ON] { return F50ON != nullptr; };
    kanaLink.visible = [&F50ON] { return F50ON && F50ON->isVisible(); };
    kanaLink.show = [&F50ON] {
        F50ON->show();
        F50ON->S_BAN->setFocus();
    };
    kanaLink.create = [&F50ON, &window, &listLink, customerList, show = kanaLink.show] {
        F50ON = std::make_unique<lookup::TF50ON>(window, [&listLink, customerList] {
            if (!customerList())
                listLink.create();
            else if (!customerList()->isVisible())
                listLink.show();
            return customerList();
        });
        show();
    };
    kanaLink.hide = [&F50ON] { F50ON->hide(); };
    kanaLink.close = kanaLink.hide;
    kanaLink.bringToFront = [&F50ON] { F50ON->raise(); };
    // The item search: made by the first Alt in the item or shape editor
    // and kept; showing it searches.
    std::unique_ptr<lookup::TFKENSAKU> FKENSAKU;
    mainwindow::TMIRUSOKA::ToolWindowLink& itemLink = window.itemSearch;
    itemLink.exists = [&FKENSAKU] { return FKENSAKU != nullptr; };
    itemLink.visible = [&FKENSAKU] { return FKENSAKU && FKENSAKU->isVisible(); };
    itemLink.show = [&FKENSAKU] {
        FKENSAKU->show();
        FKENSAKU->raise();
    };
    itemLink.create = [&FKENSAKU, &window, show = itemLink.show] {
        FKENSAKU = std::make_unique<lookup::TFKENSAKU>(window);
        show();
    };
    itemLink.refresh = [&FKENSAKU] { FKENSAKU->QHINMEI_KENSAKU(); };
    itemLink.hide = [&FKENSAKU] { FKENSAKU->hide(); };
    itemLink.close = [&FKENSAKU] { FKENSAKU->close(); };
    // The parts window: made on first use and kept.
    lookup::PartsWindowHolder FBUHIN;
    lookup::linkPartsWindow(window.partsWindow, window.partsView, window, FBUHIN);
    // The slip search and the customer history: made on first use and kept.
    std::unique_ptr<lookup::TSERCH> SERCH;
    linkKeptWindow(window.slipSearch, SERCH, window);
    std::unique_ptr<lookup::TFRIREKI> FRIREKI;
    mainwindow::TMIRUSOKA::ToolWindowLink& historyLink = window.historyView;
    linkKeptWindow(historyLink, FRIREKI, window);
    // A hidden window loads when it is shown.
    historyLink.refresh = [&FRIREKI] {
        if (FRIREKI->isVisible()) FRIREKI->FormShow();
    };
    window.history.exists = historyLink.exists;
    window.history.close = historyLink.close;
    window.followerGrids = [&FRIREKI] {
        QList<mainwindow::TMIRUSOKA::FollowerGrid> grids;
        if (FRIREKI) grids.append({FRIREKI->SGR, false});
        return grids;
    };
    // Created once at start and never shown; each preview opens its own.
    preview::TPREV PREV(window.CALL_MYDOC_PATH());
    window.show();
    // Some platforms never report the window as active (no window manager
    // under a virtual display); the first activation must run regardless.
    QTimer::singleShot(0, &window, &mainwindow::TMIRUSOKA::FormActivate);
    const int rc = QApplication::exec();
    preview::registerPreviewSender(QStringLiteral("ROOT"), nullptr);
    return window.endsWithoutClosing() && (window.KIDOU_ERR || window.CREATE_FLG) ? 1 : rc;
}
