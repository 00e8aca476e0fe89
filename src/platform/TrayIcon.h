#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace tolvane {

// One icon in the notification area. Every icon that is shown is known to removeAll(), which
// the process end calls so that no icon outlives the program.
class TrayIcon final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(TrayIcon)

public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon; a second call while it is shown changes nothing.
    void show(const QIcon& icon, const QString& tip, QMenu* contextMenu);
    // A new picture and tip for the icon that is shown; nothing without an icon.
    void update(const QIcon& icon, const QString& tip);
    void remove();
    QIcon icon() const;
    QString tip() const;
    bool isShown() const { return m_shown; }
    // A message next to the icon, title and body as plain text; nothing without an icon.
    void showMessage(const QString& title, const QString& body);

    static void removeAll();

Q_SIGNALS:
    void doubleClicked();
    void messageClicked();

private:
    QSystemTrayIcon* m_icon = nullptr;
    bool m_shown = false;
};

} // namespace tolvane
