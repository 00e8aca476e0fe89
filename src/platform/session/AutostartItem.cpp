#include "platform/session/AutostartItem.h"

#include "platform/desktop/Desktop.h"
#include "platform/session/Autostart.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace tolvane {

QAction* addAutostartItem(QMenu* menu, Desktop& desktop, QWidget* window) {
    QAction* item = menu->addAction(QStringLiteral("登录系统时启动"));
    item->setCheckable(true);
    QObject::connect(menu, &QMenu::aboutToShow, item,
                     [item] { item->setChecked(Autostart::forThisProgram()->isEnabled()); });
    QObject::connect(item, &QAction::triggered, item,
                     [item, &desktop, window = QPointer<QWidget>(window)](bool checked) {
                         const auto autostart = Autostart::forThisProgram();
                         const QString error = autostart->setEnabled(checked);
                         item->setChecked(autostart->isEnabled());
                         if (!error.isEmpty())
                             desktop.messageBox(
                                 window, error + QStringLiteral("\r\r设置没有改变。"), Buttons::Ok,
                                 BoxIcon::Information, QStringLiteral("登录系统时启动"));
                     });
    return item;
}

} // namespace tolvane
