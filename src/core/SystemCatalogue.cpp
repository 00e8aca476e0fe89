#include "core/SystemCatalogue.h"

#include <algorithm>

namespace tolvane {

const std::array<CatalogueEntry, 4>& SystemCatalogue::entries() {
    static const std::array<CatalogueEntry, 4> table{{
        {QStringLiteral("W4"), 4, WindowIcon::Own, QStringLiteral("ip-W4.txt"),
         QStringLiteral(":2000/W4/"), 0, QStringLiteral("商务通")},
        {QStringLiteral("LB"), 1, WindowIcon::Img2, QStringLiteral("ip-lb.txt"),
         QStringLiteral(":99/LB"), 2, QStringLiteral("办公自动化")},
        {QStringLiteral("tmfk"), 2, WindowIcon::Img1, QStringLiteral("ip-cg.txt"),
         QStringLiteral(":88/cw/"), 1, QStringLiteral("财务管理（专业版）")},
        {QStringLiteral("tmfks"), 3, WindowIcon::Img1, QStringLiteral("ip-cg.txt"),
         QStringLiteral(":99/cw/zzpc/"), 1, QStringLiteral("财务管理（个体版）")},
    }};
    return table;
}

const CatalogueEntry& SystemCatalogue::defaultEntry() {
    static const CatalogueEntry fallback{
        QString(), 0,        WindowIcon::Own, QStringLiteral("ip-W4.txt"), QStringLiteral(":99/LB"),
        -1,        QString()};
    return fallback;
}

const CatalogueEntry& SystemCatalogue::lookup(const QString& key) {
    const auto& table = entries();
    const auto found = std::find_if(table.begin(), table.end(), [&](const CatalogueEntry& entry) {
        return entry.key.compare(key, Qt::CaseSensitive) == 0;
    });
    return found != table.end() ? *found : defaultEntry();
}

QStringList SystemCatalogue::keys() {
    QStringList keys;
    for (const CatalogueEntry& entry : entries())
        keys << entry.key;
    return keys;
}

QString SystemCatalogue::keyIgnoringCase(const QString& text) {
    for (const CatalogueEntry& entry : entries())
        if (entry.key.compare(text, Qt::CaseInsensitive) == 0)
            return entry.key;
    return QString();
}

QString SystemCatalogue::windowCaption(const QString& key) {
    return QStringLiteral("Kelvra") + key + QStringLiteral("客户端");
}

const std::array<ServerMenuItem, 3>& SystemCatalogue::serverMenu() {
    static const std::array<ServerMenuItem, 3> items{{
        {QStringLiteral("KelvraBizmo服务器"), 2000},
        {QStringLiteral("Kelvra财管服务器"), 88},
        {QStringLiteral("KelvraLB服务器"), 99},
    }};
    return items;
}

} // namespace tolvane
