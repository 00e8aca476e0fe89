#include "ClientFixture.h"

#include "client/PageDialog.h"

#include <QClipboard>
#include <QGuiApplication>

#include <signal.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A page of a system made for IE: a button, a field known by its name, a frame of its own origin
// and one of another origin that reports what it was given.
const QByteArray SystemPage = R"(<html><body>
<button id="button">确定</button><input name="dept" value="财务">
<iframe src="frame.html"></iframe><iframe src="http://127.0.0.1:88/foreign.html"></iframe>
<script>
window.foreignFrame = 'nothing yet';
window.addEventListener('message', function (e) { window.foreignFrame = e.data; });
</script></body></html>)";

const QByteArray ForeignFrame = R"(<html><body><script>
parent.postMessage([typeof window.showModalDialog, typeof window.ActiveXObject,
                    typeof window.attachEvent, typeof window.clipboardData].join(), '*');
</script></body></html>)";

const QByteArray Departments =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<depts>\n  <dept id=\"1\">财务</dept>\n"
    "  <dept id=\"2\">人事</dept>\n</depts>\n";

// What pages made for IE ask of the program, and what it answers.
class IePages : public ClientFixture {
protected:
    Form1* openSystem(const QByteArray& body = SystemPage) {
        writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
        w4->setRoute(QStringLiteral("/W4/"), page(body));
        w4->setRoute(QStringLiteral("/W4/frame.html"), page("<html><body>frame</body></html>"));
        w4->setRoute(QStringLiteral("/W4/dialog.html"),
                     page("<html><head><title>选择部门</title></head>"
                          "<body>dialog</body></html>"));
        LoopbackServer::Route xml = page(Departments);
        xml.contentType = "text/xml; charset=utf-8";
        w4->setRoute(QStringLiteral("/W4/data.xml"), xml);
        port88->setRoute(QStringLiteral("/foreign.html"), page(ForeignFrame));
        port88->setRoute(QStringLiteral("/other.html"), page("<html><body>other</body></html>"));
        Form1* window = openWindow(QStringLiteral("W4"));
        EXPECT_TRUE(
            waitForUrl(window->WebBrowser1, QUrl(QStringLiteral("http://127.0.0.1:2000/W4/"))));
        return window;
    }

    // The dialog open over `window`, once it has loaded its page.
    static PageDialog* openDialog(QWidget* window) {
        PageDialog* dialog = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                const auto dialogs = window->findChildren<PageDialog*>(Qt::FindDirectChildrenOnly);
                dialog = dialogs.isEmpty() ? nullptr : dialogs.constFirst();
                return dialog && dialog->isVisible() && !dialog->browser()->url().isEmpty() &&
                       !dialog->browser()->page()->isLoading();
            },
            15000);
        return shown ? dialog : nullptr;
    }

    // Waits for the page's `window.result` to be set.
    static QString resultOf(BrowserControl* browser) {
        QString result;
        const bool set = QTest::qWaitFor(
            [&] {
                result = evaluate(browser, QStringLiteral("String(window.result)")).toString();
                return result != QLatin1String("waiting");
            },
            15000);
        return set ? result : QStringLiteral("(still waiting)");
    }

    // What the page says `typeof ActiveXObject` is; nothing when it does not answer within a
    // second (it is between two documents), and a late answer is dropped safely.
    static QString layerIn(BrowserControl* browser) {
        const auto answer = std::make_shared<QString>();
        browser->page()->runJavaScript(
            QStringLiteral("typeof ActiveXObject"),
            [answer](const QVariant& value) { *answer = value.toString(); });
        return QTest::qWaitFor([&] { return !answer->isEmpty(); }, 1000) ? *answer : QString();
    }

    // Whether the page's scripts run: not while one of them waits for a dialog.
    static bool runsScripts(BrowserControl* browser) {
        const auto answered = std::make_shared<bool>(false);
        browser->page()->runJavaScript(QStringLiteral("1"),
                                       [answered](const QVariant&) { *answered = true; });
        QTest::qWait(1500);
        return *answered;
    }
};

