#include "platform/session/RunningCopy.h"

#include "platform/win/PipePeer.h"

#include <QByteArray>
#include <QDir>
#include <QLocalSocket>

#include <windows.h>

#include <sddl.h>

namespace tolvane {

// Pipe names are shared by every user of the computer: the name carries the user's security
// identifier, and the pipe admits only that user (QLocalServer::UserAccessOption).
QString RunningCopy::userChannel() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return QString();
    QString channel;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.constData());
        LPWSTR sid = nullptr;
        if (ConvertSidToStringSidW(user->User.Sid, &sid)) {
            channel = QStringLiteral("Tolvane-") + QString::fromWCharArray(sid);
            LocalFree(sid);
        }
    }
    CloseHandle(token);
    return channel;
}

// A pipe's name is no file: the lock lies in the user's own temporary folder.
QString RunningCopy::listenLockOf(const QString& channel) {
    return QDir::temp().filePath(channel + QStringLiteral(".lock"));
}

bool RunningCopy::peerIsCurrentUser(QLocalSocket& socket, bool peerIsServer) {
    return win::pipePeerIsCurrentUser(reinterpret_cast<void*>(socket.socketDescriptor()),
                                      peerIsServer);
}

} // namespace tolvane
