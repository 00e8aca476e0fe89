#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tolvane::test {

// A real HTTP server on 127.0.0.1 (tests/support/testserver.py) in a child process, with routes
// that a test sets and a log of every request it got.
class LoopbackServer final {
public:
    enum class Mode {
        Answer, // status, headers and body, after the delay
        Hang,   // accept the request and never answer
        Close,  // close the connection without answering
        Raw,    // `body` is the whole answer as sent (byte by byte with `trickleMs`
                // between them), then `endless` again and again (`trickleMs` between repeats)
    };

    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray contentType; // the whole Content-Type value; none when empty
        int delayMs = 0;        // before the status line
        int trickleMs = 0;      // between single bytes of the body; 0 sends it at once
        int trickleBytes = 1;   // ... or between pieces of this many bytes
        bool noLength = false;  // no Content-Length: the body ends when the connection does
        qint64 cutAfter = -1;   // sends this many bytes of the body, then closes the connection
        QList<QPair<QByteArray, QByteArray>> headers; // further headers (Content-Disposition, ...)
        Mode mode = Mode::Answer;
        QByteArray location;  // a Location header, for redirects
        QByteArray basicAuth; // "user:password": 401 with a Basic challenge until sent
        QByteArray endless;   // Raw: sent after `body` until the client gives up, with
                              // `trickleMs` between repeats
    };

    // A certificate and its private key (PEM files): with them the server answers the same
    // routes over HTTPS too, on a free port of its own.
    struct TlsIdentity {
        QString certificateFile;
        QString keyFile;
    };

    // Port 0 takes any free port. With `forwardProxy` the server is also a forward proxy on a
    // free port of its own, which sends every request to 127.0.0.1 whatever host it names.
    // `address` is where it listens: another address of this machine than 127.0.0.1 stands for
    // a server elsewhere (an office server, in a network namespace of the test's own).
    explicit LoopbackServer(quint16 port = 0, const TlsIdentity& tls = {},
                            bool forwardProxy = false,
                            const QString& address = QStringLiteral("127.0.0.1"));
    // A server that changes its certificate with every connection: each connection to the
    // HTTPS port gets the next of `tlsInTurn` (the first, the second, ..., the first again).
    LoopbackServer(quint16 port, const QList<TlsIdentity>& tlsInTurn);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    quint16 port() const { return m_port; }
    QString origin() const;                           // "http://ADDRESS:PORT"
    quint16 httpsPort() const { return m_httpsPort; } // 0 without a TlsIdentity
    QString httpsOrigin() const;                      // "https://127.0.0.1:PORT"
    quint16 proxyPort() const { return m_proxyPort; } // 0 without the forward proxy

    // `path` is matched against the request path without its query. Unknown paths get 404.
    void setRoute(const QString& path, const Route& route);
    // The lookup service: GET /union/lip.asp?z=CODE answers `answer` with status 200. The code
    // is compared after percent-decoding (UTF-8).
    void setLookup(const QString& code, const QByteArray& answer);

    // Targets of the program's own fetches in arrival order, as sent ("/W4/",
    // "/union/lip.asp?z=abc"); what a browser asks for is left out. A form sent with POST is
    // logged as "POST /path" and answered as a GET of the path.
    QStringList requests() const;
    // What the browser asked for, in arrival order; the program's own fetches are left out.
    QStringList browserRequests() const;
    void clearRequests();

    // What the forward proxy was asked, in arrival order: "GET http://host:port/path" or
    // "CONNECT host:port".
    QStringList proxyRequests() const;
    void clearProxyRequests();
    // The status the proxy answers CONNECT with; 200 opens the tunnel.
    void setProxyConnectStatus(int status);

private:
    void start(quint16 port, const QList<TlsIdentity>& tlsInTurn, bool forwardProxy);
    void writeConfig();
    QStringList targets(bool browser) const;
    quint16 readAnnouncedPort(const QByteArray& prefix);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_address;
    quint16 m_httpsPort = 0;
    quint16 m_proxyPort = 0;
    int m_connectStatus = 200;
    QList<QPair<QString, Route>> m_routes;
    QList<QPair<QString, QByteArray>> m_lookups;
};

} // namespace tolvane::test
