#pragma once

#include "core/UnreadCount.h"

#include <QLabel>

namespace tolvane {

// A text label over the launcher's picture, transparent, reporting a press of any mouse button
// and a click (press and release over the label).
//
// A label that does something is a button or a link to assistive technology, named by its
// caption (or its accessible name) and described by its accessible description. It takes the
// keyboard focus from Tab, never from the mouse, and Enter or Space on it does what a click
// does: a press, then a click. Arrow keys and Esc are left to the window.
class LauncherLabel final : public QLabel {
    Q_OBJECT

public:
    enum class Role { Text, Button, Link };

    LauncherLabel(const QString& caption, Role role, QWidget* parent);

    Role role() const { return m_role; }
    void setForeColor(const QColor& color);
    QColor foreColor() const;

    // What a click does: a press, then a click.
    void activate();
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
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBadge();

    const Role m_role;
    QLabel* m_badge = nullptr;
};

} // namespace tolvane
