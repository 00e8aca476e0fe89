#pragma once

#include <QList>
#include <QRect>

namespace tolvane::ReadingOrder {

// The indexes of `places` in reading order: rows from the top, each row from left to right.
// A place joins the row that another place began when its middle lies within that place's
// height.
QList<int> of(const QList<QRect>& places);

// The index of the place next to places[from] towards `arrow` (Qt::Key_Left, _Right, _Up or
// _Down): of the places whose middle lies that way, the nearest, where a place straight along
// the way counts nearer than one as far off to the side. -1 when none lies that way.
int neighbour(const QList<QRect>& places, int from, int arrow);

} // namespace tolvane::ReadingOrder
