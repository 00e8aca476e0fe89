#pragma once

class QAction;
class QMenu;
class QWidget;

namespace tolvane {

class Desktop;

// The menu entry "登录系统时启动": checked while the user's login starts the program, as read
// from disk each time `menu` opens. Choosing it turns that on or off; a change that fails is
// told to the user through `desktop`, over `window`.
QAction* addAutostartItem(QMenu* menu, Desktop& desktop, QWidget* window);

} // namespace tolvane
