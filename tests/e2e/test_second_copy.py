"""A second copy of the program that has to end leads the user to the copy that runs."""

import sys
import time

from e2e_desktop import LAUNCHER, W4_LABEL, Failure, run, start_with_w4_system, wait_for

CLIENT = "KelvraW4客户端"


def the_second_copy_brings_the_first_forward(desktop, program_path, cleanup):
    system, program, launcher_a = start_with_w4_system(desktop, program_path, cleanup, {"ip-W4.txt": b"127.0.0.1\r\n"})
    desktop.click(launcher_a, *W4_LABEL)
    client = desktop.wait_window(CLIENT)
    wait_for("the probe", lambda: "/W4/" in system.requests())
    desktop.run(["wmctrl", "-i", "-c", hex(client)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No: to the notification area
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(client))
    wait_for("its icon", lambda: len(desktop.tray_icons()) == 1)
    desktop.run(["xdotool", "windowminimize", "--sync", str(launcher_a)])

    # Copy B from the same folder; opening a system window in it finds copy A.
    first_copy = program.process
    second_copy = program.start_copy()
    launcher_b = wait_for("the second launcher", lambda: next(
        (w for w in desktop.window_ids("^" + LAUNCHER.replace("(", "\\(").replace(")", "\\)") + "$", visible=True)
         if w != launcher_a), None), timeout=20)
    desktop.click(launcher_b, *W4_LABEL)
    message = desktop.wait_window("W4系统")
    time.sleep(0.5)
    if desktop.is_viewable(client) or desktop.is_viewable(launcher_a):
        raise Failure("copy A came forward before the user read the message")
    desktop.key(message, "Return")  # OK
    wait_for("copy B to end", lambda: second_copy.poll() is not None)
    if second_copy.returncode != 0:
        raise Failure(f"copy B ended with status {second_copy.returncode}")

    wait_for("copy A's window to come back", lambda: desktop.is_viewable(client))
    wait_for("it to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(client))
    wait_for("its icon to go", lambda: desktop.tray_icons() == [])
    wait_for("copy A's launcher to come back", lambda: "HIDDEN" not in desktop.net_wm_state(launcher_a))
    assert desktop.is_viewable(launcher_a), "copy A's launcher is gone"
    assert first_copy.poll() is None, "copy A ended"
    assert desktop.window_ids(f"^{CLIENT}$", visible=True) == [client], "copy B left a client window"


if __name__ == "__main__":
    sys.exit(run(the_second_copy_brings_the_first_forward, sys.argv[1]))
