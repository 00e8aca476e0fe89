#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tolvane {

// What an icon shows of a window's unread news: nothing, a mark without a number, or a number.
struct Badge {
    enum class Kind { None, Mark, Number };
    // The highest number a page may set, and where every sum stops.
    static constexpr quint32 MaxCount = 1u << 31;

    Kind kind = Kind::None;
    quint32 number = 0; // 1 ... MaxCount for a number, else 0

    static Badge none() { return {}; }
    static Badge mark() { return {Kind::Mark, 0}; }
    // A number; 0 is nothing, and anything above MaxCount is MaxCount.
    static Badge count(quint64 number);

    bool isNone() const { return kind == Kind::None; }
    // Whether `after` tells of more news than `before`: a first mark, or a higher number.
    static bool grew(const Badge& before, const Badge& after);

    // The number as an icon shows it: "1" ... "99", "99+" above; empty for a mark or nothing.
    QString label() const;

    bool operator==(const Badge&) const = default;
};

// The unread count of one client window. The page's own count (the Badging API) holds while the
// page has set one; otherwise the window counts the notifications it showed while it was not the
// active window, until the user activates it or brings it back. Each change returns whether what
// the icon shows has changed.
class UnreadCount final {
public:
    // setAppBadge(n) with a number the page was allowed (0 clears), setAppBadge() with none (a
    // mark), clearAppBadge() (Badge::none()).
    bool pageSet(const Badge& badge);
    // A notification of the window's page was shown.
    bool notificationShown();
    // The window became the active window, or stopped being it. Becoming it reads the news.
    bool setActive(bool active);
    // The page that set a count went: another document replaced it, or its renderer ended. The
    // notifications stay counted.
    bool pageGone();
    // The window was reloaded or closed: it takes its count with it.
    bool reset();

    Badge badge() const;
    bool isActive() const { return m_active; }

    // What a page passed to setAppBadge, as the Badging API converts it ([EnforceRange]: the
    // number truncated toward zero; not a finite number or out of 0 ... MaxCount is refused).
    static std::optional<quint32> acceptCount(double value);

private:
    bool change(Badge before);

    std::optional<Badge> m_page; // set by the page; Badge::none() never stays here
    quint32 m_notifications = 0;
    bool m_active = false;
};

} // namespace tolvane
