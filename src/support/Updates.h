#pragma once

#include "net/UpdateCheck.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tolvane {

class Desktop;

// The program's side of new versions: the maker's release note checked in the background at most
// once a day (CheckSchedule) and from the menu, the user told of a newer version, and the
// user's choice carried out. The checks run off the user-interface thread. An administrator
// turns them off beside the program (updateChecksTurnedOff).
class Updates final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(Updates)

public:
    struct Settings {
        QString manifestAddress; // the release note on the maker's site
        QString runningVersion;
        QByteArray publicKeyPem; // the maker's key for the release note
        // Where the system's package manager is asked to install an update (on Linux the D-Bus
        // address of the system bus); empty for the system's own.
        QString packageManagerBus;
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // The program's own settings: the maker's site, this version and the key built in.
    static Settings builtIn();

    Updates(Desktop& desktop, Settings settings, UpdateCheck::Fetcher fetch = {},
            QObject* parent = nullptr);
    ~Updates() override;

    // The program's one instance, for the menus of its windows; none before it is made.
    static Updates* instance();

    // Checks in the background when a day has passed since the last such check. A newer
    // version than the running one, unless the user skipped it, is announced; nothing else is
    // said.
    void checkInBackground();
    // Checks now, asked by the user in `parent`: a newer version is offered at once, otherwise a
    // box says "已是最新版本" or "无法检查更新：" and why.
    void checkFromMenu(QWidget* parent);
    // Offers the newer version found last: what changed, "更新", "以后再说", "跳过此版本".
    void offer(QWidget* parent);

    const Settings& settings() const { return m_settings; }

    // The version announced now; empty when there is none.
    QString announced() const { return m_announced; }
    // Whether a check is under way.
    bool checking() const { return m_checking; }
    // Whether an update is being installed.
    bool installing() const { return m_installing; }
    // How far the update being installed is, in words for the user; the empty text at its end.
    void installProgress(const QString& state);

Q_SIGNALS:
    // A newer version to tell the user of; empty once there is none to tell.
    void announcedChanged(const QString& version);
    // A check has finished (whatever it found).
    void checkFinished();
    // How far the update being installed is; the empty text once it has ended.
    void installChanged(const QString& state);

private:
    void check(std::function<void(const UpdateCheck::Result&)> then);
    void announce(const QString& version);

    Desktop& m_desktop;
    Settings m_settings;
    UpdateCheck::Fetcher m_fetch;
    bool m_checking = false;
    bool m_installing = false;
    ReleaseManifest m_newer;
    QString m_announced;
};

// Hands the update to `manifest`'s version to the system: on Linux to its package manager, on
// Windows the installer, verified first. How far it is goes to `updates` (installProgress).
void installUpdate(Updates& updates, Desktop& desktop, QWidget* parent,
                   const ReleaseManifest& manifest);

} // namespace tolvane
