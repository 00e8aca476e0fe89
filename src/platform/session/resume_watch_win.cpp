#include "platform/session/SystemEvents.h"
#include "platform/win/PowerEvents.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

namespace tolvane {
namespace {

// Every top-level window hears the resume broadcast; the first one heard is enough.
class ResumeFilter final : public QAbstractNativeEventFilter {
public:
    explicit ResumeFilter(ResumeWatch* watch) : m_watch(watch) {}

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG" && win::isResumeMessage(message))
            QMetaObject::invokeMethod(m_watch, &ResumeWatch::resumed, Qt::QueuedConnection);
        return false;
    }

private:
    ResumeWatch* m_watch;
};

ResumeFilter* g_filter = nullptr;

} // namespace

ResumeWatch::ResumeWatch(QObject* parent) : QObject(parent) {
    if (g_filter)
        return;
    g_filter = new ResumeFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(g_filter);
}

ResumeWatch::~ResumeWatch() {
    if (!g_filter)
        return;
    QCoreApplication::instance()->removeNativeEventFilter(g_filter);
    delete g_filter;
    g_filter = nullptr;
}

} // namespace tolvane
