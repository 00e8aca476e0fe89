#include "browser/IeReply.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QWebEngineUrlRequestJob>

namespace tolvane {

void reply(QWebEngineUrlRequestJob* job, const QJsonObject& answer) {
    // The answer lives as long as the call.
    auto* body = new QBuffer(job);
    body->setData(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("application/json"), body);
}

} // namespace tolvane
