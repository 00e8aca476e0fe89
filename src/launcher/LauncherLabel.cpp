#include "launcher/LauncherLabel.h"

#include <QMouseEvent>

namespace tolvane {

LauncherLabel::LauncherLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setTextFormat(Qt::PlainText);
}

void LauncherLabel::setForeColor(const QColor& color) {
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, color);
    setPalette(colors);
}

QColor LauncherLabel::foreColor() const {
    return palette().color(QPalette::WindowText);
}

void LauncherLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    Q_EMIT pressed();
}

void LauncherLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace tolvane
