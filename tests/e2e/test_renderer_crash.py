"""A page whose renderer ends comes back: the W4 system's renderer is killed as the system kills a
process when memory runs short. The window asks for its page again and shows it, and so does a
window of the same system in the notification area, whose renderer ends with it.
Killed again within the minute, the window shows a notice instead, whose button loads the page."""

import os
import signal
import sys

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

    # Killed once: both windows ask for their page again, and the one on screen shows it.
    system.set(page("#33AA55", "W4 系统，又一次"))
    kill_renderers(program)
    wait_for("both windows to ask again", lambda: asked() == 4)
    wait_for("the page again on screen", lambda: desktop.colour_at(client, *middle) == "#33AA55")

    # Killed again within the minute: the notice with its button, and no page asked for.
    kill_renderers(program)
    button = wait_for("the notice", lambda: desktop.find_text(client, "重新加载"), timeout=20)
    if asked() != 4:
        raise Failure(f"the page was asked for again after the second end: {system.browser_requests()}")
    system.set(page("#CC7722", "W4 系统，第三次"))
    desktop.click(client, *button)
    wait_for("the button to ask for the page", lambda: asked() == 5)
    wait_for("the page on screen once more", lambda: desktop.colour_at(client, *middle) == "#CC7722")
    if not program.running():
        raise Failure("the program ended")


if __name__ == "__main__":
    sys.exit(run(a_crashed_page_comes_back, sys.argv[1]))
