#pragma once

#include "platform/tray/TrayIconBackend.h"

class QSystemTrayIcon;

namespace tolvane {

// The icon as Qt shows it: a notification icon on Windows, an icon window in an XEmbed tray.
class QtTrayIcon final : public TrayIconBackend {
    Q_OBJECT

public:
    explicit QtTrayIcon(QObject* parent = nullptr);
    // The tip is the text alone (Windows gives it 63 bytes).
    void show(const QIcon& icon, const QString& caption, const QString& tip,
              QMenu* contextMenu) override;
    void hide() override;
    void setIcon(const QIcon& icon) override;
    void setToolTip(const QString& tip) override;
    void setNeedsAttention(bool) override {}
    void showMessage(const QString& title, const QString& body) override;

private:
    QSystemTrayIcon* m_icon = nullptr;
};

} // namespace tolvane
