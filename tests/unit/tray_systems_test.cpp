#include "client/TraySystems.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TraySystems, RememberedKeysComeBackAndNothingElse) {
    QTemporaryDir home;
    // The user's configuration folder need not exist yet.
    const QString folder = home.filePath(QStringLiteral("config/Kelvra/Tolvane"));
    const QString file = QDir(folder).filePath(QString::fromLatin1(TraySystems::FileName));
    EXPECT_EQ(TraySystems::read(folder), QStringList());

    ASSERT_TRUE(TraySystems::write(folder, {QStringLiteral("tmfks"), QStringLiteral("W4")}).ok);
    EXPECT_EQ(TraySystems::read(folder),
              (QStringList{QStringLiteral("tmfks"), QStringLiteral("W4")}));

    // A file edited by hand or cut short: only whole keys of the catalogue, each once.
    const struct {
        QByteArray content;
        QStringList keys;
    } cases[] = {
        {"LB\r\nW4\n", {"LB", "W4"}},
        {"W4\nW4\nlb\n\nLB \nXX\n更多管理软件>>>\ntmfk", {"W4", "LB", "tmfk"}},
        {"", {}},
        {QByteArray(100000, 'W'), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.left(40).toStdString());
        QFile edited(file);
        ASSERT_TRUE(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
        edited.write(c.content);
        edited.close();
        EXPECT_EQ(TraySystems::read(folder), c.keys);
    }

    // Nothing in the notification area: nothing remembered.
    ASSERT_TRUE(TraySystems::write(folder, {}).ok);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(TraySystems::write(folder, {}).ok);
    // Without a configuration folder nothing is read or written.
    EXPECT_TRUE(TraySystems::write(QString(), {QStringLiteral("W4")}).ok);
    EXPECT_EQ(TraySystems::read(QString()), QStringList());
}
