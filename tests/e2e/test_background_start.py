"""Starting with the session: "登录系统时启动" in the launcher's context menu and a client window's
help menu writes and removes the user's autostart entry, which the desktop accepts. A W4 window
left in the notification area when the program ended comes back there when the entry's command
starts the program in the background: icon present, page asked for, no window shown."""

import shlex
import subprocess
import sys
import time

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_CLIENT, Failure, open_w4_window, run, start_with_w4_system,
                         wait_for)

AUTOSTART = "autostart/example.kelvra.Tolvane.desktop"


def choose_in_help_menu(desktop, client):
    """帮助(H) > 登录系统时启动 with the keyboard: the fourth menu, its last entry (after 关于我们,
    诊断信息, 检查更新 and a separator, which the keys pass over)."""
    desktop.key(client, "alt", "Right", "Right", "Right", "Down", "Down", "Down", "Down", "Return")


def windows_in_the_notification_area_come_back_there(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS)
    entry = program.config_file(AUTOSTART)

    desktop.click(launcher, 12, 530, button=3)  # the launcher's context menu, beside the labels
    time.sleep(0.4)
    desktop.run(["xdotool", "key", "Down", "Down", "Return"])  # past 诊断信息
    wait_for("the autostart entry", entry.exists)
    checked = subprocess.run(["desktop-file-validate", str(entry)], capture_output=True, text=True)
    if checked.returncode != 0 or checked.stdout.strip():
        raise Failure(f"desktop-file-validate: {checked.stdout}{checked.stderr}")
    command = next(line[5:] for line in entry.read_text().splitlines() if line.startswith("Exec="))
    if shlex.split(command) != [str(program.executable), "--background"]:
        raise Failure(f"the entry runs {command!r}")

    client = open_w4_window(desktop, launcher)
    wait_for("the W4 page", lambda: "/W4/" in system.browser_requests())
    choose_in_help_menu(desktop, client)
    wait_for("the entry to go", lambda: not entry.exists())
    choose_in_help_menu(desktop, client)
    wait_for("the entry again", entry.exists)

    desktop.run(["wmctrl", "-i", "-c", hex(client)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No: to the notification area
    wait_for("its icon", lambda: len(desktop.tray_icons()) == 1)
    program.process.terminate()  # the session ends
    wait_for("the program to end", lambda: not program.running())
    if program.process.returncode != 0:
        raise Failure(f"the program ended with status {program.process.returncode}")

    # Logging in again: the session runs the entry's command.
    asked = len(system.browser_requests())
    program.restart(shlex.split(command)[1:])
    wait_for("the icon to come back", lambda: len(desktop.tray_icons()) == 1, timeout=40)
    wait_for("the W4 page to be asked for again", lambda: "/W4/" in system.browser_requests()[asked:])
    started_launcher = wait_for("the launcher", lambda: next(iter(desktop.window_ids(
        "^" + LAUNCHER.replace("(", "\\(").replace(")", "\\)") + "$")), None))
    time.sleep(1)
    if desktop.window_ids(f"^{W4_CLIENT}$", visible=True):
        raise Failure("the W4 window is on the screen")
    if "HIDDEN" not in desktop.net_wm_state(started_launcher):
        raise Failure("the launcher did not start minimised")

    # A double click on the icon shows the window with its page.
    icon = desktop.tray_icons()[0]
    place = desktop.geometry(icon)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2, repeat=2)
    shown = desktop.wait_window(W4_CLIENT)
    wait_for("it to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(shown))


if __name__ == "__main__":
    sys.exit(run(windows_in_the_notification_area_come_back_there, sys.argv[1]))
