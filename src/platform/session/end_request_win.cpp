#include "platform/session/EndRequest.h"

namespace tolvane {

// Windows ends a session through the windows' close requests (Qt's session management).
EndRequest::EndRequest(QObject* parent) : QObject(parent) {}

EndRequest::~EndRequest() = default;

} // namespace tolvane
