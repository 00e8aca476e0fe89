"""On a panel whose status tray hosts StatusNotifierItems (Xfce's, on a session bus of the
desktop's own), a client window waits behind its icon as on an XEmbed tray: the icon with its tip,
grey while the system is away, with the page's count; a click brings the window back (the
protocol has no double click, and a double click brings it back once); the icon's message is a
desktop notification whose click brings the window back; a panel that starts again finds the icon
again; the icon's menu opens on a right click and its 关闭 ends the program."""

import sys
import time

from e2e_desktop import (W4_ADDRESS, W4_CLIENT, Program, TestServer, ordered_routes, reports, run,
                         wait_for)

QUESTION = "关闭窗口"
WAITING_TIP = "Kelvra客户端暂时无法连接系统，正在自动重试"
BADGE_TIP = "W4系统：3 条新消息"
DISC = (0xE5, 0x39, 0x35)  # the count's red disc


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def grey(colour):
    red, green, blue = rgb(colour)
    return max(red, green, blue) - min(red, green, blue) <= 4  # over the panel's near-grey


def disc_pixels(colours):
    return sum(1 for colour in colours if all(abs(a - b) <= 12 for a, b in zip(rgb(colour), DISC)))


def one(found):
    return found[0] if len(found) == 1 else None


def client_windows(desktop):
    return [w for w in desktop.window_ids(f"^{W4_CLIENT}$") if desktop.is_viewable(w)]


def panel_popups(desktop):
    """The panel's windows on the screen above the panel (a menu it opened); its status tray runs
    in a process of its own (wrapper-2.0)."""
    found = []
    for window in desktop.window_ids("^(xfce4-panel|wrapper-2.0)$", by="class", visible=True):
        place = desktop.geometry(window)
        if 20 < place["HEIGHT"] < 400 and place["Y"] + place["HEIGHT"] <= 800 - 30:
            found.append(window)
    return found


def send_to_tray(desktop, window):
    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window(QUESTION), "Escape")  # No
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))
    return wait_for("its icon on the panel", lambda: one(desktop.status_icons()))


def comes_back(desktop, window):
    wait_for("the window back", lambda: desktop.is_viewable(window))
    wait_for("the window maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(window))
    wait_for("its icon to go", lambda: not desktop.status_items() and not desktop.status_icons())


def icon_behaves_on_a_status_notifier_panel(desktop, program_path, cleanup):
    desktop.start_notification_service()
    # The program starts with the session, the W4 window behind its icon, before its system is up.
    program = Program(desktop, program_path, W4_ADDRESS, arguments=["--background"],
                      config_files={"Kelvra/Tolvane/notification-area.txt": b"W4\r\n"})
    cleanup(program)
    item = wait_for("the item on the panel", lambda: one(desktop.status_items()), timeout=30)
    assert item.startswith(f"org.kde.StatusNotifierItem-{program.process.pid}-"), item
    # The tip's title names the system, above the tip's text.
    wait_for("the waiting tip", lambda: desktop.status_item_tip(item) == [W4_CLIENT, WAITING_TIP], timeout=30)
    icon = wait_for("the icon on the panel", lambda: one(desktop.status_icons()))
    drawn = [c for c in desktop.status_icon_colours(icon) if not grey(c)]
    assert not drawn, f"the waiting icon is not grey: {drawn[:5]}"

    # The system comes: the icon in colour, with the page's count on it and in its tip.
    system = TestServer(2000, ordered_routes({"badge": 3}))
    cleanup(system)
    wait_for("the count on the icon", lambda: disc_pixels(
        desktop.status_icon_colours(one(desktop.status_icons()) or (0, 0))) >= 10, timeout=60)
    wait_for("the count in the tip", lambda: BADGE_TIP in desktop.status_item_tip(item)[-1].splitlines())

    # A click brings the window back.
    icon = one(desktop.status_icons())
    desktop.click_status_icon(icon)
    window = wait_for("the window", lambda: one(client_windows(desktop)))
    comes_back(desktop, window)

    # A double click (two Activate calls) brings it back once, and it stays.
    icon = send_to_tray(desktop, window)
    desktop.click_status_icon(icon, repeat=2)
    comes_back(desktop, window)
    time.sleep(1.5)
    assert client_windows(desktop) == [window], "the second click did more than bring the window back"

    # The icon's message is a desktop notification; its click brings the window back and reaches
    # the page.
    send_to_tray(desktop, window)
    system.set(ordered_routes({"badge": 3, "id": 1, "title": "新订单", "body": "W4-17"}))
    note = wait_for("the icon's message", lambda: one(desktop.notifications_shown()), timeout=30)
    place = desktop.geometry(note)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    comes_back(desktop, window)
    wait_for("the page to hear the click", lambda: "clicked=1" in reports(system))

    # The panel starts again: the icon is there again.
    send_to_tray(desktop, window)
    desktop.stop_status_panel()
    desktop.start_status_panel()
    wait_for("the item registered again", lambda: one(desktop.status_items()), timeout=30)
    icon = wait_for("the icon on the new panel", lambda: one(desktop.status_icons()))

    # A right click opens the icon's menu; its 关闭 ends the program.
    desktop.click_status_icon(icon, button=3)
    menu = wait_for("the icon's menu", lambda: one(panel_popups(desktop)))
    for item in ("重新开始", "试用登录"):
        wait_for(f"{item} in the menu", lambda: desktop.find_text(menu, item))
    close = wait_for("关闭 in the menu", lambda: desktop.find_text(menu, "关闭"))
    place = desktop.geometry(menu)
    desktop.click_screen(place["X"] + close[0], place["Y"] + close[1])
    wait_for("the program to end", lambda: not program.running())
    assert not desktop.status_items()


if __name__ == "__main__":
    sys.exit(run(icon_behaves_on_a_status_notifier_panel, sys.argv[1], tray="status-notifier"))
