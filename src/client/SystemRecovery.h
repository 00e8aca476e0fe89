#pragma once

#include "client/RetrySchedule.h"
#include "client/SystemCheck.h"

#include <QObject>
#include <QUrl>

#include <functional>

class QThreadPool;
class QTimer;

namespace tolvane {

// Brings a window's system back by itself once the network or the server is back: while the
// window waits (on the fallback page, or on the engine's error page for a page of its system),
// the start-up's check runs again on the schedule, off the user-interface thread, and only when
// it passes does the window load again: the system's address after the fallback page, the
// address that failed (a plain GET, never a form sent again) after an error page. A signal that
// the system may be back makes a retry at once. Nothing runs between two retries but a timer.
class SystemRecovery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(SystemRecovery)

public:
    // What the check needs, taken on the user-interface thread at each retry.
    using InputSource = std::function<SystemCheck::Input()>;

    SystemRecovery(InputSource input, SystemCheck::Fetcher fetch, QThreadPool* pool,
                   QObject* parent, RetrySchedule schedule = RetrySchedule());

    // The window shows the fallback page: once the system is there, its address loads.
    void waitForSystem();
    // The page at `url` failed to load: once the system is there, `url` loads again. A window
    // whose retry just passed goes on with its back-off rather than starting again.
    void waitForPage(const QUrl& url);
    // A sign that the system may be back: a retry at once, and the back-off starts again.
    // Nothing while the window does not wait.
    void retryNow();
    // The page is back, or the window unloads: no more retries, and a check under way is
    // forgotten.
    void stop();

    // From the first failure until the page is back (a load after a retry that passed included).
    bool isWaiting() const { return m_state != State::Idle; }
    // The number of the next retry and the seconds until it; zeros while a retry runs.
    int nextRetry() const;
    int secondsToNextRetry() const;
    // The last retry's check; no time when none ran.
    const SystemCheck::Result& lastCheck() const { return m_lastCheck; }

Q_SIGNALS:
    void waitingChanged(bool waiting);
    // A retry failed for a reason that passes; another one is scheduled.
    void retryFailed(const SystemCheck::Result& result);
    // The system is back: the window loads `url`.
    void recovered(const SystemCheck::Result& result, const QUrl& url);
    // A retry found a problem that waits for the user (a certificate, a page that says that
    // the system does not exist): no more retries.
    void needsUser(const SystemCheck::Result& result);

private:
    enum class State {
        Idle,
        Waiting,  // for the timer
        Checking, // a check runs
        Loading,  // a check passed; the window loads its page
    };

    void begin(const QUrl& url);
    void arm();
    void check();
    void checked(const SystemCheck::Result& result);

    InputSource m_input;
    SystemCheck::Fetcher m_fetch;
    QThreadPool* m_pool;
    RetrySchedule m_schedule;
    QTimer* m_timer;
    State m_state = State::Idle;
    QUrl m_page;                // what loads once the system is back; empty for its address
    bool m_againAtOnce = false; // a signal came while a check ran
    int m_generation = 0;       // grows at stop(); a late check is then dropped
    QString m_system;           // the system's key, for the log
    SystemCheck::Result m_lastCheck;
};

} // namespace tolvane
