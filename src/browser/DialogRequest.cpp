#include "browser/DialogRequest.h"

#include "browser/IeMessage.h"
#include "browser/IeReply.h"

#include <QJsonObject>
#include <QWebEngineUrlRequestJob>

namespace tolvane {

DialogRequest::DialogRequest(Details details, QWebEngineUrlRequestJob* waiting, QObject* parent)
    : QObject(parent), m_details(std::move(details)), m_waiting(waiting) {}

DialogRequest::~DialogRequest() {
    // The opener went first: nobody waits any more, but an answer frees the call all the same.
    finish(IeMessage::undefinedValue());
}

void DialogRequest::finish(const QJsonValue& returnValue) {
    if (!m_open)
        return;
    m_open = false;
    if (m_waiting)
        reply(m_waiting, {{QStringLiteral("value"), returnValue}});
    Q_EMIT finished();
}

} // namespace tolvane
