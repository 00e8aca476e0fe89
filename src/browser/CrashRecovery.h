#pragma once

#include "browser/CrashTally.h"

#include <QObject>
#include <QWebEnginePage>

class QPushButton;

namespace tolvane {

class BrowserControl;

// Says when any page's renderer ended abnormally, for whoever looks for a cause outside the page
// (the program's files replaced under it by an upgrade).
class RendererEnds final : public QObject {
    Q_OBJECT

public:
    static RendererEnds& instance();

Q_SIGNALS:
    void ended();
};

// A page whose renderer ends abnormally (it crashed, or the system killed it when memory ran
// short) comes back: the browser asks for its address again by itself, as a fresh visit, so a
// form is never sent twice. When the same browser's renderer ended less than a minute before,
// a notice takes the page's place instead, with a button "重新加载", so that a page that keeps
// crashing does not load in a loop. A navigation that was under way when the renderer ended goes
// on by itself in a new renderer and brings its own page.
class CrashRecovery final : public QObject {
    Q_OBJECT

public:
    static CrashRecovery* install(BrowserControl* browser);

    bool noticeShown() const;
    QPushButton* reloadButton() const { return m_reload; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CrashRecovery(BrowserControl* browser);

    void rendererEnded(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void loadAgain();
    void showNotice();
    void hideNotice();

    BrowserControl* m_browser;
    CrashTally m_tally;
    QWidget* m_notice;
    QPushButton* m_reload;
};

} // namespace tolvane
