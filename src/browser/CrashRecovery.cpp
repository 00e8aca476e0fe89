#include "browser/CrashRecovery.h"

#include "browser/BrowserControl.h"
#include "core/LogAreas.h"
#include "platform/desktop/Announcement.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>

namespace tolvane {
namespace {

// Lays out the notice; returns its button.
QPushButton* fillNotice(QWidget* notice) {
    notice->setObjectName(QStringLiteral("crashNotice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    notice->setStyleSheet(QStringLiteral("#crashNotice{background:#f6f8fa}"
                                         "QLabel{color:#3c4650;font-size:15px}"
                                         "QLabel#heading{font-size:20px;font-weight:bold}"
                                         "QPushButton{font-size:16px;padding:6px 24px}"));
    auto* column = new QVBoxLayout(notice);
    column->addStretch();
    auto* heading = new QLabel(QObject::tr("此网页意外终止"), notice);
    heading->setObjectName(QStringLiteral("heading"));
    auto* text = new QLabel(
        QObject::tr("显示此网页的进程在一分钟内两次意外终止，因此没有再自动重新加载。"), notice);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    auto* button = new QPushButton(QObject::tr("重新加载"), notice);
    column->setSpacing(16);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    column->addWidget(text); // the whole width, so that a wrapped line gets its height
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch();
    announceWhenShown(notice, heading->text(), text->text());
    notice->hide();
    return button;
}

// How long the engine is given to finish with a renderer that ended.
constexpr std::chrono::milliseconds AskAgainAfter(300);

} // namespace

CrashRecovery* CrashRecovery::install(BrowserControl* browser) {
    return new CrashRecovery(browser);
}

CrashRecovery::CrashRecovery(BrowserControl* browser)
    : QObject(browser), m_browser(browser), m_notice(new QWidget(browser)),
      m_reload(fillNotice(m_notice)) {
    connect(browser->page(), &QWebEnginePage::renderProcessTerminated, this,
            &CrashRecovery::rendererEnded);
    connect(m_reload, &QPushButton::clicked, this, &CrashRecovery::loadAgain);
    // Whatever brings a page (the button, a reload key, a navigation that went on) ends the
    // notice.
    connect(browser->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& load) {
                if (load.status() != QWebEngineLoadingInfo::LoadFailedStatus)
                    hideNotice();
            });
    browser->installEventFilter(this);
}

bool CrashRecovery::noticeShown() const {
    return !m_notice->isHidden();
}

RendererEnds& RendererEnds::instance() {
    static RendererEnds ends;
    return ends;
}

void CrashRecovery::rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status,
                                  int exitCode) {
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    Q_EMIT RendererEnds::instance().ended();
    const CrashTally::Response response = m_tally.record();
    const bool loading = m_browser->page()->isLoading();
    qCWarning(log::renderer, "%s: renderer of %s ended %s (code %d); %s",
              qUtf8Printable(m_browser->system()),
              qUtf8Printable(log::safeAddress(m_browser->url().toString())),
              status == QWebEnginePage::CrashedTerminationStatus  ? "by a crash"
              : status == QWebEnginePage::KilledTerminationStatus ? "killed"
                                                                  : "abnormally",
              exitCode,
              loading ? "a navigation brings its page"
              : response == CrashTally::Response::Reload
                  ? "asked for again"
                  : "second end within a minute: notice shown");
    if (loading)
        return; // the navigation under way brings its page in a new renderer
    if (response == CrashTally::Response::Reload)
        // Once the engine is done with the renderer that ended: a page asked for while it is not
        // may be bound to that renderer, and lose the program's scripts.
        QTimer::singleShot(AskAgainAfter, this, &CrashRecovery::loadAgain);
    else
        showNotice();
}

void CrashRecovery::loadAgain() {
    // Asked for again, not reloaded: a reload would send a form that the page was the answer
    // to once more, without asking.
    const QUrl address = m_browser->url();
    hideNotice();
    if (!address.isEmpty())
        m_browser->load(address);
}

void CrashRecovery::showNotice() {
    const bool hadFocus = m_browser->isAncestorOf(QApplication::focusWidget()) ||
                          QApplication::focusWidget() == m_browser;
    m_notice->setGeometry(m_browser->contentsRect());
    m_notice->show();
    m_notice->raise();
    if (hadFocus)
        m_reload->setFocus();
}

void CrashRecovery::hideNotice() {
    m_notice->hide();
}

bool CrashRecovery::eventFilter(QObject*, QEvent* event) {
    if (!noticeShown())
        return false;
    if (event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange)
        m_notice->setGeometry(m_browser->contentsRect());
    return false;
}

} // namespace tolvane
