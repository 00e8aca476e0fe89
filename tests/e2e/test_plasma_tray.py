"""On KDE Plasma's own panel (plasmashell's default panel, its system tray the host of the
StatusNotifierItems, kded5's watcher on the session bus), with the W4 and LB systems' windows in
the notification area: each icon's tip names its system in the title that Plasma shows above the
tip's text; a double click on the right-hand icon, as the close question asks, brings back that
system's window alone. Plasma acts on the first click of the double click, and would slide the
icon on the left into the place of one that went at once, under the second click; the icon stays
until the double click is over. A click on the other icon brings its window back too."""

import sys
import time

from e2e_desktop import (PLASMA_PANEL_HEIGHT, W4_CLIENT, W4_PAGE, Failure, Program, TestServer, column_runs,
                         in_office_network, run, wait_for)

LB_CLIENT = "KelvraLB客户端"
LB_PAGE = {"/LB": {"status": 200, "body": "<html><body>LB 系统</body></html>",
                   "content_type": "text/html; charset=utf-8"}}
TIP = "Kelvra客户端仍在运行，双击图标可恢复窗口"
SCREEN_WIDTH, SCREEN_HEIGHT = 1280, 800
PANEL_TOP = SCREEN_HEIGHT - PLASMA_PANEL_HEIGHT


def green(colour):
    red, green_part, blue = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
    return green_part > red + 30 and green_part > blue + 30


def system_icons(desktop):
    """The systems' icons on the panel's system tray, at its right end: for each, (left, right)
    in screen columns, left to right. Both pictures are green (the clover, the apple), Plasma's
    own icons there are not."""
    rows = desktop.status_panel_shot(PLASMA_PANEL_HEIGHT)
    return column_runs([x >= SCREEN_WIDTH // 2 and sum(green(row[x]) for row in rows) >= 2
                        for x in range(SCREEN_WIDTH)], 6)


def two(found):
    return found if len(found) == 2 else None


def middle(icon):
    return (icon[0] + icon[1]) // 2, PANEL_TOP + PLASMA_PANEL_HEIGHT // 2


def shown_windows(desktop):
    return {title for title in (W4_CLIENT, LB_CLIENT)
            if any(desktop.is_viewable(w) for w in desktop.window_ids(f"^{title}$"))}


def plasma_windows(desktop):
    """Plasma's windows on the screen, each with its kind (_NET_WM_WINDOW_TYPE_DESKTOP, _DOCK,
    _TOOLTIP, ...)."""
    found = {}
    for window in desktop.window_ids("^plasmashell$", by="class", visible=True):
        types = desktop.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"]).stdout.partition("=")[2]
        found[window] = types.split(",")[0].strip().removeprefix("_NET_WM_WINDOW_TYPE_")
    return found


def plasma_opened(desktop):
    """Plasma's windows on the screen other than the desktop, the panel and a tip."""
    return {w for w, kind in plasma_windows(desktop).items() if kind not in ("DESKTOP", "DOCK", "TOOLTIP")}


def tips(desktop):
    return [w for w, kind in plasma_windows(desktop).items() if kind == "TOOLTIP"]


def tip_shown(desktop, icon):
    """The lines of the tip that Plasma shows for an icon under the mouse (by OCR, without
    spaces). The mouse leaves the panel first, so that the tip of another icon has gone."""
    desktop.run(["xdotool", "mousemove", str(SCREEN_WIDTH // 2), str(SCREEN_HEIGHT // 2)])
    wait_for("the last tip to go", lambda: not tips(desktop))
    desktop.run(["xdotool", "mousemove", *map(str, middle(icon))])

    def read():
        for tip in tips(desktop):
            lines = ["".join(word[0] for word in words) for words in desktop.text_lines(tip)]
            if len(lines) >= 2:
                return lines
        return None

    return wait_for("the icon's tip", read, timeout=20, interval=0.5)


def a_double_click_on_a_plasma_icon_brings_back_its_system_alone(desktop, program_path, cleanup):
    for port, routes in ((2000, W4_PAGE), (99, LB_PAGE)):
        cleanup(TestServer(port, routes))
    # The program starts with the session, both windows behind their icons.
    program = Program(desktop, program_path, {"ip-W4.txt": b"127.0.0.1\r\n", "ip-lb.txt": b"127.0.0.1\r\n"},
                      arguments=["--background"],
                      config_files={"Kelvra/Tolvane/notification-area.txt": b"W4\r\nLB\r\n"})
    cleanup(program)
    wait_for("both items on the panel", lambda: len(desktop.status_items()) == 2, timeout=60)
    icons = wait_for("both icons in the system tray", lambda: two(system_icons(desktop)), timeout=30)

    # Each tip says which system its icon is: the window's title in bold, the usual text under it.
    titles = []
    for icon in icons:
        lines = tip_shown(desktop, icon)
        title = next((t for t in (W4_CLIENT, LB_CLIENT) if t in lines[0]), None)
        if title is None or TIP not in lines[1]:
            raise Failure(f"the tip of the icon at {icon} reads {lines}")
        titles.append(title)
    assert sorted(titles) == sorted((W4_CLIENT, LB_CLIENT)), titles
    right, left = titles[1], titles[0]

    # A double click on the right-hand icon brings its window back, and only its own.
    opened = plasma_opened(desktop)
    desktop.click_screen(*middle(icons[1]), repeat=2)
    wait_for(f"{right} back", lambda: right in shown_windows(desktop))
    time.sleep(1.5)  # the double click is over, and the icon has gone
    assert shown_windows(desktop) == {right}, f"windows back: {shown_windows(desktop)}"
    assert len(desktop.status_items()) == 1 and len(system_icons(desktop)) == 1, "the other icon went too"
    # Nothing of Plasma's opened either (its own items are beside the icons).
    assert plasma_opened(desktop) == opened, "a window of Plasma's opened"

    # A click on the other icon brings its window back.
    desktop.click_screen(*middle(system_icons(desktop)[0]))
    wait_for(f"{left} back", lambda: shown_windows(desktop) == {right, left})
    wait_for("the icons gone", lambda: not desktop.status_items() and not system_icons(desktop))


if __name__ == "__main__":
    in_office_network()  # namespaces of its own: every process of Plasma's session ends with the test
    sys.exit(run(a_double_click_on_a_plasma_icon_brings_back_its_system_alone, sys.argv[1], tray="plasma"))
