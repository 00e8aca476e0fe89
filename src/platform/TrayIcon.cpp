#include "platform/TrayIcon.h"

#include "platform/BadgePainter.h"

#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>

namespace tolvane {
namespace {

QSet<TrayIcon*>& shownIcons() {
    static QSet<TrayIcon*> icons;
    return icons;
}

// A blink: the icon changes every half second, six times.
constexpr int BlinkTurnMs = 500;
constexpr int BlinkTurns = 6;

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
    remove();
}

void TrayIcon::show(const QIcon& icon, const QString& tip, QMenu* contextMenu) {
    if (m_shown)
        return;
    m_picture = icon;
    m_tip = tip;
    m_icon = new QSystemTrayIcon(badgedIcon(), this);
    m_icon->setToolTip(m_badgeTip.isEmpty() ? tip : m_badgeTip);
    m_icon->setContextMenu(contextMenu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::DoubleClick)
                    Q_EMIT doubleClicked();
            });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    m_icon->show();
    m_shown = true;
    shownIcons().insert(this);
}

void TrayIcon::remove() {
    if (!m_shown)
        return;
    shownIcons().remove(this);
    stopBlinking();
    m_shown = false;
    m_icon->hide();
    m_icon->deleteLater();
    m_icon = nullptr;
}

void TrayIcon::showMessage(const QString& title, const QString& body) {
    if (m_shown)
        m_icon->showMessage(title, body, QSystemTrayIcon::NoIcon);
}

void TrayIcon::setBadge(const Badge& badge, const QString& tip) {
    const bool redraw = badge != m_badge;
    m_badge = badge;
    m_badgeTip = tip;
    if (!m_shown)
        return;
    if (redraw && !isBlinking())
        m_icon->setIcon(badgedIcon());
    m_icon->setToolTip(tip.isEmpty() ? m_tip : tip);
}

void TrayIcon::blink() {
    if (!m_shown)
        return;
    if (!m_blink) {
        m_blink = new QTimer(this);
        m_blink->setInterval(BlinkTurnMs);
        connect(m_blink, &QTimer::timeout, this, [this] {
            if (--m_blinkTurns <= 0) {
                stopBlinking();
                return;
            }
            m_icon->setIcon(m_blinkTurns % 2 == 1 ? badgedIcon() : m_picture);
        });
    }
    // A new message during a blink makes it last its full time again.
    m_blinkTurns = BlinkTurns;
    m_icon->setIcon(m_picture);
    m_blink->start();
}

bool TrayIcon::isBlinking() const {
    return m_blink && m_blink->isActive();
}

void TrayIcon::stopBlinking() {
    if (!isBlinking())
        return;
    m_blink->stop();
    m_icon->setIcon(badgedIcon());
}

QIcon TrayIcon::badgedIcon() const {
    return BadgePainter::decorate(m_picture, m_badge);
}

QIcon TrayIcon::currentIcon() const {
    return m_shown ? m_icon->icon() : QIcon();
}

QString TrayIcon::currentTip() const {
    return m_shown ? m_icon->toolTip() : QString();
}

void TrayIcon::removeAll() {
    const auto icons = shownIcons();
    for (TrayIcon* icon : icons)
        icon->remove();
}

} // namespace tolvane
