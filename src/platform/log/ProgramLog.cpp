#include "platform/log/ProgramLog.h"

#include "core/DiagnosticsReport.h"
#include "core/LogAreas.h"

#include <QDateTime>
#include <QLoggingCategory>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace tolvane {
namespace {

struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable written;
    std::deque<QByteArray> pending;
    QStringList recent;
    qint64 dropped = 0;
    bool writing = false;
    bool stopping = false;
    std::unique_ptr<LogFile> file;
    std::thread thread;
    QtMessageHandler previous = nullptr;
    bool echo = false; // the program's lines also on standard error (--verbose)
};

Writer* writer = nullptr;

void run(Writer& w) {
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.wake.wait(lock, [&w] { return w.stopping || !w.pending.empty(); });
        if (w.pending.empty() && w.stopping)
            return;
        QByteArray lines;
        while (!w.pending.empty()) {
            lines += w.pending.front();
            w.pending.pop_front();
        }
        if (w.dropped > 0) {
            lines += LogFile::line(QDateTime::currentDateTime(), QtWarningMsg, "tolvane.program",
                                   QStringLiteral("%1 log lines dropped: the writer fell behind")
                                       .arg(std::exchange(w.dropped, 0)));
        }
        w.writing = true;
        lock.unlock();
        w.file->append(lines); // a line that cannot be written is lost, nothing more
        lock.lock();
        w.writing = false;
        w.written.notify_all();
    }
}

void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    Writer* w = writer;
    const bool ours = context.category && std::strncmp(context.category, log::AreaPrefix,
                                                       std::strlen(log::AreaPrefix)) == 0;
    if (w && ours) {
        QByteArray line =
            LogFile::line(QDateTime::currentDateTime(), type, context.category, message);
        {
            std::lock_guard lock(w->mutex);
            w->recent.append(QString::fromUtf8(line.chopped(1)));
            if (w->recent.size() > DiagnosticsReport::LogLines)
                w->recent.removeFirst();
            if (static_cast<int>(w->pending.size()) < ProgramLog::MostPending)
                w->pending.push_back(std::move(line));
            else
                ++w->dropped;
        }
        w->wake.notify_one();
        if (type == QtFatalMsg)
            ProgramLog::flush();
        if (!w->echo && type != QtFatalMsg)
            return;
    }
    if (w && w->previous)
        w->previous(type, context, message);
}

} // namespace

ProgramLog::ProgramLog(const QString& folder, bool verbose, qint64 limit) {
    auto* w = new Writer;
    w->file = std::make_unique<LogFile>(folder, limit);
    w->echo = verbose;
    if (verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("tolvane.*.debug=true"));
    w->thread = std::thread(run, std::ref(*w));
    writer = w;
    w->previous = qInstallMessageHandler(handle);
}

ProgramLog::~ProgramLog() {
    Writer* w = writer;
    qInstallMessageHandler(w->previous);
    {
        std::lock_guard lock(w->mutex);
        w->stopping = true;
    }
    w->wake.notify_one();
    w->thread.join();
    writer = nullptr;
    delete w;
}

QStringList ProgramLog::recentLines() {
    Writer* w = writer;
    if (!w)
        return {};
    std::lock_guard lock(w->mutex);
    return w->recent;
}

void ProgramLog::flush() {
    Writer* w = writer;
    if (!w)
        return;
    std::unique_lock lock(w->mutex);
    w->written.wait(lock, [w] { return w->pending.empty() && !w->writing; });
}

} // namespace tolvane
