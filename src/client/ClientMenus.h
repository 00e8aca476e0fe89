#pragma once

#include <QObject>

#include <array>

class QAction;
class QMenu;

namespace tolvane {

class Desktop;
class Form1;

// A client window's menus and their commands: 文件(F) (重新开始, 试用登录, 关闭), 服务器设置
// (the address of each system), 网络(E) (the maker's pages), 帮助(H) (关于我们, 诊断信息, 检查更新,
// the autostart entry), and the notification icon's menu, which offers the File items.
class ClientMenus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(ClientMenus)

public:
    ClientMenus(Form1& window, Desktop& desktop);

    // The commands, by item index.
    void fileCommand(int index);
    void serverCommand(int index);
    void networkCommand(int index);
    void aboutCommand();

    QAction* fileItem(int index) const { return m_fileItems.at(index); }
    QAction* serverItem(int index) const { return m_serverItems.at(index); }
    QAction* networkItem(int index) const { return m_networkItems.at(index); }
    QAction* aboutItem() const { return m_aboutItem; }
    QAction* checkUpdatesItem() const { return m_checkUpdatesItem; }
    QMenu* trayMenu() const { return m_trayMenu; }

private:
    Form1& m_window;
    Desktop& m_desktop;
    std::array<QAction*, 3> m_fileItems{};
    std::array<QAction*, 3> m_serverItems{};
    std::array<QAction*, 2> m_networkItems{};
    QAction* m_aboutItem = nullptr;
    QAction* m_checkUpdatesItem = nullptr;
    QMenu* m_trayMenu = nullptr;
};

} // namespace tolvane
