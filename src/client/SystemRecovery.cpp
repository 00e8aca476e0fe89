#include "client/SystemRecovery.h"

#include "client/RecoveryRules.h"
#include "core/LogAreas.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <utility>

namespace tolvane {
namespace {

// The failed retries that are each logged before only every tenth is (the back-off's steps).
constexpr int LoggedRetries = 5;

} // namespace

SystemRecovery::SystemRecovery(InputSource input, SystemCheck::Fetcher fetch, QThreadPool* pool,
                               QObject* parent, RetrySchedule schedule)
    : QObject(parent), m_input(std::move(input)), m_fetch(std::move(fetch)), m_pool(pool),
      m_schedule(std::move(schedule)), m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &SystemRecovery::check);
}

void SystemRecovery::waitForSystem() {
    begin({});
}

void SystemRecovery::waitForPage(const QUrl& url) {
    begin(url);
}

void SystemRecovery::begin(const QUrl& url) {
    m_page = url;
    const State before = m_state;
    if (before == State::Checking)
        return; // the check under way decides
    if (before == State::Loading)
        m_schedule.failed(); // the system was there a moment ago: no quicker than the back-off
    else
        m_schedule.start();
    m_state = State::Waiting;
    arm();
    if (before == State::Idle) {
        m_system = m_input().system;
        qCInfo(log::recovery, "%s: waiting for the system (%s), first retry in %d s",
               qUtf8Printable(m_system),
               url.isEmpty() ? "start-up check failed"
                             : qUtf8Printable(QStringLiteral("page failed: ") +
                                              log::safeAddress(url.toString())),
               secondsToNextRetry());
        Q_EMIT waitingChanged(true);
    }
}

void SystemRecovery::retryNow() {
    switch (m_state) {
    case State::Idle:
    case State::Loading:
        return;
    case State::Checking:
        m_againAtOnce = true;
        return;
    case State::Waiting:
        qCInfo(log::recovery, "%s: retry at once", qUtf8Printable(m_system));
        m_schedule.retryNow();
        check();
        return;
    }
}

void SystemRecovery::stop() {
    ++m_generation;
    m_timer->stop();
    m_againAtOnce = false;
    const bool wasWaiting = isWaiting();
    m_state = State::Idle;
    if (wasWaiting) {
        qCInfo(log::recovery, "%s: no longer waiting", qUtf8Printable(m_system));
        Q_EMIT waitingChanged(false);
    }
}

int SystemRecovery::nextRetry() const {
    return m_state == State::Waiting ? m_schedule.retries() + 1 : 0;
}

int SystemRecovery::secondsToNextRetry() const {
    if (m_state != State::Waiting)
        return 0;
    return static_cast<int>(std::ceil(m_schedule.untilDue().count() / 1000.0));
}

void SystemRecovery::arm() {
    m_timer->start(m_schedule.untilDue());
}

void SystemRecovery::check() {
    m_timer->stop();
    m_state = State::Checking;
    qCDebug(log::recovery, "%s: retry %d", qUtf8Printable(m_system), m_schedule.retries() + 1);
    const int generation = m_generation;
    auto* watcher = new QFutureWatcher<SystemCheck::Result>(this);
    connect(watcher, &QFutureWatcher<SystemCheck::Result>::finished, this,
            [this, watcher, generation] {
                watcher->deleteLater();
                if (generation == m_generation)
                    checked(watcher->result());
            });
    watcher->setFuture(QtConcurrent::run(m_pool, &SystemCheck::run, m_input(), m_fetch));
}

void SystemRecovery::checked(const SystemCheck::Result& result) {
    const bool sameReason = m_lastCheck.at.isValid() && m_lastCheck.why == result.why;
    m_lastCheck = result;
    const int retry = m_schedule.retries() + 1;
    if (result.why == SystemAddress::Fallback::None) {
        qCInfo(log::recovery, "retry %d passed, the system is back: %s", retry,
               qUtf8Printable(SystemCheck::logText(result)));
        m_state = State::Loading;
        m_againAtOnce = false;
        Q_EMIT recovered(result, m_page.isEmpty() ? QUrl(result.home) : m_page);
        return;
    }
    if (!RecoveryRules::retries(result.why)) {
        qCInfo(log::recovery, "retry %d found what waits for the user: %s", retry,
               qUtf8Printable(SystemCheck::logText(result)));
        stop();
        Q_EMIT needsUser(result);
        return;
    }
    m_state = State::Waiting;
    m_schedule.failed();
    if (std::exchange(m_againAtOnce, false))
        m_schedule.retryNow();
    arm();
    // A day of a server away is a retry every half minute: the log holds the first ones, every
    // tenth after them and each change of reason, the rest only with the details on.
    const QString line = QStringLiteral("retry %1 failed: %2; next in %3 s")
                             .arg(retry)
                             .arg(SystemCheck::logText(result))
                             .arg(secondsToNextRetry());
    if (retry <= LoggedRetries || retry % 10 == 0 || !sameReason)
        qCInfo(log::recovery, "%s", qUtf8Printable(line));
    else
        qCDebug(log::recovery, "%s", qUtf8Printable(line));
    Q_EMIT retryFailed(result);
}

} // namespace tolvane
