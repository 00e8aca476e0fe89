#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace tolvane {

class Desktop;

// The program's side of an upgrade that replaced its files while it ran: the user is told once
// ("Tolvane 已更新，重新启动以完成更新", the launcher's line) and a click offers the restart
// ("立即重新启动"), which `restart` carries out.
class RestartOffer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(RestartOffer)

public:
    RestartOffer(Desktop& desktop, std::function<void()> restart, QObject* parent = nullptr);

    // Whether the program was updated under it and waits for a restart.
    bool pending() const { return m_pending; }
    // Asks the user in `parent`; restarts when the answer is "立即重新启动".
    void offer(QWidget* parent);

public Q_SLOTS:
    // `path`, one of the program's files, was replaced; only the first time counts.
    void updatedUnderUs(const QString& path);

Q_SIGNALS:
    // The program was updated under it: said once.
    void restartNeeded();

private:
    Desktop& m_desktop;
    std::function<void()> m_restart;
    bool m_pending = false;
};

} // namespace tolvane
