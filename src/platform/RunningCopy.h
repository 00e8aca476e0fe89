#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace tolvane {

// The line between the copies of the program that one user runs. The copy that starts first
// listens; a later copy that must end asks it to bring its windows forward, so that the user
// finds the program that is already running.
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

    // Asks the copy that listens to bring its windows forward; true when the request went out.
    // This copy stops listening first, so that it never asks itself.
    bool askToComeForward();

    // The current user's channel: a socket in the user's private runtime folder on Linux, a pipe
    // named after the user on Windows. Empty when the user has no private place for it.
    static QString userChannel();

Q_SIGNALS:
    // A later copy asked this one to bring its windows forward.
    void comeForwardRequested();

private:
    bool anotherCopyListens() const;

    const QString m_channel;
    QLocalServer* m_server = nullptr;
};

} // namespace tolvane
