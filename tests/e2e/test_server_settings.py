"""A user enters the W4 server's address through the server-settings menu."""

import sys

from e2e_desktop import LAUNCHER, W4_LABEL, run, start_with_w4_system, wait_for


def the_entered_address_is_saved_and_shown(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup)
    desktop.click(launcher, *W4_LABEL)
    client = desktop.wait_window("KelvraW4客户端")
    wait_for("the client window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(client))
    assert "/W4/" not in system.requests()

    # 服务器设置 > KelvraBizmo服务器, with the keyboard: Alt opens the menu bar.
    desktop.key(client, "alt", "Right", "Down", "Return")
    box = desktop.wait_window("192.168.0.10")
    desktop.key(box, "ctrl+a")
    desktop.type("127.0.0.1")
    desktop.key(box, "Return")
    question = desktop.wait_window("关闭窗口")
    desktop.key(question, "Return")  # Yes: the window reloads with the new address

    wait_for("the probe of the W4 system", lambda: "/W4/" in system.requests())
    assert program.file("ip-W4.txt") == b"127.0.0.1\r\n", program.file("ip-W4.txt")
    desktop.wait_window("KelvraW4客户端")


if __name__ == "__main__":
    sys.exit(run(the_entered_address_is_saved_and_shown, sys.argv[1]))
