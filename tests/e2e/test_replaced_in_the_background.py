"""Started in the background, as at login (the launcher minimised), the program notices that an
upgrade replaced its file: since the launcher's line is not on the screen, the desktop says
"Tolvane 已更新，重新启动以完成更新" too, once; a click on that brings the launcher up with the offer
to restart, and 以后再说 leaves the program running."""

import os
import re
import shutil
import sys
import time

from e2e_desktop import LAUNCHER, Program, run, wait_for, wait_for_screen


def replaced_in_the_background(desktop, program_path, cleanup):
    desktop.start_notification_service()
    program = Program(desktop, program_path, arguments=("--background", "--verbose"))
    cleanup(program)
    launcher = wait_for("the launcher, minimised", lambda: next(iter(desktop.window_ids(f"^{re.escape(LAUNCHER)}$")), None))
    wait_for("the launcher to be minimised", lambda: "HIDDEN" in desktop.net_wm_state(launcher))
    time.sleep(1)
    assert desktop.notifications_shown() == [], "a notification before anything was replaced"

    # The package manager's way: the new file written beside, then renamed over the old one.
    replacement = program.executable.with_name("tolvane.new")
    shutil.copy2(program.executable, replacement)
    os.replace(replacement, program.executable)
    popup = wait_for("the desktop's notification", lambda: next(iter(desktop.notifications_shown()), None),
                     timeout=30)
    place = desktop.geometry(popup)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    box = desktop.wait_window("Tolvane")
    wait_for("the launcher on the screen", lambda: desktop.is_viewable(launcher))
    wait_for_screen(desktop, ("已更新", "重新启动"), timeout=30)
    desktop.run(["xdotool", "windowactivate", "--sync", str(box)], check=False)
    desktop.run(["xdotool", "key", "Escape"])  # 以后再说
    wait_for("the box to go", lambda: not desktop.window_ids("^Tolvane$", visible=True))
    time.sleep(1)
    assert program.running(), "the program ended"
    assert program.log().count("start: Tolvane") == 1, "restarted without being asked"
    assert desktop.notifications_shown() == [], "said more than once"


if __name__ == "__main__":
    sys.exit(run(replaced_in_the_background, sys.argv[1]))
