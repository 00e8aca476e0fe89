#include "ClientFixture.h"

#include "browser/Download.h"
#include "browser/DownloadBar.h"
#include "browser/DownloadManager.h"
#include "platform/tray/TrayIcon.h"

#include <QDir>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QUrl Home(QStringLiteral("http://127.0.0.1:2000/W4/"));

// A one-page invoice as a PDF, its text as text.
QByteArray invoicePdf(const QString& text) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("invoice.pdf"));
    {
        QPdfWriter writer(path);
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(28);
        painter.setFont(font);
        painter.drawText(QPointF(60, 120), text);
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

LoopbackServer::Route pdfRoute(const QByteArray& pdf, const QByteArray& disposition) {
    LoopbackServer::Route route;
    route.body = pdf;
    route.contentType = "application/pdf";
    route.headers.append({"Content-Disposition", disposition});
    return route;
}

// The share of dark pixels where the invoice's text stands on its first page: near the top,
// on the left.
double inkWhereTheInvoiceText(const QString& file) {
    QPdfDocument document;
    if (document.load(file) != QPdfDocument::Error::None || document.pageCount() < 1)
        return 0;
    const QImage page =
        document.render(0, QSize(595, 842)).convertToFormat(QImage::Format_Grayscale8);
    const QRect band(page.width() * 5 / 100, page.height() * 8 / 100, page.width() * 75 / 100,
                     page.height() * 22 / 100);
    int dark = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    return double(dark) / (band.width() * band.height());
}

} // namespace

class Documents : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        if (IsSkipped())
            return;
        desktop.downloads = downloads.path();
        writeAddressFile(QStringLiteral("ip-W4.txt"), "127.0.0.1\r\n");
        w4->setRoute(QStringLiteral("/W4/"), page("<html><body>W4</body></html>"));
    }

    Form1* openSystem() {
        Form1* window = openWindow(QStringLiteral("W4"));
        EXPECT_TRUE(waitForUrl(window->WebBrowser1, Home));
        return window;
    }

    QStringList saved() const {
        return QDir(downloads.path()).entryList(QDir::Files | QDir::Hidden);
    }

    QTemporaryDir downloads;
};

