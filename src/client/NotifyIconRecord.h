#pragma once

#include "core/UnreadCount.h"

#include <QIcon>
#include <QString>

namespace tolvane {

// A client window's record of its notification-area icon: the picture and the tip, filled
// each time the window goes to the notification area and kept for the window's whole life.
struct NotifyIconRecord {
    QIcon icon;
    QString tip;

    // The tip is the same for every window and does not name the system. It fits the 63
    // bytes in the ANSI code page that the notification area gives a tip.
    static QString fixedTip() { return QStringLiteral("Kelvra客户端仍在运行，双击图标可恢复窗口"); }

    // With unread news the tip names the system and the count ("W4系统：3 条新消息").
    static QString tipFor(const QString& systemKey, const Badge& badge) {
        const QString system = systemKey + QStringLiteral("系统：");
        switch (badge.kind) {
        case Badge::Kind::Number:
            return system + QStringLiteral("%1 条新消息").arg(badge.number);
        case Badge::Kind::Mark:
            return system + QStringLiteral("有新消息");
        case Badge::Kind::None:
            break;
        }
        return fixedTip();
    }
};

} // namespace tolvane
