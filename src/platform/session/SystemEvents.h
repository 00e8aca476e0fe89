#pragma once

#include <QObject>

namespace tolvane {

// Signs from the desktop that a server that could not be reached may be reachable again: the
// network came back or changed (where the desktop tells: NetworkManager on Linux, the network
// list manager on Windows), or the computer woke from sleep. One for the whole program.
class SystemEvents final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(SystemEvents)

public:
    static SystemEvents& instance();

Q_SIGNALS:
    void networkChanged();
    void resumed();

private:
    explicit SystemEvents(QObject* parent);
};

// The computer woke from sleep: on Linux logind's PrepareForSleep(false) on the system bus, on
// Windows the resume broadcasts (WM_POWERBROADCAST) to the program's windows.
class ResumeWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ResumeWatch)

public:
    explicit ResumeWatch(QObject* parent = nullptr);
    ~ResumeWatch() override;

Q_SIGNALS:
    void resumed();
};

} // namespace tolvane