TEST_F(Documents, APdfShownInPlaceIsInTheWindowAndAnAttachmentIsSaved) {
    const QByteArray pdf = invoicePdf(QStringLiteral("发票 INV-2026-0042"));
    ASSERT_FALSE(pdf.isEmpty());
    w4->setRoute(QStringLiteral("/W4/invoice.pdf"),
                 pdfRoute(pdf, "inline; filename=\"invoice.pdf\""));
    w4->setRoute(QStringLiteral("/W4/voucher.pdf"),
                 pdfRoute(pdf, "attachment; filename=\"voucher.pdf\""));
    w4->setRoute(QStringLiteral("/W4/framed.html"),
                 page("<html><body><iframe id=frame src='invoice.pdf' width=600 height=400>"
                      "</iframe><embed id=embedded src='invoice.pdf' type='application/pdf' "
                      "width=600 height=400></body></html>"));
    Form1* window = openSystem();
    BrowserControl* browser = window->WebBrowser1;

    // The engine's viewer shows a PDF in place: the page, a frame and an <embed> each hold it,
    // and nothing reaches the Downloads folder.
    const QString viewer = QStringLiteral("(function (d) { var e = d && d.querySelector('embed');"
                                          "  return !!e && e.type == 'application/pdf'; })");
    const struct {
        const char* path;
        const char* holdsViewer;
    } inPlace[] = {
        {"/W4/invoice.pdf", "(document)"},
        {"/W4/framed.html", "(document.getElementById('frame').contentDocument)"},
    };
    for (const auto& shown : inPlace) {
        SCOPED_TRACE(shown.path);
        const QUrl address(QStringLiteral("http://127.0.0.1:2000") + QString::fromUtf8(shown.path));
        browser->Navigate(address);
        ASSERT_TRUE(waitForUrl(browser, address));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return evaluate(browser, viewer + QString::fromUtf8(shown.holdsViewer)).toBool();
            },
            10000));
    }
    QTest::qWait(500); // a download would have started by now
    EXPECT_EQ(saved(), QStringList());

    // Ctrl+P on a PDF prints the document through the print preview, not the empty page
    // around the viewer.
    const QUrl invoice(QStringLiteral("http://127.0.0.1:2000/W4/invoice.pdf"));
    browser->Navigate(invoice);
    ASSERT_TRUE(waitForUrl(browser, invoice));
    QTemporaryDir out;
    desktop.printToPdf = out.filePath(QStringLiteral("printed.pdf"));
    window->activateWindow();
    browser->focusProxy()->setFocus();
    QTest::keyClick(browser->focusProxy(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return desktop.printPreviews == 1; }, 10000));
    EXPECT_GT(inkWhereTheInvoiceText(desktop.printToPdf), 0.01);
    EXPECT_EQ(saved(), QStringList());

    // A PDF sent as an attachment is saved, byte for byte.
    evaluate(browser, QStringLiteral("location.href = '/W4/voucher.pdf'; true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved() == QStringList{"voucher.pdf"}; }, 10000))
        << saved().join(QLatin1Char(' ')).toStdString();
    QFile voucher(downloads.filePath(QStringLiteral("voucher.pdf")));
    ASSERT_TRUE(voucher.open(QIODevice::ReadOnly));
    EXPECT_EQ(voucher.readAll(), pdf);
}

TEST_F(Documents, DownloadsShowProgressAndEndWithAWayToTheFile) {
    using State = Download::State;
    const QByteArray big(4 * 1024 * 1024, 'x');
    const auto slow = [&](int pieceMs) {
        LoopbackServer::Route route;
        route.body = big;
        route.contentType = "application/octet-stream";
        route.trickleMs = pieceMs;
        route.trickleBytes = 64 * 1024;
        return route;
    };
    // Each row: what the server does, and how the download must end.
    struct Case {
        const char* name; // the file name the page asks for
        LoopbackServer::Route route;
        bool cancel; // the user presses "取消" once some of it is there
        State end;
        const char* text; // what the row says at the end
        bool offersOpen;  // "打开" beside "打开所在文件夹"
    };
    LoopbackServer::Route unknownSize = slow(30);
    unknownSize.noLength = true;
    LoopbackServer::Route cut = slow(30);
    cut.cutAfter = 1024 * 1024; // the server goes away at a quarter
    LoopbackServer::Route program = slow(0);
    program.body = "MZ not really a program";
    const Case cases[] = {
        {"export.xlsx", slow(30), false, State::Done, "已下载到 ", true},
        {"stream.csv", unknownSize, false, State::Done, "已下载到 ", true},
        {"broken.zip", cut, false, State::Failed, "broken.zip 下载失败：", false},
        {"huge.bin", slow(200), true, State::Cancelled, "已取消下载 huge.bin", false},
        {"setup.exe", program, false, State::Done, "已下载到 ", false},
        {"export.xlsx", slow(30), false, State::Done, "已下载到 ", true}, // the same name again
    };
    QString script;
    for (int i = 0; i < std::ssize(cases); ++i) {
        const QString path = QStringLiteral("/W4/file%1").arg(i);
        w4->setRoute(path, cases[i].route);
        script += QStringLiteral("a = document.createElement('a'); a.href = '%1'; "
                                 "a.download = '%2'; document.body.appendChild(a); a.click();")
                      .arg(path, QString::fromUtf8(cases[i].name));
    }
    Form1* window = openSystem();
    DownloadManager* manager = window->downloads();
    DownloadBar* bar = window->downloadBar();
    EXPECT_FALSE(window->statusBar()->isVisible());

    // While they run: one row each in the status bar, with a progress bar (busy while the size
    // is unknown), the amount and the speed.
    evaluate(window->WebBrowser1, QStringLiteral("var a; ") + script + QStringLiteral(" true"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return manager->downloads().size() == std::ssize(cases); }, 10000));
    EXPECT_TRUE(window->statusBar()->isVisible());
    ASSERT_EQ(bar->rows().size(), std::ssize(cases));
    // The engine reports each download once its answer starts, in whatever order they come.
    const auto row = [&](int i) {
        const QString path = QStringLiteral("/W4/file%1").arg(i);
        for (DownloadRow* each : bar->rows())
            if (each->download()->url().path() == path)
                return each;
        ADD_FAILURE() << "no row for " << path.toStdString();
        return bar->rows().first();
    };
    const auto download = [&](int i) { return row(i)->download(); };
    EXPECT_NE(download(0)->path(), download(5)->path()) << "two downloads share one file";
    bool sawPart = false, sawBusy = false;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto* progress = row(0)->findChild<QProgressBar*>(QStringLiteral("downloadProgress"));
            auto* amount = row(0)->findChild<QLabel*>(QStringLiteral("downloadAmount"));
            if (progress && amount && progress->value() > 0 && progress->value() < 1000 &&
                amount->text().contains(QStringLiteral(" / 4.0 MB，")) &&
                amount->text().endsWith(QStringLiteral("/秒")))
                sawPart = true;
            auto* busy = row(1)->findChild<QProgressBar*>(QStringLiteral("downloadProgress"));
            if (busy && busy->maximum() == 0 && download(1)->received() > 0)
                sawBusy = true;
            return sawPart && sawBusy;
        },
        10000))
        << "part done " << sawPart << ", busy bar " << sawBusy;
    EXPECT_GT(download(0)->bytesPerSecond(), 0);

    // The user cancels one of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return download(3)->received() > 0; }, 10000));
    QTest::mouseClick(row(3)->findChild<QPushButton*>(QStringLiteral("cancelDownload")),
                      Qt::LeftButton);

    // Each ends as it should, and says so; nothing half-done is left under any name.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (Download* each : manager->downloads())
                if (each->isRunning())
                    return false;
            return true;
        },
        30000))
        << [&] {
               std::string running;
               for (Download* each : manager->downloads())
                   if (each->isRunning())
                       running += each->url().path().toStdString() + " " +
                                  std::to_string(each->received()) + "/" +
                                  std::to_string(each->total()) + "; ";
               return running;
           }();
    QStringList expectedFiles;
    for (int i = 0; i < std::ssize(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(i) + " " + c.name);
        EXPECT_EQ(download(i)->state(), c.end);
        const QString text = row(i)->findChild<QLabel*>(QStringLiteral("downloadText"))->text();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.text))) << text.toStdString();
        EXPECT_EQ(row(i)->findChild<QProgressBar*>(), nullptr);
        EXPECT_EQ(row(i)->findChild<QPushButton*>(QStringLiteral("cancelDownload")), nullptr);
        auto* open = row(i)->findChild<QPushButton*>(QStringLiteral("openDownload"));
        auto* folder = row(i)->findChild<QPushButton*>(QStringLiteral("showDownloadInFolder"));
        EXPECT_EQ(open != nullptr, c.offersOpen);
        EXPECT_EQ(folder != nullptr, c.end == State::Done);
        if (c.end == State::Done) {
            EXPECT_TRUE(text.endsWith(QDir::toNativeSeparators(download(i)->path())));
            expectedFiles.append(QFileInfo(download(i)->path()).fileName());
            QFile file(download(i)->path());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), c.route.body);
        } else {
            EXPECT_FALSE(QFileInfo::exists(download(i)->path()));
        }
        // "打开" hands the file to the desktop; "打开所在文件夹" its folder; a program is never
        // opened, whoever asks.
        const int openedBefore = static_cast<int>(desktop.openedFiles.size());
        if (open)
            QTest::mouseClick(open, Qt::LeftButton);
        else
            EXPECT_FALSE(manager->open(download(i)));
        EXPECT_EQ(desktop.openedFiles.size(), openedBefore + (open ? 1 : 0));
        if (folder) {
            QTest::mouseClick(folder, Qt::LeftButton);
            EXPECT_EQ(desktop.shownInFolder.last(), download(i)->path());
        }
    }
    expectedFiles.sort();
    QStringList files = saved();
    files.sort();
    EXPECT_EQ(files.join(QLatin1Char('|')), expectedFiles.join(QLatin1Char('|')));
    EXPECT_TRUE(expectedFiles.contains(QStringLiteral("export (1).xlsx")));

    // The rows stay until the user closes them; the status bar goes with the last.
    while (!bar->rows().isEmpty()) {
        const auto before = bar->rows().size();
        QTest::mouseClick(
            bar->rows().first()->findChild<QPushButton*>(QStringLiteral("closeDownload")),
            Qt::LeftButton);
        EXPECT_EQ(bar->rows().size(), before - 1);
    }
    EXPECT_FALSE(window->statusBar()->isVisible());
    EXPECT_TRUE(manager->downloads().isEmpty());
}

