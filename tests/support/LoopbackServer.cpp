#include "LoopbackServer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace tolvane::test {
namespace {

constexpr int StartTimeoutMs = 10000;

QString modeName(LoopbackServer::Mode mode) {
    switch (mode) {
    case LoopbackServer::Mode::Hang:
        return QStringLiteral("hang");
    case LoopbackServer::Mode::Close:
        return QStringLiteral("close");
    case LoopbackServer::Mode::Raw:
        return QStringLiteral("raw");
    case LoopbackServer::Mode::Answer:
        break;
    }
    return QStringLiteral("answer");
}

constexpr qsizetype BodyInConfigLimit = 64 * 1024;

// Replaces the file in one step (QSaveFile renames it into place), so the server never reads
// half of it.
void writeFile(const QString& path, const QByteArray& contents) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.commit())
        ADD_FAILURE() << "loopback server: cannot write " << path.toStdString() << ": "
                      << file.errorString().toStdString();
}

[[noreturn]] void failToStart(const QString& why) {
    const std::string message =
        "loopback HTTP server (" TOLVANE_TEST_SERVER_SCRIPT "): " + why.toStdString();
    ADD_FAILURE() << message;
    throw std::runtime_error(message);
}

} // namespace

LoopbackServer::LoopbackServer(quint16 port, const TlsIdentity& tls, bool forwardProxy,
                               const QString& address)
    : m_address(address) {
    start(port, tls.certificateFile.isEmpty() ? QList<TlsIdentity>{} : QList<TlsIdentity>{tls},
          forwardProxy);
}

LoopbackServer::LoopbackServer(quint16 port, const QList<TlsIdentity>& tlsInTurn)
    : m_address(QStringLiteral("127.0.0.1")) {
    start(port, tlsInTurn, false);
}

void LoopbackServer::start(quint16 port, const QList<TlsIdentity>& tlsInTurn, bool forwardProxy) {
    if (!m_dir.isValid())
        failToStart(QStringLiteral("no temporary folder: ") + m_dir.errorString());
    writeConfig();
    clearRequests();

    QStringList arguments{QStringLiteral(TOLVANE_TEST_SERVER_SCRIPT),
                          QStringLiteral("--port"),
                          QString::number(port),
                          QStringLiteral("--config"),
                          m_dir.filePath(QStringLiteral("config.json")),
                          QStringLiteral("--log"),
                          m_dir.filePath(QStringLiteral("log.txt")),
                          QStringLiteral("--bind"),
                          m_address};
    for (const TlsIdentity& tls : tlsInTurn)
        arguments << QStringLiteral("--tls-cert") << tls.certificateFile
                  << QStringLiteral("--tls-key") << tls.keyFile;
    if (forwardProxy) {
        clearProxyRequests();
        arguments << QStringLiteral("--proxy-log") << m_dir.filePath(QStringLiteral("proxy.txt"));
    }
    // Tracebacks of the script go to the test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("python3"), arguments);
    if (!m_process.waitForStarted(StartTimeoutMs))
        failToStart(QStringLiteral("python3 did not start: ") + m_process.errorString());
    m_port = readAnnouncedPort("PORT ");
    if (!tlsInTurn.isEmpty())
        m_httpsPort = readAnnouncedPort("HTTPS ");
    if (forwardProxy)
        m_proxyPort = readAnnouncedPort("PROXY ");
}

// Reads the server's next line, "PREFIX n", and returns n.
quint16 LoopbackServer::readAnnouncedPort(const QByteArray& prefix) {
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired() ||
            !m_process.waitForReadyRead(
                static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.canReadLine())
                break;
            m_process.kill();
            m_process.waitForFinished();
            failToStart(
                QStringLiteral("no \"%1n\" line within 10 s").arg(QString::fromLatin1(prefix)));
        }
    }
    const QByteArray line = m_process.readLine().trimmed();
    bool ok = false;
    const uint announced = line.startsWith(prefix) ? line.mid(prefix.size()).toUInt(&ok) : 0;
    if (!ok || announced == 0 || announced > 65535) {
        m_process.kill();
        m_process.waitForFinished();
        failToStart(QStringLiteral("unexpected line: ") + QString::fromUtf8(line));
    }
    return static_cast<quint16>(announced);
}

LoopbackServer::~LoopbackServer() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QString LoopbackServer::origin() const {
    return QStringLiteral("http://%1:%2").arg(m_address).arg(m_port);
}

QString LoopbackServer::httpsOrigin() const {
    return QStringLiteral("https://%1:%2").arg(m_address).arg(m_httpsPort);
}

