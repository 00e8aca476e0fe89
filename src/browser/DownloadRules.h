#pragma once

#include <QSet>
#include <QString>

#include <chrono>
#include <deque>
#include <utility>

namespace tolvane::DownloadRules {

// A name in `folder` for a download the page suggested as `suggested`, that overwrites no file
// and is not the name of a download still running (`taken`, full paths): "report.xlsx",
// "report (1).xlsx", ... A name with no usable characters becomes "download".
QString freeFileName(const QString& folder, const QString& suggested, const QSet<QString>& taken);

// Where the engine writes a download until it is complete; the file gets its final name only
// then.
QString partialPath(const QString& finalPath);

// A program or script, which the window never opens: on Windows by its extension (.exe, .msi,
// .bat, .cmd, .ps1, .js, .vbs, .lnk, ...), on Linux a file with the run bit, a desktop entry or
// one of those Windows extensions (a compatibility layer would run it). The rule of the
// platform the program was built for.
bool isProgram(const QString& path);
// Whether `name` ends in an extension of a program or script on Windows.
bool hasProgramExtension(const QString& name);

// "3.2 MB / 50.0 MB", or "3.2 MB" when the size is unknown (total < 0).
QString amountText(qint64 received, qint64 total);
// "1.5 MB/秒".
QString speedText(double bytesPerSecond);

// The speed of a transfer over its last few seconds.
class TransferRate final {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Span = std::chrono::seconds(3);

    // `received` bytes in all at `when`.
    void add(Clock::time_point when, qint64 received);
    // Bytes a second over the span; 0 until two samples are apart.
    double bytesPerSecond() const;

private:
    std::deque<std::pair<Clock::time_point, qint64>> m_samples;
};

} // namespace tolvane::DownloadRules
