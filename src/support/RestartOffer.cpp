#include "support/RestartOffer.h"

#include "core/LogAreas.h"
#include "platform/desktop/Desktop.h"

namespace tolvane {

RestartOffer::RestartOffer(Desktop& desktop, std::function<void()> restart, QObject* parent)
    : QObject(parent), m_desktop(desktop), m_restart(std::move(restart)) {}

void RestartOffer::updatedUnderUs(const QString& path) {
    if (m_pending)
        return;
    m_pending = true;
    qCInfo(log::updates, "the program was updated while it runs (%s replaced)",
           qUtf8Printable(path));
    Q_EMIT restartNeeded();
}

void RestartOffer::offer(QWidget* parent) {
    if (!m_pending || !m_desktop.restartBox(parent))
        return;
    qCInfo(log::updates, "restart into the new version");
    m_restart();
}

} // namespace tolvane
