#include "browser/CrashTally.h"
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
