#include "lookup/slip_open.h"

#include "controls/string_grid.h"
#include "mainwindow/tmirusoka.h"
#include "platform/dialog_hook.h"
#include "platform/ui_services.h"

#include <QLineEdit>

namespace lookup {

bool isDigits(const QString& s) {
    if (s.isEmpty() || s.size() > 18) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

SlipOpen openStoredSlip(mainwindow::TMIRUSOKA& main, qint64 num, bool quietWhenGone) {
    // Another installation may have deleted it since it was listed.
    const int found = main.SQL_EXE(QStringLiteral("SELECT num FROM kvo1 WHERE num=?"), {num});
    main.SQL_TABLE().reset();
    if (found < 0) return SlipOpen::Stopped;
    if (found == 0) {
        if (!quietWhenGone) platform::showNotice(QStringLiteral("この伝票は削除されています。"));
        return SlipOpen::Gone;
    }
    const bool opened =
        main.leaveForStoredSlip(QString(), QString::number(num)) == mainwindow::TMIRUSOKA::SlipLeave::Loaded;
    return opened ? SlipOpen::Opened : SlipOpen::Stopped;
}

void copyLineIntoSlip(mainwindow::TMIRUSOKA& main, const controls::StringGrid& found, int row,
                      std::initializer_list<std::pair<int, int>> columns) {
    main.INS_SG1();
    platform::focusControl(main.NAME1);
    platform::processMessages();
    controls::StringGrid& slip = *main.SG1;
    const int target = slip.Row();
    for (const auto& [to, from] : columns)
        slip.setCells(to, target, found.cells(from, row));
    main.Keisan();
    main.SET_EDIT();
    slip.setCurrentCell(5, target);
    platform::focusControl(&slip);
}

} // namespace lookup
