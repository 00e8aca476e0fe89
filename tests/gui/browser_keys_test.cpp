#include "ClientFixture.h"

#include "browser/FindBar.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QWheelEvent>

#include <functional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QUrl Home(QStringLiteral("http://127.0.0.1:2000/W4/"));
const QUrl Next(QStringLiteral("http://127.0.0.1:2000/W4/next.html"));

// A page of the W4 system with a field and a link to the next page. Its script counts the
// Escape keys it hears, and keeps F5 for itself when asked to.
QByteArray systemPage(const QByteArray& title) {
    return "<html><head><title>" + title + "</title></head><body><h1>" + title +
           "</h1><input id=field><a id=next href='next.html'>下一页</a><script>"
           "window.escapes = 0;"
           "addEventListener('keydown', function (e) {"
           "  if (e.key == 'Escape') escapes++;"
           "  if (e.key == 'F5' && window.keepF5) e.preventDefault(); });"
           "</script></body></html>";
}

// Types `text` as an input method commits it.
void type(QWidget* field, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(field, &commit);
}

} // namespace

class BrowserKeys : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
        w4->setRoute(QStringLiteral("/W4/"), page(systemPage("首页")));
        w4->setRoute(QStringLiteral("/W4/next.html"), page(systemPage("下一页")));
    }

    // A W4 window, active, its page loaded.
    Form1* openActiveWindow() {
        Form1* window = openWindow(QStringLiteral("W4"));
        EXPECT_TRUE(waitForUrl(window->WebBrowser1, Home));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    int requestsFor(const QUrl& url) const {
        return static_cast<int>(w4->browserRequests().count(url.path()));
    }
};

