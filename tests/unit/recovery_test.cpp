#include "LoopbackServer.h"
#include "client/RecoveryRules.h"
#include "client/RetrySchedule.h"
#include "client/SystemRecovery.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace tolvane;
using namespace tolvane::test;
using namespace std::chrono_literals;

namespace {

LoopbackServer::Route page(const QByteArray& body) {
    LoopbackServer::Route route;
    route.body = body;
    route.contentType = "text/html; charset=utf-8";
    return route;
}

} // namespace

TEST(RetrySchedule, BacksOffToHalfAMinuteAndStartsAgainOnASignal) {
    // s: start, f: a retry failed, n: a signal, +: ten seconds pass. After each step the time
    // until the next retry is due, in milliseconds.
    const struct {
        const char* name;
        double jitter;
        std::string steps;
        std::vector<long long> untilDue;
        int retries; // at the end
    } cases[] = {
        {"back-off without jitter",
         0.0,
         "sffffff",
         {2000, 5000, 10000, 20000, 30000, 30000, 30000},
         6},
        {"never longer than the cap, never given up",
         0.0,
         "sfffffffffff",
         {2000, 5000, 10000, 20000, 30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000},
         11},
        {"the largest jitter adds a tenth", 1.0, "sffff", {2200, 5500, 11000, 22000, 33000}, 4},
        {"half the jitter adds a twentieth", 0.5, "sff", {2100, 5250, 10500}, 2},
        {"a signal: due at once, then the back-off again",
         0.0,
         "sffffnff",
         {2000, 5000, 10000, 20000, 30000, 0, 2000, 5000},
         6},
        {"a signal while a retry is due counts no retry", 0.0, "snnf", {2000, 0, 0, 2000}, 1},
        {"time passes towards the retry", 0.0, "sff+", {2000, 5000, 10000, 0}, 2},
        {"a fresh start forgets the retries", 0.0, "sfffs", {2000, 5000, 10000, 20000, 2000}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RetrySchedule::TimePoint now;
        RetrySchedule schedule([&] { return now; }, [&] { return c.jitter; });
        std::vector<long long> untilDue;
        for (const char step : c.steps) {
            switch (step) {
            case 's':
                schedule.start();
                break;
            case 'f':
                schedule.failed();
                break;
            case 'n':
                schedule.retryNow();
                break;
            case '+':
                now += 10s;
                break;
            }
            untilDue.push_back(schedule.untilDue().count());
        }
        EXPECT_EQ(untilDue, c.untilDue);
        EXPECT_EQ(schedule.retries(), c.retries);
    }
}

TEST(RetrySchedule, JitterStaysWithinATenthAndSpreadsWindows) {
    // The program's own jitter: each delay within [step, step + a tenth], and windows that
    // began together do not all ask at the same moment.
    const RetrySchedule::TimePoint now;
    std::vector<long long> first;
    for (int window = 0; window < 200; ++window) {
        RetrySchedule schedule([&] { return now; });
        schedule.start();
        first.push_back(schedule.untilDue().count());
        for (int retry = 0; retry < 8; ++retry) {
            const long long step = std::size(RetrySchedule::Steps) > std::size_t(retry + 1)
                                       ? RetrySchedule::Steps[retry + 1].count()
                                       : 30000;
            schedule.failed();
            const long long delay = schedule.untilDue().count();
            ASSERT_GE(delay, step);
            ASSERT_LE(delay, step + step / 10);
        }
    }
    for (const long long delay : first) {
        EXPECT_GE(delay, 2000);
        EXPECT_LE(delay, 2200);
    }
    std::sort(first.begin(), first.end());
    EXPECT_GT(std::unique(first.begin(), first.end()) - first.begin(), 50);
}

TEST(RecoveryRules, WhatPassesByItselfAndWhatWaitsForTheUser) {
    using Fallback = SystemAddress::Fallback;
    const struct {
        Fallback why;
        bool retries;
    } fallbacks[] = {
        {Fallback::LookupFailed, true}, {Fallback::Unreachable, true},  {Fallback::TimedOut, true},
        {Fallback::BadStatus, true},    {Fallback::EmptyPage, true},    {Fallback::Broken, true},
        {Fallback::Proxy, true},        {Fallback::Certificate, false}, {Fallback::Refused, false},
        {Fallback::None, false},
    };
    for (const auto& c : fallbacks)
        EXPECT_EQ(RecoveryRules::retries(c.why), c.retries) << static_cast<int>(c.why);

    const struct {
        int code;
        const char* name;
        bool retries;
    } loadErrors[] = {
        {-102, "connection refused", true},
        {-105, "name not resolved", true},
        {-109, "address unreachable", true},
        {-118, "connection timed out", true},
        {-7, "timed out", true},
        {-101, "connection reset", true},
        {-100, "connection closed", true},
        {-324, "empty response", true},
        {-130, "proxy connection failed", true},
        {-21, "network changed", true},
        {-106, "internet disconnected", true},
        {-3, "aborted: the user's Esc, or the page went elsewhere", false},
        {-200, "certificate common name invalid", false},
        {-201, "certificate date invalid", false},
        {-202, "certificate authority invalid", false},
        {-310, "too many redirects", false},
        {404, "a status the server answered", false},
        {503, "a status the server answered", false},
        {0, "no error", false},
    };
    for (const auto& c : loadErrors)
        EXPECT_EQ(RecoveryRules::retriesLoadError(c.code), c.retries) << c.code << " " << c.name;
}

// A window's recovery against real servers on loopback, the retries asked for by signals so
// that nothing waits for the schedule (but the one test of the schedule's own retry).
class SystemRecoveryTest : public ::testing::Test {
protected:
    static constexpr quint16 Port = 18093; // free in the test's own network namespace

    void SetUp() override { writeAddress("127.0.0.1"); }

    void writeAddress(const QByteArray& z) {
        QFile file(folder.filePath(QStringLiteral("ip-sys.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(z + "\r\n");
    }

    std::unique_ptr<SystemRecovery> recovery() {
        const auto input = [this] {
            SystemCheck::Input in;
            in.folders = {folder.path(), QString()};
            in.addressFile = QStringLiteral("ip-sys.txt");
            in.addressSuffix = QStringLiteral(":%1/SYS/").arg(Port);
            in.vendorSite = QStringLiteral("http://127.0.0.1:1");
            return in;
        };
        return std::make_unique<SystemRecovery>(input, SystemCheck::Fetcher(&fetchPage), &pool,
                                                nullptr);
    }

    QString home() const { return QStringLiteral("http://127.0.0.1:%1/SYS/").arg(Port); }

    QTemporaryDir folder;
    QThreadPool pool;
};

TEST_F(SystemRecoveryTest, RetriesUntilTheServerAnswersThenLoadsWhatFailed) {
    const struct {
        const char* name;
        QString failedPage; // empty: the window shows the fallback page
        QString loaded;
    } cases[] = {
        {"the fallback page: the system's address", QString(), home()},
        {"an error page: the page that failed",
         QStringLiteral("http://127.0.0.1:%1/SYS/report?month=3").arg(Port),
         QStringLiteral("http://127.0.0.1:%1/SYS/report?month=3").arg(Port)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto waiting = recovery();
        QSignalSpy waitingChanged(waiting.get(), &SystemRecovery::waitingChanged);
        QSignalSpy failed(waiting.get(), &SystemRecovery::retryFailed);
        QSignalSpy recovered(waiting.get(), &SystemRecovery::recovered);
        if (c.failedPage.isEmpty())
            waiting->waitForSystem();
        else
            waiting->waitForPage(QUrl(c.failedPage));
        EXPECT_TRUE(waiting->isWaiting());
        EXPECT_EQ(waiting->nextRetry(), 1);
        EXPECT_GE(waiting->secondsToNextRetry(), 2);

        // Nobody listens yet: the retry fails, and the next one is scheduled.
        waiting->retryNow();
        ASSERT_TRUE(failed.wait(8000));
        EXPECT_EQ(failed.at(0).at(0).value<SystemCheck::Result>().why,
                  SystemAddress::Fallback::Unreachable);
        EXPECT_TRUE(recovered.isEmpty());
        EXPECT_EQ(waiting->nextRetry(), 2);
        EXPECT_GE(waiting->secondsToNextRetry(), 1); // 2 s after a signal
        EXPECT_LE(waiting->secondsToNextRetry(), 3);

        LoopbackServer server(Port);
        server.setRoute(QStringLiteral("/SYS/"), page("<html>SYS</html>"));
        waiting->retryNow();
        ASSERT_TRUE(recovered.wait(8000));
        EXPECT_EQ(recovered.at(0).at(1).toUrl(), QUrl(c.loaded));
        EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/SYS/")}); // the probe only
        // Waiting until the page is back.
        EXPECT_TRUE(waiting->isWaiting());
        waiting->stop();
        EXPECT_FALSE(waiting->isWaiting());
        EXPECT_EQ(waitingChanged.size(), 2);
    }
}

TEST_F(SystemRecoveryTest, ReadsTheAddressFileAgainAndStopsForWhatWaitsForTheUser) {
    LoopbackServer server(Port);
    server.setRoute(QStringLiteral("/SYS/"), page("<html>SYS</html>"));
    // Nothing listens on 127.0.0.2 at the port.
    writeAddress("127.0.0.2");
    auto waiting = recovery();
    QSignalSpy failed(waiting.get(), &SystemRecovery::retryFailed);
    QSignalSpy recovered(waiting.get(), &SystemRecovery::recovered);
    QSignalSpy needsUser(waiting.get(), &SystemRecovery::needsUser);
    waiting->waitForSystem();
    waiting->retryNow();
    ASSERT_TRUE(failed.wait(8000));

    // The user mends the file: the next retry finds the system there.
    writeAddress("127.0.0.1");
    waiting->retryNow();
    ASSERT_TRUE(recovered.wait(8000));
    EXPECT_EQ(recovered.at(0).at(0).value<SystemCheck::Result>().z, QStringLiteral("127.0.0.1"));

    // It goes again, and now the server's page says that the system does not exist: that is
    // its own answer, and the retries end.
    server.setRoute(QStringLiteral("/SYS/"), page("网站不存在"));
    waiting->waitForPage(QUrl(home()));
    waiting->retryNow();
    ASSERT_TRUE(needsUser.wait(8000));
    EXPECT_EQ(needsUser.at(0).at(0).value<SystemCheck::Result>().why,
              SystemAddress::Fallback::Refused);
    EXPECT_FALSE(waiting->isWaiting());
}

TEST_F(SystemRecoveryTest, TheScheduleRetriesWithoutASignal) {
    LoopbackServer server(Port);
    server.setRoute(QStringLiteral("/SYS/"), page("<html>SYS</html>"));
    auto waiting = recovery();
    QSignalSpy recovered(waiting.get(), &SystemRecovery::recovered);
    waiting->waitForSystem();
    EXPECT_TRUE(server.requests().isEmpty()); // no check before the first step
    ASSERT_TRUE(recovered.wait(10000));
    EXPECT_EQ(server.requests(), QStringList{QStringLiteral("/SYS/")});
}
