// The count over the program's taskbar buttons: an overlay icon (ITaskbarList3) on the button of
// every window of the program that has one.
#include "platform/tray/BadgePainter.h"
#include "platform/tray/TaskbarBadge.h"
#include "platform/win/TaskbarOverlay.h"

#include <QGuiApplication>
#include <QImage>
#include <QWindow>

#include <optional>

namespace tolvane {
namespace {

// The size Windows draws an overlay at, on a screen without scaling.
constexpr int OverlayPixels = 16;

class OverlayBadge final : public TaskbarBadge {
public:
    void show(const Badge& badge) override {
        if (badge == m_shown.value_or(Badge::none()))
            return;
        m_shown = badge;
        const QImage picture = badge.isNone() ? QImage()
                                              : BadgePainter::drawDisc(badge, OverlayPixels)
                                                    .convertToFormat(QImage::Format_ARGB32);
        const std::wstring description =
            badge.kind == Badge::Kind::Number
                ? QStringLiteral("%1 条新消息").arg(badge.number).toStdWString()
            : badge.isNone() ? std::wstring()
                             : QStringLiteral("有新消息").toStdWString();
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (!window->isVisible() || window->type() == Qt::Popup ||
                window->type() == Qt::ToolTip)
                continue;
            win::setTaskbarOverlay(
                reinterpret_cast<void*>(window->winId()),
                picture.isNull() ? nullptr
                                 : reinterpret_cast<const std::uint32_t*>(picture.constBits()),
                picture.width(), picture.height(), description);
        }
    }

private:
    std::optional<Badge> m_shown;
};

} // namespace

TaskbarBadge& TaskbarBadge::instance() {
    static OverlayBadge badge;
    return badge;
}

} // namespace tolvane
