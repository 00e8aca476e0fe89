#pragma once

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

Q_SIGNALS:
    void pressed();
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace tolvane
