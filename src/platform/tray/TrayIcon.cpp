#include "platform/tray/TrayIcon.h"

#include "platform/tray/BadgePainter.h"
#include "platform/tray/TrayMessage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace tolvane {
namespace {

// Where the icon is a window of the program's own in the desktop's notification area, assistive
// technology names it by its tool tip, as the notification areas that draw the icon themselves do.
class IconAccessible final : public QAccessibleWidget {
public:
    explicit IconAccessible(QWidget* icon) : QAccessibleWidget(icon, QAccessible::Button) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name)
            return widget()->toolTip();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* iconAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("QSystemTrayIconSys") && object && object->isWidgetType())
        return new IconAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

QSet<TrayIcon*>& shownIcons() {
    static QSet<TrayIcon*> icons;
    return icons;
}

// A blink: the icon changes every half second, six times.
constexpr int BlinkTurnMs = 500;
constexpr int BlinkTurns = 6;

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    static const bool namedIcons = [] {
        QAccessible::installFactory(&iconAccessible);
        return true;
    }();
    Q_UNUSED(namedIcons);
}

TrayIcon::~TrayIcon() {
    remove();
}

void TrayIcon::show(const QIcon& icon, const QString& tip, QMenu* contextMenu) {
    if (m_shown)
        return;
    m_picture = icon;
    m_tip = tip;
    m_icon = new QSystemTrayIcon(badgedIcon(), this);
    m_firstTip = tip;
    m_icon->setToolTip(shownTip());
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

void TrayIcon::update(const QIcon& icon, const QString& tip) {
    if (!m_shown)
        return;
    m_picture = icon;
    m_tip = tip;
    if (!isBlinking())
        m_icon->setIcon(badgedIcon());
    m_icon->setToolTip(shownTip());
}

QIcon TrayIcon::icon() const {
    return m_shown ? m_icon->icon() : QIcon();
}

QString TrayIcon::tip() const {
    return m_shown ? m_icon->toolTip() : QString();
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
    if (!m_shown)
        return;
    m_icon->showMessage(TrayMessage::title(title), TrayMessage::body(body),
                        QSystemTrayIcon::NoIcon);
    Q_EMIT messageShown(title, body);
}

void TrayIcon::setBadge(const Badge& badge, const QString& tip) {
    const bool redraw = badge != m_badge;
    m_badge = badge;
    m_badgeTip = tip;
    if (!m_shown)
        return;
    if (redraw && !isBlinking())
        m_icon->setIcon(badgedIcon());
    m_icon->setToolTip(shownTip());
}

QString TrayIcon::shownTip() const {
    if (m_badgeTip.isEmpty())
        return m_tip;
    // A tip that tells more than the icon's usual one (the system cannot be reached) stays.
    return m_tip == m_firstTip ? m_badgeTip : m_tip + QLatin1Char('\n') + m_badgeTip;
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

void TrayIcon::removeAll() {
    const auto icons = shownIcons();
    for (TrayIcon* icon : icons)
        icon->remove();
}

} // namespace tolvane
