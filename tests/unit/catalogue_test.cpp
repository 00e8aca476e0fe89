#include "core/SystemCatalogue.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

struct LookupCase {
    QString key;
    WindowIcon icon;
    const char* addressFile;
    const char* suffix;
    int serverMenuEntry;
    const char* caption;
};

} // namespace

TEST(Catalogue, LookupIsExactAndFallsBackToTheDefault) {
    const QString more = QStringLiteral("更多管理软件>>>");
    const LookupCase cases[] = {
        {QStringLiteral("W4"), WindowIcon::Own, "ip-W4.txt", ":2000/W4/", 0, "KelvraW4客户端"},
        {QStringLiteral("LB"), WindowIcon::Img2, "ip-lb.txt", ":99/LB", 2, "KelvraLB客户端"},
        {QStringLiteral("tmfk"), WindowIcon::Img1, "ip-cg.txt", ":88/cw/", 1, "Kelvratmfk客户端"},
        {QStringLiteral("tmfks"), WindowIcon::Img1, "ip-cg.txt", ":99/cw/zzpc/", 1,
         "Kelvratmfks客户端"},
        // Near misses take the default: whole, case-sensitive keys, nothing trimmed.
        {QStringLiteral("lb"), WindowIcon::Own, "ip-W4.txt", ":99/LB", -1, "Kelvralb客户端"},
        {QStringLiteral("Lb"), WindowIcon::Own, "ip-W4.txt", ":99/LB", -1, "KelvraLb客户端"},
        {QStringLiteral("LB "), WindowIcon::Own, "ip-W4.txt", ":99/LB", -1, "KelvraLB 客户端"},
        {QStringLiteral("tmf"), WindowIcon::Own, "ip-W4.txt", ":99/LB", -1, "Kelvratmf客户端"},
        {QString(), WindowIcon::Own, "ip-W4.txt", ":99/LB", -1, "Kelvra客户端"},
        {more, WindowIcon::Own, "ip-W4.txt", ":99/LB", -1, "Kelvra更多管理软件>>>客户端"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        const CatalogueEntry& entry = SystemCatalogue::lookup(c.key);
        EXPECT_EQ(entry.icon, c.icon);
        EXPECT_EQ(entry.addressFile, QString::fromUtf8(c.addressFile));
        EXPECT_EQ(entry.addressSuffix, QString::fromUtf8(c.suffix));
        EXPECT_EQ(entry.serverMenuEntry, c.serverMenuEntry);
        EXPECT_EQ(SystemCatalogue::windowCaption(c.key), QString::fromUtf8(c.caption));
    }
}

TEST(Catalogue, ServerMenuNamesItsPorts) {
    const auto& menu = SystemCatalogue::serverMenu();
    EXPECT_EQ(menu[0].caption, QStringLiteral("KelvraBizmo服务器"));
    EXPECT_EQ(menu[0].port, 2000);
    EXPECT_EQ(menu[1].caption, QStringLiteral("Kelvra财管服务器"));
    EXPECT_EQ(menu[1].port, 88);
    EXPECT_EQ(menu[2].caption, QStringLiteral("KelvraLB服务器"));
    EXPECT_EQ(menu[2].port, 99);
}
