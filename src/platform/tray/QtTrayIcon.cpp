#include "platform/tray/QtTrayIcon.h"

#include "platform/tray/TrayMessage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QSystemTrayIcon>
#include <QWidget>

#include <optional>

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

std::optional<TrayGesture> gestureOf(QSystemTrayIcon::ActivationReason reason) {
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return TrayGesture::Click;
    case QSystemTrayIcon::DoubleClick:
        return TrayGesture::DoubleClick;
    case QSystemTrayIcon::MiddleClick:
        return TrayGesture::MiddleClick;
    case QSystemTrayIcon::Context: // Qt opens the menu itself
    case QSystemTrayIcon::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace

QtTrayIcon::QtTrayIcon(QObject* parent) : TrayIconBackend(parent) {
    static const bool namedIcons = [] {
        QAccessible::installFactory(&iconAccessible);
        return true;
    }();
    Q_UNUSED(namedIcons);
}

void QtTrayIcon::hide() {
    if (m_icon)
        m_icon->hide();
}

void QtTrayIcon::show(const QIcon& icon, const QString&, const QString& tip, QMenu* contextMenu) {
    m_icon = new QSystemTrayIcon(icon, this);
    m_icon->setToolTip(tip);
    m_icon->setContextMenu(contextMenu);
    connect(m_icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (const auto gesture = gestureOf(reason))
                    Q_EMIT gestured(*gesture);
            });
    connect(m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIconBackend::messageClicked);
    m_icon->show();
}

void QtTrayIcon::setIcon(const QIcon& icon) {
    m_icon->setIcon(icon);
}

void QtTrayIcon::setToolTip(const QString& tip) {
    m_icon->setToolTip(tip);
}

void QtTrayIcon::showMessage(const QString& title, const QString& body) {
    m_icon->showMessage(TrayMessage::title(title), TrayMessage::body(body),
                        QSystemTrayIcon::NoIcon);
}

} // namespace tolvane
