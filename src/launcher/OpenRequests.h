#pragma once

#include "platform/desktop/ActivationToken.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tolvane {

class Desktop;

// The systems that later copies of the program hand to this one to open. A copy that hands
// one over ends right after; the request waits until no other copy runs (a few seconds at
// most), so that the census of the window it opens counts this copy alone. Requests that
// arrive together are served together, in the order they came, each with the token its copy
// handed over.
class OpenRequests final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(OpenRequests)

public:
    using Serve = std::function<void(const QString& key, const ActivationToken& token)>;

    OpenRequests(Desktop& desktop, Serve serve, QObject* parent = nullptr);

    void add(const QString& key, const ActivationToken& token = {});

    static constexpr int CheckIntervalMs = 50;
    static constexpr int LongestWaitMs = 5000;

private:
    void check();

    Desktop& m_desktop;
    Serve m_serve;
    QList<std::pair<QString, ActivationToken>> m_waiting;
    QTimer m_timer;
    QElapsedTimer m_since;
};

} // namespace tolvane
