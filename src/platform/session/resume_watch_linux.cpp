#include "platform/session/SystemEvents.h"

#include <QDBusConnection>

namespace tolvane {
namespace {

// Hears logind's PrepareForSleep, which says true before the sleep and false after the wake.
class SleepListener final : public QObject {
    Q_OBJECT

public:
    explicit SleepListener(ResumeWatch* watch) : QObject(watch), m_watch(watch) {
        // No system bus (a container, a test) means no word of sleep, nothing more.
        QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(prepareForSleep(bool)));
    }

private Q_SLOTS:
    void prepareForSleep(bool sleeping) {
        if (!sleeping)
            Q_EMIT m_watch->resumed();
    }

private:
    ResumeWatch* m_watch;
};

} // namespace

ResumeWatch::ResumeWatch(QObject* parent) : QObject(parent) {
    new SleepListener(this);
}

ResumeWatch::~ResumeWatch() = default;

} // namespace tolvane

#include "resume_watch_linux.moc"