TEST_F(IePages, TheSystemsPagesGetIesNames) {
    Form1* window = openSystem();
    BrowserControl* browser = window->WebBrowser1;
    const struct {
        const char* name;
        const char* script;
        const char* expected;
    } cases[] = {
        {"attachEvent: once per handler, `this` the window, the event given and in window.event",
         "(function () { var log = [], b = document.getElementById('button');"
         "  function f(e) { log.push([this === window, e.type, window.event === e, e.srcElement "
         "=== b].join()); }"
         "  b.attachEvent('onclick', f); b.attachEvent('onclick', f); b.click();"
         "  b.detachEvent('onclick', f); b.click(); return log.join('|'); })()",
         "true,click,true,true"},
        {"fireEvent with createEventObject, cancelled by returnValue",
         "(function () { var b = document.getElementById('button'), seen;"
         "  b.attachEvent('onkeydown', function (e) { seen = e.keyCode; e.returnValue = false; });"
         "  var o = document.createEventObject(); o.keyCode = 13;"
         "  return seen + ',' + b.fireEvent('onkeydown', o) + ',' + seen; })()",
         "undefined,false,13"},
        {"XMLHTTP, synchronous, its XML",
         "(function () { var x = new ActiveXObject('Microsoft.XMLHTTP'); x.open('GET', 'data.xml', "
         "false);"
         "  x.send(); var d = x.responseXML;"
         "  return [x.readyState, x.status, d.selectNodes('//dept').length,"
         "          d.selectSingleNode('//dept[@id=\"2\"]').text, "
         "d.documentElement.childNodes[0].nodeName].join(); })()",
         "4,200,2,人事,dept"},
        {"XMLDOM: loadXML, white space, xml, text, parseError",
         "(function () { var d = new ActiveXObject('Msxml2.DOMDocument.6.0'); d.async = false;"
         "  var ok = d.loadXML('<r>\\n  <a>1</a>\\n  <b x=\"y\">2</b>\\n</r>');"
         "  var bad = new ActiveXObject('Microsoft.XMLDOM'), broken = bad.loadXML('<r>\\n<a></r>');"
         "  return [ok, d.documentElement.childNodes.length, d.documentElement.firstChild.nodeName,"
         "          d.selectSingleNode('/r/b').xml, d.text, broken, bad.parseError.errorCode !== 0,"
         "          bad.parseError.line, bad.documentElement].join('|'); })()",
         "true|2|a|<b x=\"y\">2</b>|12|false|true|2|"},
        {"XMLDOM: load from the server, the node list walked",
         "(function () { var d = new ActiveXObject('Microsoft.XMLDOM'); d.async = false;"
         "  var ok = d.load('data.xml'), list = d.selectNodes('//dept');"
         "  return [ok, list.item(0).text, list.nextNode().getAttribute('id'),"
         "          list.nextNode().getAttribute('id'), list.nextNode()].join(); })()",
         "true,财务,1,2,"},
        {"a control the program lacks fails as in IE",
         "(function () { try { new ActiveXObject('Scripting.FileSystemObject'); return 'made'; }"
         "  catch (e) { return e.message + ',' + e.number; } })()",
         "Automation 服务器不能创建对象,-2146827859"},
        {"the clipboard, through the program's",
         "clipboardData.setData('Text', '单号 20260042') + ',' + clipboardData.getData('Text') + "
         "','"
         " + clipboardData.getData('image/png')",
         "true,单号 20260042,null"},
        {"the small habits",
         "[document.frames.length, document.getElementById('dept').value,"
         " document.createElement('<input name=\"pick\" type=\"radio\">').name,"
         " document.getElementById('button').currentStyle.display, "
         "document.getElementById('nothing')].join()",
         "2,财务,pick,inline-block,"},
        {"a frame of the page's origin has them too", "typeof frames[0].showModalDialog",
         "function"},
        {"an element's own .text and .xml stay its own",
         "(function () { var div = document.createElement('div'); var before = typeof div.xml;"
         "  div.text = 'mine'; return before + ',' + div.text + ',' + "
         "document.createElement('a').text; })()",
         "undefined,mine,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluate(browser, QString::fromUtf8(c.script)).toString(),
                  QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("单号 20260042"));

    // An XMLHTTP request that goes on by itself, as IE called its handler.
    evaluate(browser,
             QStringLiteral(
                 "window.result = 'waiting'; var x = new ActiveXObject('Msxml2.XMLHTTP');"
                 "x.onreadystatechange = function () { if (x.readyState == 4)"
                 "  window.result = x.status + ',' + (this === x) + ',' + x.responseText.length; };"
                 "x.open('GET', 'data.xml', 'true'); x.send(null);"));
    EXPECT_EQ(resultOf(browser),
              QStringLiteral("200,true,%1").arg(QString::fromUtf8(Departments).size()));

    // A frame of another origin in the page gets none of it, nor does a page of another origin.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return evaluate(browser, QStringLiteral("window.foreignFrame")).toString() !=
                   QLatin1String("nothing yet");
        },
        10000));
    EXPECT_EQ(evaluate(browser, QStringLiteral("window.foreignFrame")).toString(),
              QStringLiteral("undefined,undefined,undefined,undefined"));
    browser->Navigate(QUrl(QStringLiteral("http://127.0.0.1:88/other.html")));
    ASSERT_TRUE(waitForUrl(browser, QUrl(QStringLiteral("http://127.0.0.1:88/other.html"))));
    EXPECT_EQ(evaluate(browser, QStringLiteral("[typeof showModalDialog, typeof ActiveXObject,"
                                               " typeof document.attachEvent].join()"))
                  .toString(),
              QStringLiteral("undefined,undefined,undefined"));
}

