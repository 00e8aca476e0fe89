#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QWebEngineFindTextResult;
class QWebEngineView;

namespace tolvane {

// The find bar at the bottom of a browser: finds in the page as the user types, counts the
// matches ("第 2 / 共 5 处", "无匹配"), goes to the next or the previous one (Enter and
// Shift+Enter in its field, its arrow buttons), and takes the highlight away when it closes.
// The page gives up the bar's height while it is open.
class FindBar final : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWebEngineView* browser);

    // Shows the bar with the focus in its field, the text there selected, and finds it again.
    void open();
    // Hides the bar, takes the highlight away and gives the focus back to the page.
    void dismiss();
    bool isOpen() const { return m_open; }
    // Opens the bar when it is closed.
    void findNext();
    void findPrevious();

    QLineEdit* field() const { return m_field; }
    // What the bar says of the matches: "第 2 / 共 5 处", "无匹配", or nothing.
    QString countText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(bool backwards);
    void showResult(const QWebEngineFindTextResult& result);
    void place();

    QWebEngineView* m_browser;
    QLineEdit* m_field;
    QLabel* m_count;
    bool m_open = false;
};

} // namespace tolvane
