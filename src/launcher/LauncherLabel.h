#pragma once

#include "core/UnreadCount.h"

#include <QLabel>

namespace tolvane {

// A text label over the launcher's picture: transparent, never focused, reporting a press of
// any mouse button and a click (press and release over the label).
class LauncherLabel final : public QLabel {
    Q_OBJECT

public:
    LauncherLabel(const QString& caption, QWidget* parent);

    void setForeColor(const QColor& color);
    QColor foreColor() const;

    // A system's unread count, small in red at the label's top right corner ("99+" above 99, a
    // dot for a mark without a number); nothing for none.
    void setBadge(const Badge& badge);
    // The count shown; empty for none.
    QString badgeText() const;

Q_SIGNALS:
    void pressed();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBadge();

    QLabel* m_badge = nullptr;
};

} // namespace tolvane
