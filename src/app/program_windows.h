#pragma once
// The program's secondary windows: each is made on first use and kept
// until the program ends, and the main window reaches each through its
// link, which this fills.
#include "lookup/tfbuhin.h"

#include <memory>
#include <optional>

namespace mainwindow {
class TMIRUSOKA;
struct WindowLink;
} // namespace mainwindow
namespace lookup {
class TF50ON;
class TFKENSAKU;
class TFKOKYAKU;
class TFRIREKI;
class TSERCH;
} // namespace lookup
namespace statements {
class TKVO;
}
namespace tallies {
class TFURIAGE;
class TSYUUKEI;
class TSYUUKEI2;
} // namespace tallies

namespace app {

class ProgramWindows {
public:
    // main must outlive this.
    explicit ProgramWindows(mainwindow::TMIRUSOKA& main);
    // Empties the main window's links.
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // The windows made so far (null before their first use).
    lookup::TFKOKYAKU* customerList() const { return customerList_.get(); }
    lookup::TF50ON* kanaPalette() const { return kanaPalette_.get(); }
    lookup::TFKENSAKU* itemSearch() const { return itemSearch_.get(); }
    lookup::TFBUHIN* partsWindow() const { return parts_.current.get(); }
    lookup::TSERCH* slipSearch() const { return slipSearch_.get(); }
    lookup::TFRIREKI* history() const { return history_.get(); }
    // The statement window opened last by 請求 (kept, hidden, once closed).
    statements::TKVO* statementWindow() const { return statements_.get(); }
    tallies::TFURIAGE* slipList() const { return slipList_.get(); }
    // The newest period tally window (closed ones are not used again).
    tallies::TSYUUKEI2* salesTally() const { return salesTally_.get(); }
    // The newest annual tally window.
    tallies::TSYUUKEI* annualTally() const { return annualTally_.get(); }

private:
    void linkCustomerList();
    void linkKanaPalette();
    // Once both are made: the palette stays in front of the lookup window
    // (the customer list, 部品, the searches, the history).
    void keepPaletteInFront(QWidget* lookup);
    // The same for the window a kept window's link makes.
    template <typename Window>
    void paletteInFrontOf(mainwindow::WindowLink& link, std::unique_ptr<Window>& w);
    void linkItemSearch();
    void linkKeptWindows();
    void linkStatements();
    void linkSlipList();
    void linkSalesTally();
    void linkAnnualTally();

    mainwindow::TMIRUSOKA& main_;
    std::unique_ptr<lookup::TFKOKYAKU> customerList_;
    std::unique_ptr<lookup::TF50ON> kanaPalette_;
    std::unique_ptr<lookup::TFKENSAKU> itemSearch_;
    lookup::PartsWindowHolder parts_;
    std::unique_ptr<lookup::TSERCH> slipSearch_;
    std::unique_ptr<lookup::TFRIREKI> history_;
    std::unique_ptr<statements::TKVO> statements_;
    // How it was closed in this run; its file tells before that.
    std::optional<bool> statementsMaximised_;
    std::unique_ptr<tallies::TFURIAGE> slipList_;
    std::unique_ptr<tallies::TSYUUKEI2> salesTally_;
    std::unique_ptr<tallies::TSYUUKEI> annualTally_;
};

} // namespace app