// The opener's script waits for the dialog and gets a copy of what the dialog gave back: values
// that can be copied arrive, a function or a window arrives as undefined.
TEST_F(IePages, AModalDialogGivesItsValueBack) {
    Form1* window = openSystem();
    BrowserControl* opener = window->WebBrowser1;
    evaluate(opener, QStringLiteral(R"JS(
        window.result = 'waiting';
        setTimeout(function () {
          var args = JSON.parse('{"__proto__": "own"}');
          args.text = '部门：财务'; args.list = [1, '二', [3, null]]; args.when = new Date(5);
          args.nan = NaN; args.negative = -0; args.callback = function () {}; args.opener = window;
          var before = 'before';
          var back = showModalDialog('dialog.html', args, 'dialogWidth:320px;dialogHeight:15em;resizable:no');
          var a = back.args;
          window.result = [before, back.width, back.keys, a.text, JSON.stringify(a.list),
                           a.when instanceof Date && a.when.getTime(), isNaN(a.nan), Object.is(a.negative, -0),
                           typeof a.callback, 'callback' in a, typeof a.opener,
                           Object.getPrototypeOf(a) === Object.prototype, a['__proto__']].join('|');
        }, 0);)JS"));
    PageDialog* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->browser()->size(), QSize(320, 240));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog->windowTitle() == QStringLiteral("选择部门 -- 网页对话框"); }, 5000));
    // The opener's script waits meanwhile.
    EXPECT_FALSE(runsScripts(opener));
    evaluate(dialog->browser(),
             QStringLiteral("window.returnValue = {args: dialogArguments, width: dialogWidth,"
                            " keys: Object.keys(dialogArguments).join(' ')}; window.close();"));
    EXPECT_EQ(resultOf(opener),
              QStringLiteral(
                  "before|320px|__proto__ text list when nan negative callback opener|部门：财务|"
                  "[1,\"二\",[3,null]]|5|true|true|undefined|true|undefined|true|own"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window->findChildren<PageDialog*>().isEmpty(); }, 5000));
}