TEST_F(BrowserKeys, KeysAgainstWhatTheyDo) {
    Form1* window = openActiveWindow();
    BrowserControl* browser = window->WebBrowser1;
    auto* findBar = browser->findChild<FindBar*>();
    ASSERT_TRUE(findBar);
    LoopbackServer::Route slow = page(systemPage("慢"));
    slow.delayMs = 8000;
    w4->setRoute(QStringLiteral("/W4/slow.html"), slow);

    // Where the focus is when the key is pressed: in the page, in a field of the page, outside
    // the page (the window itself), or in the find bar.
    enum class Focus { Page, Field, Window, FindField };
    const auto focus = [&](Focus where) -> QWidget* {
        switch (where) {
        case Focus::Window:
            window->setFocus();
            return window;
        case Focus::FindField:
            return findBar->field();
        case Focus::Field:
            evaluate(browser, QStringLiteral("document.getElementById('field').focus(); true"));
            [[fallthrough]];
        case Focus::Page:
            break;
        }
        browser->focusProxy()->setFocus();
        return browser->focusProxy();
    };
    const auto script = [&](const char* code) {
        return evaluate(browser, QString::fromUtf8(code));
    };
    QSignalSpy loads(browser->page(), &QWebEnginePage::loadStarted);
    int before = 0;

    // Each row starts where the row before left the window.
    const struct {
        const char* name;
        Focus focus;
        QKeyCombination key;
        std::function<void()> prepare;
        std::function<bool()> done;
    } rows[] = {
        {"F5 reloads", Focus::Page, QKeyCombination(Qt::Key_F5),
         [&] { before = requestsFor(Home); }, [&] { return requestsFor(Home) == before + 1; }},
        {"Ctrl+R reloads, the focus outside the page", Focus::Window,
         QKeyCombination(Qt::ControlModifier, Qt::Key_R), [&] { before = requestsFor(Home); },
         [&] { return requestsFor(Home) == before + 1; }},
        {"Alt+Left goes back", Focus::Page, QKeyCombination(Qt::AltModifier, Qt::Key_Left),
         [&] {
             ASSERT_TRUE(waitForUrl(browser, Home));
             // As the user follows a link: the engine's back skips the pages of a script that
             // navigated without the user.
             browser->Navigate(Next);
             ASSERT_TRUE(waitForUrl(browser, Next));
         },
         [&] { return browser->url() == Home && !browser->page()->isLoading(); }},
        {"Alt+Right goes forward, the focus in a field", Focus::Field,
         QKeyCombination(Qt::AltModifier, Qt::Key_Right), [] {},
         [&] { return browser->url() == Next && !browser->page()->isLoading(); }},
        {"Backspace deletes in a field, never goes back", Focus::Field,
         QKeyCombination(Qt::Key_Backspace),
         [&] {
             ASSERT_TRUE(waitForUrl(browser, Next));
             QTest::keyClicks(focus(Focus::Field), QStringLiteral("ab"));
         },
         [&] {
             return script("document.getElementById('field').value").toString() ==
                        QStringLiteral("a") &&
                    browser->url() == Next;
         }},
        {"Esc belongs to the page while nothing loads", Focus::Field,
         QKeyCombination(Qt::Key_Escape), [] {},
         [&] { return script("window.escapes").toInt() == 1; }},
        {"Ctrl+F opens the find bar; the page kept its F5 before", Focus::Field,
         QKeyCombination(Qt::ControlModifier, Qt::Key_F),
         [&] {
             script("window.keepF5 = true");
             loads.clear();
             QTest::keyClick(browser->focusProxy(), Qt::Key_F5);
         },
         [&] { return findBar->isOpen() && findBar->field()->hasFocus(); }},
        {"Esc closes the find bar", Focus::FindField, QKeyCombination(Qt::Key_Escape),
         [&] {
             QTest::qWait(300); // a reload by the F5 would have started by now
             EXPECT_TRUE(loads.isEmpty()) << "the F5 that the page kept reloaded it";
         },
         [&] { return !findBar->isOpen(); }},
        {"Ctrl+P opens the print preview", Focus::Page,
         QKeyCombination(Qt::ControlModifier, Qt::Key_P), [] {},
         [&] { return desktop.printPreviews == 1; }},
        {"Esc stops a load, before the page hears it", Focus::Field,
         QKeyCombination(Qt::Key_Escape),
         [&] {
             script("location.href = 'slow.html'; true");
             ASSERT_TRUE(QTest::qWaitFor(
                 [&] { return w4->browserRequests().contains(QStringLiteral("/W4/slow.html")); },
                 8000));
             ASSERT_TRUE(browser->page()->isLoading());
         },
         [&] {
             return !browser->page()->isLoading() && browser->url() == Next &&
                    script("window.escapes").toInt() == 1;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.prepare();
        if (HasFatalFailure())
            return;
        QTest::keyClick(focus(row.focus), row.key.key(), row.key.keyboardModifiers());
        EXPECT_TRUE(QTest::qWaitFor(row.done, 8000));
    }
}

TEST_F(BrowserKeys, TheFindBarFindsCountsAndClears) {
    w4->setRoute(QStringLiteral("/W4/"),
                 page("<html><body><p>订单 1</p><p>订单 2</p><p>发票</p><p>订单 3</p>"
                      "<p>订单 4</p><p>订单 5</p><input id=field></body></html>"));
    Form1* window = openActiveWindow();
    BrowserControl* browser = window->WebBrowser1;
    auto* findBar = browser->findChild<FindBar*>();
    ASSERT_TRUE(findBar);
    const auto says = [&](const QString& text) {
        return QTest::qWaitFor([&] { return findBar->countText() == text; }, 8000);
    };
    // The engine marks the matches in yellow (the current one in orange).
    const auto highlighted = [&] {
        const QImage shown = browser->focusProxy()->grab().toImage();
        int found = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                found += c.red() > 240 && c.green() > 240 && c.blue() < 80;
            }
        return found;
    };

    browser->focusProxy()->setFocus();
    QTest::keyClick(browser->focusProxy(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findBar->isOpen(); }, 8000));
    // At the bottom of the window: the page gives up the bar's height.
    EXPECT_EQ(findBar->geometry().bottom(), browser->rect().bottom());
    EXPECT_EQ(browser->focusProxy()->geometry().bottom(), findBar->geometry().top() - 1);

    type(findBar->field(), QStringLiteral("订单"));
    EXPECT_TRUE(says(QStringLiteral("第 1 / 共 5 处")));
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* count;
    } steps[] = {
        {Qt::Key_Return, Qt::NoModifier, "第 2 / 共 5 处"},
        {Qt::Key_Return, Qt::NoModifier, "第 3 / 共 5 处"},
        {Qt::Key_Return, Qt::ShiftModifier, "第 2 / 共 5 处"},
        {Qt::Key_F3, Qt::ShiftModifier, "第 1 / 共 5 处"},
        {Qt::Key_F3, Qt::ShiftModifier, "第 5 / 共 5 处"}, // round to the last
        {Qt::Key_F3, Qt::NoModifier, "第 1 / 共 5 处"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        QTest::keyClick(findBar->field(), step.key, step.modifiers);
        EXPECT_TRUE(says(QString::fromUtf8(step.count)));
    }
    EXPECT_GT(highlighted(), 0);

    type(findBar->field(), QStringLiteral("9"));
    EXPECT_TRUE(says(QStringLiteral("无匹配")));
    QTest::keyClick(findBar->field(), Qt::Key_Backspace);
    EXPECT_TRUE(says(QStringLiteral("第 1 / 共 5 处")));

    // Esc closes the bar and takes the highlight away; the page has its height back.
    QTest::keyClick(findBar->field(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !findBar->isOpen(); }, 8000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return highlighted() == 0; }, 8000));
    EXPECT_EQ(browser->focusProxy()->geometry(), browser->rect());

    // F3 in the page opens it again with the last search.
    QTest::keyClick(browser->focusProxy(), Qt::Key_F3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return findBar->isOpen(); }, 8000));
    EXPECT_TRUE(says(QStringLiteral("第 1 / 共 5 处")));
}

