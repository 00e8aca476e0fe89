#include "platform/RunningCopy.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace tolvane {
namespace {

const QByteArray ComeForward = QByteArrayLiteral("come-forward\n");
constexpr int ConnectTimeoutMs = 1000;

} // namespace

RunningCopy::RunningCopy(QString channel, QObject* parent)
    : QObject(parent), m_channel(std::move(channel)), m_server(new QLocalServer(this)) {
    // Only the user who started this copy can open its channel.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* caller = m_server->nextPendingConnection()) {
            connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            connect(caller, &QLocalSocket::readyRead, this, [this, caller] {
                while (caller->canReadLine()) {
                    if (caller->readLine() == ComeForward)
                        Q_EMIT comeForwardRequested();
                }
                if (caller->bytesAvailable() > ComeForward.size())
                    caller->abort(); // not one of ours
            });
        }
    });
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::listen() {
    if (m_channel.isEmpty() || anotherCopyListens())
        return false;
    if (m_server->listen(m_channel))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Nobody answers on the channel: a copy that ended abruptly left it behind.
    QLocalServer::removeServer(m_channel);
    return m_server->listen(m_channel);
}

bool RunningCopy::isListening() const {
    return m_server->isListening();
}

bool RunningCopy::anotherCopyListens() const {
    QLocalSocket probe;
    probe.connectToServer(m_channel);
    const bool answered = probe.waitForConnected(ConnectTimeoutMs);
    probe.abort();
    return answered;
}

bool RunningCopy::askToComeForward() {
    m_server->close();
    if (m_channel.isEmpty())
        return false;
    QLocalSocket caller;
    caller.connectToServer(m_channel);
    if (!caller.waitForConnected(ConnectTimeoutMs))
        return false;
    caller.write(ComeForward);
    const bool sent = caller.waitForBytesWritten(ConnectTimeoutMs);
    caller.disconnectFromServer();
    return sent;
}

} // namespace tolvane
