#pragma once

#include <QIcon>

namespace tolvane {

// What a window's icon in the notification area shows besides the window's own picture.
struct TrayIconState {
    bool waiting = false; // the system cannot be reached, and the window retries
};

// Draws a window's icon for the notification area from its own picture and its state: greyed
// and paler while the window waits for its system, the picture itself otherwise.
class TrayIconPicture final {
public:
    explicit TrayIconPicture(QIcon base);

    QIcon draw(const TrayIconState& state) const;

private:
    QIcon m_base;
};

} // namespace tolvane
