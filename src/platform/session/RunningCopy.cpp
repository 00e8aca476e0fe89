#include "platform/session/RunningCopy.h"

#include "platform/session/CopyRequests.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <memory>

namespace tolvane {
namespace {

constexpr int ConnectTimeoutMs = 1000;
// How long a copy that hands over a system waits for the running copy to take it.
constexpr int AnswerTimeoutMs = 5000;
// How long a copy waits for its turn at the channel (another copy holds it only for a moment).
constexpr int TurnTimeoutMs = 3000;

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
            caller->write(CopyRequests::taken());
            caller->flush();
            Q_EMIT comeForwardRequested(request.token);
            continue;
        }
        if (request.kind == CopyRequests::Request::Kind::Diagnose) {
            if (!m_report) {
                caller->abort();
                return;
            }
            // The report is the whole answer: it ends with the connection.
            caller->write(m_report().toUtf8());
            caller->disconnectFromServer();
            return;
        }
        // The caller hears that the request was taken before this copy gets busy with it.
        caller->write(CopyRequests::taken());
        caller->flush();
        Q_EMIT openRequested(request.key, request.token);
    }
    if (requests.refused())
        caller->abort(); // not one of ours
}

bool RunningCopy::listen() {
    if (m_channel.isEmpty())
        return false;
    // Copies started at the same moment (a double click) take turns at the channel: each looks
    // for a listener and opens the channel under one lock, so the later copy finds the earlier
    // one. Opening the channel alone would not tell them apart: the newer socket file replaces
    // the older one. A lock that cannot be had leaves the copy to look without it.
    QLockFile turn(listenLockOf(m_channel));
    (void)turn.tryLock(TurnTimeoutMs);
    if (anotherCopyListens())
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

std::unique_ptr<QLocalSocket> RunningCopy::connectToListener() {
    m_server->close();
    if (m_channel.isEmpty())
        return nullptr;
    auto caller = std::make_unique<QLocalSocket>();
    caller->connectToServer(m_channel);
    // Nothing goes to a listener that is not this user's own copy.
    if (!caller->waitForConnected(ConnectTimeoutMs) || !peerIsCurrentUser(*caller, true))
        return nullptr;
    return caller;
}

std::optional<QString> RunningCopy::askForReport() {
    const std::unique_ptr<QLocalSocket> caller = connectToListener();
    if (!caller)
        return std::nullopt;
    caller->write(CopyRequests::diagnose());
    if (!caller->waitForBytesWritten(ConnectTimeoutMs))
        return std::nullopt;
    QByteArray report;
    const QDeadlineTimer deadline(AnswerTimeoutMs);
    while (report.size() <= LongestReport) {
        report += caller->readAll();
        if (caller->state() == QLocalSocket::UnconnectedState || deadline.hasExpired() ||
            !caller->waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            report += caller->readAll();
            break;
        }
    }
    // A copy that ended the connection without a word has no report for us.
    if (report.isEmpty() || report.size() > LongestReport ||
        caller->state() == QLocalSocket::ConnectedState)
        return std::nullopt;
    return QString::fromUtf8(report);
}

bool RunningCopy::send(const QByteArray& request, bool waitForAnswer) {
    // With a token the answer tells whether the running copy read the token's line: one of an
    // older version refuses it, and hears the request alone.
    if (!m_token.isEmpty() && sendOnce(CopyRequests::token(m_token) + request, true))
        return true;
    return sendOnce(request, waitForAnswer);
}

bool RunningCopy::sendOnce(const QByteArray& lines, bool waitForAnswer) {
    const std::unique_ptr<QLocalSocket> connected = connectToListener();
    if (!connected)
        return false;
    QLocalSocket& caller = *connected;
    caller.write(lines);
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
