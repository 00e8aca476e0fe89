#include "client/WindowIcons.h"

namespace tolvane {
namespace {

QIcon fromSizes(const QString& name, std::initializer_list<int> sizes) {
    QIcon icon;
    for (int size : sizes)
        icon.addFile(QStringLiteral(":/assets/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return icon;
}

} // namespace

QIcon iconPicture(WindowIcon which) {
    static const QIcon own = fromSizes(QStringLiteral("clover"), {16, 32, 48});
    static const QIcon img1 = fromSizes(QStringLiteral("cai"), {16, 24, 32, 48});
    static const QIcon img2 = fromSizes(QStringLiteral("apple"), {16, 32, 48, 256});
    switch (which) {
    case WindowIcon::Img1:
        return img1;
    case WindowIcon::Img2:
        return img2;
    case WindowIcon::Own:
        break;
    }
    return own;
}

} // namespace tolvane
