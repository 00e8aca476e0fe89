#pragma once

#include "LoopbackServer.h"
#include "ScriptedDesktop.h"
#include "browser/BrowserControl.h"
#include "client/Form1.h"
#include "core/VendorEndpoints.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>

namespace tolvane::test {

// Every client window there is, the hidden ones included.
inline QList<Form1*> clientWindows() {
    QList<Form1*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<Form1*>(widget))
            found.append(window);
    return found;
}

// A program folder and a user's configuration folder in temporary directories, a scripted desktop,
// the maker's lookup service and the systems' servers on 127.0.0.1 at the ports the catalogue
// names.
class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override {
        desktop.folder = folder.path();
        desktop.configFolder = configFolder.filePath(QStringLiteral("Kelvra/Tolvane"));
        const QUrl vendor(QString::fromUtf8(VendorSite));
        if (vendor.host() != QStringLiteral("127.0.0.1"))
            GTEST_SKIP() << "built for the maker's real site; configure with "
                            "-DTOLVANE_VENDOR_SITE=http://127.0.0.1:18080";
        lookup = std::make_unique<LoopbackServer>(static_cast<quint16>(vendor.port(80)));
        w4 = std::make_unique<LoopbackServer>(2000);
        port88 = std::make_unique<LoopbackServer>(88);
        port99 = std::make_unique<LoopbackServer>(99);
    }

    void TearDown() override {
        for (const QPointer<Form1>& window : windows)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void writeAddressFile(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QByteArray addressFile(const QString& name) const {
        QFile file(folder.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // A window for `key`, opened and waited for until its start-up has pointed the browser.
    Form1* openWindow(const QString& key) {
        auto* window = new Form1(desktop, key);
        windows.append(window);
        QSignalSpy started(window, &Form1::startupFinished);
        window->open();
        if (window->isLoaded()) {
            EXPECT_TRUE(started.wait(8000)) << "start-up did not finish";
        }
        return window;
    }

    static bool waitForStartup(Form1* window) {
        QSignalSpy started(window, &Form1::startupFinished);
        return started.wait(8000);
    }

    QTemporaryDir folder;
    QTemporaryDir configFolder; // holds the user's configuration folder
    ScriptedDesktop desktop;
    std::unique_ptr<LoopbackServer> lookup, w4, port88, port99;
    QList<QPointer<Form1>> windows;
};

// Runs a script in the page and waits for its result.
inline QVariant evaluate(BrowserControl* browser, const QString& script) {
    QVariant result;
    bool done = false;
    browser->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 8000)) << script.toStdString();
    return result;
}

inline bool waitForUrl(BrowserControl* browser, const QUrl& url) {
    return QTest::qWaitFor([&] { return browser->url() == url && !browser->page()->isLoading(); },
                           10000);
}

inline LoopbackServer::Route page(const QByteArray& body, int status = 200) {
    LoopbackServer::Route route;
    route.status = status;
    route.body = body;
    route.contentType = "text/html; charset=utf-8";
    return route;
}

} // namespace tolvane::test
