#include "platform/desktop/Desktop.h"

namespace tolvane {

Answer Desktop::messageBox(QWidget* parent, const QString& prompt, Buttons buttons, BoxIcon icon,
                           const QString& title) {
    return showMessage(parent, prompt, buttons, icon,
                       title.isEmpty() ? QString::fromLatin1(ApplicationTitle) : title);
}

} // namespace tolvane
