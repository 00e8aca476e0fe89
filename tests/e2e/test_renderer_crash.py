"""A page whose renderer ends comes back: the W4 system's renderer is killed as the system kills a
process when memory runs short. The window asks for its page again and shows it, and so does a
window of the same system in the notification area, whose renderer ends with it.
Killed again within the minute, the window shows a notice instead, whose button loads the page."""

import os
import signal
import sys
import time

from e2e_desktop import (W4_ADDRESS, Failure, open_w4_window, run, start_with_w4_system,
                         wait_for)


def page(colour, text):
    body = f"<html><body style='background:{colour}'><h1>{text}</h1></body></html>"
    return {"/W4/": {"body": body, "content_type": "text/html; charset=utf-8"}}


def kill_renderers(program):
    renderers = program.renderers()
    if not renderers:
        raise Failure("no renderer process of the program found")
    for pid in renderers:
        os.kill(pid, signal.SIGKILL)
    wait_for("the renderers to end", lambda: not set(renderers) & set(program.renderers()))


def settle(count, quiet=2.0):
    """`count()` once it has not changed for `quiet` seconds."""
    last, since = count(), time.monotonic()
    while time.monotonic() - since < quiet:
        time.sleep(0.1)
        if count() != last:
            last, since = count(), time.monotonic()
    return last


def send_to_tray(desktop, window):
    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))


def a_crashed_page_comes_back(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS,
                                                     page("#3366cc", "W4 系统"))
    asked = lambda: system.browser_requests().count("/W4/")
    hidden = open_w4_window(desktop, launcher)
    wait_for("the first window's page", lambda: asked() == 1)
    send_to_tray(desktop, hidden)
    client = open_w4_window(desktop, launcher)
    wait_for("the second window's page", lambda: asked() == 2)
    middle = desktop.geometry(client)["WIDTH"] // 2, desktop.geometry(client)["HEIGHT"] // 2
    wait_for("the page on screen", lambda: desktop.colour_at(client, *middle) == "#3366CC")

    # Killed once: both windows ask for their page again, and the one on screen shows it. (A page
    # that came back without the program's scripts is asked for once more; see ScriptsAfterCrash.)
    system.set(page("#33AA55", "W4 系统，又一次"))
    kill_renderers(program)
    wait_for("both windows to ask again", lambda: asked() >= 4)
    wait_for("the page again on screen", lambda: desktop.colour_at(client, *middle) == "#33AA55")
    settled = settle(asked)

    # Killed again within the minute: the notice with its button, and no page asked for.
    kill_renderers(program)
    # The button is read under its heading and its line (when it has the focus, its frame hides
    # its text from the OCR).
    heading = wait_for("the notice", lambda: desktop.find_text(client, "此网页意外终止"), timeout=20)
    said = wait_for("the notice's line", lambda: desktop.find_text(
        client, "显示此网页的进程在一分钟内两次意外终止，因此没有再自动重新加载。"))
    button = heading[0], said[1] + (said[1] - heading[1])
    if asked() != settled:
        raise Failure(f"the page was asked for again after the second end: {system.browser_requests()}")
    system.set(page("#CC7722", "W4 系统，第三次"))
    desktop.click(client, *button)
    wait_for("the button to ask for the page", lambda: asked() == settled + 1)
    wait_for("the page on screen once more", lambda: desktop.colour_at(client, *middle) == "#CC7722")
    if not program.running():
        raise Failure("the program ended")


if __name__ == "__main__":
    sys.exit(run(a_crashed_page_comes_back, sys.argv[1]))
