#include "platform/TrayIcon.h"

#include "platform/TrayMessage.h"

#include <QSet>
#include <QSystemTrayIcon>

namespace tolvane {
namespace {

QSet<TrayIcon*>& shownIcons() {
    static QSet<TrayIcon*> icons;
    return icons;
}

} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() {
    remove();
}

void TrayIcon::show(const QIcon& icon, const QString& tip, QMenu* contextMenu) {
    if (m_shown)
        return;
    m_icon = new QSystemTrayIcon(icon, this);
    m_icon->setToolTip(tip);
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
    m_shown = false;
    m_icon->hide();
    m_icon->deleteLater();
    m_icon = nullptr;
}

void TrayIcon::showMessage(const QString& title, const QString& body) {
    if (m_shown)
        m_icon->showMessage(TrayMessage::title(title), TrayMessage::body(body),
                            QSystemTrayIcon::NoIcon);
}

void TrayIcon::removeAll() {
    const auto icons = shownIcons();
    for (TrayIcon* icon : icons)
        icon->remove();
}

} // namespace tolvane
