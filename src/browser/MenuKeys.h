#pragma once

#include <QChar>
#include <QKeyCombination>

class QMenu;
class QMenuBar;
class QString;

namespace tolvane {

// The menu keys of a window whose menu titles name their letter in parentheses, "文件(F)":
// Alt and that letter opens the menu. The titles define no access key of their own, so the
// letter stays plain text and the page in the window keeps its own access keys.
namespace MenuKeys {

// The letter a title names, upper case, as in "文件(F)"; a null QChar for a title without one.
QChar letterOf(const QString& title);

// The menu of `bar` that `key` opens: Alt and the letter of its title, no other modifier.
QMenu* menuFor(const QMenuBar* bar, QKeyCombination key);

// Opens `menu` from its place on `bar`, as a click on its title does.
void open(QMenuBar* bar, QMenu* menu);

} // namespace MenuKeys
} // namespace tolvane
