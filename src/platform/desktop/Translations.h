#pragma once

class QCoreApplication;

namespace tolvane::Translations {

// Installs Qt's own Chinese texts (the standard buttons "是(&Y)", "否(&N)", "确定", "取消", the
// input, print and file dialogs), whatever the system's locale. When they cannot be loaded the
// program goes on with Qt's English texts and says so once on standard error. True when loaded.
bool installChinese(QCoreApplication& app);

} // namespace tolvane::Translations
