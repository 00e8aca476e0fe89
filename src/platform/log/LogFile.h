#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QtGlobal>

namespace tolvane {

// The program's log on disk: "tolvane.log" in the user's state folder, rotated by size into
// "tolvane.1.log" and "tolvane.2.log" (the older); an older file goes. Writing never fails the
// program: a line that cannot be written (a full disk, a folder that cannot be made or written)
// is lost, and the next line tries again.
class LogFile final {
public:
    static constexpr qint64 DefaultLimit = 1024 * 1024; // bytes in one file
    static constexpr int Files = 3;                     // the current one and two older

    explicit LogFile(QString folder, qint64 limit = DefaultLimit);

    // Appends `lines` (each ending in '\n'); false when they were lost.
    bool append(const QByteArray& lines);

    const QString& folder() const { return m_folder; }
    // The file of `index`: 0 is the current one.
    static QString path(const QString& folder, int index);
    // The last `count` lines of the log in `folder`, oldest first.
    static QStringList tail(const QString& folder, int count);

    // One line of the log: local time with milliseconds and offset, the level, the area, the
    // message on one line.
    static QByteArray line(const QDateTime& time, QtMsgType type, const char* area,
                           const QString& message);

private:
    void rotate();

    QString m_folder;
    qint64 m_limit;
};

} // namespace tolvane