// A window in the notification area goes on with its downloads and says next to its icon how each
// ended, by the file's name; a click on that message brings the window back to their rows. A
// window that is shown says it in its status bar only.
TEST_F(Documents, DownloadsOfAWindowInTheNotificationAreaEndWithAMessageByItsIcon) {
    LoopbackServer::Route slow; // about a second and a half
    slow.body = QByteArray(1024 * 1024, 'x');
    slow.contentType = "application/octet-stream";
    slow.trickleMs = 100;
    slow.trickleBytes = 64 * 1024;
    LoopbackServer::Route cut = slow;
    cut.cutAfter = 256 * 1024; // the server goes away at a quarter
    LoopbackServer::Route quick = slow;
    quick.trickleMs = 0;
    w4->setRoute(QStringLiteral("/W4/export"), slow);
    w4->setRoute(QStringLiteral("/W4/voucher"), cut);
    w4->setRoute(QStringLiteral("/W4/list"), quick);
    Form1* window = openSystem();
    DownloadManager* manager = window->downloads();
    QSignalSpy messages(window->trayIcon(), &TrayIcon::messageShown);
    const auto start = [&](const char* path, const char* name) {
        evaluate(window->WebBrowser1,
                 QStringLiteral("var a = document.createElement('a'); a.href = '%1'; "
                                "a.download = '%2'; document.body.appendChild(a); a.click(); true")
                     .arg(QString::fromUtf8(path), QString::fromUtf8(name)));
    };
    const auto allEnded = [&](int count) {
        return QTest::qWaitFor(
            [&] {
                const QList<Download*> all = manager->downloads();
                return all.size() == count &&
                       std::none_of(all.begin(), all.end(),
                                    [](Download* each) { return each->isRunning(); });
            },
            20000);
    };
    const auto named = [&](const QString& name) -> Download* {
        for (Download* each : manager->downloads())
            if (each->fileName() == name)
                return each;
        ADD_FAILURE() << "no download " << name.toStdString();
        return nullptr;
    };

    // One runs as the window goes to the notification area, one starts there; a page's
    // notification comes in between.
    start("/W4/export", "月报.xlsx");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return manager->downloads().size() == 1 && manager->downloads()[0]->received() > 0; },
        10000));
    ASSERT_TRUE(manager->downloads()[0]->isRunning());
    desktop.messageAnswers.enqueue(Answer::No);
    window->close();
    ASSERT_TRUE(window->isInTray());
    ASSERT_FALSE(window->isVisible());
    evaluate(window->WebBrowser1,
             QStringLiteral("Notification.requestPermission().then(() => new Notification("
                            "'新订单', {body: '第 7 张'}).onclick = () => window.clicked = true);"
                            " true"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(messages.begin(), messages.end(), [](const QList<QVariant>& m) {
                return m.at(0).toString() == QStringLiteral("新订单");
            });
        },
        8000));
    start("/W4/voucher", "凭证.zip");
    ASSERT_TRUE(allEnded(2));
    Download* done = named(QStringLiteral("月报.xlsx"));
    Download* failed = named(QStringLiteral("凭证.zip"));
    ASSERT_TRUE(done && failed);
    ASSERT_EQ(done->state(), Download::State::Done);
    ASSERT_EQ(failed->state(), Download::State::Failed);
    QMap<QString, QString> said; // title → body, in whatever order they ended
    for (const QList<QVariant>& message : std::as_const(messages))
        said.insert(message.at(0).toString(), message.at(1).toString());
    EXPECT_EQ(said.value(QStringLiteral("下载完成")),
              QStringLiteral("已下载到 ") + QDir::toNativeSeparators(done->path()));
    EXPECT_TRUE(done->path().endsWith(QStringLiteral("/月报.xlsx")));
    EXPECT_EQ(said.value(QStringLiteral("下载失败")),
              QStringLiteral("凭证.zip：") + failed->failure());
    EXPECT_FALSE(failed->failure().isEmpty());
    EXPECT_EQ(said.value(QStringLiteral("新订单")), QStringLiteral("第 7 张"));
    ASSERT_EQ(messages.size(), 3);

    // The last message is a download's: a click on it brings the window back, and is no click on
    // the page's notification that it replaced.
    Q_EMIT window->trayIcon()->messageClicked();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isInTray());
    EXPECT_EQ(window->downloadBar()->rows().size(), 2);
    QTest::qWait(300); // the page would have heard of a click by now
    EXPECT_FALSE(evaluate(window->WebBrowser1, QStringLiteral("window.clicked === true")).toBool());

    // Shown, the window says it in the status bar, not next to an icon.
    messages.clear();
    start("/W4/list", "清单.csv");
    ASSERT_TRUE(allEnded(3));
    EXPECT_EQ(named(QStringLiteral("清单.csv"))->state(), Download::State::Done);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(window->statusBar()->isVisible());
}
