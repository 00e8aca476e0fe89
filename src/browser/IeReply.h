#pragma once

#include <QJsonObject>

class QWebEngineUrlRequestJob;

namespace tolvane {

// Answers a call of a page's IE layer with `answer` (see IeBridge).
void reply(QWebEngineUrlRequestJob* job, const QJsonObject& answer);

} // namespace tolvane
