#include "platform/session/CopyRequests.h"

namespace tolvane {
namespace {

const QByteArray ComeForwardLine = QByteArrayLiteral("come-forward\n");
const QByteArray DiagnoseLine = QByteArrayLiteral("diagnose\n");
const QByteArray OpenPrefix = QByteArrayLiteral("open ");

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
            requests.append({Request::Kind::ComeForward, QString()});
            continue;
        }
        if (line == DiagnoseLine) {
            requests.append({Request::Kind::Diagnose, QString()});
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
        requests.append({Request::Kind::Open, key});
    }
    m_pending.remove(0, start);
    if (m_pending.size() > LongestRequest) {
        m_refused = true;
        m_pending.clear();
    }
    return requests;
}

} // namespace tolvane
