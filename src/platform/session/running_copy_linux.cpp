#include "platform/session/RunningCopy.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace tolvane {

// Qt hands out the runtime folder only when it belongs to the user and nobody else may enter
// it, so no other user can listen on the socket or reach it.
QString RunningCopy::userChannel() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("tolvane-%1.socket").arg(geteuid()));
}

QString RunningCopy::listenLockOf(const QString& channel) {
    return channel + QStringLiteral(".lock");
}

// The socket lives in the user's private folder already; the kernel's word on the peer's user
// holds even for a socket passed on or a folder with the wrong permissions.
bool RunningCopy::peerIsCurrentUser(QLocalSocket& socket, bool) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer,
                      &size) == 0 &&
           peer.uid == geteuid();
}

} // namespace tolvane
