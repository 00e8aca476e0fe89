#pragma once

#include <QString>

namespace tolvane {

// The zoom the user chose for each system, kept for the user in a small file of its own in the
// user's configuration folder: a JSON object from system key to zoom factor. Every window of a
// system starts with its system's zoom, after a restart too.
class ZoomMemory final {
public:
    static constexpr qreal Default = 1.0;
    // The zoom the browser engine accepts.
    static constexpr qreal Minimum = 0.25;
    static constexpr qreal Maximum = 5.0;

    // Keeps its file in `folder`; with an empty folder nothing is kept.
    explicit ZoomMemory(const QString& folder);

    QString filePath() const { return m_path; }
    // The zoom kept for `system`; the default when none is kept, or the file cannot be read.
    qreal factorFor(const QString& system) const;
    // Keeps `factor` (to the hundredth) for `system`; the default is kept by forgetting. The
    // file is replaced in one step, so a crash never leaves half of it. False, with the reason
    // in `error`, when it could not be written.
    bool remember(const QString& system, qreal factor, QString* error = nullptr) const;

    // `factor` within the engine's range, to the hundredth (steps of a tenth add up to
    // 1.2000000000000002 otherwise).
    static qreal bounded(qreal factor);

private:
    QString m_path;
};

} // namespace tolvane
