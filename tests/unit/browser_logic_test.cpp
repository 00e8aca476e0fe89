#include "browser/BridgeMessage.h"
#include "browser/CrashTally.h"
#include "browser/NotificationLimit.h"
#include "browser/WindowOpenLimit.h"
#include "browser/ZoomMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace tolvane;
using namespace std::chrono_literals;

TEST(CrashTally, ASecondEndWithinTheWindowShowsTheNotice) {
    using Response = CrashTally::Response;
    const struct {
        const char* name;
        std::vector<std::chrono::seconds> ends; // when the renderer ended
        std::vector<Response> expected;
    } cases[] = {
        {"the first end reloads", {0s}, {Response::Reload}},
        {"a second one within the minute", {0s, 59s}, {Response::Reload, Response::ShowNotice}},
        {"a second one a minute later", {0s, 60s}, {Response::Reload, Response::Reload}},
        {"measured from the end before, not the first",
         {0s, 61s, 100s},
         {Response::Reload, Response::Reload, Response::ShowNotice}},
        {"the notice again while it keeps ending",
         {0s, 10s, 20s, 200s},
         {Response::Reload, Response::ShowNotice, Response::ShowNotice, Response::Reload}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrashTally::TimePoint now;
        CrashTally tally(CrashTally::DefaultWindow, [&] { return now; });
        std::vector<Response> responses;
        for (const auto end : c.ends) {
            now = CrashTally::TimePoint(end);
            responses.push_back(tally.record());
        }
        EXPECT_EQ(responses, c.expected);
    }
}

class ZoomMemoryTest : public ::testing::Test {
protected:
    QString filePath() const { return folder.filePath(QStringLiteral("Kelvra/Tolvane/zoom.json")); }

    void writeFile(const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("Kelvra/Tolvane"))));
        QFile file(filePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder;
    ZoomMemory memory{folder.filePath(QStringLiteral("Kelvra/Tolvane"))};
};

TEST_F(ZoomMemoryTest, EachSystemKeepsItsOwnZoom) {
    EXPECT_EQ(memory.factorFor(QStringLiteral("W4")), 1.0);              // no file yet
    ASSERT_TRUE(memory.remember(QStringLiteral("W4"), 1.0 + 0.1 + 0.1)); // made the folder too
    ASSERT_TRUE(memory.remember(QStringLiteral("LB"), 0.8));
    ASSERT_TRUE(memory.remember(QStringLiteral("财管"), 1.5));

    // Read as a restarted program reads it.
    const ZoomMemory again(folder.filePath(QStringLiteral("Kelvra/Tolvane")));
    EXPECT_EQ(again.factorFor(QStringLiteral("W4")), 1.2);
    EXPECT_EQ(again.factorFor(QStringLiteral("LB")), 0.8);
    EXPECT_EQ(again.factorFor(QStringLiteral("财管")), 1.5);
    EXPECT_EQ(again.factorFor(QStringLiteral("tmfk")), 1.0);

    // Back to 100 % forgets the system's zoom; the others stay.
    ASSERT_TRUE(memory.remember(QStringLiteral("W4"), 1.0));
    EXPECT_EQ(again.factorFor(QStringLiteral("W4")), 1.0);
    EXPECT_EQ(again.factorFor(QStringLiteral("LB")), 0.8);
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("W4"));
}

