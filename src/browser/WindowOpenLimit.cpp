#include "browser/WindowOpenLimit.h"

#include <QCoreApplication>

namespace tolvane {

using namespace std::chrono_literals;

WindowOpenLimit::WindowOpenLimit(Clock clock) : m_clock(std::move(clock)) {}

std::optional<QString> WindowOpenLimit::refusal(const Request& request) {
    if (request.systemWindows >= windowlimits::PerSystem)
        return QCoreApplication::translate("WindowOpenLimit",
                                           "此系统已打开 %1 个窗口，页面要打开的新窗口未打开。")
            .arg(windowlimits::PerSystem);
    if (request.userGesture)
        return std::nullopt;
    if (request.otherOriginFrame)
        return QCoreApplication::translate("WindowOpenLimit",
                                           "页面中嵌入的其他网站的内容要打开新窗口，未打开。");
    const TimePoint now = m_clock();
    while (!m_opened.empty() && now - m_opened.front() >= 1min)
        m_opened.pop_front();
    if (m_opened.size() >= static_cast<std::size_t>(windowlimits::WithoutGesturePerMinute))
        return QCoreApplication::translate("WindowOpenLimit",
                                           "页面在一分钟内自动打开的新窗口已达 %1 个，未再打开。")
            .arg(windowlimits::WithoutGesturePerMinute);
    m_opened.push_back(now);
    return std::nullopt;
}

} // namespace tolvane
