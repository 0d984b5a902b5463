// The slip computation run over the window's grid and header controls, and
// the category subtotals of a printed slip.
#include "controls/string_grid.h"
#include "controls/tsanumedit.h"
#include "mainwindow/status_panels.h"
#include "mainwindow/tmirusoka.h"
#include "platform/canvas.h"
#include "platform/day_number.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace mainwindow {
namespace {

// The slip grid as the computation sees it.
class GridCells : public SlipCells {
public:
    explicit GridCells(TMIRUSOKA& w) : w_(w) {}
    int rowCount() const override { return w_.SG1->RowCount(); }
    QString cell(int col, int row) const override { return w_.SG1->cells(col, row); }
    void setCell(int col, int row, const QString& text) override { w_.SG1->setCells(col, row, text); }
    void productOverflow() override {
        const int col = w_.SG1->Col();
        w_.NumEdit1->SetText(QString());
        if (col == skazu || col == tanka || col == gentan) w_.SG1->setCells(col, w_.SG1->Row(), QString());
    }

private:
    TMIRUSOKA& w_;
};

} // namespace

void TMIRUSOKA::STATUSBAR_WIDTH(int mode) {
    statusLayout_ = mode == 1 ? StatusLayout::Reduced : StatusLayout::Normal;
    const StatusWidths widths = statusWidthsNow();
    if (StatusBar1[0]->width() == widths[0] && StatusBar1[0]->maximumWidth() == widths[0]) return;
    placeStatusPanels(StatusBar1, widths);
    if (mode == 0) {
        StatusBar1[7]->clear();
        StatusBar1[8]->clear();
    }
}

void TMIRUSOKA::Keisan() {
    if (KIDOU_FLG || inKeisan_) return;
    if (keisanCall_.deferredWhileHeld()) return;
    inKeisan_ = true;
    KeisanSettings s;
    s.date = platform::dayNumber(DTP1->date());
    s.rateIndex = ZEI_RITU->currentIndex();
    s.taxMode = taxMode();
    s.ikkatu = IKKATU->currentIndex();
    s.hasuu = HASUU;
    s.zeroPrn = ZERO_PRN;
    s.riekiFlg = RIEKI_FLG;
    s.zeiritu = ZEIRITU;
    s.zeikomiRitu = ZEIKOMI_RITU;
    // A bulk conversion asks nothing per slip: it counts the slips whose
    // rate is refused or whose figures cannot be computed and says so at
    // its end.
    s.quiet = CONVERT_FLG;
    GridCells cells(*this);
    const KeisanRun run = slip::Keisan(cells, s, totals);
    KEIGEN_FLG = run.reduced;
    // The date forced another rate: the rate fields and the box follow, so
    // that what is computed, shown and stored agree.
    if (run.rateCorrected) setRateIndex(run.rateIndex);
    // A refused rate has emptied the panels and the total box itself.
    for (int i = 2; i <= 8; ++i)
        StatusBar1[i]->setText(totals.panels[i]);
    // The total keeps the slip's "\", which the screen shows as the yen sign.
    TOTALKIN->setText(platform::drawnText(totals.TOTALKIN));
    STATUSBAR_WIDTH(0);
    SG1->viewport()->update();
    inKeisan_ = false;
}

Money TMIRUSOKA::GET_CYUMONN_KIN(const QString& kind) {
    GridCells cells(*this);
    return slip::GET_CYUMONN_KIN(cells, END_GYO(SG1), taxMode(), ZEIRITU, ZEIKOMI_RITU, kind);
}

bool TMIRUSOKA::RUI_CHK() {
    return slip::RUI_CHK(GridCells(*this));
}

SlipTable TMIRUSOKA::SG1Table() {
    return SlipTable(GridCells(*this), SG1->ColCount());
}

bool TMIRUSOKA::SYOKEI_MAKE() {
    SGD = SG1Table();
    // SGD holds SG1's rows, so its last filled row is SG1's.
    slip::SYOKEI_MAKE(SGD, SG_KARA(SG1));
    return true;
}

} // namespace mainwindow