TEST_F(BrowserKeys, ThePrintPreviewPrintsThePageAsLaidOutForPrint) {
    w4->setRoute(QStringLiteral("/W4/"),
                 page("<html><head><style>@media print { .screen { display: none } }"
                      "@media screen { .print { display: none } }</style></head><body>"
                      "<p class=screen>只在屏幕上</p><p class=print>只在打印时</p>"
                      "<p>发货单 NO-4711</p></body></html>"));
    Form1* window = openActiveWindow();
    BrowserControl* browser = window->WebBrowser1;

    QTemporaryDir out;
    const auto printedText = [&](const QString& file) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(20000)) << "pdftotext (poppler-utils) did not run";
        return QString::fromUtf8(text.readAllStandardOutput());
    };

    // Ctrl+P and a page's window.print() open the preview; printed from it to a PDF file, the
    // page is there with its text, as its print style sheet lays it out.
    const struct {
        const char* name;
        std::function<void()> ask;
    } ways[] = {
        {"Ctrl+P",
         [&] {
             browser->focusProxy()->setFocus();
             QTest::keyClick(browser->focusProxy(), Qt::Key_P, Qt::ControlModifier);
         }},
        {"window.print()", [&] { evaluate(browser, QStringLiteral("window.print(); true")); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const int before = desktop.printPreviews;
        desktop.printToPdf = out.filePath(QString::fromUtf8(way.name) + QStringLiteral(".pdf"));
        way.ask();
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.printPreviews == before + 1; }, 8000));
        ASSERT_TRUE(QFileInfo::exists(desktop.printToPdf));
        const QString printed = printedText(desktop.printToPdf);
        EXPECT_TRUE(printed.contains(QStringLiteral("发货单 NO-4711"))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QStringLiteral("只在打印时")));
        EXPECT_FALSE(printed.contains(QStringLiteral("只在屏幕上")));
    }

    // A preview the user cancels prints nothing.
    desktop.printToPdf.clear();
    evaluate(browser, QStringLiteral("window.print(); true"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.printPreviews == 3; }, 8000));
    EXPECT_EQ(QDir(out.path()).count(), 2u + 2u); // ".", ".." and the two files above
}

TEST_F(BrowserKeys, AltAndTheLetterOpenTheMenuUnlessThePageHasThatAccessKey) {
    // The page keeps Alt+F for its own button; Alt+E and Alt+H are the window's.
    w4->setRoute(QStringLiteral("/W4/"),
                 page("<html><body><input id=field><button id=own accesskey=f "
                      "onclick='window.pressed = (window.pressed || 0) + 1'>查询</button>"
                      "</body></html>"));
    w4->setRoute(QStringLiteral("/W4/plain.html"),
                 page("<html><body><input id=field><button>查询</button></body></html>"));
    Form1* window = openActiveWindow();
    BrowserControl* browser = window->WebBrowser1;
    const auto menuTitled = [&](const char* title) -> QMenu* {
        for (QAction* action : window->menuBar()->actions())
            if (action->text() == QString::fromUtf8(title))
                return action->menu();
        return nullptr;
    };
    QMenu* file = menuTitled("文件(F)");
    ASSERT_TRUE(file && menuTitled("网络(E)") && menuTitled("帮助(H)"));
    QSignalSpy fileOpened(file, &QMenu::aboutToShow);

    enum class Focus { Page, Field, Window };
    const struct {
        const char* name;
        const char* page; // the page shown, null to stay
        Focus focus;
        Qt::Key key;
        const char* menu; // the menu that opens; null: the page's button is pressed instead
    } rows[] = {
        {"the page's access key wins", nullptr, Focus::Page, Qt::Key_F, nullptr},
        {"Alt+E with the focus in the page", nullptr, Focus::Page, Qt::Key_E, "网络(E)"},
        {"Alt+H from a field of the page", nullptr, Focus::Field, Qt::Key_H, "帮助(H)"},
        {"Alt+F on a page without the key", "plain.html", Focus::Page, Qt::Key_F, "文件(F)"},
        {"Alt+E from a field", nullptr, Focus::Field, Qt::Key_E, "网络(E)"},
        {"Alt+H, the focus outside the page", nullptr, Focus::Window, Qt::Key_H, "帮助(H)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.page) {
            const QUrl address = Home.resolved(QUrl(QString::fromUtf8(row.page)));
            browser->Navigate(address);
            ASSERT_TRUE(waitForUrl(browser, address));
        }
        QWidget* target = browser->focusProxy();
        if (row.focus == Focus::Window) {
            target = window;
        } else if (row.focus == Focus::Field) {
            evaluate(browser, QStringLiteral("document.getElementById('field').focus(); true"));
        }
        target->setFocus();
        fileOpened.clear();
        QTest::keyClick(target, row.key, Qt::AltModifier);
        if (row.menu) {
            QMenu* expected = menuTitled(row.menu);
            ASSERT_TRUE(QTest::qWaitFor([&] { return expected->isVisible(); }, 8000));
            EXPECT_EQ(QApplication::activePopupWidget(), expected);
            expected->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 8000));
        } else {
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return evaluate(browser, QStringLiteral("window.pressed || 0")).toInt() == 1;
                },
                8000));
            // A key that came back from the page would have opened its menu before the menu of
            // this next key.
            QTest::keyClick(browser->focusProxy(), Qt::Key_H, Qt::AltModifier);
            QMenu* help = menuTitled("帮助(H)");
            ASSERT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, 8000));
            help->close();
            ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 8000));
            EXPECT_TRUE(fileOpened.isEmpty());
        }
        // A menu key is no text: nothing was typed into the field.
        EXPECT_EQ(evaluate(browser, QStringLiteral("document.getElementById('field').value")),
                  QString());
    }
}

