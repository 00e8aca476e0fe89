"""A user opens the W4 system from the launcher, then closes the launcher."""

import sys

from e2e_desktop import LAUNCHER, W4_LABEL, run, start_with_w4_system, wait_for


def opens_a_system_and_closes_the_program(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, {"ip-W4.txt": b"127.0.0.1\r\n"})
    desktop.click(launcher, *W4_LABEL)
    client = desktop.wait_window("KelvraW4客户端")
    wait_for("the probe of the W4 system", lambda: "/W4/" in system.requests())
    wait_for("the client window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(client))

    # Closing the launcher asks first; Return answers Yes, the default.
    desktop.run(["wmctrl", "-c", LAUNCHER])
    notice = desktop.wait_window(LAUNCHER + " 告示")
    desktop.key(notice, "Return")
    wait_for("the program to end", lambda: not program.running())
    assert not desktop.window_ids("^KelvraW4客户端$", visible=True), "a client window outlived the program"


if __name__ == "__main__":
    sys.exit(run(opens_a_system_and_closes_the_program, sys.argv[1]))
