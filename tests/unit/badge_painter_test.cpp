#include "platform/tray/BadgePainter.h"

#include <QPainterPath>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A plain blue icon, so that the disc's red and the number's white stand out.
QIcon blueIcon() {
    QPixmap picture(64, 64);
    picture.fill(QColor(0, 0, 255));
    return QIcon(picture);
}

bool isRed(QRgb pixel) {
    return qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

bool isWhite(QRgb pixel) {
    return qRed(pixel) > 220 && qGreen(pixel) > 220 && qBlue(pixel) > 220;
}

// How many pixels inside the disc shape `area` (round at its ends) of `image` are red, how many
// white, and how many there are.
struct Counted {
    int red = 0, white = 0, all = 0;
};
Counted redAndWhite(const QImage& image, const QRect& area) {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(area), area.height() / 2.0, area.height() / 2.0);
    Counted counted;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!shape.contains(QRectF(x, y, 1, 1)))
                continue;
            ++counted.all;
            const QRgb pixel = image.pixel(x, y);
            counted.red += isRed(pixel);
            counted.white += isWhite(pixel);
        }
    return counted;
}

} // namespace

TEST(BadgePainter, ARedDiscWithTheNumberAtEverySize) {
    const QIcon icon = blueIcon();
    const struct {
        Badge badge;
        bool text;
    } badges[] = {{Badge::count(3), true}, {Badge::count(100), true}, {Badge::mark(), false}};
    for (const int pixels : {16, 24, 32, 48, 64}) {
        for (const auto& c : badges) {
            SCOPED_TRACE(
                QStringLiteral("%1 px, \"%2\"").arg(pixels).arg(c.badge.label()).toStdString());
            const QImage image = BadgePainter::draw(icon, c.badge, pixels);
            ASSERT_EQ(image.size(), QSize(pixels, pixels));
            const QRect disc = BadgePainter::discRect(c.badge, pixels);
            // At the top right corner, inside the picture, and a third of it at least.
            EXPECT_EQ(disc.top(), 0);
            EXPECT_EQ(disc.right(), pixels - 1);
            EXPECT_GE(disc.height() * 3, pixels);
            EXPECT_TRUE(image.rect().contains(disc));
            const int rim = qMax(1, pixels / 32) + 1;
            const QRect core = disc.adjusted(rim, rim, -rim, -rim);
            const auto [red, white, area] = redAndWhite(image, core);
            EXPECT_GT(red * 3, area) << "the disc is red";
            if (c.text)
                EXPECT_GE(white, pixels / 4) << "the number shows in white";
            else
                EXPECT_EQ(white, 0) << "a mark has no number";
            EXPECT_TRUE(isRed(image.pixel(core.center())) || c.text);
            // The icon is left as it was away from the disc.
            EXPECT_EQ(image.pixel(0, pixels - 1), qRgb(0, 0, 255));
            EXPECT_EQ(image.pixel(disc.center().x(), disc.bottom() + 1), qRgb(0, 0, 255));
        }
    }
}

TEST(BadgePainter, AboveNinetyNineIsNinetyNinePlusAndEachSizeHasItsOwnPixels) {
    const QIcon icon = blueIcon();
    for (const int pixels : BadgePainter::pixelSizes()) {
        SCOPED_TRACE(pixels);
        // "99+" needs a wider disc than one digit, and is the same whatever the number.
        EXPECT_GT(BadgePainter::discRect(Badge::count(100), pixels).width(),
                  BadgePainter::discRect(Badge::count(3), pixels).width());
        EXPECT_EQ(BadgePainter::draw(icon, Badge::count(100), pixels),
                  BadgePainter::draw(icon, Badge::count(Badge::MaxCount), pixels));
        EXPECT_NE(BadgePainter::draw(icon, Badge::count(99), pixels),
                  BadgePainter::draw(icon, Badge::count(100), pixels));
    }
    // The icon at 16, 24 and 32 pixels and at twice that is the drawing for its pixels, not one
    // scaled from another size.
    const QIcon decorated = BadgePainter::decorate(icon, Badge::count(7));
    for (const int size : {16, 24, 32})
        for (const qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(QStringLiteral("%1 px at %2x").arg(size).arg(scale).toStdString());
            const int pixels = qRound(size * scale);
            const QImage shown = decorated.pixmap(QSize(size, size), scale)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            ASSERT_EQ(shown.size(), QSize(pixels, pixels));
            EXPECT_EQ(shown, BadgePainter::draw(icon, Badge::count(7), pixels));
        }
    // No count: the icon as it is.
    EXPECT_EQ(BadgePainter::decorate(icon, Badge::none()).cacheKey(), icon.cacheKey());
    // The overlay for a taskbar button: the disc alone, as high as the picture.
    const QImage overlay = BadgePainter::drawDisc(Badge::count(5), 16);
    EXPECT_TRUE(isRed(overlay.pixel(3, 8)));
    EXPECT_EQ(qAlpha(overlay.pixel(0, 0)), 0);
}
