#include "platform/packages/PackageKitUpdate.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tolvane {
namespace {

const QString Service = QStringLiteral("org.freedesktop.PackageKit");
const QString ServicePath = QStringLiteral("/org/freedesktop/PackageKit");
const QString Transaction = QStringLiteral("org.freedesktop.PackageKit.Transaction");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// PackageKit's enumerations, as its D-Bus interface gives them.
constexpr quint64 FilterNotInstalled = quint64(1) << 3;
constexpr quint64 FilterNewest = quint64(1) << 16;
constexpr quint64 OnlyTrusted = quint64(1) << 1;
constexpr uint ExitSuccess = 1;
constexpr uint ExitCancelled = 3;
constexpr uint PercentageUnknown = 101;

} // namespace

PackageKitUpdate::PackageKitUpdate(QString package, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_package(std::move(package)), m_bus(std::move(bus)) {}

bool PackageKitUpdate::available(const QDBusConnection& bus) {
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(Service))
        return true;
    const QDBusMessage activatable = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    return activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
           activatable.arguments().constFirst().toStringList().contains(Service);
}

void PackageKitUpdate::start() {
    if (!m_bus.isConnected()) {
        fail(QStringLiteral("无法连接系统总线"));
        return;
    }
    begin(Step::Refresh);
}

void PackageKitUpdate::begin(Step step) {
    m_step = step;
    m_error.clear();
    Q_EMIT progress(step, -1);
    const QDBusMessage create = QDBusMessage::createMethodCall(Service, ServicePath, Service,
                                                               QStringLiteral("CreateTransaction"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(create), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *call;
                if (reply.isError()) {
                    fail(reply.error().message());
                    return;
                }
                m_transaction = reply.value().path();
                listen(true);
                // The system may ask the user for the administrator's password.
                QDBusMessage hints = QDBusMessage::createMethodCall(
                    Service, m_transaction, Transaction, QStringLiteral("SetHints"));
                hints << QStringList{QStringLiteral("interactive=true")};
                m_bus.asyncCall(hints);
                switch (m_step) {
                case Step::Refresh:
                    callTransaction(QStringLiteral("RefreshCache"), {false});
                    return;
                case Step::Resolve:
                    callTransaction(QStringLiteral("Resolve"),
                                    {QVariant::fromValue(FilterNotInstalled | FilterNewest),
                                     QStringList{m_package}});
                    return;
                case Step::Update:
                    callTransaction(QStringLiteral("UpdatePackages"),
                                    {QVariant::fromValue(OnlyTrusted), QStringList{m_newest}});
                    return;
                }
            });
}

void PackageKitUpdate::callTransaction(const QString& method, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(Service, m_transaction, Transaction, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* sent) {
                sent->deleteLater();
                if (sent->isError())
                    fail(sent->error().message());
            });
}

void PackageKitUpdate::listen(bool on) {
    const auto hook = [this, on](const QString& interface, const QString& name, const char* slot) {
        if (on)
            m_bus.connect(Service, m_transaction, interface, name, this, slot);
        else
            m_bus.disconnect(Service, m_transaction, interface, name, this, slot);
    };
    hook(Transaction, QStringLiteral("Package"), SLOT(packageFound(uint, QString, QString)));
    hook(Transaction, QStringLiteral("ErrorCode"), SLOT(errorCode(uint, QString)));
    hook(Transaction, QStringLiteral("Finished"), SLOT(transactionFinished(uint, uint)));
    hook(Properties, QStringLiteral("PropertiesChanged"),
         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void PackageKitUpdate::packageFound(uint, const QString& id, const QString&) {
    // A package id is "name;version;arch;source".
    if (m_step == Step::Resolve && m_newest.isEmpty() &&
        id.section(QLatin1Char(';'), 0, 0) == m_package)
        m_newest = id;
}

void PackageKitUpdate::errorCode(uint, const QString& details) {
    if (m_error.isEmpty())
        m_error = details.trimmed();
}

void PackageKitUpdate::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList&) {
    if (interface != Transaction || !changed.contains(QStringLiteral("Percentage")))
        return;
    const uint percent = changed.value(QStringLiteral("Percentage")).toUInt();
    Q_EMIT progress(m_step, percent >= PercentageUnknown ? -1 : int(percent));
}

void PackageKitUpdate::transactionFinished(uint exit, uint) {
    listen(false);
    if (exit != ExitSuccess) {
        fail(!m_error.isEmpty()      ? m_error
             : exit == ExitCancelled ? QStringLiteral("已取消")
                                     : QStringLiteral("软件包管理器未能完成更新"));
        return;
    }
    switch (m_step) {
    case Step::Refresh:
        begin(Step::Resolve);
        return;
    case Step::Resolve:
        if (m_newest.isEmpty()) {
            m_done = true;
            Q_EMIT finished(false, QStringLiteral("已是最新版本"));
            return;
        }
        begin(Step::Update);
        return;
    case Step::Update:
        m_done = true;
        Q_EMIT finished(true, QString());
        return;
    }
}

void PackageKitUpdate::fail(const QString& reason) {
    if (m_done)
        return;
    m_done = true;
    if (!m_transaction.isEmpty())
        listen(false);
    Q_EMIT finished(false, reason);
}

} // namespace tolvane
