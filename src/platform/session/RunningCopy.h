#pragma once

#include "platform/desktop/ActivationToken.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tolvane {

class CopyRequests;

// The line between the copies of the program that one user runs. The copy that starts first
// listens; a later copy that must end asks it to bring its windows forward, so that the user
// finds the program that is already running, or hands it a system to open.
//
// A request is one line of ASCII text (CopyRequests reads them). The copy that listens answers a
// come-forward or open request with "ok\n" once it has taken it, and a diagnostics request with
// its report (UTF-8) and the end of the connection; any other line ends the connection
// unanswered and does nothing. A later copy hands over the activation token it was started with
// (ActivationToken) before its request, so that the window that comes forward may take the
// focus; a copy of an older version, which refuses that line, hears the request again without it.
// Each connection is read on its own, so requests that arrive at once are all taken, one after the
// other.
class RunningCopy final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(RunningCopy)

public:
    explicit RunningCopy(QString channel = userChannel(), QObject* parent = nullptr);
    ~RunningCopy() override;

    // Listens for later copies. False when another copy of the user listens already or the
    // channel cannot be opened; a channel left behind by a copy that ended abruptly is taken
    // over.
    bool listen();
    bool isListening() const;
    // Whether another copy answers on the channel.
    bool anotherCopyListens() const;

    // The system keys that later copies may ask this one to open (none at first).
    void acceptOpenRequests(const QStringList& keys) { m_openable = keys; }
    // What this copy answers a diagnostics request with (nothing at first: the request is
    // refused).
    void answerReports(std::function<QString()> report) { m_report = std::move(report); }

    // The token the desktop started this copy with, handed over with each request below so that
    // the window that comes forward may take the focus (none at first).
    void handOver(const ActivationToken& token) { m_token = token; }
    // Asks the copy that listens to bring its windows forward; true when the request went out.
    // This copy stops listening first, so that it never asks itself.
    bool askToComeForward();
    // Hands the copy that listens a system to open; true once that copy has taken the request.
    // This copy stops listening first.
    bool askToOpen(const QString& key);
    // The diagnostics report of the copy that listens; nothing when none answers. This copy
    // stops listening first.
    std::optional<QString> askForReport();

    // No report is longer; a longer answer is not one of ours.
    static constexpr qint64 LongestReport = 8 * 1024 * 1024;

    // The current user's channel: a socket in the user's private runtime folder on Linux, a pipe
    // named after the user on Windows. Empty when the user has no private place for it.
    static QString userChannel();
    // The lock file that copies take turns at `channel` with.
    static QString listenLockOf(const QString& channel);

Q_SIGNALS:
    // A later copy asked this one to bring its windows forward; `token` is the one it was
    // started with (none when it had none).
    void comeForwardRequested(const tolvane::ActivationToken& token);
    // A later copy asked this one to open the system `key`, one of the keys it accepts.
    void openRequested(const QString& key, const tolvane::ActivationToken& token);

private:
    // Whether the other end of the connected `socket` runs as the current user: the listening
    // copy's end for a caller (`peerIsServer`), a caller's end for the listening copy.
    static bool peerIsCurrentUser(QLocalSocket& socket, bool peerIsServer);
    void read(QLocalSocket* caller, CopyRequests& requests);
    bool send(const QByteArray& request, bool waitForAnswer);
    bool sendOnce(const QByteArray& lines, bool waitForAnswer);
    // Connects to the copy that listens, if it is the user's own; null otherwise.
    std::unique_ptr<QLocalSocket> connectToListener();

    const QString m_channel;
    QLocalServer* m_server = nullptr;
    QStringList m_openable;
    std::function<QString()> m_report;
    ActivationToken m_token;
};

} // namespace tolvane