TEST_F(BrowserKeys, ZoomIsKeptPerSystem) {
    writeAddressFile(QStringLiteral("ip-lb.txt"), "127.0.0.1\r\n");
    port99->setRoute(QStringLiteral("/LB"), page("<html><body>LB</body></html>"));
    Form1* first = openActiveWindow();
    BrowserControl* browser = first->WebBrowser1;
    const auto shownZoom = [](BrowserControl* shown) {
        return evaluate(shown, QStringLiteral("window.devicePixelRatio")).toDouble();
    };
    const auto wheel = [&](int angle) {
        QWidget* target = browser->focusProxy();
        const QPointF at = target->rect().center();
        QWheelEvent turn(at, target->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &turn);
    };

    const auto zoomReaches = [](BrowserControl* zoomed, qreal factor) {
        return QTest::qWaitFor([&] { return qAbs(zoomed->zoomFactor() - factor) < 1e-9; }, 8000);
    };

    QTest::keyClick(first, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(first, Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(zoomReaches(browser, 1.2));
    wheel(120);
    EXPECT_DOUBLE_EQ(browser->zoomFactor(), 1.3);
    wheel(-60); // half a notch of a finer wheel: nothing yet
    EXPECT_DOUBLE_EQ(browser->zoomFactor(), 1.3);
    wheel(-60);
    wheel(-120);
    EXPECT_DOUBLE_EQ(browser->zoomFactor(), 1.1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAbs(shownZoom(browser) - 1.1) < 0.01; }, 8000));

    // The page shows that zoom on another site too (the engine's own wheel zoom would go back
    // to the page's earlier zoom there).
    const QUrl otherSite(QStringLiteral("http://localhost:2000/W4/"));
    browser->Navigate(otherSite);
    ASSERT_TRUE(waitForUrl(browser, otherSite));
    EXPECT_NEAR(shownZoom(browser), 1.1, 0.01);

    // A new window of the system starts with it, one of another system does not.
    Form1* second = openWindow(QStringLiteral("W4"));
    ASSERT_TRUE(waitForUrl(second->WebBrowser1, Home));
    EXPECT_NEAR(shownZoom(second->WebBrowser1), 1.1, 0.01);
    Form1* lb = openWindow(QStringLiteral("LB"));
    ASSERT_TRUE(waitForUrl(lb->WebBrowser1, QUrl(QStringLiteral("http://127.0.0.1:99/LB"))));
    EXPECT_NEAR(shownZoom(lb->WebBrowser1), 1.0, 0.01);

    // Ctrl+0: back to 100 %, for the next window too.
    QTest::keyClick(second, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(zoomReaches(second->WebBrowser1, 1.0));
    Form1* third = openWindow(QStringLiteral("W4"));
    ASSERT_TRUE(waitForUrl(third->WebBrowser1, Home));
    EXPECT_NEAR(shownZoom(third->WebBrowser1), 1.0, 0.01);
}
