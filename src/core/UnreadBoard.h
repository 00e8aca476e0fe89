#pragma once

#include "core/UnreadCount.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace tolvane {

// The unread counts of all client windows, for the places that show them together: the taskbar
// entry (the sum over all windows) and the launcher's labels (the sum over a system's windows).
class UnreadBoard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(UnreadBoard)

public:
    UnreadBoard() = default;
    // The board of the program's windows.
    static UnreadBoard& instance();

    // What `window` of system `systemKey` shows now; nothing takes it off the board.
    void set(const void* window, const QString& systemKey, const Badge& badge);
    void remove(const void* window);

    // Numbers add up (to at most Badge::MaxCount); marks count only where no number is.
    Badge total() const;
    Badge forSystem(const QString& systemKey) const;

Q_SIGNALS:
    // A sum may have changed.
    void changed();

private:
    struct Entry {
        QString systemKey;
        Badge badge;
    };
    Badge sum(const QString* systemKey) const;

    QHash<const void*, Entry> m_windows;
};

} // namespace tolvane
