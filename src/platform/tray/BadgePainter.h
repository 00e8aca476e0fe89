#pragma once

#include "core/UnreadCount.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QRect>

namespace tolvane {

// Draws a window's unread count over its icon: a red disc with the number in white at the top
// right ("99+" above 99, a pill where the text is wider than the disc), or a red dot for a mark
// without a number. Each size is drawn with its own pixels, never scaled from another, so the
// number stays crisp in the notification area at 16, 24 and 32 pixels and at twice as many.
class BadgePainter final {
public:
    // The pixel sizes the icon is drawn at: 16, 24 and 32, and each of them doubled.
    static const QList<int>& pixelSizes();

    // `icon` with `badge` over it, at every one of pixelSizes(); `icon` itself for no badge.
    static QIcon decorate(const QIcon& icon, const Badge& badge);
    // One drawing of `pixels` × `pixels`.
    static QImage draw(const QIcon& icon, const Badge& badge, int pixels);
    // The badge alone, its disc as high as the picture (a taskbar button's overlay).
    static QImage drawDisc(const Badge& badge, int pixels);
    // Where the disc (or the dot) goes in a drawing of `pixels`; empty for no badge.
    static QRect discRect(const Badge& badge, int pixels);

    static QColor discColor();
};

} // namespace tolvane
