#include "platform/session/CopyRequests.h"

#include <utility>

namespace tolvane {
namespace {

const QByteArray ComeForwardLine = QByteArrayLiteral("come-forward\n");
const QByteArray DiagnoseLine = QByteArrayLiteral("diagnose\n");
const QByteArray OpenPrefix = QByteArrayLiteral("open ");
const QByteArray WaylandTokenPrefix = QByteArrayLiteral("token wayland ");
const QByteArray X11TokenPrefix = QByteArrayLiteral("token x11 ");

// The token a token line hands over; none for a line that is no token line or a token that is
// not well formed.
ActivationToken tokenOf(QByteArrayView line) {
    for (const auto& [prefix, kind] :
         {std::pair{QByteArrayView(WaylandTokenPrefix), ActivationToken::Kind::Wayland},
          std::pair{QByteArrayView(X11TokenPrefix), ActivationToken::Kind::X11}}) {
        if (!line.startsWith(prefix))
            continue;
        const QString value = QString::fromLatin1(line.sliced(prefix.size()).chopped(1));
        return kind == ActivationToken::Kind::Wayland ? ActivationToken::wayland(value)
                                                      : ActivationToken::x11(value);
    }
    return {};
}

} // namespace

QByteArray CopyRequests::comeForward() {
    return ComeForwardLine;
}

QByteArray CopyRequests::diagnose() {
    return DiagnoseLine;
}

QByteArray CopyRequests::open(const QString& key) {
    return OpenPrefix + key.toLatin1() + '\n';
}

QByteArray CopyRequests::token(const ActivationToken& token) {
    switch (token.kind) {
    case ActivationToken::Kind::Wayland:
        return WaylandTokenPrefix + token.value.toLatin1() + '\n';
    case ActivationToken::Kind::X11:
        return X11TokenPrefix + token.value.toLatin1() + '\n';
    case ActivationToken::Kind::None:
        break;
    }
    return {};
}

QByteArray CopyRequests::taken() {
    return QByteArrayLiteral("ok\n");
}

QList<CopyRequests::Request> CopyRequests::take(const QByteArray& bytes,
                                                const QStringList& openable) {
    QList<Request> requests;
    if (m_refused)
        return requests;
    m_pending += bytes;
    qsizetype start = 0;
    for (qsizetype end; (end = m_pending.indexOf('\n', start)) >= 0; start = end + 1) {
        const QByteArrayView line(m_pending.constData() + start, end + 1 - start);
        if (line == ComeForwardLine) {
            requests.append({Request::Kind::ComeForward, QString(), std::exchange(m_token, {})});
            continue;
        }
        if (line == DiagnoseLine) {
            requests.append({Request::Kind::Diagnose, QString(), {}});
            continue;
        }
        if (const ActivationToken token = tokenOf(line); !token.isEmpty()) {
            m_token = token;
            continue;
        }
        const QString key = line.size() <= LongestRequest && line.startsWith(OpenPrefix)
                                ? QString::fromLatin1(line.sliced(OpenPrefix.size()).chopped(1))
                                : QString();
        if (key.isEmpty() || !openable.contains(key)) {
            m_refused = true;
            m_pending.clear();
            return requests;
        }
        requests.append({Request::Kind::Open, key, std::exchange(m_token, {})});
    }
    m_pending.remove(0, start);
    if (m_pending.size() > LongestRequest) {
        m_refused = true;
        m_pending.clear();
    }
    return requests;
}

} // namespace tolvane
