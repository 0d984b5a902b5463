// A list placed beside the window it serves: clear of the fields a person
// reads or types in and of the palette in front of it, made smaller where no
// room holds its own size, and made lower at a height where its rows stay
// whole.
#include "controls/window_internal.h"

#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace controls {

using namespace window_internal;

namespace window_internal {

qint64 covered(const QRect& r, const QRect& by) {
    const QRect common = r.intersected(by);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

ListPlacing* listPlacingOf(const QWidget* list) {
    for (QObject* child : list->children())
        if (auto* placing = dynamic_cast<ListPlacing*>(child)) return placing;
    return nullptr;
}

QSize ownSizeOf(const QWidget* window) {
    const ListPlacing* placing = listPlacingOf(window);
    if (!placing || !placing->madeSmaller.isValid()) return window->size();
    const QSize now = window->size(), smaller = placing->madeSmaller, own = placing->ownSize;
    return {now.width() == smaller.width() ? own.width() : now.width(),
            now.height() == smaller.height() ? own.height() : now.height()};
}

} // namespace window_internal

namespace {

qint64 coveredFields(const QRect& r, const QVector<QRect>& fields) {
    qint64 sum = 0;
    for (const QRect& f : fields)
        sum += covered(r, f);
    return sum;
}

ListPlacing& listPlacing(QWidget* list) {
    ListPlacing* placing = listPlacingOf(list);
    return placing ? *placing : *new ListPlacing(list);
}

// Rooms inside area clear of every obstacle and at least smallest large:
// for each band between two obstacle edges, the stretches of it no
// obstacle crosses. The largest room clear of the obstacles is among them.
QVector<QRect> roomsClearOf(const QVector<QRect>& obstacles, const QRect& area, const QSize& smallest) {
    QVector<int> tops = {area.top()}, bottoms = {area.bottom()};
    for (const QRect& o : obstacles) {
        tops << o.bottom() + 1;
        bottoms << o.top() - 1;
    }
    QVector<QRect> rooms;
    for (const int top : tops)
        for (const int bottom : bottoms) {
            if (top < area.top() || bottom > area.bottom() || bottom - top + 1 < smallest.height()) continue;
            QVector<std::pair<int, int>> blocked;
            for (const QRect& o : obstacles)
                if (o.top() <= bottom && o.bottom() >= top) blocked.append({o.left(), o.right()});
            std::sort(blocked.begin(), blocked.end());
            int left = area.left();
            blocked.append({area.right() + 1, area.right() + 1});
            for (const auto& [from, to] : blocked) {
                if (from - left >= smallest.width())
                    rooms << QRect(QPoint(left, top), QPoint(from - 1, bottom));
                left = std::max(left, to + 1);
            }
        }
    return rooms;
}

// The place nearest list (the person's) at which it covers none of the
// fields and windows in front and stands whole in area: moved down, up, left
// or right (or both ways) just past one of them. Passing the area's bottom
// there, it is made lower, down to smallest, as at the person's own place.
// Nothing when no such place is.
std::optional<QRect> leastMoveClear(const QRect& list, const ServedWindow& served, const QRect& area,
                                    const QSize& smallest) {
    const QVector<QRect> clearOf = served.inFront + served.fields;
    QVector<int> xs = {list.left()}, ys = {list.top()};
    for (const QRect& o : clearOf) {
        xs << o.right() + 1 << o.left() - list.width();
        ys << o.bottom() + 1 << o.top() - list.height();
    }
    std::optional<QRect> best;
    auto bestScore = std::tuple(qint64(0), qint64(0), qint64(0));
    for (const int x : xs)
        for (const int y : ys) {
            QRect r(QPoint(x, y), list.size());
            if (r.left() < area.left() || r.right() > area.right() || r.top() < area.top()) continue;
            if (r.bottom() > area.bottom()) {
                if (!smallest.isValid() || area.bottom() + 1 - y < smallest.height()) continue;
                r.setBottom(area.bottom());
            }
            if (coveredFields(r, clearOf) != 0) continue;
            const qint64 dx = x - list.left(), dy = y - list.top();
            const auto score =
                std::tuple(dx * dx + dy * dy, coveredFields(r, served.related), covered(r, served.frame));
            if (!best || score < bestScore) {
                best = r;
                bestScore = score;
            }
        }
    return best;
}

} // namespace

QRect placeBeside(const QRect& list, const ServedWindow& served, const QRect& area, const QSize& smallest,
                  const QRect& standing, bool personsPlace) {
    // Where it stands is the person's, or a place chosen before: clear of
    // the fields and the windows in front, it stays.
    if (coveredFields(list, served.inFront) == 0 && coveredFields(list, served.fields) == 0) return list;
    if (personsPlace)
        if (const std::optional<QRect> moved = leastMoveClear(list, served, area, smallest)) return *moved;
    QRect fields;
    for (const QRect& f : served.fields + served.related)
        fields |= f;
    const QRect& w = served.frame;
    const int width = list.width(), height = list.height();
    // Beside the window, beside its fields, each of them and the windows in
    // front, on each side, and the area's edges: the places worth trying.
    QVector<int> xs = {list.left(),           w.right() + 1, w.left() - width,        fields.right() + 1,
                       fields.left() - width, area.left(),   area.right() + 1 - width};
    QVector<int> ys = {list.top(),          w.top(),
                       w.bottom() + 1,      w.top() - height,
                       fields.bottom() + 1, fields.top() - height,
                       area.top(),          area.bottom() + 1 - height};
    for (const QRect& f : served.inFront + served.fields + served.related) {
        xs << f.right() + 1 << f.left() - width;
        ys << f.bottom() + 1 << f.top() - height;
    }
    // A place the person gave is left by the least move; one the program
    // chose goes where it covers least of the rest of the window too.
    auto score = [&](const QRect& r) {
        const qint64 away = qAbs(qint64(r.left()) - list.left()) + qAbs(qint64(r.top()) - list.top());
        return std::tuple(coveredFields(r, served.inFront), coveredFields(r, served.fields),
                          personsPlace ? away : 0, coveredFields(r, served.related), covered(r, w), away);
    };
    QRect best = list;
    auto bestScore = score(best);
    for (const int x : xs)
        for (const int y : ys) {
            const QRect r = fitInto(QPoint(x, y), list.size(), area);
            const auto s = score(r);
            if (s < bestScore) {
                best = r;
                bestScore = s;
            }
        }
    // A window in front stays above the list and gets its clicks, a field
    // the list covers is out of reach: no move covers more of the fields
    // than the place the list leaves.
    const QRect& stays = standing.isNull() ? list : standing;
    const auto notOverMoreFields = [&](const QRect& r) {
        return coveredFields(r, served.fields) > coveredFields(stays, served.fields) ? stays : r;
    };
    if ((std::get<0>(bestScore) == 0 && std::get<1>(bestScore) == 0) || !smallest.isValid())
        return notOverMoreFields(best);

    // No place of its own size: the largest size, down to smallest, that a
    // room clear of the fields and the windows in front holds.
    const QSize floor = smallest.boundedTo(list.size());
    QRect shrunk;
    auto shrunkScore = std::tuple(qint64(0), qint64(0), qint64(0), qint64(0));
    for (const QRect& room : roomsClearOf(served.inFront + served.fields, area, floor)) {
        const QRect r = fitInto(list.topLeft(), list.size().boundedTo(room.size()), room);
        const qint64 away = qAbs(qint64(r.left()) - list.left()) + qAbs(qint64(r.top()) - list.top());
        const auto s = std::tuple(-qint64(r.width()) * r.height(), coveredFields(r, served.related),
                                  covered(r, w), away);
        if (shrunk.isNull() || s < shrunkScore) {
            shrunk = r;
            shrunkScore = s;
        }
    }
    return shrunk.isNull() ? notOverMoreFields(best) : shrunk;
}

ServedWindow servedWindow(const QWidget* window, const QList<const QWidget*>& fields) {
    ServedWindow served{outerRect(window), {}, {}};
    for (const QWidget* f : fields)
        if (f->isVisible()) served.fields << QRect(f->mapToGlobal(QPoint(0, 0)), f->size());
    return served;
}

void setServedWindow(QWidget* list, std::function<std::optional<ServedWindow>()> served) {
    listPlacing(list).served_ = std::move(served);
}

void setSmallestUsableSize(QWidget* list, std::function<QSize()> smallest) {
    listPlacing(list).smallest_ = std::move(smallest);
}

#ifdef MIRUSOKA_TEST_HOOKS
QSize smallestUsableSize(const QWidget* list) {
    const ListPlacing* placing = listPlacingOf(list);
    return placing ? placing->smallest() : QSize();
}
#endif

int gridHeightForRows(const QTableView* grid, int rows) {
    const QHeaderView* captions = grid->horizontalHeader();
    const int captionHeight =
        captions->isHidden() ? 0 : std::max(captions->height(), captions->sizeHint().height());
    const int scrollBar = grid->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff
                              ? 0
                              : grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return captionHeight + rows * grid->verticalHeader()->defaultSectionSize() + 2 * grid->frameWidth() +
           scrollBar;
}

void setSmallestUsableRows(QWidget* list, const QTableView* grid, int rows) {
    setSmallestUsableSize(
        list, [list, grid, rows] { return QSize(list->width(), grid->y() + gridHeightForRows(grid, rows)); });
    setWholeHeight(list, [grid, rows](int height) {
        return grid->y() + wholeRowsHeight(grid, height - grid->y(), rows);
    });
}

void setWholeHeight(QWidget* list, std::function<int(int)> whole) {
    listPlacing(list).whole_ = std::move(whole);
}

int wholeRowsHeight(const QTableView* grid, int height, int leastRows) {
    const int pitch = std::max(1, grid->verticalHeader()->defaultSectionSize());
    // Captions, frame and a scroll bar as the grid shows them now.
    const int shownRows = grid->viewport()->height();
    const int none = shownRows > 0 ? grid->height() - shownRows : gridHeightForRows(grid, 0);
    return none + std::max(leastRows, (height - none) / pitch) * pitch;
}

} // namespace controls
