"""Client windows go to the notification area and come back with a double click."""

import sys
import time

from e2e_desktop import W4_LABEL, run, start_with_w4_system, wait_for

CLIENT = "KelvraW4客户端"
QUESTION = "关闭窗口"


def send_to_tray(desktop, window):
    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    box = desktop.wait_window(QUESTION)
    desktop.key(box, "Escape")  # No
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))


def windows_hide_behind_their_own_icons(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, {"ip-W4.txt": b"127.0.0.1\r\n"})

    windows = []
    for count in range(1, 4):
        desktop.click(launcher, *W4_LABEL)
        windows.append(wait_for(f"client window {count}",
                                lambda: next((w for w in desktop.window_ids(f"^{CLIENT}$", visible=True)
                                              if w not in windows), None)))
        wait_for("the probe", lambda: system.requests().count("/W4/") >= count)

    assert desktop.tray_icons() == [], "an icon before any window went to the tray"
    send_to_tray(desktop, windows[0])
    icons = wait_for("one icon", lambda: (lambda found: found if len(found) == 1 else None)(desktop.tray_icons()))
    for window in windows[1:]:
        send_to_tray(desktop, window)
    icons = wait_for("three icons", lambda: (lambda found: found if len(found) == 3 else None)(desktop.tray_icons()))

    # A double click on the first icon brings back only its window, maximised.
    first = icons[0]
    place = desktop.geometry(first)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2, repeat=2)
    restored = wait_for("a window to come back", lambda: [w for w in windows if desktop.is_viewable(w)])
    assert len(restored) == 1, f"{len(restored)} windows came back"
    wait_for("the restored window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(restored[0]))
    wait_for("its icon to go", lambda: len(desktop.tray_icons()) == 2)
    time.sleep(0.3)
    assert program.running()


if __name__ == "__main__":
    sys.exit(run(windows_hide_behind_their_own_icons, sys.argv[1]))
