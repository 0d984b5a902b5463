// The class-name editor of the parts catalogue: one list at a time in the
// memo, written under its lock when it is left.
#include "maintenance/class_lists.h"
#include "maintenance/network_path.h"
#include "maintenance/tsethanyou.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QToolButton>

namespace maintenance {

QStringList TSetHanyou::memo() const {
    return memoLines(BUMON_MEMO->toPlainText());
}

void TSetHanyou::captionsFromMemo() {
    const QStringList names = memo();
    for (int k = 0; k < kClassNames; ++k)
        BUMON[static_cast<size_t>(k)]->setText(names.value(k));
}

void TSetHanyou::BUMON_YOMIKOMI() {
    if (BUMON_NO == 99) return;
    // Where the lists are is not known: none is read in its place.
    memoFrom_ = platform::ReadOrigin();
    BUMON_MEMO->setPlainText(
        PartsFolder.isEmpty()
            ? QString()
            : classListMemoText(PartsFolder + lookup::classNameListFileName(BUMON_NO), &memoFrom_));
    BUMON_MEMO->moveCursor(QTextCursor::Start);
    BUMON_MEMO->verticalScrollBar()->setValue(0);
    BUMON_MEMO->show();
}

bool TSetHanyou::BUMON_KAKIDASI() {
    if (BUMON_NO == 99) return true;
    if (BUMON_NO == 0)
        for (QToolButton* b : BUMON)
            b->setText(QString());
    const QStringList names = memo();
    if (PartsFolder.isEmpty()) {
        // No list is written where it may not be: names typed are said
        // unsaved, as the window's opening said why.
        if (!names.isEmpty())
            notice(partsFolderUnknownNotice(network_) +
                   QStringLiteral("\r\n\r\n変更を保存できませんでした。"));
        if (BUMON_NO == 0) captionsFromMemo();
        return true;
    }
    const QString path = PartsFolder + lookup::classNameListFileName(BUMON_NO);
    if (memoFrom_.unread()) {
        // The memo stood in for a read that failed: whatever it holds now,
        // the list's file keeps its names. The next list is read anew.
        notice(platform::unreadFileLine(memoFrom_));
        if (BUMON_NO == 0) captionsFromMemo();
        return true;
    }
    const platform::Found<bool> changed = classListChanged(path, names);
    if (changed.failed()) {
        // Not written over what could not be read: the names stay in the memo.
        notice(QStringLiteral("[ ") + path + QStringLiteral(" ] を読み込めませんでした。\r\n") +
               changed.cause() + QStringLiteral("\r\n\r\n変更を保存できませんでした。"));
        unsavedList_ = BUMON_NO;
        return false;
    }
    if (changed.value()) {
        BUMON_HENKOU = true;
        const lookup::PartsWrite written =
            writeClassList(PartsFolder, BUMON_NO, names, lockClock, QString::fromLatin1(kOwnerTag));
        if (BUMON_NO == 0) captionsFromMemo();
        const bool ok = written == lookup::PartsWrite::Written;
        unsavedList_ = ok ? -1 : BUMON_NO;
        return ok;
    }
    if (BUMON_NO == 0) captionsFromMemo();
    return true;
}

// The list that could not be written stays in the memo with its button
// pressed, so that its names are not lost.
static void pressListButton(TSetHanyou& w, int list) {
    w.SpeedButton2->setChecked(list == 0);
    for (int n = 1; n <= 20; ++n)
        w.BUMON[static_cast<size_t>(n - 1)]->setChecked(list == n);
    w.SpeedButton3->setChecked(list == 99);
}

void TSetHanyou::SpeedButton2Click() {
    BUMONClick(0);
}

void TSetHanyou::BUMONClick(int n) {
    if (!BUMON_KAKIDASI()) {
        BUMON_MEMO->show();
        pressListButton(*this, BUMON_NO);
        return;
    }
    BUMON_NO = n;
    BUMON_YOMIKOMI();
    pressListButton(*this, n);
}

void TSetHanyou::SpeedButton3Click() {
    if (!BUMON_KAKIDASI()) {
        pressListButton(*this, BUMON_NO);
        return;
    }
    BUMON_NO = 99;
    BUMON_MEMO->hide();
    pressListButton(*this, 99);
}

} // namespace maintenance
