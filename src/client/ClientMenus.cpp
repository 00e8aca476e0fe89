#include "client/ClientMenus.h"

#include "browser/BrowserControl.h"
#include "client/Form1.h"
#include "client/SystemStartup.h"
#include "core/SystemCatalogue.h"
#include "core/VendorEndpoints.h"
#include "platform/desktop/Desktop.h"
#include "platform/session/AutostartItem.h"
#include "support/DiagnosticsWindow.h"
#include "support/Updates.h"

#include <QMenu>
#include <QMenuBar>

namespace tolvane {
namespace {

QString serverPrompt(quint16 port) {
    const QString number = QString::number(port);
    return QStringLiteral("服务器设置\r\n\r\n请填写内网IP或互联网域名，并将路由器") + number +
           QStringLiteral("端口映射到服务器") + number + QStringLiteral("端口。");
}

} // namespace

ClientMenus::ClientMenus(Form1& window, Desktop& desktop)
    : QObject(&window), m_window(window), m_desktop(desktop) {
    QMenuBar* bar = window.menuBar();
    QMenu* FF = bar->addMenu(QStringLiteral("文件(F)"));
    const QString fileCaptions[] = {QStringLiteral("重新开始"), QStringLiteral("试用登录"),
                                    QStringLiteral("关闭")};
    for (int i = 0; i < 3; ++i) {
        m_fileItems[i] = FF->addAction(fileCaptions[i]);
        connect(m_fileItems[i], &QAction::triggered, this, [this, i] { fileCommand(i); });
    }
    QMenu* SS = bar->addMenu(QStringLiteral("服务器设置"));
    for (int i = 0; i < 3; ++i) {
        m_serverItems[i] = SS->addAction(SystemCatalogue::serverMenu()[i].caption);
        connect(m_serverItems[i], &QAction::triggered, this, [this, i] { serverCommand(i); });
    }
    QMenu* EE = bar->addMenu(QStringLiteral("网络(E)"));
    const QString networkCaptions[] = {QStringLiteral("更多软件"), QStringLiteral("网址大全")};
    for (int i = 0; i < 2; ++i) {
        m_networkItems[i] = EE->addAction(networkCaptions[i]);
        connect(m_networkItems[i], &QAction::triggered, this, [this, i] { networkCommand(i); });
    }
    QMenu* HH = bar->addMenu(QStringLiteral("帮助(H)"));
    m_aboutItem = HH->addAction(QStringLiteral("关于我们"));
    connect(m_aboutItem, &QAction::triggered, this, &ClientMenus::aboutCommand);
    addDiagnosticsItem(HH, m_desktop, &window);
    m_checkUpdatesItem = HH->addAction(QStringLiteral("检查更新"));
    connect(m_checkUpdatesItem, &QAction::triggered, this, [&window] {
        if (Updates* updates = Updates::instance())
            updates->checkFromMenu(&window);
    });
    HH->addSeparator();
    addAutostartItem(HH, m_desktop, &window);

    // The notification icon offers the File items.
    m_trayMenu = new QMenu(&window);
    for (QAction* item : m_fileItems)
        m_trayMenu->addAction(item);
}

void ClientMenus::fileCommand(int index) {
    switch (index) {
    case 0:
        m_window.reload();
        break;
    case 1:
        if (m_window.WebBrowser1)
            m_window.WebBrowser1->Navigate(
                QUrl(QString::fromUtf8(VendorSite) + QStringLiteral("/app.asp")));
        break;
    case 2:
        m_desktop.endProcess();
        break;
    default:
        break;
    }
}

void ClientMenus::serverCommand(int index) {
    if (index < 0 || index > 2)
        return;
    const QString answer =
        m_desktop.inputBox(&m_window, serverPrompt(SystemCatalogue::serverMenu()[index].port),
                           QStringLiteral("192.168.0.10"), m_window.z);
    if (!answer.isEmpty()) {
        const QString error = m_window.startup()->saveAddress(answer);
        if (!error.isEmpty()) {
            // Keep the window as it is, so that nothing the user typed is lost with a reload.
            m_desktop.messageBox(&m_window,
                                 error + QStringLiteral("\r\r地址没有保存，窗口保持原样。"),
                                 Buttons::Ok, BoxIcon::Information, QStringLiteral("服务器设置"));
            return;
        }
    }
    m_window.reload();
}

void ClientMenus::networkCommand(int index) {
    if (index == 0)
        m_desktop.openUrl(QUrl(QString::fromUtf8(VendorSite) + QStringLiteral("/mysoft/")));
    else if (index == 1)
        m_desktop.openUrl(QUrl(QString::fromUtf8(VendorDirectorySite)));
}

void ClientMenus::aboutCommand() {
    m_desktop.messageBox(&m_window,
                         QStringLiteral("W4、LB与财管系统由Kelvra软件开发，版权归Kelvra软件所有。"),
                         Buttons::Ok, BoxIcon::Information, QStringLiteral("W4系统"));
}

} // namespace tolvane
