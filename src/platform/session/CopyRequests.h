#pragma once

#include "platform/desktop/ActivationToken.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

// The requests one later copy sends the copy that listens (see RunningCopy), read as they arrive
// in pieces. A request is one line of ASCII text: "come-forward\n", "diagnose\n" (the
// diagnostics report, see RunningCopy), or "open KEY\n" with a key the listening copy accepts.
// A line "token wayland TOKEN\n" or "token x11 STARTUP-ID\n" before a come-forward or open
// request hands over the token the later copy was started with (ActivationToken), for the window
// that request brings forward; it goes with that request only. The first line that is none of
// these, or more text without a line end than the longest request, ends the connection: nothing
// it sent from there on counts.
class CopyRequests final {
public:
    struct Request {
        enum class Kind { ComeForward, Diagnose, Open };
        Kind kind = Kind::ComeForward;
        QString key;           // the system to open
        ActivationToken token; // for the window that comes forward

        bool operator==(const Request&) const = default;
    };

    // No request of ours is longer; a caller that sends more is not one of ours.
    static constexpr qsizetype LongestRequest = 300;

    // The lines a later copy sends, and the listening copy's answer once it has taken an open
    // request.
    static QByteArray comeForward();
    static QByteArray diagnose();
    static QByteArray open(const QString& key);
    // The line that hands `token` over with the request after it; nothing for no token.
    static QByteArray token(const ActivationToken& token);
    static QByteArray taken();

    // Takes the next `bytes` from the caller and returns the whole requests in them, in order;
    // `openable` are the keys accepted now. A partial line waits for the rest.
    QList<Request> take(const QByteArray& bytes, const QStringList& openable);
    // Whether the caller sent something that is not one of our requests.
    bool refused() const { return m_refused; }

private:
    QByteArray m_pending;    // the start of a line
    ActivationToken m_token; // for the next request
    bool m_refused = false;
};

} // namespace tolvane
