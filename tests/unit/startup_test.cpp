#include "LoopbackServer.h"
#include "ScriptedDesktop.h"
#include "client/SystemRecovery.h"
#include "client/SystemStartup.h"
#include "core/SystemCatalogue.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

constexpr quint16 Port = 18094; // free in the test's own network namespace

// A window that writes down what the start-up asks of it, the fallback page by its reason.
class RecordingWindow final : public StartupWindow {
public:
    QStringList calls;
    bool takesFallback = true; // false: a window a page opened, where the page decides
    QUrl fallback;

    void loadWithheld(const QUrl& home) override {
        calls << QStringLiteral("withheld ") + home.toString();
    }
    void showSystem(const QUrl& home) override {
        calls << QStringLiteral("system ") + home.toString();
    }
    bool showFallback(const QUrl& page) override {
        calls << QStringLiteral("fallback ") + reason(page);
        if (takesFallback)
            fallback = page;
        return takesFallback;
    }
    void navigateToFallback(const QUrl& page) override {
        calls << QStringLiteral("navigate fallback ") + reason(page);
        fallback = page;
    }
    void loadRecovered(const QUrl& home, const QUrl& url) override {
        calls << QStringLiteral("recovered ") + home.toString() + QLatin1Char(' ') + url.toString();
        fallback.clear();
    }
    QUrl expectedFallback() const override { return fallback; }
    bool showsFallback() const override { return !fallback.isEmpty(); }
    void showRetry(int retry, int) override { calls << QStringLiteral("retry %1").arg(retry); }
    void showLoadingView() override { calls << QStringLiteral("loading view"); }

    static QString reason(const QUrl& page) {
        return QUrlQuery(page).queryItemValue(QStringLiteral("why"));
    }
};

LoopbackServer::Route page(const QByteArray& body, int status = 200) {
    LoopbackServer::Route route;
    route.status = status;
    route.body = body;
    route.contentType = "text/html; charset=utf-8";
    return route;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST(SystemStartup, TellsTheWindowWhatTheServerAnswered) {
    const QString home = QStringLiteral("http://127.0.0.1:%1/SYS/").arg(Port);
    const struct {
        const char* name;
        QByteArray addressLine;
        std::optional<LoopbackServer::Route> answer; // none: nobody listens
        bool takesFallback;
        QStringList calls;
        bool waiting; // for the system, retried by itself
        QStringList serverAsked;
    } cases[] = {
        {"the system is there",
         "127.0.0.1\r\n",
         page("<html>SYS</html>"),
         true,
         {QStringLiteral("withheld ") + home, QStringLiteral("system ") + home},
         false,
         {QStringLiteral("/SYS/")}},
        {"an error status passes by itself",
         "127.0.0.1\r\n",
         page("<html>oops</html>", 500),
         true,
         {QStringLiteral("withheld ") + home, QStringLiteral("fallback status"),
          QStringLiteral("retry 1")},
         true,
         {QStringLiteral("/SYS/")}},
        {"nobody listens: passes by itself",
         "127.0.0.1\r\n",
         std::nullopt,
         true,
         {QStringLiteral("withheld ") + home, QStringLiteral("fallback unreachable"),
          QStringLiteral("retry 1")},
         true,
         {}},
        {"a page that says the system does not exist waits for the user",
         "127.0.0.1\r\n",
         page("网站不存在"),
         true,
         {QStringLiteral("withheld ") + home, QStringLiteral("fallback refused")},
         false,
         {QStringLiteral("/SYS/")}},
        {"a short code that no lookup resolves probes nothing",
         "acme\r\n",
         page("<html>SYS</html>"),
         true,
         {QStringLiteral("fallback lookup"), QStringLiteral("retry 1")},
         true,
         {}},
        {"a window a page opened: the page decides, nothing is retried",
         "127.0.0.1\r\n",
         page("<html>oops</html>", 500),
         false,
         {QStringLiteral("withheld ") + home, QStringLiteral("fallback status")},
         false,
         {QStringLiteral("/SYS/")}},
    };
    CatalogueEntry entry;
    entry.addressFile = QStringLiteral("ip-SYS.txt");
    entry.addressSuffix = QStringLiteral(":%1/SYS/").arg(Port);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ScriptedDesktop desktop;
        desktop.folder = folder.path();
        ASSERT_TRUE(writeFile(folder.filePath(entry.addressFile), c.addressLine));
        std::optional<LoopbackServer> server;
        if (c.answer) {
            server.emplace(Port);
            server->setRoute(QStringLiteral("/SYS/"), *c.answer);
        }
        RecordingWindow window;
        window.takesFallback = c.takesFallback;
        QString z, homeOfWindow, pathZ;
        SystemStartup startup(window, desktop, z, homeOfWindow, pathZ, &fetchPage);
        startup.start(entry);
        EXPECT_EQ(pathZ, folder.filePath(entry.addressFile));
        QTRY_COMPARE_WITH_TIMEOUT(window.calls.size(), c.calls.size(), 8000);
        QTest::qWait(100); // nothing more comes
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(startup.recovery()->isWaiting(), c.waiting);
        EXPECT_EQ(homeOfWindow, c.addressLine.startsWith("acme")
                                    ? QStringLiteral("http://acme:%1/SYS/").arg(Port)
                                    : home);
        if (server) {
            EXPECT_EQ(server->requests(), c.serverAsked);
        }
        startup.stop();
    }
}

TEST(SystemStartup, AnAnswerAfterTheWindowStoppedIsDropped) {
    CatalogueEntry entry;
    entry.addressFile = QStringLiteral("ip-SYS.txt");
    entry.addressSuffix = QStringLiteral(":%1/SYS/").arg(Port);
    QTemporaryDir folder;
    ScriptedDesktop desktop;
    desktop.folder = folder.path();
    ASSERT_TRUE(writeFile(folder.filePath(entry.addressFile), "127.0.0.1"));
    LoopbackServer server(Port);
    auto slow = page("<html>SYS</html>");
    slow.delayMs = 300;
    server.setRoute(QStringLiteral("/SYS/"), slow);
    RecordingWindow window;
    QString z, home, pathZ;
    SystemStartup startup(window, desktop, z, home, pathZ, &fetchPage);
    startup.start(entry);
    startup.stop();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 5000);
    QTest::qWait(600);
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("withheld ") + home});
}