void LoopbackServer::setRoute(const QString& path, const Route& route) {
    auto found = std::find_if(m_routes.begin(), m_routes.end(),
                              [&](const auto& entry) { return entry.first == path; });
    if (found != m_routes.end())
        found->second = route;
    else
        m_routes.append({path, route});
    writeConfig();
}

void LoopbackServer::setLookup(const QString& code, const QByteArray& answer) {
    auto found = std::find_if(m_lookups.begin(), m_lookups.end(),
                              [&](const auto& entry) { return entry.first == code; });
    if (found != m_lookups.end())
        found->second = answer;
    else
        m_lookups.append({code, answer});
    writeConfig();
}

QStringList LoopbackServer::requests() const {
    return targets(false);
}

QStringList LoopbackServer::browserRequests() const {
    return targets(true);
}

QStringList LoopbackServer::targets(bool browser) const {
    QFile log(m_dir.filePath(QStringLiteral("log.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList targets;
    const QStringList lines =
        QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QString agent = line.section(QLatin1Char('\t'), 1, 1);
        if ((agent == QStringLiteral("Tolvane")) != browser)
            targets << line.section(QLatin1Char('\t'), 0, 0);
    }
    return targets;
}

void LoopbackServer::clearRequests() {
    QFile log(m_dir.filePath(QStringLiteral("log.txt")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot empty the loopback server's log: "
                      << log.errorString().toStdString();
}

QStringList LoopbackServer::proxyRequests() const {
    QFile log(m_dir.filePath(QStringLiteral("proxy.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void LoopbackServer::clearProxyRequests() {
    QFile log(m_dir.filePath(QStringLiteral("proxy.txt")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot empty the proxy's log: " << log.errorString().toStdString();
}

void LoopbackServer::setProxyConnectStatus(int status) {
    m_connectStatus = status;
    writeConfig();
}

void LoopbackServer::writeConfig() {
    QJsonObject routes;
    int bodyFiles = 0;
    for (const auto& [path, route] : std::as_const(m_routes)) {
        QJsonObject entry{
            {QStringLiteral("status"), route.status},
            {QStringLiteral("delay_ms"), route.delayMs},
            {QStringLiteral("trickle_ms"), route.trickleMs},
            {QStringLiteral("trickle_bytes"), route.trickleBytes},
            {QStringLiteral("no_length"), route.noLength},
            {QStringLiteral("cut_after"), route.cutAfter},
            {QStringLiteral("mode"), modeName(route.mode)},
        };
        // Big bodies go to files of their own: the server reads its configuration again for
        // every request, and megabytes of base64 there would delay every answer.
        if (route.body.size() > BodyInConfigLimit) {
            const QString bodyPath = m_dir.filePath(QStringLiteral("body-%1.bin").arg(bodyFiles++));
            writeFile(bodyPath, route.body);
            entry.insert(QStringLiteral("body_file"), bodyPath);
        } else {
            entry.insert(QStringLiteral("body_base64"), QString::fromLatin1(route.body.toBase64()));
        }
        if (!route.contentType.isEmpty())
            entry.insert(QStringLiteral("content_type"), QString::fromLatin1(route.contentType));
        if (!route.location.isEmpty())
            entry.insert(QStringLiteral("location"), QString::fromLatin1(route.location));
        if (!route.endless.isEmpty())
            entry.insert(QStringLiteral("endless_base64"),
                         QString::fromLatin1(route.endless.toBase64()));
        if (!route.basicAuth.isEmpty())
            entry.insert(QStringLiteral("basic_auth"), QString::fromUtf8(route.basicAuth));
        QJsonArray headers;
        for (const auto& [name, value] : route.headers)
            headers.append(QJsonArray{QString::fromLatin1(name), QString::fromUtf8(value)});
        entry.insert(QStringLiteral("headers"), headers);
        routes.insert(path, entry);
    }
    QJsonObject lookup;
    for (const auto& [code, answer] : std::as_const(m_lookups))
        lookup.insert(code, QJsonObject{{QStringLiteral("body_base64"),
                                         QString::fromLatin1(answer.toBase64())}});

    writeFile(m_dir.filePath(QStringLiteral("config.json")),
              QJsonDocument(
                  QJsonObject{{QStringLiteral("routes"), routes},
                              {QStringLiteral("lookup"), lookup},
                              {QStringLiteral("proxy"),
                               QJsonObject{{QStringLiteral("connect_status"), m_connectStatus}}}})
                  .toJson(QJsonDocument::Compact));
}

} // namespace tolvane::test
