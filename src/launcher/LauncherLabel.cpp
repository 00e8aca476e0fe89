#include "launcher/LauncherLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>

namespace tolvane {
namespace {

QAccessible::Role accessibleRole(LauncherLabel::Role role) {
    switch (role) {
    case LauncherLabel::Role::Button:
        return QAccessible::Button;
    case LauncherLabel::Role::Link:
        return QAccessible::Link;
    case LauncherLabel::Role::Text:
        break;
    }
    return QAccessible::StaticText;
}

// A launcher label as assistive technology sees it: its role, its caption as its name unless it
// has a name of its own, and for a button or a link the action "press", which clicks it.
class LabelAccessible final : public QAccessibleWidget {
public:
    explicit LabelAccessible(LauncherLabel* label)
        : QAccessibleWidget(label, accessibleRole(label->role())) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && label()->accessibleName().isEmpty())
            return label()->text();
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (acts())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString& name) override {
        if (acts() && name == pressAction())
            label()->activate();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    LauncherLabel* label() const { return static_cast<LauncherLabel*>(widget()); }
    bool acts() const { return label()->role() != LauncherLabel::Role::Text; }
};

QAccessibleInterface* labelAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(LauncherLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<LauncherLabel*>(object))
            return new LabelAccessible(label);
    return nullptr;
}

} // namespace

LauncherLabel::LauncherLabel(const QString& caption, Role role, QWidget* parent)
    : QLabel(caption, parent), m_role(role) {
    static const bool accessibleLabels = [] {
        QAccessible::installFactory(&labelAccessible);
        return true;
    }();
    Q_UNUSED(accessibleLabels);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // Tab only: a click leaves the focus where it was, so the mouse sees no focus ring.
    setFocusPolicy(role == Role::Text ? Qt::NoFocus : Qt::TabFocus);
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

void LauncherLabel::activate() {
    Q_EMIT pressed();
    Q_EMIT clicked();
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

void LauncherLabel::keyPressEvent(QKeyEvent* event) {
    const bool activates = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                           event->key() == Qt::Key_Space;
    if (m_role == Role::Text || !activates ||
        (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        event->ignore();
        return;
    }
    event->accept();
    // A key held down opens one window, not one for each repeat.
    if (!event->isAutoRepeat())
        activate();
}

} // namespace tolvane
