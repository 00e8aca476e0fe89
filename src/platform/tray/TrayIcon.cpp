#include "platform/tray/TrayIcon.h"

#include "platform/tray/BadgePainter.h"
#include "platform/tray/TrayIconBackend.h"

#include <QGuiApplication>
#include <QSet>
#include <QStyleHints>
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

// How long an icon stays after its click brought the window back: until the second click of a
// double click has come, within the desktop's double-click interval of the first, and been let go.
constexpr int SecondClickReleaseMs = 250;

int leavingMs() {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval() + SecondClickReleaseMs;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
    remove();
}

void TrayIcon::show(const QIcon& icon, const QString& caption, const QString& tip,
                    QMenu* contextMenu) {
    if (isShown())
        return;
    // Back to the notification area before the last icon has left: that one goes first.
    goNow();
    m_picture = icon;
    m_tip = tip;
    m_firstTip = tip;
    m_kind = currentTrayKind();
    m_backend = TrayIconBackend::create(m_kind, this);
    m_shownIcon = badgedIcon();
    m_shownTip = shownTip();
    connect(m_backend, &TrayIconBackend::gestured, this, &TrayIcon::gestured);
    connect(m_backend, &TrayIconBackend::messageClicked, this, [this] {
        if (isShown())
            Q_EMIT messageClicked();
    });
    connect(m_backend, &TrayIconBackend::activationTokenProvided, this,
            [this](const QString& token) {
                if (isShown())
                    m_tokens.providedByPanel(token);
            });
    m_backend->show(m_shownIcon, caption, m_shownTip, contextMenu);
    m_state = IconState::Shown;
    shownIcons().insert(this);
}

ActivationToken TrayIcon::takeActivationToken() {
    return m_tokens.take(ComeBackTokens::Request::PanelClick);
}

void TrayIcon::gestured(TrayGesture gesture) {
    const TrayResponse response = respondTo(m_kind, gesture, m_state);
    if (response == TrayResponse::Nothing)
        return;
    // The window coming back removes the icon: slowly after a click that may be the first of a
    // double click.
    m_leaveSlowly = response == TrayResponse::RestoreLeaving;
    Q_EMIT restoreRequested();
    m_leaveSlowly = false;
}

void TrayIcon::update(const QIcon& icon, const QString& tip) {
    if (!isShown())
        return;
    m_picture = icon;
    m_tip = tip;
    if (!isBlinking())
        showIcon(badgedIcon());
    showTip();
}

QIcon TrayIcon::icon() const {
    return isShown() ? m_shownIcon : QIcon();
}

QString TrayIcon::tip() const {
    return isShown() ? m_shownTip : QString();
}

void TrayIcon::remove() {
    if (isShown()) {
        stopBlinking();
        if (m_leaveSlowly) {
            m_state = IconState::Leaving;
            if (!m_leaving) {
                m_leaving = new QTimer(this);
                m_leaving->setSingleShot(true);
                connect(m_leaving, &QTimer::timeout, this, &TrayIcon::goNow);
            }
            m_leaving->start(leavingMs());
            return;
        }
    }
    goNow();
}

void TrayIcon::goNow() {
    if (m_state == IconState::Gone)
        return;
    if (m_leaving)
        m_leaving->stop();
    shownIcons().remove(this);
    m_state = IconState::Gone;
    // A late click of the icon that went reaches nothing.
    m_backend->disconnect(this);
    // The icon may go while its own click is being handled.
    m_backend->hide();
    m_backend->deleteLater();
    m_backend = nullptr;
}

void TrayIcon::showMessage(const QString& title, const QString& body) {
    if (!isShown())
        return;
    m_backend->showMessage(title, body);
    Q_EMIT messageShown(title, body);
}

void TrayIcon::setBadge(const Badge& badge, const QString& tip) {
    const bool redraw = badge != m_badge;
    m_badge = badge;
    m_badgeTip = tip;
    if (!isShown())
        return;
    if (redraw && !isBlinking())
        showIcon(badgedIcon());
    showTip();
}

QString TrayIcon::shownTip() const {
    if (m_badgeTip.isEmpty())
        return m_tip;
    // A tip that tells more than the icon's usual one (the system cannot be reached) stays.
    return m_tip == m_firstTip ? m_badgeTip : m_tip + QLatin1Char('\n') + m_badgeTip;
}

void TrayIcon::showIcon(const QIcon& icon) {
    m_shownIcon = icon;
    m_backend->setIcon(icon);
}

void TrayIcon::showTip() {
    const QString tip = shownTip();
    if (tip == m_shownTip)
        return;
    m_shownTip = tip;
    m_backend->setToolTip(tip);
}

void TrayIcon::blink() {
    if (!isShown())
        return;
    if (!m_blink) {
        m_blink = new QTimer(this);
        m_blink->setInterval(BlinkTurnMs);
        connect(m_blink, &QTimer::timeout, this, [this] {
            if (--m_blinkTurns <= 0) {
                stopBlinking();
                return;
            }
            showIcon(m_blinkTurns % 2 == 1 ? badgedIcon() : m_picture);
        });
    }
    // A new message during a blink makes it last its full time again.
    m_blinkTurns = BlinkTurns;
    showIcon(m_picture);
    m_backend->setNeedsAttention(true);
    m_blink->start();
}

bool TrayIcon::isBlinking() const {
    return m_blink && m_blink->isActive();
}

void TrayIcon::stopBlinking() {
    if (!isBlinking())
        return;
    m_blink->stop();
    m_backend->setNeedsAttention(false);
    showIcon(badgedIcon());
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
