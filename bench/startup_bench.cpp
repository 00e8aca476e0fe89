#include "Bench.h"

#include "LoopbackServer.h"
#include "ScriptedDesktop.h"
#include "client/Form1.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>

namespace tolvane::bench {
namespace {

// How long a client window takes to come up and to point its browser at a loopback system,
// and the longest pause of the event loop while a system keeps it waiting.
int runStartup() {
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("ip-W4.txt")));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("127.0.0.1\r\n");
    file.close();
    test::LoopbackServer system(2000);
    test::LoopbackServer::Route page;
    page.body = "<html><body>W4</body></html>";
    page.contentType = "text/html; charset=utf-8";
    system.setRoute(QStringLiteral("/W4/"), page);
    test::ScriptedDesktop desktop;
    desktop.folder = folder.path();

    // Opens one window; returns {ms until visible, ms until the browser was pointed, longest
    // pause of the event loop in between}.
    const auto openOne = [&] {
        auto* window = new Form1(desktop, QStringLiteral("W4"));
        QElapsedTimer clock;
        qint64 lastTick = 0;
        qint64 longestPause = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            longestPause = std::max(longestPause, now - lastTick);
            lastTick = now;
        });
        QEventLoop loop;
        QObject::connect(window, &Form1::startupFinished, &loop, &QEventLoop::quit);
        clock.start();
        ticker.start();
        window->open();
        const double visibleMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        longestPause = std::max(longestPause, clock.elapsed());
        lastTick = clock.elapsed();
        loop.exec();
        const double navigatedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        delete window;
        return std::array<double, 3>{visibleMs, navigatedMs, static_cast<double>(longestPause)};
    };

    openOne(); // the browser engine starts with the first window
    constexpr int Count = 20;
    std::vector<std::array<double, 3>> runs;
    runs.reserve(Count);
    for (int i = 0; i < Count; ++i)
        runs.push_back(openOne());
    const auto column = [&](std::size_t index) {
        std::vector<double> values;
        for (const auto& run : runs)
            values.push_back(run[index]);
        return summarize(values);
    };
    const Timings visible = column(0);
    report("client window visible", visible, "< 100 ms", visible.p95Ms < 100.0);
    report("client window pointed at a loopback system", column(1), "none", true);

    // A system that accepts and never answers: the probe waits for its receive deadline.
    page.mode = test::LoopbackServer::Mode::Hang;
    system.setRoute(QStringLiteral("/W4/"), page);
    runs.clear();
    for (int i = 0; i < 5; ++i)
        runs.push_back(openOne());
    const Timings stall = column(2);
    report("longest event-loop pause while the system does not answer", stall,
           "no pause over 50 ms", std::max_element(runs.begin(), runs.end(), [](auto& a, auto& b) {
                                      return a[2] < b[2];
                                  })->at(2) <= 50.0);
    return 0;
}

const Registration startupBench("startup", &runStartup);

} // namespace
} // namespace tolvane::bench
