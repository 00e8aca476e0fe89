"""A system straight from the command line (as the desktop entry's actions start it): the first
copy opens it over the launcher, also when the same command starts twice at once; a later copy hands its system to the copy that runs and ends at
once, also two at a time; a window of the system that waits in the notification area comes back.
A command line the program does not know opens nothing."""

import subprocess
import sys

from e2e_desktop import (LAUNCHER, W4_ADDRESS, W4_CLIENT, W4_PAGE, Failure, Program, TestServer, run,
                         wait_for)


def a_system_opens_from_the_command_line(desktop, program_path, cleanup):
    # Help, and command lines refused before anything of the program appears.
    shown = subprocess.run([program_path, "--help"], env=desktop.env, capture_output=True, text=True, timeout=30)
    if shown.returncode != 0 or not all(part in shown.stdout for part in ("--open", "--background", "tmfks", "商务通")):
        raise Failure(f"--help: status {shown.returncode}, output {shown.stdout!r}")
    for arguments, named in ((["--open", "W5"], "W5"), (["--frobnicate"], "--frobnicate"), (["W4"], "W4")):
        refused = subprocess.run([program_path, *arguments], env=desktop.env, capture_output=True, text=True,
                                 timeout=30)
        if refused.returncode != 2 or named not in refused.stderr or refused.stdout:
            raise Failure(f"{arguments}: status {refused.returncode}, stderr {refused.stderr!r}")
    if desktop.window_ids("Kelvra"):
        raise Failure("a refused command line opened a window")

    system = TestServer(2000, W4_PAGE)
    cleanup(system)
    # The W4 action started twice at once (a double click): one copy stays, with one W4 window.
    program = Program(desktop, program_path, W4_ADDRESS, arguments=["--open", "W4"])
    cleanup(program)
    program.start_copy(["--open", "w4"])
    ended = wait_for("one of the two to end", lambda: [c for c in program.copies if c.poll() is not None],
                     timeout=20)
    if len(ended) != 1 or ended[0].returncode != 0:
        raise Failure(f"copies ended with {[c.returncode for c in ended]}")
    program.process = next(c for c in program.copies if c is not ended[0])
    w4 = desktop.wait_window(W4_CLIENT, timeout=40)
    launcher = desktop.wait_window(LAUNCHER)
    wait_for("the W4 window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(w4))
    wait_for("the W4 page", lambda: "/W4/" in system.browser_requests())
    desktop.run(["wmctrl", "-i", "-c", hex(w4)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No: to the notification area
    wait_for("the W4 window to leave the screen", lambda: not desktop.is_viewable(w4))
    wait_for("its icon", lambda: len(desktop.tray_icons()) == 1)

    # Two later copies at once, each with a system of its own: both end at once, both systems open
    # in the copy that runs.
    later = [program.start_copy(["--open", "LB"]), program.start_copy(["--open", "tmfk"])]
    for copy in later:
        wait_for("a later copy to end", lambda: copy.poll() is not None, timeout=10)
        if copy.returncode != 0:
            raise Failure(f"a later copy ended with status {copy.returncode}")
    desktop.wait_window("KelvraLB客户端")
    desktop.wait_window("Kelvratmfk客户端")

    # The system whose window waits in the notification area: that window comes back.
    again = program.start_copy(["--open", "w4"])
    wait_for("the third copy to end", lambda: again.poll() is not None, timeout=10)
    if again.returncode != 0:
        raise Failure(f"the third copy ended with status {again.returncode}")
    wait_for("the W4 window to come back", lambda: desktop.is_viewable(w4))
    wait_for("it to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(w4))
    wait_for("its icon to go", lambda: desktop.tray_icons() == [])
    if desktop.window_ids(f"^{W4_CLIENT}$", visible=True) != [w4]:
        raise Failure("a second W4 window opened")
    if not program.running() or not desktop.is_viewable(launcher):
        raise Failure("the first copy or its launcher is gone")
    if "W4系统" in [desktop.run(["xdotool", "getwindowname", str(w)], check=False).stdout.strip()
                   for w in desktop.window_ids(".", visible=True)]:
        raise Failure("a box says that a copy is running")


if __name__ == "__main__":
    sys.exit(run(a_system_opens_from_the_command_line, sys.argv[1]))