// A dialog closed by its title bar gives nothing back; one whose page posted a form closes with
// the value the next page gives; a dialog opens a dialog of its own.
TEST_F(IePages, DialogsCloseAsIesDid) {
    Form1* window = openSystem();
    w4->setRoute(
        QStringLiteral("/W4/form.html"),
        page("<html><body><form method=post action=saved.html><input name=v value=1></form>"
             "</body></html>"));
    w4->setRoute(QStringLiteral("/W4/saved.html"),
                 page("<html><body><script>window.returnValue = '已保存'; "
                      "window.close();</script></body></html>"));
    BrowserControl* opener = window->WebBrowser1;
    const QString open = QStringLiteral("window.result = 'waiting'; setTimeout(function () {"
                                        "  window.result = String(showModalDialog('%1', 'x', "
                                        "'dialogWidth:300px;dialogHeight:200px')); }, 0);");

    evaluate(opener, open.arg(QStringLiteral("dialog.html")));
    PageDialog* dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    evaluate(dialog->browser(), QStringLiteral("window.returnValue = 'not given'"));
    dialog->close();
    EXPECT_EQ(resultOf(opener), QStringLiteral("undefined"));

    evaluate(opener, open.arg(QStringLiteral("form.html")));
    dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    evaluate(dialog->browser(), QStringLiteral("document.forms[0].submit()"));
    EXPECT_EQ(resultOf(opener), QStringLiteral("已保存"));

    // A dialog's own dialog, over it; the outer one goes on once the inner one is closed.
    evaluate(opener, open.arg(QStringLiteral("dialog.html")));
    PageDialog* outer = openDialog(window);
    ASSERT_TRUE(outer);
    evaluate(outer->browser(),
             QStringLiteral("setTimeout(function () { window.returnValue = 'outer got ' +"
                            " showModalDialog('dialog.html', null, ''); window.close(); }, 0);"));
    PageDialog* inner = openDialog(outer);
    ASSERT_TRUE(inner);
    evaluate(inner->browser(), QStringLiteral("window.returnValue = 42; window.close();"));
    EXPECT_EQ(resultOf(opener), QStringLiteral("outer got 42"));
}

// The dialog goes when its opener goes: nobody waits for it any more.
TEST_F(IePages, ADialogGoesWithItsOpener) {
    Form1* window = openSystem();
    evaluate(window->WebBrowser1,
             QStringLiteral("setTimeout(function () { showModalDialog('dialog.html'); }, 0);"));
    QPointer<PageDialog> dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    desktop.messageAnswers.enqueue(Answer::Yes); // the close question
    window->reload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
    EXPECT_TRUE(waitForUrl(window->WebBrowser1, QUrl(QStringLiteral("http://127.0.0.1:2000/W4/"))));
    EXPECT_EQ(evaluate(window->WebBrowser1, QStringLiteral("typeof showModalDialog")).toString(),
              QStringLiteral("function"));
}

} // namespace

namespace {

// When the renderer of a page that waits for its dialog ends, the dialog goes, and the page comes
// back with the layer, for its next documents too.
TEST_F(IePages, ThePageComesBackWithTheLayerAfterItsRendererEnded) {
    Form1* window = openSystem("<html><body>W4</body></html>");
    evaluate(window->WebBrowser1,
             QStringLiteral("setTimeout(function () { showModalDialog('dialog.html'); }, 0);"));
    const QPointer<PageDialog> dialog = openDialog(window);
    ASSERT_TRUE(dialog);
    ASSERT_EQ(::kill(static_cast<pid_t>(window->WebBrowser1->page()->renderProcessPid()), SIGKILL),
              0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return !window->WebBrowser1->page()->isLoading() &&
                   layerIn(window->WebBrowser1) == QLatin1String("function");
        },
        20000));
    QSignalSpy loaded(window->WebBrowser1->page(), &QWebEnginePage::loadFinished);
    window->WebBrowser1->Navigate(QUrl(QStringLiteral("http://127.0.0.1:2000/W4/")));
    ASSERT_TRUE(loaded.wait(10000));
    EXPECT_EQ(evaluate(window->WebBrowser1, QStringLiteral("typeof ActiveXObject")).toString(),
              QStringLiteral("function"));
}

} // namespace
