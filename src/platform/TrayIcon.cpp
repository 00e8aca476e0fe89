#include "platform/TrayIcon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSet>
#include <QSystemTrayIcon>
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

void TrayIcon::update(const QIcon& icon, const QString& tip) {
    if (!m_shown)
        return;
    m_icon->setIcon(icon);
    m_icon->setToolTip(tip);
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
    m_shown = false;
    m_icon->hide();
    m_icon->deleteLater();
    m_icon = nullptr;
}

void TrayIcon::showMessage(const QString& title, const QString& body) {
    if (m_shown)
        m_icon->showMessage(title, body, QSystemTrayIcon::NoIcon);
}

void TrayIcon::removeAll() {
    const auto icons = shownIcons();
    for (TrayIcon* icon : icons)
        icon->remove();
}

} // namespace tolvane
