"""A system's page shows notifications: next to the window's icon while the window is in the
notification area, through the desktop's notification service while it is shown; a click on
either brings the window back and reaches the page. A page of another origin is refused."""

import html
import json
import sys
import time
from urllib.parse import unquote

from e2e_desktop import W4_ADDRESS, open_w4_window, run, start_with_w4_system, wait_for

QUESTION = "关闭窗口"
# The page reports to its server what happens; it takes its orders from /W4/order.
PAGE = """<html><body>W4 消息
<script>
const report = what => fetch("/W4/report?" + what, {cache: "no-store"});
Notification.requestPermission().then(answer => report("permission=" + answer));
let done = 0;
setInterval(async () => {
  const order = await (await fetch("/W4/order", {cache: "no-store"})).json();
  if (!order.id || order.id <= done) return;
  done = order.id;
  if (order.go) { location.href = order.go; return; }
  const note = new Notification(order.title, {body: order.body});
  note.onclick = () => report("clicked=" + order.id);
}, 500);
</script></body></html>"""
TITLE = "新订单 <b>W4-17</b>"
BODY = "客户 A & B <i>已付款</i>"


def routes(order):
    return {"/W4/": {"body": PAGE, "content_type": "text/html; charset=utf-8"},
            "/W4/report": {"body": ""},
            "/W4/order": {"body": json.dumps(order), "content_type": "application/json"}}


def reports(system):
    return [unquote(target.partition("?")[2]) for target in system.requests() if target.startswith("/W4/report")]


def notifications_reach_the_user(desktop, program_path, cleanup):
    desktop.start_notification_service()
    system, program, launcher = start_with_w4_system(desktop, program_path, cleanup, W4_ADDRESS, routes({}))
    window = open_w4_window(desktop, launcher)
    wait_for("the page's permission", lambda: reports(system), timeout=30)
    assert reports(system) == ["permission=granted"], reports(system)

    # In the notification area: the message comes from the window's icon.
    desktop.run(["wmctrl", "-i", "-c", hex(window)])
    desktop.key(desktop.wait_window(QUESTION), "Escape")  # No
    wait_for("the window to leave the screen", lambda: not desktop.is_viewable(window))
    system.set(routes({"id": 1, "title": TITLE, "body": BODY}))
    icons = wait_for("the icon", desktop.tray_icons)
    message = wait_for("the icon's message", lambda: next(
        (w for w in desktop.window_ids("^tolvane$", by="class", visible=True) if w not in [launcher] + icons), None))
    assert desktop.notifications_shown() == [], "the service showed what the icon shows"
    place = desktop.geometry(message)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    wait_for("the window to come back", lambda: desktop.is_viewable(window))
    wait_for("the window to be maximised", lambda: "MAXIMIZED_VERT" in desktop.net_wm_state(window))
    wait_for("its icon to go", lambda: desktop.tray_icons() == [])
    wait_for("the page's click event", lambda: "clicked=1" in reports(system))

    # Shown but not active: the desktop's service shows it and the taskbar entry asks for
    # attention; a click brings the window to the front.
    desktop.run(["xdotool", "windowactivate", "--sync", str(launcher)], check=False)
    system.set(routes({"id": 2, "title": TITLE, "body": BODY}))
    popup = wait_for("the desktop notification", lambda: next(iter(desktop.notifications_shown()), None))
    wait_for("the taskbar to ask for attention", lambda: "DEMANDS_ATTENTION" in desktop.net_wm_state(window))
    place = desktop.geometry(popup)
    desktop.click_screen(place["X"] + place["WIDTH"] // 2, place["Y"] + place["HEIGHT"] // 2)
    wait_for("the page's click event", lambda: "clicked=2" in reports(system))
    wait_for("the window on top", lambda: desktop.run(["xdotool", "getactivewindow"]).stdout.strip() == str(window))
    history = json.loads(desktop.run(["dunstctl", "history"]).stdout)["data"][0]
    # The service reads markup in a body: the page's text reaches it escaped, shown as typed.
    shown = [(n["summary"]["data"], html.unescape(n["body"]["data"]), "<i>" in n["body"]["data"]) for n in history]
    assert shown == [(TITLE, BODY, False)], f"the service got {history}"

    # Another origin (the same server by another name) is refused without a question.
    system.set(routes({"id": 3, "go": "http://localhost:2000/W4/"}))
    wait_for("the other origin's answer", lambda: len(reports(system)) >= 4, timeout=30)
    assert reports(system)[-1] == "permission=denied", reports(system)
    time.sleep(0.3)
    assert program.running()


if __name__ == "__main__":
    sys.exit(run(notifications_reach_the_user, sys.argv[1]))
