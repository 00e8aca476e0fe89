#include "platform/log/LogFile.h"

#include <QDir>
#include <QFile>

namespace tolvane {
namespace {

const char* levelName(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    return "info";
}

} // namespace

LogFile::LogFile(QString folder, qint64 limit) : m_folder(std::move(folder)), m_limit(limit) {}

QString LogFile::path(const QString& folder, int index) {
    return folder + (index == 0 ? QStringLiteral("/tolvane.log")
                                : QStringLiteral("/tolvane.%1.log").arg(index));
}

QByteArray LogFile::line(const QDateTime& time, QtMsgType type, const char* area,
                         const QString& message) {
    QString text = message;
    // One event, one line, whatever the message holds.
    text.replace(QLatin1String("\r\n"), QLatin1String(" | "));
    text.replace(QLatin1Char('\n'), QLatin1String(" | "));
    text.replace(QLatin1Char('\r'), QLatin1String(" | "));
    // The offset from UTC as a number, which names the time unlike a zone's abbreviation.
    const int offset = time.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + zone).toUtf8() + ' ' +
           levelName(type) + ' ' + (area ? area : "default") + ": " + text.toUtf8() + '\n';
}

bool LogFile::append(const QByteArray& lines) {
    if (!QDir().mkpath(m_folder))
        return false;
    QFile current(path(m_folder, 0));
    qint64 size = current.size();
    // Whole lines into each file, as many as fit in its room; a file is never empty of lines.
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = start;
        while (end < lines.size()) {
            const qsizetype lineEnd = lines.indexOf('\n', end);
            const qsizetype next = lineEnd < 0 ? lines.size() : lineEnd + 1;
            if (size + (next - start) > m_limit && (size > 0 || end > start))
                break;
            end = next;
        }
        if (end == start) {
            rotate();
            size = 0;
            continue;
        }
        if (!current.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const bool written =
            current.write(lines.mid(start, end - start)) == end - start && current.flush();
        current.close();
        if (!written)
            return false;
        size += end - start;
        start = end;
    }
    return true;
}

void LogFile::rotate() {
    QFile::remove(path(m_folder, Files - 1));
    for (int index = Files - 2; index >= 0; --index)
        QFile::rename(path(m_folder, index), path(m_folder, index + 1));
}

QStringList LogFile::tail(const QString& folder, int count) {
    QStringList lines;
    for (int index = 0; index < Files && lines.size() < count; ++index) {
        QFile file(path(folder, index));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QStringList older = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        if (!older.isEmpty() && older.constLast().isEmpty())
            older.removeLast();
        lines = older + lines;
    }
    return lines.mid(qMax<qsizetype>(0, lines.size() - count));
}

} // namespace tolvane
