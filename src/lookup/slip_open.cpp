/*
 * Brings a found slip or a found line into the slip window. A stored slip is first looked up by
 * number, and only a hit lets the main window leave what it shows. A line is copied cell by cell
 * through pairs of target and source columns.
 */
#include "lookup/slip_open.h"

#include "controls/string_grid.h"
#include "mainwindow/slip_window.h"
#include "platform/dialog_hook.h"

namespace lookup {

bool isDigits(const QString& s) {
    // Eighteen digits always fit a signed 64-bit number, whose limit is about 9.22 x 10^18;
    // nineteen might not.
    if (s.isEmpty() || s.size() > 18) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

SlipOpen openStoredSlip(mainwindow::SlipWindow& main, qint64 num, bool quietWhenGone) {
    // Another installation may have deleted it since it was listed.
    const int found = main.SQL_EXE(QStringLiteral("SELECT num FROM kvo1 WHERE num=?"), {num});
    main.SQL_TABLE().reset();
    if (found < 0) return SlipOpen::Stopped;
    if (found == 0) {
        if (!quietWhenGone) platform::showNotice(QStringLiteral("この伝票は削除されています。"));
        return SlipOpen::Gone;
    }
    const bool opened =
        main.leaveForStoredSlip(QString(), QString::number(num)) == mainwindow::SlipWindow::SlipLeave::Loaded;
    return opened ? SlipOpen::Opened : SlipOpen::Stopped;
}

void copyLineIntoSlip(mainwindow::SlipWindow& main, const controls::StringGrid& found, int row,
                      std::initializer_list<std::pair<int, int>> columns) {
    mainwindow::LineCells cells;
    for (const auto& [to, from] : columns)
        cells.append({to, found.cells(from, row)});
    main.addSlipLine(cells);
}

} // namespace lookup
