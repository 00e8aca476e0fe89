#include "launcher/ReadingOrder.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace tolvane::ReadingOrder {

QList<int> of(const QList<QRect>& places) {
    QList<int> byMiddle(places.size());
    for (int i = 0; i < places.size(); ++i)
        byMiddle[i] = i;
    std::stable_sort(byMiddle.begin(), byMiddle.end(),
                     [&](int a, int b) { return places[a].center().y() < places[b].center().y(); });
    QList<int> order;
    for (qsizetype start = 0; start < byMiddle.size();) {
        const QRect& first = places[byMiddle[start]];
        qsizetype end = start + 1;
        while (end < byMiddle.size() && places[byMiddle[end]].center().y() <= first.bottom())
            ++end;
        QList<int> row = byMiddle.mid(start, end - start);
        std::stable_sort(row.begin(), row.end(),
                         [&](int a, int b) { return places[a].left() < places[b].left(); });
        order += row;
        start = end;
    }
    return order;
}

int neighbour(const QList<QRect>& places, int from, int arrow) {
    const QPoint origin = places[from].center();
    int best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < places.size(); ++i) {
        const QPoint offset = places[i].center() - origin;
        int along = 0;
        int aside = 0;
        switch (arrow) {
        case Qt::Key_Right:
            along = offset.x(), aside = offset.y();
            break;
        case Qt::Key_Left:
            along = -offset.x(), aside = offset.y();
            break;
        case Qt::Key_Down:
            along = offset.y(), aside = offset.x();
            break;
        case Qt::Key_Up:
            along = -offset.y(), aside = offset.x();
            break;
        default:
            return -1;
        }
        if (i == from || along <= 0)
            continue;
        const int distance = along + 2 * qAbs(aside);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace tolvane::ReadingOrder
