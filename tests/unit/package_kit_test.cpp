// The update handed to PackageKit, against a stand-in for PackageKit with its D-Bus interface on a
// session bus of the test's own (ctest runs this under dbus-run-session).
#include "platform/packages/PackageKitUpdate.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The stand-in in `mode`, registered on the session bus once this returns.
std::unique_ptr<QProcess> startFakePackageKit(const QString& mode) {
    auto fake = std::make_unique<QProcess>();
    fake->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fake->start(QStringLiteral(TOLVANE_SYSTEM_PYTHON),
                {QStringLiteral(TOLVANE_FAKE_PACKAGEKIT), mode});
    EXPECT_TRUE(fake->waitForReadyRead(15000)) << "the stand-in did not start";
    return fake;
}

} // namespace

TEST(PackageKitUpdate, RefreshResolveUpdateAndWhyNot) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    EXPECT_FALSE(PackageKitUpdate::available(bus)) << "nothing answers before the stand-in runs";
    const struct {
        const char* mode;
        bool installed;
        const char* reason;
        bool updateStep; // whether the update itself was asked for
    } cases[] = {
        {"update", true, "", true},
        {"current", false, "已是最新版本", false},
        {"refused", false, "未获授权：用户取消了密码输入", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const auto fake = startFakePackageKit(QString::fromLatin1(c.mode));
        EXPECT_TRUE(PackageKitUpdate::available(bus));
        PackageKitUpdate update(QStringLiteral("tolvane"), bus);
        QSignalSpy progress(&update, &PackageKitUpdate::progress);
        QSignalSpy finished(&update, &PackageKitUpdate::finished);
        update.start();
        ASSERT_TRUE(finished.wait(15000));
        QCoreApplication::processEvents();
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished.at(0).at(0).toBool(), c.installed);
        EXPECT_EQ(finished.at(0).at(1).toString(), QString::fromUtf8(c.reason));

        QList<std::pair<PackageKitUpdate::Step, int>> steps;
        for (const QList<QVariant>& signal : progress)
            steps.append({signal.at(0).value<PackageKitUpdate::Step>(), signal.at(1).toInt()});
        // Each step starts with its percentage unknown; the refresh says half-way once.
        ASSERT_GE(steps.size(), 3);
        EXPECT_EQ(steps.at(0), std::make_pair(PackageKitUpdate::Step::Refresh, -1));
        EXPECT_EQ(steps.at(1), std::make_pair(PackageKitUpdate::Step::Refresh, 50));
        EXPECT_EQ(steps.at(2), std::make_pair(PackageKitUpdate::Step::Resolve, -1));
        const bool updateAsked = steps.contains({PackageKitUpdate::Step::Update, -1});
        EXPECT_EQ(updateAsked, c.updateStep);
        if (c.installed) {
            // 101 is PackageKit's "unknown".
            EXPECT_EQ(steps.mid(3), (QList<std::pair<PackageKitUpdate::Step, int>>{
                                        {PackageKitUpdate::Step::Update, -1},
                                        {PackageKitUpdate::Step::Update, 45},
                                        {PackageKitUpdate::Step::Update, -1}}));
        }
        fake->terminate();
        fake->waitForFinished(5000);
    }
}
