"""A user enters the W4 server's address through the server-settings menu."""

import sys

from e2e_desktop import W4_CLIENT, enter_w4_address, open_w4_window, run, start_with_w4_system, wait_for


def the_entered_address_is_saved_and_shown(desktop, program_path, cleanup):
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup)
    client = open_w4_window(desktop, launcher)
    wait_for("the client window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(client))
    assert "/W4/" not in system.requests()

    enter_w4_address(desktop, client, "127.0.0.1")

    wait_for("the probe of the W4 system", lambda: "/W4/" in system.requests())
    assert program.file("ip-W4.txt") == b"127.0.0.1\r\n", program.file("ip-W4.txt")
    desktop.wait_window(W4_CLIENT)


if __name__ == "__main__":
    sys.exit(run(the_entered_address_is_saved_and_shown, sys.argv[1]))
