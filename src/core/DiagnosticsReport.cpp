#include "core/DiagnosticsReport.h"

#include "core/LogAreas.h"

namespace tolvane::DiagnosticsReport {
namespace {

QString timeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss t"));
}

QString orNone(const QString& text) {
    return text.isEmpty() ? QStringLiteral("（未知）") : text;
}

QString sourceText(const DiagnosticsState::System& system) {
    switch (system.source) {
    case DiagnosticsState::System::Source::UserFile:
        return QStringLiteral("用户的文件 %1").arg(system.addressFile);
    case DiagnosticsState::System::Source::ProgramFile:
        return QStringLiteral("程序旁的文件 %1").arg(system.addressFile);
    case DiagnosticsState::System::Source::None:
        break;
    }
    return QStringLiteral("没有地址文件");
}

QString memoryText(qint64 bytes) {
    if (bytes < 0)
        return QStringLiteral("未知");
    return QStringLiteral("%1 MiB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

void addSystem(QString& out, const DiagnosticsState::System& system) {
    out += QStringLiteral("\n[系统 %1 %2]\n").arg(system.key, system.name);
    out += QStringLiteral("地址来源：%1\n").arg(sourceText(system));
    const QString z = log::safeAddress(system.z);
    if (system.z.isEmpty() && system.source == DiagnosticsState::System::Source::None)
        out += QStringLiteral("地址：（未设置）\n");
    else if (system.shortCode)
        out += QStringLiteral("短代码：%1\n").arg(z);
    else
        out += QStringLiteral("地址：%1\n").arg(z);
    if (!system.home.isEmpty())
        out += QStringLiteral("解析为：%1\n").arg(log::safeAddress(system.home));
    if (system.checkedAt.isValid())
        out += QStringLiteral("上次检查：%1，用时 %2 毫秒，结果：%3\n")
                   .arg(timeText(system.checkedAt))
                   .arg(system.checkMs)
                   .arg(system.checkResult);
    else
        out += QStringLiteral("上次检查：（本次运行还没有检查）\n");
    if (system.waiting)
        out += system.nextRetry > 0 ? QStringLiteral("等待系统：是，第 %1 次重试约 %2 秒后\n")
                                          .arg(system.nextRetry)
                                          .arg(system.retryInSeconds)
                                    : QStringLiteral("等待系统：是，正在重试\n");
    else
        out += QStringLiteral("等待系统：否\n");
    if (system.trusted.isEmpty())
        out += QStringLiteral("信任的证书：无\n");
    for (const DiagnosticsState::Certificate& certificate : system.trusted)
        out += QStringLiteral("信任的证书：%1 SHA-256 %2\n")
                   .arg(certificate.place, certificate.sha256);
    out += QStringLiteral("缩放：%1%\n").arg(qRound(system.zoom * 100));
    out += QStringLiteral("未读：%1\n").arg(system.unread);
    if (system.windows.isEmpty())
        out += QStringLiteral("窗口：无\n");
    for (const DiagnosticsState::Window& window : system.windows)
        out += QStringLiteral("窗口：%1，页面 %2，渲染进程内存 %3\n")
                   .arg(window.inTray ? QStringLiteral("在通知区域中") : QStringLiteral("显示中"),
                        log::safeAddress(window.page), memoryText(window.rendererBytes));
}

} // namespace

QString text(const DiagnosticsState& state) {
    QString out = QStringLiteral("Tolvane 诊断信息\n");
    out += QStringLiteral("生成时间：%1\n").arg(timeText(state.madeAt));
    out += state.live ? QStringLiteral("来源：正在运行的程序\n")
                      : QStringLiteral("来源：没有正在运行的程序，只有文件中的信息\n");
    if (state.lastRunEndedAbnormally)
        out +=
            QStringLiteral("上次运行意外结束：%1\n").arg(timeText(*state.lastRunEndedAbnormally));

    out += QStringLiteral("\n[程序]\n");
    out += QStringLiteral("版本：%1（构建 %2）\n").arg(orNone(state.version), orNone(state.build));
    out += QStringLiteral("Qt：%1\n").arg(orNone(state.qtVersion));
    out += QStringLiteral("浏览器引擎：%1\n").arg(orNone(state.engineVersion));
    out += QStringLiteral("操作系统：%1\n").arg(orNone(state.operatingSystem));
    out += QStringLiteral("桌面：%1，会话类型：%2\n")
               .arg(orNone(state.desktop), orNone(state.sessionType));
    out += QStringLiteral("通知区域：%1\n").arg(orNone(state.notificationArea));
    out += QStringLiteral("屏幕缩放：%1\n").arg(orNone(state.screenScale));

    for (const DiagnosticsState::System& system : state.systems)
        addSystem(out, system);

    out += QStringLiteral("\n[代理]\n%1\n").arg(orNone(state.proxy));

    out += QStringLiteral("\n[日志的最后 %1 行]\n").arg(LogLines);
    const QStringList tail = state.logTail.mid(qMax<qsizetype>(0, state.logTail.size() - LogLines));
    for (const QString& line : tail)
        out += line + QLatin1Char('\n');
    return out;
}

QString fileName(const QDateTime& madeAt) {
    return QStringLiteral("Tolvane-诊断信息-%1.txt")
        .arg(madeAt.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

} // namespace tolvane::DiagnosticsReport
