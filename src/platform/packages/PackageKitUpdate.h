#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

namespace tolvane {

// Updates one installed package through PackageKit (`org.freedesktop.PackageKit` on the system
// bus), as the desktop's software updater does: the package lists refreshed, the package's newest
// version resolved, and that version installed from trusted (signed) sources only. Each step is a
// transaction of its own; the system asks for the administrator's password (polkit) where the
// user needs it. Progress and the end are signalled; nothing waits on the caller's thread.
class PackageKitUpdate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY(PackageKitUpdate)

public:
    enum class Step { Refresh, Resolve, Update };
    Q_ENUM(Step)

    explicit PackageKitUpdate(QString package, QDBusConnection bus = QDBusConnection::systemBus(),
                              QObject* parent = nullptr);

    // Whether PackageKit runs on `bus` or can be started there.
    static bool available(const QDBusConnection& bus = QDBusConnection::systemBus());

    // Starts the update; `finished` follows once, whatever happens.
    void start();

Q_SIGNALS:
    // How far the update is: the step and its percentage (-1 while unknown).
    void progress(PackageKitUpdate::Step step, int percent);
    // The end: true when the newer version is installed; otherwise why not, in words for the
    // user ("已是最新版本" when the sources hold no newer version).
    void finished(bool installed, const QString& reason);

private Q_SLOTS:
    void packageFound(uint info, const QString& id, const QString& summary);
    void errorCode(uint code, const QString& details);
    void transactionFinished(uint exit, uint runtime);
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

private:
    void begin(Step step);
    void callTransaction(const QString& method, const QVariantList& arguments);
    void listen(bool on);
    void fail(const QString& reason);

    QString m_package;
    QDBusConnection m_bus;
    Step m_step = Step::Refresh;
    QString m_transaction;
    QString m_newest;
    QString m_error;
    bool m_done = false;
};

} // namespace tolvane