TEST_F(ZoomMemoryTest, WhatIsNoZoomReadsAsTheDefault) {
    const struct {
        const char* content;
        qreal w4;
    } cases[] = {
        {"{\"W4\": 1.5}", 1.5},
        {"{\"W4\": 1.5", 1.0}, // cut short
        {"", 1.0},
        {"[1.5]", 1.0},
        {"{\"W4\": \"1.5\"}", 1.0},
        {"{\"W4\": 0}", 1.0},
        {"{\"W4\": 12}", 1.0},
        {"{\"W4\": -1.5}", 1.0},
        {"{\"W4\": 1.234}", 1.23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        writeFile(c.content);
        EXPECT_EQ(memory.factorFor(QStringLiteral("W4")), c.w4);
    }
    // A damaged file is replaced by a good one.
    ASSERT_TRUE(memory.remember(QStringLiteral("W4"), 0.9));
    EXPECT_EQ(memory.factorFor(QStringLiteral("W4")), 0.9);
}

TEST_F(ZoomMemoryTest, ZoomsAreBoundedToWhatTheEngineShows) {
    for (const auto& [given, kept] : std::initializer_list<std::pair<qreal, qreal>>{
             {0.1, 0.25}, {0.25, 0.25}, {5.0, 5.0}, {7.5, 5.0}, {1.0 + 0.1 + 0.1 + 0.1, 1.3}}) {
        SCOPED_TRACE(given);
        EXPECT_EQ(ZoomMemory::bounded(given), kept);
        ASSERT_TRUE(memory.remember(QStringLiteral("W4"), given));
        EXPECT_EQ(memory.factorFor(QStringLiteral("W4")), kept);
    }
}

TEST_F(ZoomMemoryTest, AFolderThatCannotHoldTheFileIsReported) {
    writeFile("{\"W4\": 1.5}");
    // A file where the folder should be: nobody, root included, can write below it.
    const ZoomMemory blocked(QDir(filePath()).filePath(QStringLiteral("sub")));
    QString error;
    EXPECT_FALSE(blocked.remember(QStringLiteral("W4"), 1.2, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("zoom.json"))) << error.toStdString();
    EXPECT_EQ(blocked.factorFor(QStringLiteral("W4")), 1.0);

    // Without a configuration folder nothing is kept, and nothing fails.
    const ZoomMemory none{QString()};
    EXPECT_TRUE(none.remember(QStringLiteral("W4"), 1.2));
    EXPECT_EQ(none.factorFor(QStringLiteral("W4")), 1.0);
}

// A window's notifications: a few per second, a few dozen per minute, the rest dropped and
// counted; whatever a page sends.
TEST(NotificationLimit, BurstsAndStreamsAreCut) {
    using namespace notificationlimits;
    const struct {
        const char* name;
        int count;                       // notifications sent,
        std::chrono::milliseconds every; // this far apart
        int shown;
    } cases[] = {
        {"a thousand at once", 1000, 0ms, PerSecond},
        {"one a second for two minutes", 120, 1000ms, 2 * PerMinute},
        {"ten a second for a minute", 600, 100ms, PerMinute},
        {"a slow stream passes whole", 20, 2500ms, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationLimit::TimePoint now;
        NotificationLimit limit([&] { return now; });
        int shown = 0;
        for (int i = 0; i < c.count; ++i, now += c.every)
            shown += limit.admit() ? 1 : 0;
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(limit.takeDropped(), c.count - c.shown);
        EXPECT_EQ(limit.takeDropped(), 0);
    }
}

TEST(NotificationLimit, TextsAreCut) {
    const QString face = QStringLiteral("\U0001F600"); // two UTF-16 units
    const struct {
        QString text;
        qsizetype length;
        QString cut;
    } cases[] = {
        {QStringLiteral("短"), 5, QStringLiteral("短")},
        {QStringLiteral("12345"), 5, QStringLiteral("12345")},
        {QStringLiteral("123456"), 5, QStringLiteral("1234…")},
        {QStringLiteral("123") + face + QStringLiteral("45"), 5, QStringLiteral("123…")},
        {QString(100000, QLatin1Char('x')), 300,
         QString(299, QLatin1Char('x')) + QStringLiteral("…")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationLimit::cut(c.text, c.length).toStdString(), c.cut.toStdString());
}

// New windows from pages: a few a minute without a gesture, none from a frame of another origin
// without one, never more than the system's limit at once.
TEST(WindowOpenLimit, ScriptsOpenAFewFramesOfOtherOriginsNone) {
    using namespace windowlimits;
    using Request = WindowOpenLimit::Request;
    const struct {
        const char* name;
        int count;
        std::chrono::milliseconds every;
        Request request;
        int opened;
    } cases[] = {
        {"a script in a loop", 1000, 0ms, {}, WithoutGesturePerMinute},
        {"a script for two minutes", 120, 1000ms, {}, 2 * WithoutGesturePerMinute},
        {"one every twenty seconds", 10, 20000ms, {}, 10},
        {"clicks", 50, 0ms, {true, false, 1}, 50},
        {"a frame of another origin", 10, 30000ms, {false, true, 1}, 0},
        {"a click in that frame", 5, 0ms, {true, true, 1}, 5},
        {"the system's windows are all open", 5, 30000ms, {true, false, PerSystem}, 0},
        {"one below", 5, 0ms, {true, false, PerSystem - 1}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WindowOpenLimit::TimePoint now;
        WindowOpenLimit limit([&] { return now; });
        int opened = 0;
        for (int i = 0; i < c.count; ++i, now += c.every) {
            const std::optional<QString> refused = limit.refusal(c.request);
            opened += refused ? 0 : 1;
            EXPECT_TRUE(!refused || !refused->isEmpty());
        }
        EXPECT_EQ(opened, c.opened);
    }
}

TEST(BridgeMessage, WhatAPageSendsIsReadOrRefused) {
    using Call = BridgeMessage::Call;
    const auto message = [](Call call, const char* request, const char* id = "",
                            const char* title = "", const char* body = "",
                            std::optional<Badge> badge = std::nullopt) {
        return BridgeMessage{call,
                             QString::fromUtf8(request),
                             QString::fromUtf8(id),
                             QString::fromUtf8(title),
                             QString::fromUtf8(body),
                             badge};
    };
    const auto badge = [&](std::optional<Badge> badge) {
        return message(Call::Badge, "r", "", "", "", badge);
    };
    const struct {
        const char* sent;
        std::optional<BridgeMessage> read;
    } cases[] = {
        {R"({"call":"permission","request":"p:1"})", message(Call::Permission, "p:1")},
        {R"({"call":"show","id":"p:2","title":"新消息","body":"明天开会"})",
         message(Call::Show, "", "p:2", "新消息", "明天开会")},
        {R"({"call":"show","id":"","title":"","body":""})", message(Call::Show, "")},
        {R"({"call":"close","id":"p:2","title":7})", message(Call::Close, "", "p:2")},
        // Counts as the standard converts them; a refused one is still answered.
        {R"({"call":"badge","request":"r","kind":"count","number":12.7})", badge(Badge::count(12))},
        {R"({"call":"badge","request":"r","kind":"count","number":2147483648})",
         badge(Badge::count(Badge::MaxCount))},
        {R"({"call":"badge","request":"r","kind":"count","number":-0.5})", badge(Badge::none())},
        {R"({"call":"badge","request":"r","kind":"count","number":2147483649})", badge({})},
        {R"({"call":"badge","request":"r","kind":"count","number":-1})", badge({})},
        {R"({"call":"badge","request":"r","kind":"count","number":"5"})", badge({})},
        {R"({"call":"badge","request":"r","kind":"count"})", badge({})},
        {R"({"call":"badge","request":"r","kind":"star","number":5})", badge({})},
        {R"({"call":"badge","request":"r","kind":"mark"})", badge(Badge::mark())},
        {R"({"call":"badge","request":"r","kind":"clear","number":9})", badge(Badge::none())},
        // Not one of the messages.
        {"", std::nullopt},
        {"show", std::nullopt},
        {R"(["show","p:2"])", std::nullopt},
        {R"({"call":"show","id":"p:2","title":"t","body":"b")", std::nullopt},
        {R"({"call":"Show","id":"p:2","title":"t","body":"b"})", std::nullopt},
        {R"({"call":["show"],"id":"p:2","title":"t","body":"b"})", std::nullopt},
        {R"({"call":"show","id":"p:2","title":"t","body":null})", std::nullopt},
        {R"({"call":"show","id":3,"title":"t","body":"b"})", std::nullopt},
        {R"({"call":"close"})", std::nullopt},
        {R"({"call":"permission","request":{}})", std::nullopt},
        {R"({"call":"badge","kind":"mark","number":0})", std::nullopt},
        {R"({"call":"badge","request":"r","number":3})", std::nullopt},
        {R"({"call":"badge","request":"r","kind":"count","number":1e400})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(BridgeMessage::decode(QString::fromUtf8(c.sent)), c.read);
    }

    // A message of the longest length is read; one character more is refused unread.
    const QString head = QStringLiteral(R"({"call":"show","id":"p:3","title":"t","body":")");
    const QString longest =
        head + QString(notificationlimits::MessageLength - head.size() - 2, QLatin1Char('x')) +
        QStringLiteral("\"}");
    ASSERT_EQ(longest.size(), notificationlimits::MessageLength);
    const std::optional<BridgeMessage> read = BridgeMessage::decode(longest);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->body.size(), notificationlimits::MessageLength - head.size() - 2);
    EXPECT_FALSE(BridgeMessage::decode(QString(longest).insert(head.size(), QLatin1Char('x'))));
}
