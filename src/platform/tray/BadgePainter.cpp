#include "platform/tray/BadgePainter.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace tolvane {
namespace {

// The height of the disc, and of the text in it, for a drawing of `pixels`.
int discHeight(int pixels) {
    return static_cast<int>(std::lround(pixels * 0.6875));
}

QFont badgeFont(qreal pixelSize) {
    QFont font(QStringLiteral("sans-serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    font.setPixelSize(qMax(1, static_cast<int>(std::floor(pixelSize))));
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

// The font the label fits in the disc with, and the width the disc needs for it.
std::pair<QFont, int> labelFit(const QString& label, int pixels) {
    const int height = discHeight(pixels);
    const int padding = qMax(2, height / 4);
    qreal size = height * 0.8;
    QFont font = badgeFont(size);
    // Shrinks the text until it fits the width of the icon.
    while (size > 4 && QFontMetricsF(font).horizontalAdvance(label) + padding > pixels) {
        size -= 0.5;
        font = badgeFont(size);
    }
    const int width =
        static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(label))) + padding;
    return {font, qBound(height, width, pixels)};
}

} // namespace

const QList<int>& BadgePainter::pixelSizes() {
    static const QList<int> sizes{16, 24, 32, 48, 64};
    return sizes;
}

QColor BadgePainter::discColor() {
    return QColor(0xe5, 0x39, 0x35);
}

QRect BadgePainter::discRect(const Badge& badge, int pixels) {
    switch (badge.kind) {
    case Badge::Kind::None:
        return {};
    case Badge::Kind::Mark: {
        const int dot = static_cast<int>(std::lround(pixels * 0.4375));
        return {pixels - dot, 0, dot, dot};
    }
    case Badge::Kind::Number: {
        const int width = labelFit(badge.label(), pixels).second;
        return {pixels - width, 0, width, discHeight(pixels)};
    }
    }
    return {};
}

namespace {

// The disc (or dot) in `disc`, with the badge's label, for a drawing of `pixels`.
void paintDisc(QPainter& painter, const QRect& disc, const Badge& badge, int pixels) {
    painter.setRenderHint(QPainter::Antialiasing);
    // A thin light rim keeps the disc apart from a red or dark icon under it.
    const qreal rim = qMax(1.0, pixels / 32.0);
    QPainterPath path;
    const QRectF outer(disc);
    path.addRoundedRect(outer, outer.height() / 2, outer.height() / 2);
    painter.fillPath(path, Qt::white);
    QPainterPath inner;
    const QRectF core = outer.adjusted(rim, rim, -rim, -rim);
    inner.addRoundedRect(core, core.height() / 2, core.height() / 2);
    painter.fillPath(inner, BadgePainter::discColor());
    if (badge.kind == Badge::Kind::Number) {
        const QString label = badge.label();
        painter.setFont(labelFit(label, pixels).first);
        painter.setPen(Qt::white);
        painter.drawText(disc, Qt::AlignCenter, label);
    }
}

QImage transparentImage(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage BadgePainter::draw(const QIcon& icon, const Badge& badge, int pixels) {
    QImage image = transparentImage(pixels);
    QPainter painter(&image);
    icon.paint(&painter, image.rect());
    const QRect disc = discRect(badge, pixels);
    if (!disc.isEmpty())
        paintDisc(painter, disc, badge, pixels);
    return image;
}

QImage BadgePainter::drawDisc(const Badge& badge, int pixels) {
    QImage image = transparentImage(pixels);
    if (badge.isNone())
        return image;
    QPainter painter(&image);
    paintDisc(painter, image.rect(), badge, pixels);
    return image;
}

QIcon BadgePainter::decorate(const QIcon& icon, const Badge& badge) {
    if (badge.isNone())
        return icon;
    QIcon decorated;
    for (const int pixels : pixelSizes())
        decorated.addPixmap(QPixmap::fromImage(draw(icon, badge, pixels)));
    return decorated;
}

} // namespace tolvane
