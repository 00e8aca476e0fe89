#pragma once

#include <QPointer>
#include <QWidget>

namespace tolvane {

// A ring drawn around whichever of the watched widgets has the keyboard focus, over what lies
// behind it: a dark line with a light one inside, so that it shows on light and dark pictures
// alike, as sharp at 2× as at 1×. It shows once the keyboard is in use (a key pressed, the focus
// moved by Tab), not for the mouse: a mouse press hides it until the next key.
class FocusRing final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(FocusRing)

public:
    // Lies over the children of `parent`; the watched widgets are children of it.
    explicit FocusRing(QWidget* parent);

    void watch(QWidget* widget);
    // The widget the ring is drawn around, null while none shows.
    QWidget* around() const { return isVisible() ? m_target.data() : nullptr; }

    static constexpr int Margin = 4; // how far the ring lies outside the widget

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused);

    QPointer<QWidget> m_target;
    bool m_keyboard = false;
};

} // namespace tolvane
