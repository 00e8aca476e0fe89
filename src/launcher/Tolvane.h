#pragma once

#include "core/SystemChoice.h"
#include "platform/desktop/ActivationToken.h"

#include <QList>
#include <QMap>
#include <QWidget>

class QMenu;
class QKeyEvent;

namespace tolvane {

class Desktop;
class FocusRing;
class Form1;
class LauncherLabel;
class RestartOffer;
class Updates;

// The launcher: product labels over a picture of product buttons. Pressing a label marks it
// red; clicking one opens a client window, starts a desktop product or the browser shell.
// Closing it asks first and then ends the whole program.
//
// By keyboard: Tab and Shift+Tab go through the labels that do something in reading order, the
// arrow keys to the nearest such label that way, Enter and Space click the label with the focus,
// and Shift+F10 or the menu key open the context menu. A ring drawn around the label shows where
// the focus is once the keyboard is used.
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
    // The labels the keyboard reaches, in the order Tab goes through them.
    const QList<LauncherLabel*>& readingOrder() const { return m_readingOrder; }
    const FocusRing* focusRing() const { return m_focusRing; }

    // Brings the program forward: the launcher is raised, and every client window in the
    // notification area comes back over it, as a double click on its icon brings it. The last
    // window to come forward takes the focus with `token`, the one the desktop handed over.
    void comeForward(const ActivationToken& token = {});

    // Shows the system `key` (a key of the catalogue): a window of it that is open comes back,
    // from the notification area too, and is raised, focused with `token`; without one, a
    // window opens as the system's label opens it.
    void showSystem(const QString& key, const ActivationToken& token = {});
    // Opens a window for each of `keys` straight into the notification area.
    void openInTray(const QStringList& keys);
    // The systems that have a window in the notification area, each once.
    QStringList systemsInTray() const;
    // The systems that have a window open (on the screen or minimised), each once.
    QStringList systemsShown() const;

    // The line that says a newer version exists ("发现新版本 0.2.0"), clickable; none for an
    // empty version.
    void showUpdateNotice(const QString& version);
    LauncherLabel* updateNotice() const { return m_updateNotice; }
    // Shows the versions `updates` announces; a click on the line offers the version.
    void watchUpdates(Updates& updates);
    // Says on the same line, once `restart` needs it, that the program was updated while it ran
    // (which outranks a new version); a click on the line then offers the restart.
    void watchRestart(RestartOffer& restart);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Form1* openSystem(const QString& key);
    void highlight(int index);
    void dispatch(int index);
    void startBrowserShell();
    void orderForKeyboard(const QList<LauncherLabel*>& labels);
    void showContextMenu(QWidget* at);
    void showUnreadCounts();
    void showNotice(const QString& text, const QString& description);
    void noticeClicked();

    Desktop& m_desktop;
    QMap<int, LauncherLabel*> m_labels;
    LauncherLabel* m_L1 = nullptr;
    LauncherLabel* m_L2 = nullptr;
    LauncherLabel* m_Label1 = nullptr;
    LauncherLabel* m_updateNotice = nullptr;
    Updates* m_updates = nullptr;
    RestartOffer* m_restart = nullptr;
    QMenu* m_contextMenu = nullptr;
    FocusRing* m_focusRing = nullptr;
    QList<LauncherLabel*> m_readingOrder;
};

} // namespace tolvane
