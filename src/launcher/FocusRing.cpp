#include "launcher/FocusRing.h"

#include <QFocusEvent>
#include <QPainter>

namespace tolvane {
namespace {

const QColor Dark(0x0B, 0x2A, 0x5C);
const QColor Light(Qt::white);
constexpr qreal LineWidth = 2;

bool byKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

FocusRing::FocusRing(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::watch(QWidget* widget) {
    widget->installEventFilter(this);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        m_keyboard = m_keyboard || byKeyboard(static_cast<QFocusEvent*>(event)->reason());
        follow(widget);
        break;
    case QEvent::FocusOut:
        if (m_target == widget)
            follow(nullptr);
        break;
    case QEvent::KeyPress:
        m_keyboard = true;
        follow(widget->hasFocus() ? widget : m_target.data());
        break;
    case QEvent::MouseButtonPress:
        m_keyboard = false;
        follow(m_target);
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::follow(QWidget* focused) {
    m_target = focused;
    if (!focused || !m_keyboard) {
        hide();
        return;
    }
    setGeometry(focused->geometry().adjusted(-Margin, -Margin, Margin, Margin));
    raise();
    show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer =
        QRectF(rect()).adjusted(LineWidth / 2, LineWidth / 2, -LineWidth / 2, -LineWidth / 2);
    painter.setPen(QPen(Dark, LineWidth));
    painter.drawRoundedRect(outer, 4, 4);
    painter.setPen(QPen(Light, LineWidth));
    painter.drawRoundedRect(outer.adjusted(LineWidth, LineWidth, -LineWidth, -LineWidth), 3, 3);
}

} // namespace tolvane
