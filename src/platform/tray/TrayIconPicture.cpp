#include "platform/tray/TrayIconPicture.h"

#include <QImage>
#include <QPixmap>

namespace tolvane {
namespace {

// The sizes a notification area asks for, on ordinary and dense screens.
constexpr int Sizes[] = {16, 22, 24, 32, 48, 64};

// Grey by lightness, and half as opaque, so that it reads as "not there" on dark and light
// panels alike.
QImage greyed(QImage image) {
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int grey = qGray(pixel);
            line[x] = qRgba(grey, grey, grey, qAlpha(pixel) / 2);
        }
    }
    return image;
}

} // namespace

TrayIconPicture::TrayIconPicture(QIcon base) : m_base(std::move(base)) {}

QIcon TrayIconPicture::draw(const TrayIconState& state) const {
    if (!state.waiting)
        return m_base;
    QIcon icon;
    for (const int size : Sizes) {
        const QPixmap pixmap = m_base.pixmap(size);
        if (!pixmap.isNull())
            icon.addPixmap(QPixmap::fromImage(greyed(pixmap.toImage())));
    }
    return icon;
}

} // namespace tolvane
