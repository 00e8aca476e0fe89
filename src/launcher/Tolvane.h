#pragma once

#include "core/SystemChoice.h"

#include <QMap>
#include <QWidget>

class QMenu;

namespace tolvane {

class Desktop;
class Form1;
class LauncherLabel;

// The launcher: product labels over a picture of product buttons. Pressing a label marks it
// red; clicking one opens a client window, starts a desktop product or the browser shell.
// Closing it asks first and then ends the whole program.
class Tolvane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY(Tolvane)

public:
    explicit Tolvane(Desktop& desktop);

    // The system chosen last, handed to each client window the launcher opens.
    SystemChoice P;

    // The label array L has the members 0 to 7 and 11.
    LauncherLabel* L(int index) const { return m_labels.value(index); }
    LauncherLabel* L1() const { return m_L1; }
    LauncherLabel* L2() const { return m_L2; }
    LauncherLabel* Label1() const { return m_Label1; }

    // Brings the program forward: the launcher is raised, and every client window in the
    // notification area comes back over it, as a double click on its icon brings it.
    void comeForward();

    // Shows the system `key` (a key of the catalogue): a window of it that is open comes back,
    // from the notification area too, and is raised; without one, a window opens as the
    // system's label opens it.
    void showSystem(const QString& key);
    // Opens a window for each of `keys` straight into the notification area.
    void openInTray(const QStringList& keys);
    // The systems that have a window in the notification area, each once.
    QStringList systemsInTray() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void openSystem(const QString& key);
    void highlight(int index);
    void dispatch(int index);
    void startBrowserShell();
    void showUnreadCounts();

    Desktop& m_desktop;
    QMap<int, LauncherLabel*> m_labels;
    LauncherLabel* m_L1 = nullptr;
    LauncherLabel* m_L2 = nullptr;
    LauncherLabel* m_Label1 = nullptr;
    QMenu* m_contextMenu = nullptr;
};

} // namespace tolvane
