#include "platform/session/RunningCopy.h"

#include "platform/session/CopyRequests.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

namespace tolvane {
namespace {

constexpr int ConnectTimeoutMs = 1000;
// How long a copy that hands over a system waits for the running copy to take it.
constexpr int AnswerTimeoutMs = 5000;

} // namespace

RunningCopy::RunningCopy(QString channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)), m_server(new QLocalServer(this)) {
    // Only the user who started this copy can open its channel.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = m_server->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            connect(caller, &QLocalSocket::readyRead, this,
                    [this, caller, requests = std::make_shared<CopyRequests>()] {
                        read(caller, *requests);
                    });
        }
    });
}

RunningCopy::~RunningCopy() = default;

void RunningCopy::read(QLocalSocket* caller, CopyRequests& requests) {
    if (!peerIsCurrentUser(*caller, false)) {
        caller->abort(); // another user's program
        return;
    }
    for (const CopyRequests::Request& request : requests.take(caller->readAll(), m_openable)) {
        if (request.kind == CopyRequests::Request::Kind::ComeForward) {
            Q_EMIT comeForwardRequested();
            continue;
        }
        // The caller hears that the request was taken before this copy gets busy with it.
        caller->write(CopyRequests::taken());
        caller->flush();
        Q_EMIT openRequested(request.key);
    }
    if (requests.refused())
        caller->abort(); // not one of ours
}

bool RunningCopy::listen() {
    if (m_channel.isEmpty() || anotherCopyListens())
        return false;
    if (m_server->listen(m_channel))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // A copy that started at the same moment may have opened the channel just now; otherwise
    // nobody answers on it, and a copy that ended abruptly left it behind.
    if (anotherCopyListens())
        return false;
    QLocalServer::removeServer(m_channel);
    return m_server->listen(m_channel);
}

bool RunningCopy::isListening() const {
    return m_server->isListening();
}

bool RunningCopy::anotherCopyListens() const {
    if (m_channel.isEmpty())
        return false;
    QLocalSocket probe;
    probe.connectToServer(m_channel);
    // A channel that another user's program holds is no copy of this user's.
    const bool answered =
        probe.waitForConnected(ConnectTimeoutMs) && peerIsCurrentUser(probe, true);
    probe.abort();
    return answered;
}

bool RunningCopy::askToComeForward() {
    return send(CopyRequests::comeForward(), false);
}

bool RunningCopy::askToOpen(const QString& key) {
    return send(CopyRequests::open(key), true);
}

bool RunningCopy::send(const QByteArray& request, bool waitForAnswer) {
    m_server->close();
    if (m_channel.isEmpty())
        return false;
    QLocalSocket caller;
    caller.connectToServer(m_channel);
    // Nothing goes to a listener that is not this user's own copy.
    if (!caller.waitForConnected(ConnectTimeoutMs) || !peerIsCurrentUser(caller, true))
        return false;
    caller.write(request);
    bool sent = caller.waitForBytesWritten(ConnectTimeoutMs);
    if (sent && waitForAnswer) {
        const QDeadlineTimer deadline(AnswerTimeoutMs);
        while (!caller.canReadLine() && !deadline.hasExpired() &&
               caller.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        }
        sent = caller.canReadLine() && caller.readLine() == CopyRequests::taken();
    }
    caller.disconnectFromServer();
    return sent;
}

} // namespace tolvane
