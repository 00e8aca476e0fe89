#include "platform/session/RunningCopy.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <utility>
#include <vector>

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

// What the running copy answered `caller`, once it has answered `size` bytes or a moment has
// passed; this thread runs the running copy's event loop meanwhile.
QByteArray answerTo(QLocalSocket& caller, qsizetype size) {
    if (size > 0)
        (void)QTest::qWaitFor([&caller, size] { return caller.bytesAvailable() >= size; }, 3000);
    else
        QTest::qWait(100);
    return caller.readAll();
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

// Copies started by one double click reach their channel at the same moment: exactly one of
// them listens, and the others find it.
TEST(RunningCopy, OfCopiesStartedAtOnceExactlyOneListens) {
    constexpr int Copies = 3;
    QTemporaryDir dir;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        const QString channel = dir.filePath(QStringLiteral("tolvane-%1.socket").arg(round));
        std::atomic<int> ready{0}, done{0};
        const auto start = [&] {
            return std::async(std::launch::async, [&] {
                RunningCopy copy(channel);
                for (++ready; ready < Copies;) {
                }
                const std::pair<bool, bool> seen{copy.listen(), copy.anotherCopyListens()};
                // Each copy stays until all have looked.
                for (++done; done < Copies;) {
                }
                return seen;
            });
        };
        std::vector<std::future<std::pair<bool, bool>>> copies;
        for (int i = 0; i < Copies; ++i)
            copies.push_back(start());
        int listening = 0;
        for (auto& copy : copies) {
            const auto [listens, findsAnother] = copy.get();
            listening += listens ? 1 : 0;
            EXPECT_TRUE(listens || findsAnother)
                << "a copy neither listens nor finds one that does";
        }
        EXPECT_EQ(listening, 1);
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

TEST(RunningCopy, RequestsAreToldApartAndOnlyWellFormedOnesAreTaken) {
    QTemporaryDir dir;
    const QString channel = dir.filePath(QStringLiteral("tolvane.socket"));
    RunningCopy running(channel);
    ASSERT_TRUE(running.listen());
    running.acceptOpenRequests({QStringLiteral("W4"), QStringLiteral("LB")});
    QSignalSpy forward(&running, &RunningCopy::comeForwardRequested);
    QSignalSpy open(&running, &RunningCopy::openRequested);

    const struct {
        QByteArray sent;
        int comeForward;
        QStringList opened;
        QByteArray answer;
    } cases[] = {
        {"come-forward\n", 1, {}, "ok\n"},
        {"open W4\n", 0, {"W4"}, "ok\n"},
        {"come-forward\nopen LB\n", 1, {"LB"}, "ok\nok\n"},
        {"token wayland t-1\nopen W4\n", 0, {"W4"}, "ok\n"},
        {"token mir t-1\nopen W4\n", 0, {}, ""},
        // No report is given here: the request is refused.
        {"diagnose\n", 0, {}, ""},
        {"diagnose \n", 0, {}, ""},
        // Malformed or unknown: nothing happens and nothing is answered.
        {"open tmfk\n", 0, {}, ""}, // a key this copy does not accept
        {"open w4\n", 0, {}, ""},
        {"open  W4\n", 0, {}, ""},
        {"open W4 \n", 0, {}, ""},
        {"open W4\r\n", 0, {}, ""},
        {"OPEN W4\n", 0, {}, ""},
        {"open\n", 0, {}, ""},
        {"open \n", 0, {}, ""},
        {"come-forward W4\n", 0, {}, ""},
        {"open W4", 0, {}, ""}, // no line end: not a request yet
        {"open " + QByteArray(100, 'W') + "\n", 0, {}, ""},
        {"open tmfk\ncome-forward\n", 0, {}, ""}, // the connection ends at the bad line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        forward.clear();
        open.clear();
        QLocalSocket caller;
        caller.connectToServer(channel);
        ASSERT_TRUE(caller.waitForConnected(1000));
        caller.write(c.sent);
        ASSERT_TRUE(caller.waitForBytesWritten(1000));
        EXPECT_EQ(answerTo(caller, c.answer.size()), c.answer);
        EXPECT_EQ(forward.size(), c.comeForward);
        QStringList opened;
        for (const QList<QVariant>& signal : std::as_const(open))
            opened << signal.at(0).toString();
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(RunningCopy, ALaterCopyHandsOverASystemAndRequestsAtOnceAreAllTaken) {
    QTemporaryDir dir;
    const QString channel = dir.filePath(QStringLiteral("tolvane.socket"));
    RunningCopy running(channel);
    ASSERT_TRUE(running.listen());
    running.acceptOpenRequests(
        {QStringLiteral("W4"), QStringLiteral("LB"), QStringLiteral("tmfk")});
    QSignalSpy open(&running, &RunningCopy::openRequested);

    // Two callers have written before the running copy reads either.
    QLocalSocket first, second;
    for (QLocalSocket* caller : {&first, &second}) {
        caller->connectToServer(channel);
        ASSERT_TRUE(caller->waitForConnected(1000));
    }
    first.write("open LB\n");
    second.write("open tmfk\n");
    ASSERT_TRUE(first.waitForBytesWritten(1000) && second.waitForBytesWritten(1000));
    for (QLocalSocket* caller : {&first, &second})
        EXPECT_EQ(answerTo(*caller, 3), QByteArray("ok\n"));
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ((QStringList{open.at(0).at(0).toString(), open.at(1).at(0).toString()}),
              (QStringList{QStringLiteral("LB"), QStringLiteral("tmfk")}));

    // A later copy's own calls block until the running copy has answered: they run on a thread
    // of their own while this one serves.
    open.clear();
    auto later = std::async(std::launch::async, [&channel] {
        RunningCopy copy(channel);
        return std::vector<bool>{copy.listen(), copy.anotherCopyListens(),
                                 copy.askToOpen(QStringLiteral("W4")),
                                 copy.askToOpen(QStringLiteral("tmfks"))};
    });
    while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    // It does not listen, finds this copy, is heard, and hears of a key this copy refuses.
    EXPECT_EQ(later.get(), (std::vector<bool>{false, true, true, false}));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), QStringLiteral("W4"));
}

TEST(RunningCopy, ALaterCopyGetsTheRunningCopysReport) {
    QTemporaryDir dir;
    const QString channel = dir.filePath(QStringLiteral("tolvane.socket"));
    RunningCopy running(channel);
    ASSERT_TRUE(running.listen());
    const auto askLater = [&channel] {
        return std::async(std::launch::async, [&channel] {
            RunningCopy copy(channel);
            return copy.askForReport();
        });
    };
    const auto answered = [](std::future<std::optional<QString>>& later) {
        while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(10);
        return later.get();
    };

    // A copy that gives no report refuses the request.
    auto refused = askLater();
    EXPECT_FALSE(answered(refused));

    // The report is the whole answer, however long, and the running copy listens on.
    const QString report = QStringLiteral("Tolvane 诊断信息\n") + QString(300000, QLatin1Char('x'));
    running.answerReports([&report] { return report; });
    auto later = askLater();
    EXPECT_EQ(answered(later), report);
    EXPECT_TRUE(running.isListening());

    // Nobody listens: no report.
    EXPECT_FALSE(RunningCopy(dir.filePath(QStringLiteral("nobody.socket"))).askForReport());
}

// The token a later copy was started with goes with its request to the running copy, and a
// running copy of an older version, which knows no token line, still takes the request.
TEST(RunningCopy, ALaterCopyHandsOverItsTokenWithItsRequest) {
    QTemporaryDir dir;
    const struct {
        const char* name;
        ActivationToken token;
        bool older; // the running copy refuses token lines
    } cases[] = {
        {"wayland", ActivationToken::wayland(QStringLiteral("0a1b2c3d")), false},
        {"x11", ActivationToken::x11(QStringLiteral("host-1234-launch_TIME4711")), false},
        {"none", {}, false},
        {"older running copy", ActivationToken::wayland(QStringLiteral("0a1b2c3d")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString channel =
            dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        QLocalServer older;
        std::optional<RunningCopy> running;
        QList<std::pair<QString, ActivationToken>> heard; // the request ("" to come forward)
        if (c.older) {
            // What a copy of the version before answers: "ok" to an open request it knows, and
            // the end of the connection at any other line.
            ASSERT_TRUE(older.listen(channel));
            QObject::connect(&older, &QLocalServer::newConnection, [&] {
                QLocalSocket* caller = older.nextPendingConnection();
                QObject::connect(caller, &QLocalSocket::readyRead, caller, [&heard, caller] {
                    while (caller->canReadLine()) {
                        const QByteArray line = caller->readLine();
                        if (line == "come-forward\n") {
                            heard.append({QString(), {}});
                        } else if (line == "open W4\n") {
                            heard.append({QStringLiteral("W4"), {}});
                            caller->write("ok\n");
                        } else {
                            caller->abort();
                            return;
                        }
                    }
                });
            });
        } else {
            running.emplace(channel);
            ASSERT_TRUE(running->listen());
            running->acceptOpenRequests({QStringLiteral("W4")});
            QObject::connect(&*running, &RunningCopy::comeForwardRequested,
                             [&heard](const ActivationToken& token) {
                                 heard.append({QString(), token});
                             });
            QObject::connect(&*running, &RunningCopy::openRequested,
                             [&heard](const QString& key, const ActivationToken& token) {
                                 heard.append({key, token});
                             });
        }
        auto later = std::async(std::launch::async, [&channel, token = c.token] {
            RunningCopy copy(channel);
            copy.handOver(token);
            return std::vector<bool>{copy.askToOpen(QStringLiteral("W4")), copy.askToComeForward()};
        });
        while (later.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QTest::qWait(10);
        EXPECT_EQ(later.get(), (std::vector<bool>{true, true}));
        ASSERT_TRUE(QTest::qWaitFor([&heard] { return heard.size() >= 2; }, 3000));
        QTest::qWait(50);
        const ActivationToken expected = c.older ? ActivationToken() : c.token;
        EXPECT_EQ(heard, (QList<std::pair<QString, ActivationToken>>{
                             {QStringLiteral("W4"), expected}, {QString(), expected}}));
        running.reset();
        older.close();
    }
}
