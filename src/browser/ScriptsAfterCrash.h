#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

class QWebEnginePage;

namespace tolvane {

// A page that comes back after its renderer ended can come back without the program's scripts
// (the notification bridge, the IE layer): the engine may go on handing them to the frame's
// renderer that ended, for every later document of the page too. After a renderer's end, the next
// page of the system that loads is asked whether its scripts ran; where they did not, it is loaded
// again by way of a blank page of another origin, which gives it a frame of its own.
class ScriptsAfterCrash final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ScriptsAfterCrash)

public:
    // `served`: whether the program's scripts go to the pages of `url`.
    ScriptsAfterCrash(QWebEnginePage* page, std::function<bool(const QUrl&)> served);

    // What ie_bridge.js sets in the program's isolated world of each page it runs in.
    static constexpr char Mark[] = "tolvaneScripts";

private:
    void loaded(const QUrl& url);

    QWebEnginePage* m_page;
    std::function<bool(const QUrl&)> m_served;
    bool m_rendererEnded = false;
    QUrl m_bringBack; // the page to load again once the blank page is there
};

} // namespace tolvane
