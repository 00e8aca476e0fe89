#include "platform/desktop/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QWidget>

namespace tolvane {
namespace {

const char* const AnnouncedProperty = "tolvaneAnnounced";

class AlertAccessible final : public QAccessibleWidget {
public:
    explicit AlertAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::AlertMessage) {}
};

QAccessibleInterface* alertAccessible(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(AnnouncedProperty).toBool())
        return new AlertAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// Tells assistive technology each time the widget shows; where the platform plays a sound or
// speaks for alerts, it does so then.
class ShowAlert final : public QObject {
public:
    explicit ShowAlert(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && QAccessible::isActive()) {
            QAccessibleEvent alert(watched, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        return false;
    }
};

} // namespace

void announceWhenShown(QWidget* widget, const QString& text, const QString& details) {
    static const bool installed = [] {
        QAccessible::installFactory(&alertAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(AnnouncedProperty, true);
    widget->setAccessibleName(text);
    widget->setAccessibleDescription(details);
    new ShowAlert(widget);
}

AlertLabel::AlertLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    announceWhenShown(this, text, QString());
}

} // namespace tolvane
