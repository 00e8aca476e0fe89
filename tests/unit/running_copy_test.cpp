#include "platform/RunningCopy.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace tolvane;

namespace {

// What a copy that ended abruptly leaves behind: a socket file nobody listens on.
void leaveStaleSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    ASSERT_LT(static_cast<size_t>(name.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
}

} // namespace

TEST(RunningCopy, TheFirstCopyListensAndLaterOnesReachIt) {
    const struct {
        const char* name;
        bool staleSocket; // a copy before ended abruptly
    } cases[] = {{"fresh", false}, {"after a crash", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString channel = dir.filePath(QStringLiteral("tolvane.socket"));
        if (c.staleSocket)
            leaveStaleSocket(channel);

        RunningCopy first(channel);
        ASSERT_TRUE(first.listen());
        QSignalSpy asked(&first, &RunningCopy::comeForwardRequested);
        RunningCopy second(channel);
        EXPECT_FALSE(second.listen()) << "two copies listen on one channel";
        EXPECT_TRUE(second.askToComeForward());
        ASSERT_TRUE(asked.wait(3000));
        QTest::qWait(50);
        EXPECT_EQ(asked.size(), 1);
        EXPECT_TRUE(first.isListening());
    }
}

TEST(RunningCopy, ACopyNeverAsksItselfAndStrangersAreIgnored) {
    QTemporaryDir dir;
    const QString channel = dir.filePath(QStringLiteral("tolvane.socket"));
    RunningCopy only(channel);
    ASSERT_TRUE(only.listen());
    QSignalSpy asked(&only, &RunningCopy::comeForwardRequested);

    QLocalSocket stranger;
    stranger.connectToServer(channel);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write(QByteArray(4096, 'x') + "\ncome-forward please\n");
    ASSERT_TRUE(stranger.waitForBytesWritten(1000));
    QTest::qWait(200);
    EXPECT_EQ(asked.size(), 0);

    // The copy that has to end asks the others, never itself.
    EXPECT_FALSE(only.askToComeForward());
    EXPECT_FALSE(only.isListening());
    QTest::qWait(200);
    EXPECT_EQ(asked.size(), 0);

    EXPECT_FALSE(RunningCopy(QString()).listen());
}
