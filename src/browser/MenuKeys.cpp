#include "browser/MenuKeys.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

namespace tolvane::MenuKeys {

QChar letterOf(const QString& title) {
    // "(F)" at the end of the title, with the parentheses in either width.
    const QString plain = title.trimmed();
    if (plain.size() < 3)
        return {};
    const QChar open = plain.at(plain.size() - 3);
    const QChar letter = plain.at(plain.size() - 2);
    const QChar close = plain.at(plain.size() - 1);
    const bool parenthesised = (open == u'(' || open == u'（') && (close == u')' || close == u'）');
    if (!parenthesised || letter.unicode() > 0x7F || !letter.isLetterOrNumber())
        return {};
    return letter.toUpper();
}

QMenu* menuFor(const QMenuBar* bar, QKeyCombination key) {
    if (!bar || key.keyboardModifiers() != Qt::AltModifier)
        return nullptr;
    const int code = key.key();
    const bool letterKey =
        (code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9);
    if (!letterKey)
        return nullptr;
    for (QAction* action : bar->actions()) {
        QMenu* menu = action->menu();
        if (menu && action->isVisible() && action->isEnabled() &&
            letterOf(action->text()) == QChar(code))
            return menu;
    }
    return nullptr;
}

void open(QMenuBar* bar, QMenu* menu) {
    bar->setActiveAction(menu->menuAction());
}

} // namespace tolvane::MenuKeys
