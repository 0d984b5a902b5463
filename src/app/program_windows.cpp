#include "app/program_windows.h"

#include "app/conversion_link.h"
#include "app/maintenance_links.h"
#include "app/settings_link.h"
#include "controls/string_grid.h"
#include "controls/window_state.h"
#include "lookup/tf50on.h"
#include "lookup/tfkensaku.h"
#include "lookup/tfkokyaku.h"
#include "lookup/tfrireki.h"
#include "lookup/tfubin.h"
#include "lookup/tserch.h"
#include "mainwindow/tmirusoka.h"
#include "statements/tkvo.h"
#include "tallies/tfuriage.h"
#include "tallies/tsyuukei.h"
#include "tallies/tsyuukei2.h"

#include <QLineEdit>

namespace app {
namespace {

// Closes the window with its closing steps and destroys it.
template <typename Window> void shutDown(std::unique_ptr<Window>& w) {
    if (!w) return;
    w->close();
    w.reset();
}

using ServedQuery = std::function<std::optional<controls::ServedWindow>()>;

// The steps of a window made on first use and kept; closing it hides it.
// A window with a served query stands beside the fields it gives.
template <typename Window>
void linkKeptWindow(mainwindow::WindowLink& link, std::unique_ptr<Window>& w, mainwindow::TMIRUSOKA& main,
                    const ServedQuery& served = {}) {
    link.exists = [&w] { return w != nullptr; };
    link.visible = [&w] { return w && w->isVisible(); };
    link.create = [&w, &main, served] {
        w = std::make_unique<Window>(main);
        controls::keepInFrontOf(w.get(), &main);
        if (served) controls::setServedWindow(w.get(), served);
        w->show();
    };
    link.show = [&w] {
        // One already on screen goes beside the line it serves now.
        if (w->isVisible()) controls::keepFrameInWorkArea(w.get());
        w->show();
        w->raise();
    };
    if (served) link.placeBeside = [&w] { controls::keepFrameInWorkArea(w.get()); };
    link.hide = [&w] { w->hide(); };
    link.close = [&w] { w->close(); };
    link.shutDown = [&w] { shutDown(w); };
}

// A list opened from the main window stands clear of its customer fields,
// and of those of others that the list is about.
std::optional<controls::ServedWindow> customerBlockOf(const mainwindow::TMIRUSOKA& main,
                                                      const QList<const QWidget*>& others = {}) {
    if (!main.isVisible()) return std::nullopt;
    return controls::servedWindow(&main, main.customerFields() + others);
}

// A window that adds to the slip, replaces it or tells about it: the
// customer block, the slip's number, date and title, and the line being
// filled stay in view; related, where a place of the window's own size
// allows.
std::optional<controls::ServedWindow> slipFieldsOf(const mainwindow::TMIRUSOKA& main, const QRect& related) {
    std::optional<controls::ServedWindow> served = customerBlockOf(main, main.slipHeaderFields());
    if (!served) return served;
    const QRect line = main.currentLineOnScreen();
    if (!line.isEmpty()) served->fields << line;
    if (!related.isEmpty()) served->related << related;
    return served;
}

// The slip search, the item search and the customer history: besides,
// the slip's lines.
ServedQuery slipLinesFieldsOf(const mainwindow::TMIRUSOKA& main) {
    return
        [&main] { return slipFieldsOf(main, QRect(main.SG1->mapToGlobal(QPoint(0, 0)), main.SG1->size())); };
}

// The parts window: besides, the columns a part fills, from the item to
// the cost.
ServedQuery partsFieldsOf(const mainwindow::TMIRUSOKA& main) {
    return [&main] { return slipFieldsOf(main, main.slipColumnsOnScreen(2, 8)); };
}

void serveMainWindow(QWidget* list, const mainwindow::TMIRUSOKA& main) {
    controls::setServedWindow(list, [&main] { return customerBlockOf(main); });
}

// Every window the slip opens stays in front of the main window.
void ownedByMain(QWidget* window, mainwindow::TMIRUSOKA& main) {
    controls::keepInFrontOf(window, &main);
}

} // namespace

ProgramWindows::ProgramWindows(mainwindow::TMIRUSOKA& main) : main_(main) {
    // The picker stands beside the postal code and address it fills.
    main_.openPostalPicker = [this](const QList<store::ZipEntry>& hits) {
        lookup::TFUBIN::pick(main_, hits, [this](QWidget* picker) {
            ownedByMain(picker, main_);
            serveMainWindow(picker, main_);
        });
    };
    linkCustomerList();
    linkKanaPalette();
    linkItemSearch();
    lookup::linkPartsWindow(main_.partsWindow, main_, parts_,
                            [this, served = partsFieldsOf(main_)](QWidget* parts) {
                                ownedByMain(parts, main_);
                                controls::setServedWindow(parts, served);
                                keepPaletteInFront(parts);
                            });
    linkKeptWindows();
    linkStatements();
    linkSettingsWindow(main_);
    linkMaintenance(main_);
    linkConversionWindow(main_);
    linkSlipList();
    linkSalesTally();
    linkAnnualTally();
}

ProgramWindows::~ProgramWindows() {
    salesTally_.reset();
    main_.openSalesTally = nullptr;
    annualTally_.reset();
    main_.openAnnualTally = nullptr;
    main_.openPostalPicker = nullptr;
    main_.customerList = {};
    main_.kanaPalette = {};
    main_.itemSearch = {};
    main_.partsWindow = {};
    main_.slipSearch = {};
    main_.history = {};
    main_.openStatements = nullptr;
    main_.runSettingsWindow = nullptr;
    unlinkMaintenance(main_);
    main_.runConversionWindow = nullptr;
    main_.slipList = {};
}

void ProgramWindows::linkCustomerList() {
    mainwindow::CustomerListLink& l = main_.customerList;
    l.exists = [this] { return customerList_ != nullptr; };
    l.visible = [this] { return customerList_ && customerList_->isVisible(); };
    // In front of the statement window while that waits for a customer,
    // also once it took one and came up; else of the main window.
    auto owned = [this] {
        QWidget* owner = statements_ && statements_->isVisible() ? static_cast<QWidget*>(statements_.get())
                                                                 : static_cast<QWidget*>(&main_);
        controls::keepInFrontOf(customerList_.get(), owner);
    };
    l.create = [this, owned] {
        customerList_ = std::make_unique<lookup::TFKOKYAKU>(main_);
        owned();
        // Beside the statement window while that waits for a customer, else
        // beside the main window's customer block and the slip kinds to
        // print; never over the kana palette.
        controls::setServedWindow(customerList_.get(), [this]() -> std::optional<controls::ServedWindow> {
            std::optional<controls::ServedWindow> served =
                statements_ && statements_->isVisible()
                    ? controls::servedWindow(statements_.get(), statements_->fieldsKeptInView())
                    : customerBlockOf(main_, main_.slipKindFields());
            if (kanaPalette_ && kanaPalette_->isVisible()) {
                if (!served) served.emplace();
                served->inFront << controls::outerRect(kanaPalette_.get());
            }
            return served;
        });
        keepPaletteInFront(customerList_.get());
        customerList_->statementWindow = {[this] { return statements_ && statements_->isVisible(); },
                                          [this](const QString& code) { statements_->takeCustomer(code); }};
        customerList_->salesTally.visible = [this] { return salesTally_ && salesTally_->isVisible(); };
        customerList_->salesTally.take = [this](const QString& code) {
            salesTally_->SYUUKEI_CALL(code);
            salesTally_->SG1->setFocus();
        };
        customerList_->show();
        // Showing a window activates it at once, so the list is loaded
        // before a kana jump or a find that made it looks into it.
        if (customerList_->firstActivationPending()) customerList_->FormActivate();
    };
    l.show = [this, owned] {
        owned();
        customerList_->show();
        customerList_->FRESIZE();
    };
    l.hide = [this] { customerList_->hide(); };
    l.close = l.hide;
    l.focusGrid = [this, owned] {
        owned();
        customerList_->raise();
        customerList_->SG_K->setFocus();
    };
    l.bringToFront = [this, owned] {
        owned();
        customerList_->raise();
    };
    l.reload = [this] { customerList_->QKYAKU_ITIRAN(); };
    l.rowCount = [this] { return customerList_ ? customerList_->SG_K->RowCount() : 0; };
    l.code = [this](int row) { return customerList_->SG_K->cells(0, row); };
    l.mark = [this](int row) { return customerList_->SG_K->cells(lookup::TFKOKYAKU::kMarkColumn, row); };
    l.selectAndLoad = [this](int row) { return customerList_->selectAndLoad(row); };
    l.shutDown = [this] { shutDown(customerList_); };
}

void ProgramWindows::linkKanaPalette() {
    // Its finds bring the customer list up first.
    mainwindow::WindowLink& l = main_.kanaPalette;
    l.exists = [this] { return kanaPalette_ != nullptr; };
    l.visible = [this] { return kanaPalette_ && kanaPalette_->isVisible(); };
    l.show = [this] {
        kanaPalette_->show();
        kanaPalette_->S_BAN->setFocus();
    };
    l.create = [this] {
        kanaPalette_ = std::make_unique<lookup::TF50ON>(main_, [this] {
            const mainwindow::CustomerListLink& list = main_.customerList;
            if (!customerList_)
                list.create();
            else if (!customerList_->isVisible())
                list.show();
            return customerList_.get();
        });
        // 部品 and 伝票検索 stand above other windows: the palette does too,
        // so that it can stay in front of them.
        kanaPalette_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        ownedByMain(kanaPalette_.get(), main_);
        // Beside the customer block and the slip's number and dates, which
        // its finds fill.
        controls::setServedWindow(kanaPalette_.get(),
                                  [this] { return customerBlockOf(main_, main_.slipHeaderFields()); });
        for (QWidget* lookup :
             {static_cast<QWidget*>(customerList_.get()), static_cast<QWidget*>(itemSearch_.get()),
              static_cast<QWidget*>(slipSearch_.get()), static_cast<QWidget*>(history_.get()),
              static_cast<QWidget*>(parts_.current.get())})
            keepPaletteInFront(lookup);
        main_.kanaPalette.show();
    };
    l.hide = [this] { kanaPalette_->hide(); };
    l.close = l.hide;
    l.bringToFront = [this] { kanaPalette_->raise(); };
    l.shutDown = [this] { shutDown(kanaPalette_); };
}

void ProgramWindows::keepPaletteInFront(QWidget* lookup) {
    if (!kanaPalette_ || !lookup) return;
    controls::keepInFront(kanaPalette_.get(), lookup);
    // A lookup window made and shown while the palette is open came up over it.
    if (kanaPalette_->isVisible()) kanaPalette_->raise();
}

void ProgramWindows::linkItemSearch() {
    // Made by the first Alt in the item or shape editor; showing it searches.
    mainwindow::WindowLink& l = main_.itemSearch;
    linkKeptWindow(l, itemSearch_, main_, slipLinesFieldsOf(main_));
    paletteInFrontOf(l, itemSearch_);
    l.refresh = [this] { itemSearch_->QHINMEI_KENSAKU(); };
}

template <typename Window>
void ProgramWindows::paletteInFrontOf(mainwindow::WindowLink& link, std::unique_ptr<Window>& w) {
    link.create = [this, &w, create = link.create] {
        create();
        keepPaletteInFront(w.get());
    };
}

void ProgramWindows::linkKeptWindows() {
    linkKeptWindow(main_.slipSearch, slipSearch_, main_, slipLinesFieldsOf(main_));
    paletteInFrontOf(main_.slipSearch, slipSearch_);
    mainwindow::WindowLink& history = main_.history;
    linkKeptWindow(history, history_, main_, slipLinesFieldsOf(main_));
    paletteInFrontOf(history, history_);
    // A hidden window loads when it is shown.
    history.refresh = [this] {
        if (history_->isVisible()) history_->FormShow();
    };
    history.followingGrid = [this]() -> controls::StringGrid* { return history_ ? history_->SGR : nullptr; };
}

void ProgramWindows::linkStatements() {
    // A new window each time; the one before goes.
    main_.openStatements = [this] {
        statements_.reset();
        statements::TKVO::Neighbours n;
        n.customerList = &main_.customerList;
        n.kanaPalette = &main_.kanaPalette;
        n.reloadCustomers = [this](const QString& table) {
            if (customerList_) customerList_->QKYAKU_ITIRAN(table);
        };
        // Closed as large as the screen, it opens so again, in this run and
        // (its file says so) after a restart.
        n.closed = [this] {
            statementsMaximised_ = statements_ && statements_->isMaximized();
            main_.show();
        };
        statements_ = std::make_unique<statements::TKVO>(main_, n);
        if (statements_->creationFailed()) {
            statements_.reset();
            return;
        }
        ownedByMain(statements_.get(), main_);
        if (statementsMaximised_.value_or(statements_->closedMaximised()))
            statements_->setWindowState(statements_->windowState() | Qt::WindowMaximized);
        statements_->show();
    };
}

void ProgramWindows::linkSlipList() {
    mainwindow::SlipListLink& l = main_.slipList;
    linkKeptWindow(l, slipList_, main_);
    l.create = [this] {
        slipList_ = std::make_unique<tallies::TFURIAGE>(main_);
        ownedByMain(slipList_.get(), main_);
        serveMainWindow(slipList_.get(), main_);
        slipList_->show();
    };
    l.createForCustomer = [this] {
        // The list of every slip, when it exists, gives way to this one.
        shutDown(slipList_);
        slipList_ = std::make_unique<tallies::TFURIAGE>(main_, true);
        ownedByMain(slipList_.get(), main_);
        serveMainWindow(slipList_.get(), main_);
        slipList_->show();
    };
    l.focusGrid = [this] {
        slipList_->raise();
        slipList_->SGG->setFocus();
    };
    // A hidden list loads when it is shown.
    l.refresh = [this] {
        if (slipList_->isVisible()) slipList_->QDATA_ITIRAN();
    };
    l.followingGrid = [this]() -> controls::StringGrid* { return slipList_ ? slipList_->SGG : nullptr; };
}

void ProgramWindows::linkSalesTally() {
    main_.openSalesTally = [this] {
        tallies::TSYUUKEI2::Neighbours n;
        n.customerList = [this] {
            const mainwindow::CustomerListLink& l = main_.customerList;
            l.createOrReach(
                [&l] {
                    l.show();
                    l.bringToFront();
                },
                l.show);
        };
        n.kanaPalette = [this] {
            const mainwindow::WindowLink& l = main_.kanaPalette;
            l.createOrReach(l.show, l.show);
        };
        n.hideCustomerList = [this] { main_.customerList.hideIfThere(); };
        n.showMainWindow = [this] { main_.show(); };
        // A new window for every press; the one closed before goes.
        salesTally_ = std::make_unique<tallies::TSYUUKEI2>(main_, n);
        ownedByMain(salesTally_.get(), main_);
        salesTally_->show();
    };
}

void ProgramWindows::linkAnnualTally() {
    main_.openAnnualTally = [this] {
        tallies::TSYUUKEI::Neighbours n;
        n.showMainWindow = [this] { main_.show(); };
        // A new window for every press; the one closed before goes.
        annualTally_ = std::make_unique<tallies::TSYUUKEI>(main_, n);
        ownedByMain(annualTally_.get(), main_);
        annualTally_->show();
    };
}

} // namespace app
