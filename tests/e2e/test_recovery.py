"""A day unattended: a W4 window in the notification area comes back by itself every time its
server was away. The program starts with the session (--background) before the server is up; the
server starts 10 s later, and the window asks for its page and its notifications reach the
notification area. At noon the server restarts for 20 s while the page reloads itself: back by
itself. Then the network itself drops for 20 s (the loopback device down, in the test's own
network namespace): back by itself again. Nobody touches the window all day."""

import json
import subprocess
import sys
import time

from e2e_desktop import W4_ADDRESS, W4_CLIENT, Failure, Program, TestServer, in_office_network, run, wait_for

# The page reloads itself every 3 s, and shows what /W4/order asks for, once per order.
PAGE = """<html><body>W4 消息
<script>
setTimeout(() => location.reload(), 3000);
fetch("/W4/order", {cache: "no-store"}).then(answer => answer.json()).then(order => {
  if (!order.id || order.id <= Number(localStorage.done || 0)) return;
  return Notification.requestPermission().then(() => {
    localStorage.done = order.id;
    new Notification(order.title, {body: order.body});
  });
});
</script></body></html>"""


def routes(order):
    return {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
            "/W4/order": {"body": json.dumps(order), "content_type": "application/json"}}


def page_asked_since(system, asked):
    return "/W4/" in system.browser_requests()[asked:]


def a_day_unattended(desktop, program_path, cleanup):
    program = Program(desktop, program_path, W4_ADDRESS, arguments=["--background"],
                      config_files={"Kelvra/Tolvane/notification-area.txt": b"W4\r\n"})
    cleanup(program)
    icon = wait_for("the W4 icon", lambda: next(iter(desktop.tray_icons()), None), timeout=40)

    # The network is not there yet at login; the server starts 10 s later.
    time.sleep(10)
    system = TestServer(2000, routes({"id": 1, "title": "早上好", "body": "W4 已连接"}))
    cleanup(system)
    wait_for("the page to be asked for", lambda: page_asked_since(system, 0), timeout=40)
    wait_for("the icon's message", lambda: next(
        (w for w in desktop.window_ids("^tolvane$", by="class", visible=True) if w != icon), None), timeout=20)
    if desktop.window_ids(f"^{W4_CLIENT}$", visible=True):
        raise Failure("the W4 window came on the screen")

    # Noon: the server restarts and is away for 20 s, while the page keeps reloading itself.
    wait_for("the page to reload itself", lambda: system.browser_requests().count("/W4/") >= 2, timeout=20)
    system.close()
    time.sleep(20)
    system = TestServer(2000, routes({}))
    cleanup(system)
    wait_for("the page back after the restart", lambda: page_asked_since(system, 0), timeout=40)

    # The network drops for 20 s.
    subprocess.run(["ip", "link", "set", "lo", "down"], check=True)
    try:
        time.sleep(20)
    finally:
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    asked = len(system.browser_requests())
    wait_for("the page back after the network", lambda: page_asked_since(system, asked), timeout=40)
    wait_for("the page to go on reloading itself",
             lambda: system.browser_requests()[asked:].count("/W4/") >= 2, timeout=20)
    if desktop.window_ids(f"^{W4_CLIENT}$", visible=True):
        raise Failure("the W4 window came on the screen")


if __name__ == "__main__":
    in_office_network()
    sys.exit(run(a_day_unattended, sys.argv[1]))
