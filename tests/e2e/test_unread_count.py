"""A window in the notification area counts the notifications its page shows: the icon carries
the count (its pixels change, and are as before once the news are read), and the program's entry
in a dock hears the sum over the session bus (the LauncherEntry signal that docks and task managers
read): count 3 after three notifications, count-visible false once a double click on the icon
brought the window back, and again when the program ends with news left."""

import json
import re
import subprocess
import sys
import threading
import time
from urllib.parse import unquote

from e2e_desktop import LAUNCHER, W4_CLIENT, open_w4_window, run, start_with_w4_system, wait_for

APPLICATION = "application://example.kelvra.Tolvane.desktop"

# The page takes its orders from /W4/order: how many notifications to show at once.
PAGE = """<html><body>W4 消息<script>
const report = what => fetch("/W4/report?" + what, {cache: "no-store"});
Notification.requestPermission().then(answer => report("permission=" + answer));
setInterval(async () => {
  const order = await (await fetch("/W4/order", {cache: "no-store"})).json();
  if (!order.id || order.id <= Number(sessionStorage.done || 0)) return;
  sessionStorage.done = order.id;
  for (let i = 1; i <= order.notes; ++i) {
    const note = new Notification("新订单 " + i, {body: "客户已付款"});
    note.onshow = () => report("shown=" + i);
  }
}, 300);
</script></body></html>"""


def routes(order):
    return {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
            "/W4/report": {"body": ""},
            "/W4/order": {"body": json.dumps(order), "content_type": "application/json"}}


class LauncherEntryWatcher:
    """dbus-monitor on the session bus, reading the LauncherEntry Update signals."""

    def __init__(self, desktop):
        self.process = desktop._spawn(
            ["dbus-monitor", "--session", "type='signal',interface='com.canonical.Unity.LauncherEntry'"],
            stdout=subprocess.PIPE, text=True)
        self.text = ""
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.text += line

    def updates(self):
        """Each Update seen: (application, {property: value})."""
        with self.lock:
            text = self.text
        found = []
        for block in ("\n" + text).split("\nsignal ")[1:]:
            if "member=Update" not in block.split("\n")[0]:
                continue
            application = re.search(r'string "([^"]*)"', block).group(1)
            values = dict(re.findall(r'string "([\w-]+)"\s+variant\s+\w+ (\S+)', block))
            found.append((application, values))
        return found


def icon_pixels(desktop, icon):
    """The icon's picture on the screen, as raw RGB bytes."""
    return subprocess.run(["import", "-window", str(icon), "-depth", "8", "rgb:-"], env=desktop.env,
                          capture_output=True, timeout=30).stdout


def the_count_reaches_the_icon_and_the_dock(desktop, program_path, cleanup):
    desktop.start_notification_service()  # the session bus
    watcher = LauncherEntryWatcher(desktop)
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, {"ip-W4.txt": b"127.0.0.1\r\n"},
                                                     routes=routes({}))
    window = open_w4_window(desktop, launcher)
    says = lambda: [unquote(t.partition("?")[2]) for t in system.requests() if t.startswith("/W4/report")]
    wait_for("the permission", lambda: "permission=granted" in says(), timeout=30)

    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))
    icon = wait_for("the icon", lambda: next(iter(desktop.tray_icons()), None))
    time.sleep(0.5)
    plain = wait_for("the icon's picture", lambda: icon_pixels(desktop, icon))

    system.set(routes({"id": 1, "notes": 3}))
    wait_for("three notifications", lambda: {"shown=1", "shown=2", "shown=3"} <= set(says()), timeout=30)
    wait_for("count 3 on the dock", lambda: (APPLICATION, {"count": "3", "count-visible": "true"}) in watcher.updates())
    # The icon carries the count: after its blink it keeps a picture of its own.
    wait_for("the count on the icon", lambda: icon_pixels(desktop, icon) not in (b"", plain), timeout=20)
    time.sleep(4)
    badged = icon_pixels(desktop, icon)
    assert badged != plain, "the icon lost its count after the blink"
    assert all(values.get("count") != "0" or values.get("count-visible") == "false"
               for _, values in watcher.updates()), watcher.updates()

    # A double click brings the window back: the news are read, the dock hides the count.
    place = desktop.geometry(icon)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2, repeat=2)
    wait_for("the window to come back", lambda: desktop.is_viewable(window))
    wait_for("count-visible false", lambda: watcher.updates()[-1][1].get("count-visible") == "false")
    wait_for("its icon to go", lambda: desktop.tray_icons() == [])

    # Back in the notification area, the icon is as it was before the news.
    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window("关闭窗口"), "Escape")  # No
    icon = wait_for("the icon again", lambda: next(iter(desktop.tray_icons()), None))
    wait_for("the icon without a count", lambda: icon_pixels(desktop, icon) == plain, timeout=20)
    assert all(application == APPLICATION for application, _ in watcher.updates()), watcher.updates()
    assert desktop.window_ids(f"^{W4_CLIENT}$") and program.running()

    # News again, then the program ends: the dock's count goes with it.
    system.set(routes({"id": 2, "notes": 1}))
    wait_for("count 1 on the dock", lambda: watcher.updates()[-1][1] == {"count": "1", "count-visible": "true"},
             timeout=30)
    desktop.run(["wmctrl", "-c", LAUNCHER])
    notice = desktop.wait_window(LAUNCHER + " 告示")
    desktop.run(["xdotool", "windowactivate", "--sync", str(notice)], check=False)
    desktop.run(["xdotool", "key", "Return"])  # Yes
    wait_for("the program to end", lambda: not program.running(), timeout=30)
    time.sleep(0.5)
    assert watcher.updates()[-1][1].get("count-visible") == "false", watcher.updates()


if __name__ == "__main__":
    sys.exit(run(the_count_reaches_the_icon_and_the_dock, sys.argv[1]))
