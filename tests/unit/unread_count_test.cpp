#include "client/NotifyIconRecord.h"
#include "core/UnreadBoard.h"
#include "core/UnreadCount.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace tolvane;

namespace {

// One thing that happens to a window, and what its icon shows afterwards.
struct Step {
    enum Event {
        PageSets,
        PageMarks,
        PageClears,
        Notification,
        Activated,
        Deactivated,
        PageGone,
        Reset
    };
    Event event;
    quint64 number; // for PageSets
    Badge shown;
};

bool apply(UnreadCount& count, const Step& step) {
    switch (step.event) {
    case Step::PageSets:
        return count.pageSet(Badge::count(step.number));
    case Step::PageMarks:
        return count.pageSet(Badge::mark());
    case Step::PageClears:
        return count.pageSet(Badge::none());
    case Step::Notification:
        return count.notificationShown();
    case Step::Activated:
        return count.setActive(true);
    case Step::Deactivated:
        return count.setActive(false);
    case Step::PageGone:
        return count.pageGone();
    case Step::Reset:
        return count.reset();
    }
    return false;
}

Badge n(quint64 number) {
    return Badge::count(number);
}

} // namespace

TEST(UnreadCount, ThePageOwnsItsCountElseNotificationsWhileNotActive) {
    const Badge none = Badge::none(), mark = Badge::mark();
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"notifications while not active, read on activation",
         {{Step::Notification, 0, n(1)},
          {Step::Notification, 0, n(2)},
          {Step::Notification, 0, n(3)},
          {Step::Activated, 0, none},
          {Step::Notification, 0, none}, // seen by the user at once
          {Step::Deactivated, 0, none},
          {Step::Notification, 0, n(1)}}},
        {"the page's count holds over notifications until it clears it",
         {{Step::Notification, 0, n(1)},
          {Step::PageSets, 7, n(7)},
          {Step::Notification, 0, n(7)},
          {Step::PageClears, 0, n(2)}, // the notifications counted meanwhile come back
          {Step::Activated, 0, none}}},
        {"activation leaves the page's count alone",
         {{Step::PageSets, 4, n(4)}, {Step::Activated, 0, n(4)}, {Step::PageSets, 0, none}}},
        {"a mark without a number, and a number after it",
         {{Step::PageMarks, 0, mark}, {Step::PageSets, 120, n(120)}, {Step::PageMarks, 0, mark}}},
        {"the page goes (another document, a renderer crash): notifications stay",
         {{Step::Notification, 0, n(1)},
          {Step::PageSets, 9, n(9)},
          {Step::PageGone, 0, n(1)},
          {Step::PageSets, 9, n(9)}}},
        {"a reload or close takes everything",
         {{Step::Notification, 0, n(1)},
          {Step::PageMarks, 0, mark},
          {Step::Reset, 0, none},
          {Step::PageGone, 0, none}}},
        {"the largest count",
         {{Step::PageSets, Badge::MaxCount, n(Badge::MaxCount)},
          {Step::PageSets, quint64(Badge::MaxCount) + 5, n(Badge::MaxCount)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UnreadCount count;
        Badge before = count.badge();
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(index++);
            const bool changed = apply(count, step);
            EXPECT_EQ(count.badge(), step.shown);
            EXPECT_EQ(changed, step.shown != before);
            before = step.shown;
        }
    }
}

TEST(UnreadCount, WhatAPageMayPassAndHowItShows) {
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double given;
        std::optional<quint32> accepted;
    } counts[] = {
        {0, 0u},
        {3, 3u},
        {3.9, 3u}, // truncated, as [EnforceRange] does
        {-0.5, 0u},
        {2147483648.0, 2147483648u},
        {2147483649.0, std::nullopt},
        {-1, std::nullopt},
        {std::nan(""), std::nullopt},
        {infinity, std::nullopt},
        {-infinity, std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& c : counts)
        EXPECT_EQ(UnreadCount::acceptCount(c.given), c.accepted) << c.given;

    const struct {
        Badge badge;
        const char* label;
        const char* tip;
    } shown[] = {
        {n(3), "3", "W4系统：3 条新消息"},
        {n(99), "99", "W4系统：99 条新消息"},
        {n(100), "99+", "W4系统：100 条新消息"},
        {n(Badge::MaxCount), "99+", "W4系统：2147483648 条新消息"},
        {Badge::mark(), "", "W4系统：有新消息"},
        {Badge::none(), "", "Kelvra客户端仍在运行，双击图标可恢复窗口"},
    };
    for (const auto& c : shown) {
        EXPECT_EQ(c.badge.label(), QString::fromUtf8(c.label));
        EXPECT_EQ(NotifyIconRecord::tipFor(QStringLiteral("W4"), c.badge),
                  QString::fromUtf8(c.tip));
    }

    EXPECT_TRUE(Badge::grew(Badge::none(), Badge::mark()));
    EXPECT_TRUE(Badge::grew(Badge::mark(), n(1)));
    EXPECT_TRUE(Badge::grew(n(2), n(3)));
    EXPECT_FALSE(Badge::grew(n(3), n(2)));
    EXPECT_FALSE(Badge::grew(n(3), Badge::mark()));
    EXPECT_FALSE(Badge::grew(n(3), Badge::none()));
}

TEST(UnreadBoard, SumsOverWindowsAndSystems) {
    UnreadBoard board;
    QSignalSpy changed(&board, &UnreadBoard::changed);
    const int w4a = 0, w4b = 0, lb = 0, tmfk = 0;
    const QString W4 = QStringLiteral("W4"), LB = QStringLiteral("LB");
    board.set(&w4a, W4, n(3));
    board.set(&w4b, W4, n(2));
    board.set(&lb, LB, Badge::mark());
    EXPECT_EQ(board.total(), n(5));
    EXPECT_EQ(board.forSystem(W4), n(5));
    EXPECT_EQ(board.forSystem(LB), Badge::mark());
    EXPECT_EQ(board.forSystem(QStringLiteral("tmfk")), Badge::none());
    EXPECT_EQ(changed.count(), 3);
    board.set(&w4b, W4, n(2)); // nothing new
    EXPECT_EQ(changed.count(), 3);

    board.set(&tmfk, QStringLiteral("tmfk"), n(Badge::MaxCount));
    EXPECT_EQ(board.total(), n(Badge::MaxCount)); // a sum stops at the largest count

    board.remove(&tmfk);
    board.set(&w4a, W4, Badge::none());
    board.remove(&w4b);
    EXPECT_EQ(board.total(), Badge::mark()); // only a mark is left
    board.remove(&lb);
    board.remove(&lb);
    EXPECT_EQ(board.total(), Badge::none());
    EXPECT_EQ(changed.count(), 8);
}
