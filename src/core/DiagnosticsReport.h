#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane {

// What the diagnostics report tells, gathered elsewhere (from the running program, or from the
// files when no copy runs). Addresses here may still hold a query or a password: the report
// leaves them out.
struct DiagnosticsState {
    struct Certificate {
        QString place;  // host:port
        QString sha256; // hex
    };
    struct Window {
        bool inTray = false;
        QString page;              // the address the window shows
        qint64 rendererBytes = -1; // its renderer's memory; -1 when unknown
    };
    struct System {
        enum class Source { None, UserFile, ProgramFile };

        QString key;
        QString name;
        Source source = Source::None;
        QString addressFile; // the file the address came from
        QString z;           // the address or short code in it
        bool shortCode = false;
        QString home; // the system's address, resolved
        // The last check; no time when none ran.
        QDateTime checkedAt;
        qint64 checkMs = 0;
        QString checkResult; // what it found, in the fallback page's words, or that it passed
        bool waiting = false;
        int nextRetry = 0; // the number of the next retry
        int retryInSeconds = 0;
        QList<Certificate> trusted;
        double zoom = 1.0;
        QString unread = QStringLiteral("0"); // a number, or "标记" for a mark
        QList<Window> windows;
    };

    QDateTime madeAt;
    bool live = false; // gathered by the running program, with its windows
    QString version;
    QString build;
    QString qtVersion;
    QString engineVersion;
    QString operatingSystem;
    QString desktop;
    QString sessionType;
    QString notificationArea;
    QString screenScale;
    std::optional<QDateTime> lastRunEndedAbnormally;
    QList<System> systems;
    QString proxy;       // already without passwords
    QStringList logTail; // the last lines of the log, oldest first
};

namespace DiagnosticsReport {

// How many of the log's last lines the report holds.
inline constexpr int LogLines = 200;

// The plain-text report of `state`.
QString text(const DiagnosticsState& state);

// The name a saved report gets: "Tolvane-诊断信息-YYYYMMDD-HHMMSS.txt".
QString fileName(const QDateTime& madeAt);

} // namespace DiagnosticsReport
} // namespace tolvane
