#include "launcher/LauncherLabel.h"

#include <QMouseEvent>
#include <QResizeEvent>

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

void LauncherLabel::setBadge(const Badge& badge) {
    if (badge.isNone()) {
        if (m_badge)
            m_badge->hide();
        return;
    }
    if (!m_badge) {
        m_badge = new QLabel(this);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setTextFormat(Qt::PlainText);
        // A click on the count is a click on the label.
        m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_badge->setStyleSheet(
            QStringLiteral("QLabel{background:#e53935;color:white;border-radius:8px;padding:0 4px;"
                           "font-family:sans-serif;font-size:11px;font-weight:bold}"));
    }
    const bool number = badge.kind == Badge::Kind::Number;
    m_badge->setText(number ? badge.label() : QStringLiteral("•"));
    m_badge->setAccessibleName(number ? QStringLiteral("%1 条新消息").arg(badge.number)
                                      : QStringLiteral("有新消息"));
    m_badge->show();
    placeBadge();
}

QString LauncherLabel::badgeText() const {
    return m_badge && !m_badge->isHidden() ? m_badge->text() : QString();
}

void LauncherLabel::placeBadge() {
    if (!m_badge)
        return;
    const QSize size(qMax(16, m_badge->sizeHint().width()), 16);
    m_badge->setGeometry(QRect(QPoint(width() - size.width(), 0), size));
}

void LauncherLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    placeBadge();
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
