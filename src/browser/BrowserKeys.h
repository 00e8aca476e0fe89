#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>
#include <vector>

class QKeyEvent;
class QMenuBar;
class QWheelEvent;

namespace tolvane {

class BrowserControl;
class FindBar;

// The keys of a client window's browser, all handled here:
//   F5, Ctrl+R          reload                 Alt+Left, Alt+Right   back, forward
//   Ctrl+F              find bar               F3, Shift+F3          next, previous match
//   Ctrl+P              print preview          Ctrl+plus/=, Ctrl+minus, Ctrl+0, Ctrl+wheel   zoom
//   Esc                 stops a load, or closes the find bar
//   Alt+letter          opens the window's menu whose title names the letter, "文件(F)"
// They work wherever the focus is in the window. The page hears a key first: a key that it keeps
// for itself (it prevents the key's default, or it is one of its access keys) does nothing here,
// and what the user types into a page's field stays there. Esc alone is taken before the page, and
// only while a load is under way or the find bar is open: web applications use Esc themselves.
// Backspace does not go back: a stray press would lose what the user typed into a form.
class BrowserKeys final : public QObject {
    Q_OBJECT

public:
    // The keys on `browser`, and its find bar; they live as long as the browser.
    static BrowserKeys* install(BrowserControl* browser);

    FindBar* findBar() const { return m_findBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit BrowserKeys(BrowserControl* browser);

    void watchWindow();
    void watchPageWidget(QObject* child);
    // A key that reached the window: one the page left alone, or one pressed outside the page.
    bool keyPressed(const QKeyEvent& key);
    // A menu key pressed in the page: the page keeps it when it has that access key.
    bool menuKeyBeforePage(const QKeyEvent& key, QWidget* pageWidget);
    QMenuBar* menuBar() const;
    // Esc before the page: only while a load is under way or the find bar is open.
    bool takesEscape() const;
    void escape();
    bool wheelTurned(const QWheelEvent& wheel);
    void zoomBy(int steps);

    BrowserControl* m_browser;
    FindBar* m_findBar;
    QPointer<QWidget> m_window;
    std::vector<std::pair<QKeyCombination, std::function<void()>>> m_bindings;
    int m_wheelAngle = 0;     // of a wheel that has not yet turned a whole step
    bool m_replaying = false; // a menu key goes on to the page that has it as an access key
};

} // namespace tolvane
